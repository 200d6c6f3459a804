#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// The template's XML document, kept whole: every element, attribute, value and the text between
// them, so a template read and written without a change gives back the same bytes.
//
// Values are kept as they were written (escaped, with their quote character); they are decoded
// when read and escaped again only when a caller gives a different value.
class TFr3Node
{
public:
    enum class TType { Document, Element, Text, CData, Comment, ProcessingInstruction, Doctype };

    TFr3Node(TType type, QString nameOrRaw);
    ~TFr3Node();
    TFr3Node(const TFr3Node&) = delete;
    TFr3Node& operator=(const TFr3Node&) = delete;

    static std::unique_ptr<TFr3Node> NewElement(const QString& name);
    // A text node holding `text` (escaped here).
    static std::unique_ptr<TFr3Node> NewText(const QString& text);

    TType Type() const { return m_type; }
    bool IsElement() const { return m_type == TType::Element; }
    // Element name; empty for other nodes.
    QString Name() const { return IsElement() ? m_name : QString(); }

    // Attributes. Names are matched without regard to case, as the report loaders do.
    bool HasAttribute(const QString& name) const;
    QString Attribute(const QString& name, const QString& defaultValue = {}) const;
    // The value as written in the file, escapes included.
    QString RawAttribute(const QString& name) const;
    QStringList AttributeNames() const;
    // Leaves the stored form alone when the decoded value is already `value`; a new attribute
    // goes after the others.
    void SetAttribute(const QString& name, const QString& value);
    bool RemoveAttribute(const QString& name);

    // Text, CDATA, comment, processing instruction and doctype nodes: the markup as written.
    const QString& Raw() const { return m_raw; }
    // Text and CDATA nodes: the decoded text; elements: the decoded text of their text children.
    QString Text() const;
    // Elements: replaces the content by one text node; text nodes: replaces the text.
    void SetText(const QString& text);

    TFr3Node* Parent() const { return m_parent; }
    const std::vector<std::unique_ptr<TFr3Node>>& Children() const { return m_children; }
    // The element children, in order.
    std::vector<TFr3Node*> Elements() const;
    // The first element child named `name` (without regard to case), or nullptr.
    TFr3Node* FirstElement(const QString& name) const;
    int IndexOf(const TFr3Node* child) const;

    TFr3Node* AddChild(std::unique_ptr<TFr3Node> child);
    TFr3Node* InsertChild(int index, std::unique_ptr<TFr3Node> child);
    // Appends an element after the last element child, indented like its siblings.
    TFr3Node* AddElement(std::unique_ptr<TFr3Node> element);
    std::unique_ptr<TFr3Node> RemoveChild(TFr3Node* child);

    bool IsSelfClosing() const { return m_selfClosing; }

private:
    friend class TFr3Parser;
    friend class TFr3Document;

    struct TAttr
    {
        QString lead;  // the blank before the name
        QString name;
        QString eq;    // "=" with the blanks around it, as written
        QChar quote;
        QString raw;   // the value as written, escaped
    };

    const TAttr* FindAttr(const QString& name) const;
    void Write(QString& out) const;

    TType m_type;
    QString m_name;             // element name
    QString m_raw;              // other nodes: the markup as written
    std::vector<TAttr> m_attrs;
    QString m_tagEnd;           // blanks before ">" or "/>"
    QString m_closeBlank;       // blanks before ">" in the closing tag
    bool m_selfClosing = false;
    TFr3Node* m_parent = nullptr;
    std::vector<std::unique_ptr<TFr3Node>> m_children;
};

class TFr3Document
{
public:
    TFr3Document();
    ~TFr3Document();
    TFr3Document(TFr3Document&&) noexcept;
    TFr3Document& operator=(TFr3Document&&) noexcept;

    // Raises EError when the bytes are not well-formed XML. UTF-8 (with or without BOM), UTF-16
    // with BOM, and documents declared GB2312/GBK/GB18030 are read; the document is written back
    // in the encoding it was read in.
    static TFr3Document Parse(const QByteArray& bytes);
    // Raises EError when a character cannot be written in the document's encoding.
    QByteArray Serialize() const;

    // The root element; nullptr for a document made empty.
    TFr3Node* Root() const;
    // The document node: declaration, comments and the root element are its children.
    TFr3Node* DocumentNode() const { return m_document.get(); }
    // The encoding the document is written in ("UTF-8", "GB18030" ...).
    QString Encoding() const { return m_encoding; }

    // Elements nested deeper than this are refused, so a hostile file cannot exhaust the stack.
    static constexpr int MaxDepth = 256;

private:
    std::unique_ptr<TFr3Node> m_document;
    QString m_encoding = QStringLiteral("UTF-8");
    QByteArray m_bom;
};
