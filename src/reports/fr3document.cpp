/*
 * Reads an XML report template into a tree of TFr3Node objects that keeps every piece of markup as
 * written, lets callers read and edit elements, attributes and text, and writes the tree back so
 * that untouched parts come out unchanged. TFr3Document::Parse strips a byte-order mark and picks
 * the encoding from the mark, the XML declaration or fallbacks. It then decodes the bytes to text
 * and hands them to TFr3Parser, a recursive-descent parser that builds Document, Element, Text,
 * CData, Comment, ProcessingInstruction and Doctype nodes. Attribute values and text are kept in
 * their escaped raw form and decoded only when read; setters escape on write and leave the raw
 * text alone when the value is unchanged. Serialize writes the tree, encodes it in the encoding it
 * was read with and puts the original mark back in front.
 */
#include "reports/fr3document.h"
#include "data/errors.h"

#include <QRegularExpression>
#include <QUtf8StringView>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Decodes the five named references and character references. A stray "&" is taken literally:
// old templates written by hand carry them and the report loaders accept them.
QString Unescape(const QString& raw)
{
    // Fast path: without an ampersand there is nothing to decode.
    if (!raw.contains(QLatin1Char('&')))
        return raw;
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c != QLatin1Char('&')) {
            out += c;
            continue;
        }
        const qsizetype semi = raw.indexOf(QLatin1Char(';'), i + 1);
        // A reference longer than 12 characters from '&' to ';', or one with no ';' at all, is not
        // treated as a reference; the '&' is copied and scanning goes on at the next character.
        if (semi < 0 || semi - i > 12) {
            out += c;
            continue;
        }
        // The name between '&' and ';', e.g. "amp" in "&amp;" or "#65" in "&#65;".
        const QString ref = raw.mid(i + 1, semi - i - 1);
        bool ok = true;
        if (ref == QLatin1String("amp"))
            out += QLatin1Char('&');
        else if (ref == QLatin1String("lt"))
            out += QLatin1Char('<');
        else if (ref == QLatin1String("gt"))
            out += QLatin1Char('>');
        else if (ref == QLatin1String("quot"))
            out += QLatin1Char('"');
        else if (ref == QLatin1String("apos"))
            out += QLatin1Char('\'');
        else if (ref.startsWith(QLatin1Char('#'))) {
            uint code = 0;
            if (ref.startsWith(QLatin1String("#x")) || ref.startsWith(QLatin1String("#X")))
                code = ref.mid(2).toUInt(&ok, 16);
            else
                code = ref.mid(1).toUInt(&ok, 10);
            // Code 0, values above U+10FFFF and surrogate halves are not characters, so such a
            // reference is kept literally. E.g. "&#65;" gives code 65 and decodes to 'A'.
            ok = ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
            if (ok) {
                const char32_t c32 = code;
                out += QString::fromUcs4(&c32, 1);
            }
        } else
            ok = false;
        if (!ok) {
            out += c;
            continue;
        }
        // Moves to the ';'; the loop's ++i then continues after the reference.
        i = semi;
    }
    return out;
}

QString EscapeValue(const QString& value, QChar quote)
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        // Only the quote that delimits this value needs escaping; the other quote character is
        // written as is.
        case '"': out += quote == QLatin1Char('"') ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        case '\'': out += quote == QLatin1Char('\'') ? QLatin1String("&apos;") : QLatin1String("'");
            break;
        default:
            // Line breaks and tabs are written as references: a literal one would come back as a
            // blank from a conforming reader.
            if (c.unicode() < 0x20)
                out += QStringLiteral("&#%1;").arg(c.unicode());
            else
                out += c;
        }
    }
    return out;
}

QString EscapeText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        // A carriage return is written as a reference because XML end-of-line handling would turn
        // a literal one into a line feed on reading. Line feeds and tabs stay literal in text,
        // unlike in attribute values, where readers turn them into blanks.
        case '\r': out += QLatin1String("&#13;"); break;
        default:
            if (c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t'))
                out += QStringLiteral("&#%1;").arg(c.unicode());
            else
                out += c;
        }
    }
    return out;
}

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r')
           || c == QLatin1Char('\n');
}

bool IsNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char(':');
}

bool IsNameChar(QChar c)
{
    // Digits, '-', '.' and non-spacing marks are allowed only after the first character; a name
    // that starts with a digit fails in Name().
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char(':')
           || c == QLatin1Char('-') || c == QLatin1Char('.')
           || c.category() == QChar::Mark_NonSpacing;
}

} // namespace

// ---- TFr3Node ----------------------------------------------------------------------------

TFr3Node::TFr3Node(TType type, QString nameOrRaw) : m_type(type)
{
    // An element keeps its tag name; every other node type keeps its whole markup, as written, in
    // m_raw.
    if (type == TType::Element)
        m_name = std::move(nameOrRaw);
    else
        m_raw = std::move(nameOrRaw);
}

TFr3Node::~TFr3Node() = default;

std::unique_ptr<TFr3Node> TFr3Node::NewElement(const QString& name)
{
    auto node = std::make_unique<TFr3Node>(TType::Element, name);
    // A new element prints as "<name/>" until a child is inserted, which clears the flag.
    node->m_selfClosing = true;
    return node;
}

std::unique_ptr<TFr3Node> TFr3Node::NewText(const QString& text)
{
    // Text is stored escaped, in the same form the parser stores text it reads, so Write emits
    // m_raw unchanged.
    return std::make_unique<TFr3Node>(TType::Text, EscapeText(text));
}

const TFr3Node::TAttr* TFr3Node::FindAttr(const QString& name) const
{
    for (const TAttr& a : m_attrs) {
        // Attribute names match regardless of case; the first match is returned.
        if (a.name.compare(name, Qt::CaseInsensitive) == 0)
            return &a;
    }
    return nullptr;
}

bool TFr3Node::HasAttribute(const QString& name) const
{
    return FindAttr(name) != nullptr;
}

QString TFr3Node::Attribute(const QString& name, const QString& defaultValue) const
{
    const TAttr* a = FindAttr(name);
    // The value is decoded on read; RawAttribute returns it exactly as written.
    return a ? Unescape(a->raw) : defaultValue;
}

QString TFr3Node::RawAttribute(const QString& name) const
{
    const TAttr* a = FindAttr(name);
    return a ? a->raw : QString();
}

QStringList TFr3Node::AttributeNames() const
{
    QStringList names;
    for (const TAttr& a : m_attrs)
        names << a.name;
    return names;
}

void TFr3Node::SetAttribute(const QString& name, const QString& value)
{
    if (!IsElement())
        return;
    // FindAttr is const, so its pointer into m_attrs is cast back to allow the edit.
    TAttr* a = const_cast<TAttr*>(FindAttr(name));
    if (a) {
        // The raw text is rewritten only when the decoded value differs, so an unchanged value
        // keeps its original escaping and quotes and Serialize reproduces it exactly.
        if (Unescape(a->raw) != value)
            a->raw = EscapeValue(value, a->quote);
        return;
    }
    // A new attribute is appended after one space, with "=" and double quotes, written as
    // name="v".
    m_attrs.push_back(TAttr{QStringLiteral(" "), name, QStringLiteral("="), QLatin1Char('"'),
                            EscapeValue(value, QLatin1Char('"'))});
}

bool TFr3Node::RemoveAttribute(const QString& name)
{
    for (auto it = m_attrs.begin(); it != m_attrs.end(); ++it) {
        if (it->name.compare(name, Qt::CaseInsensitive) == 0) {
            m_attrs.erase(it);
            return true;
        }
    }
    return false;
}

QString TFr3Node::Text() const
{
    switch (m_type) {
    case TType::Text:
        return Unescape(m_raw);
    case TType::CData:
        // Strips the 9 characters of "<![CDATA[" and the 3 of "]]>". E.g. "<![CDATA[ab]]>" has 14
        // characters, and mid(9, 2) gives "ab".
        return m_raw.mid(9, m_raw.size() - 12);
    case TType::Element: {
        QString out;
        // Only direct text and CDATA children count; text inside child elements is left out.
        for (const auto& c : m_children) {
            if (c->m_type == TType::Text || c->m_type == TType::CData)
                out += c->Text();
        }
        return out;
    }
    default:
        return {};
    }
}

void TFr3Node::SetText(const QString& text)
{
    if (m_type == TType::Text) {
        if (Text() != text)
            m_raw = EscapeText(text);
        return;
    }
    // An element whose text already equals `text` is left untouched. Otherwise all its children,
    // including comments and child elements, are replaced by one text node, or by none when `text`
    // is empty.
    if (m_type != TType::Element || Text() == text)
        return;
    m_children.clear();
    if (!text.isEmpty())
        AddChild(NewText(text));
}

std::vector<TFr3Node*> TFr3Node::Elements() const
{
    std::vector<TFr3Node*> out;
    for (const auto& c : m_children) {
        if (c->IsElement())
            out.push_back(c.get());
    }
    return out;
}

TFr3Node* TFr3Node::FirstElement(const QString& name) const
{
    for (const auto& c : m_children) {
        if (c->IsElement() && c->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
    }
    return nullptr;
}

int TFr3Node::IndexOf(const TFr3Node* child) const
{
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i].get() == child)
            return int(i);
    }
    return -1;
}

TFr3Node* TFr3Node::AddChild(std::unique_ptr<TFr3Node> child)
{
    return InsertChild(int(m_children.size()), std::move(child));
}

TFr3Node* TFr3Node::InsertChild(int index, std::unique_ptr<TFr3Node> child)
{
    if (!child || (m_type != TType::Element && m_type != TType::Document))
        return nullptr;
    // Out-of-range indices are clamped, so -1 inserts first and any index past the end appends.
    index = qBound(0, index, int(m_children.size()));
    child->m_parent = this;
    // An element with a child must be written with separate opening and closing tags.
    m_selfClosing = false;
    TFr3Node* raw = child.get();
    m_children.insert(m_children.begin() + index, std::move(child));
    return raw;
}

TFr3Node* TFr3Node::AddElement(std::unique_ptr<TFr3Node> element)
{
    // Find the last element child and the blank that leads to it, so the new one lines up.
    int last = -1;
    for (int i = int(m_children.size()) - 1; i >= 0; --i) {
        if (m_children[size_t(i)]->IsElement()) {
            last = i;
            break;
        }
    }
    auto isBlankText = [](const TFr3Node* n) {
        if (n->m_type != TType::Text)
            return false;
        for (const QChar c : n->m_raw) {
            if (!IsBlank(c))
                return false;
        }
        return true;
    };
    // With no element child yet, the new element is simply appended, with no added blank.
    if (last < 0)
        return AddChild(std::move(element));
    QString lead;
    if (last > 0 && isBlankText(m_children[size_t(last - 1)].get()))
        lead = m_children[size_t(last - 1)]->m_raw;
    // E.g. children ["\n  ", A, "\n"]: last = 1 and lead = "\n  ". The lead is inserted at 2 and
    // the new element at 3, giving ["\n  ", A, "\n  ", new, "\n"], so the line break before the
    // closing tag stays at the end.
    int at = last + 1;
    if (!lead.isEmpty())
        InsertChild(at++, std::make_unique<TFr3Node>(TType::Text, lead));
    return InsertChild(at, std::move(element));
}

std::unique_ptr<TFr3Node> TFr3Node::RemoveChild(TFr3Node* child)
{
    const int i = IndexOf(child);
    // Returns null when `child` is not a direct child; otherwise ownership passes to the caller
    // with the parent link cleared, so the node can be inserted elsewhere.
    if (i < 0)
        return nullptr;
    std::unique_ptr<TFr3Node> out = std::move(m_children[size_t(i)]);
    m_children.erase(m_children.begin() + i);
    out->m_parent = nullptr;
    return out;
}

void TFr3Node::Write(QString& out) const
{
    switch (m_type) {
    case TType::Document:
        for (const auto& c : m_children)
            c->Write(out);
        return;
    case TType::Element:
        out += QLatin1Char('<');
        out += m_name;
        for (const TAttr& a : m_attrs) {
            out += a.lead;
            out += a.name;
            out += a.eq;
            out += a.quote;
            out += a.raw;
            out += a.quote;
        }
        // m_tagEnd holds the blanks written before '>' or '/>', as they were in the source.
        out += m_tagEnd;
        // The short form is used only while there are no children, whatever the flag says.
        if (m_selfClosing && m_children.empty()) {
            out += QLatin1String("/>");
            return;
        }
        out += QLatin1Char('>');
        for (const auto& c : m_children)
            c->Write(out);
        out += QLatin1String("</");
        out += m_name;
        out += m_closeBlank;
        out += QLatin1Char('>');
        return;
    default:
        // Text, CDATA, comments, processing instructions and doctypes are written from m_raw
        // exactly as read or set.
        out += m_raw;
    }
}

// ---- the parser ---------------------------------------------------------------------------

class TFr3Parser
{
public:
    explicit TFr3Parser(const QString& text) : m_text(text) {}

    // Blank text between top-level markup is kept as Text nodes so the spacing survives a round
    // trip; any other text outside the root fails.
    void ParseDocument(TFr3Node* document)
    {
        bool haveRoot = false;
        while (m_pos < m_text.size()) {
            if (At("<!--"))
                document->AddChild(Raw(TFr3Node::TType::Comment, 4, "-->", "注释没有结束"));
            else if (At("<?"))
                document->AddChild(Raw(TFr3Node::TType::ProcessingInstruction, 2, "?>",
                                       "处理指令没有结束"));
            else if (At("<!DOCTYPE"))
                document->AddChild(Doctype());
            else if (At("</"))
                Fail(QStringLiteral("多余的结束标记"));
            else if (At("<")) {
                if (haveRoot)
                    Fail(QStringLiteral("文档只能有一个根元素"));
                haveRoot = true;
                document->AddChild(Element(1));
            } else {
                const qsizetype start = m_pos;
                while (m_pos < m_text.size() && m_text.at(m_pos) != QLatin1Char('<')) {
                    if (!IsBlank(m_text.at(m_pos))) {
                        // Resets to the start of the run so the reported position points at where
                        // the stray text begins.
                        m_pos = start;
                        Fail(haveRoot ? QStringLiteral("根元素之后有多余的内容")
                                      : QStringLiteral("不是 XML 文档"));
                    }
                    ++m_pos;
                }
                document->AddChild(std::make_unique<TFr3Node>(
                    TFr3Node::TType::Text, m_text.mid(start, m_pos - start)));
            }
        }
        if (!haveRoot)
            Fail(QStringLiteral("文档中没有元素"));
    }

private:
    [[noreturn]] void Fail(const QString& what) const
    {
        qsizetype line = 1, column = 1;
        for (qsizetype i = 0; i < m_pos && i < m_text.size(); ++i) {
            if (m_text.at(i) == QLatin1Char('\n')) {
                ++line;
                column = 1;
            } else
                ++column;
        }
        throw EError(QStringLiteral("报表模板无法读取: %1（第 %2 行第 %3 列）")
                         .arg(what).arg(line).arg(column));
    }

    bool At(const char* s) const
    {
        // Tests for `s` at the current position without moving it.
        return QStringView(m_text).mid(m_pos).startsWith(QLatin1String(s));
    }

    // Markup kept as written, from its opening (`startLength` characters) to `end`.
    std::unique_ptr<TFr3Node> Raw(TFr3Node::TType type, qsizetype startLength, const char* end,
                                  const char* what)
    {
        // The end marker is searched for only after the opening, so in "<!-->" the opening's own
        // dashes do not close the comment.
        const qsizetype close = m_text.indexOf(QLatin1String(end), m_pos + startLength);
        if (close < 0)
            Fail(QString::fromUtf8(what));
        const qsizetype stop = close + qsizetype(qstrlen(end));
        auto node = std::make_unique<TFr3Node>(type, m_text.mid(m_pos, stop - m_pos));
        m_pos = stop;
        return node;
    }

    std::unique_ptr<TFr3Node> Doctype()
    {
        const qsizetype start = m_pos;
        // Square brackets enclose an internal subset whose declarations contain '>'; only a '>' at
        // bracket depth zero or less ends the DOCTYPE.
        int brackets = 0;
        for (; m_pos < m_text.size(); ++m_pos) {
            const QChar c = m_text.at(m_pos);
            if (c == QLatin1Char('['))
                ++brackets;
            else if (c == QLatin1Char(']'))
                --brackets;
            else if (c == QLatin1Char('>') && brackets <= 0) {
                ++m_pos;
                return std::make_unique<TFr3Node>(TFr3Node::TType::Doctype,
                                                  m_text.mid(start, m_pos - start));
            }
        }
        m_pos = start;
        Fail(QStringLiteral("DOCTYPE 没有结束"));
    }

    QString Name()
    {
        const qsizetype start = m_pos;
        if (m_pos >= m_text.size() || !IsNameStart(m_text.at(m_pos)))
            Fail(QStringLiteral("此处应为名称"));
        while (m_pos < m_text.size() && IsNameChar(m_text.at(m_pos)))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    static bool Insert(QSet<QString>& set, const QString& key)
    {
        // Returns true only when `key` was not in the set yet.
        const qsizetype before = set.size();
        set.insert(key);
        return set.size() != before;
    }

    QString Blanks()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && IsBlank(m_text.at(m_pos)))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    std::unique_ptr<TFr3Node> Element(int depth)
    {
        // Bounds the recursion, since Element calls itself once for each nested level.
        if (depth > TFr3Document::MaxDepth)
            Fail(QStringLiteral("元素嵌套超过 %1 层").arg(TFr3Document::MaxDepth));
        const qsizetype tagStart = m_pos;
        ++m_pos; // '<'
        auto node = std::make_unique<TFr3Node>(TFr3Node::TType::Element, Name());
        QSet<QString> seen; // a set, so an element with many attributes is not quadratic
        // Attributes up to ">" or "/>".
        for (;;) {
            // The blanks before each attribute are kept in its `lead`; the blanks before '>' or
            // '/>' go to m_tagEnd.
            const QString blank = Blanks();
            if (m_pos >= m_text.size()) {
                m_pos = tagStart;
                Fail(QStringLiteral("元素 %1 的开始标记没有结束").arg(node->m_name));
            }
            if (At("/>")) {
                node->m_tagEnd = blank;
                node->m_selfClosing = true;
                m_pos += 2;
                return node;
            }
            if (At(">")) {
                node->m_tagEnd = blank;
                ++m_pos;
                break;
            }
            // Attributes must be separated by blanks, so a="1"b="2" fails.
            if (blank.isEmpty())
                Fail(QStringLiteral("属性前缺少空白"));
            TFr3Node::TAttr attr;
            attr.lead = blank;
            attr.name = Name();
            // Duplicates are checked without regard to case, matching FindAttr, so two names that
            // differ only in case are rejected.
            if (!Insert(seen, attr.name.toLower()))
                Fail(QStringLiteral("属性 %1 重复").arg(attr.name));
            const qsizetype eqStart = m_pos;
            Blanks();
            if (!At("="))
                Fail(QStringLiteral("属性 %1 缺少“=”").arg(attr.name));
            ++m_pos;
            Blanks();
            // `eq` keeps the blanks around '=', e.g. " = ", so Write reproduces them.
            attr.eq = m_text.mid(eqStart, m_pos - eqStart);
            if (m_pos >= m_text.size()
                || (m_text.at(m_pos) != QLatin1Char('"') && m_text.at(m_pos) != QLatin1Char('\'')))
                Fail(QStringLiteral("属性 %1 的值缺少引号").arg(attr.name));
            attr.quote = m_text.at(m_pos);
            const qsizetype valueStart = ++m_pos;
            // A value ends at the next occurrence of its own quote; the other quote character may
            // appear inside it.
            const qsizetype close = m_text.indexOf(attr.quote, valueStart);
            if (close < 0)
                Fail(QStringLiteral("属性 %1 的值没有结束").arg(attr.name));
            attr.raw = m_text.mid(valueStart, close - valueStart);
            // A '<' is not allowed in a value, and the error position points at it.
            const qsizetype lt = attr.raw.indexOf(QLatin1Char('<'));
            if (lt >= 0) {
                m_pos = valueStart + lt;
                Fail(QStringLiteral("属性 %1 的值中有“<”").arg(attr.name));
            }
            m_pos = close + 1;
            node->m_attrs.push_back(std::move(attr));
        }
        // Content up to the closing tag.
        for (;;) {
            if (m_pos >= m_text.size()) {
                m_pos = tagStart;
                Fail(QStringLiteral("元素 %1 没有结束标记").arg(node->m_name));
            }
            if (At("</")) {
                const qsizetype closeStart = m_pos;
                m_pos += 2;
                const QString name = Name();
                // Closing names must match exactly, case included, although lookups elsewhere
                // ignore case.
                if (name != node->m_name) {
                    m_pos = closeStart;
                    Fail(QStringLiteral("结束标记 %1 与开始标记 %2 不符")
                             .arg(name, node->m_name));
                }
                // Blanks between the closing name and '>' are kept for Write.
                node->m_closeBlank = Blanks();
                if (!At(">"))
                    Fail(QStringLiteral("结束标记 %1 没有结束").arg(name));
                ++m_pos;
                return node;
            }
            if (At("<!--"))
                node->AddChild(Raw(TFr3Node::TType::Comment, 4, "-->", "注释没有结束"));
            else if (At("<![CDATA["))
                node->AddChild(Raw(TFr3Node::TType::CData, 9, "]]>", "CDATA 没有结束"));
            else if (At("<?"))
                node->AddChild(Raw(TFr3Node::TType::ProcessingInstruction, 2, "?>",
                                   "处理指令没有结束"));
            else if (At("<!"))
                Fail(QStringLiteral("无法识别的标记"));
            else if (At("<"))
                node->AddChild(Element(depth + 1));
            else {
                // Text runs to the next '<' or to the end of input; at the end, the next pass
                // fails for a missing closing tag.
                qsizetype end = m_text.indexOf(QLatin1Char('<'), m_pos);
                if (end < 0)
                    end = m_text.size();
                node->AddChild(std::make_unique<TFr3Node>(TFr3Node::TType::Text,
                                                          m_text.mid(m_pos, end - m_pos)));
                m_pos = end;
            }
        }
    }

    // Refers to the caller's string, which must outlive the parser; in Parse, `text` lives until
    // parsing ends.
    const QString& m_text;
    qsizetype m_pos = 0;
};

// ---- TFr3Document -------------------------------------------------------------------------

TFr3Document::TFr3Document()
    : m_document(std::make_unique<TFr3Node>(TFr3Node::TType::Document, QString()))
{
}

TFr3Document::~TFr3Document() = default;
TFr3Document::TFr3Document(TFr3Document&&) noexcept = default;
TFr3Document& TFr3Document::operator=(TFr3Document&&) noexcept = default;

// Returns the first element child of the document node, skipping comments, processing
// instructions, the doctype and blank text before it. The result is null for a document with no
// element, such as one built by the constructor and not yet filled.
TFr3Node* TFr3Document::Root() const
{
    for (const auto& c : m_document->Children()) {
        if (c->IsElement())
            return c.get();
    }
    return nullptr;
}

// Text declared UTF-8 that holds runs of other bytes: older designers wrote some attributes in
// the Windows code page (GBK) while declaring UTF-8. Valid UTF-8 is read as such, every other run
// of non-ASCII bytes as GB18030, so the template opens with its Chinese intact; it is written back
// as clean UTF-8.
static QString DecodeMixedUtf8(const QByteArray& body)
{
    QString out;
    out.reserve(body.size());
    qsizetype i = 0;
    const qsizetype n = body.size();
    // The length of the valid UTF-8 character starting at `at`, 0 when there is none.
    const auto utf8Length = [&](qsizetype at) -> int {
        const uchar c = uchar(body[at]);
        // Lead bytes 0xC2 to 0xDF start 2-byte sequences, 0xE0 to 0xEF 3-byte ones, and 0xF0 and
        // above 4-byte ones; 0x80 to 0xC1 never start one. The whole sequence is then validated,
        // so a lead byte followed by non-continuation bytes gives 0.
        const int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (len == 0 || at + len > n)
            return 0;
        return QUtf8StringView(body.constData() + at, len).isValidUtf8() ? len : 0;
    };
    while (i < n) {
        const uchar c = uchar(body[i]);
        // ASCII bytes are copied as they are; they mean the same in UTF-8 and GB18030.
        if (c < 0x80) {
            out += QLatin1Char(char(c));
            ++i;
            continue;
        }
        if (const int len = utf8Length(i)) {
            out += QString::fromUtf8(body.constData() + i, len);
            i += len;
            continue;
        }
        qsizetype end = i;
        // The run extends over non-ASCII bytes that do not start valid UTF-8, taking two bytes at
        // a time when the next byte is 0x40 or above, as in a two-byte GBK character. E.g. for C4
        // E3, C4 looks like a 2-byte lead but E3 is not a continuation byte, so the pair joins the
        // run.
        while (end < n && uchar(body[end]) >= 0x80 && !utf8Length(end))
            end += (end + 1 < n && uchar(body[end + 1]) >= 0x40) ? 2 : 1; // GBK pairs
        // Each run gets a fresh decoder, so no decoder state carries over from an earlier run.
        QStringDecoder gbk("GB18030");
        out += gbk.decode(body.mid(i, end - i));
        i = end;
    }
    return out;
}

TFr3Document TFr3Document::Parse(const QByteArray& bytes)
{
    TFr3Document doc;
    QByteArray body = bytes;
    QString encoding;
    bool declared = false;
    // A byte-order mark fixes the encoding; it is kept in m_bom for Serialize and removed from the
    // body before decoding.
    if (body.startsWith("\xEF\xBB\xBF")) {
        doc.m_bom = body.left(3);
        encoding = QStringLiteral("UTF-8");
    } else if (body.startsWith("\xFF\xFE")) {
        doc.m_bom = body.left(2);
        encoding = QStringLiteral("UTF-16LE");
    } else if (body.startsWith("\xFE\xFF")) {
        doc.m_bom = body.left(2);
        encoding = QStringLiteral("UTF-16BE");
    }
    body.remove(0, doc.m_bom.size());
    if (encoding.isEmpty()) {
        encoding = QStringLiteral("UTF-8");
        // Without a byte-order mark, the encoding comes from the XML declaration and defaults to
        // UTF-8. The declaration is searched up to its "?>", or in the first 200 bytes when "?>"
        // is missing.
        if (body.startsWith("<?xml")) {
            const qsizetype end = body.indexOf("?>");
            static const QRegularExpression re(
                QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
            const auto m = re.match(QString::fromLatin1(body.left(end < 0 ? 200 : end)));
            if (m.hasMatch()) {
                declared = true;
                const QString name = m.captured(1).toUpper();
                // The GB names are all read as GB18030, which covers GB2312 and GBK, and "UTF8" is
                // normalized. Any other name is used as given and checked below.
                if (name == QLatin1String("GB2312") || name == QLatin1String("GBK")
                    || name == QLatin1String("GB18030") || name == QLatin1String("CP936")
                    || name == QLatin1String("X-GBK") || name == QLatin1String("EUC-CN"))
                    encoding = QStringLiteral("GB18030");
                else if (name == QLatin1String("UTF8"))
                    encoding = QStringLiteral("UTF-8");
                else
                    encoding = name;
            }
        }
    }

    auto decode = [&](const QString& name, QString* out) {
        QStringDecoder decoder(name.toLatin1().constData());
        if (!decoder.isValid())
            return false;
        *out = decoder.decode(body);
        return !decoder.hasError();
    };
    QString text;
    // An encoding that Qt cannot decode fails at once instead of falling back.
    if (!QStringDecoder(encoding.toLatin1().constData()).isValid())
        throw EError(QStringLiteral("报表模板无法读取: 不支持的字符编码 %1").arg(encoding));
    if (!decode(encoding, &text)) {
        // Templates saved on Chinese Windows without a declaration are in GBK.
        if (!declared && doc.m_bom.isEmpty() && decode(QStringLiteral("GB18030"), &text))
            encoding = QStringLiteral("GB18030");
        else if (encoding == QLatin1String("UTF-8") && doc.m_bom.isEmpty())
            text = DecodeMixedUtf8(body);
        else
            throw EError(QStringLiteral("报表模板无法读取: 内容不是有效的 %1 编码").arg(encoding));
    }
    // Kept so Serialize writes the file back in the same encoding.
    doc.m_encoding = encoding;
    TFr3Parser(text).ParseDocument(doc.m_document.get());
    return doc;
}

QByteArray TFr3Document::Serialize() const
{
    QString text;
    m_document->Write(text);
    // Falls back to UTF-8 only when the stored encoding name gives no valid encoder.
    QStringEncoder encoder(m_encoding.toLatin1().constData());
    if (!encoder.isValid())
        encoder = QStringEncoder(QStringEncoder::Utf8);
    QByteArray out = encoder.encode(text);
    // Characters the encoding cannot represent, such as text added after a GB18030 template was
    // read, make saving fail instead of being written as replacement bytes.
    if (encoder.hasError()) {
        throw EError(QStringLiteral("报表模板无法保存: 有字符无法用 %1 编码写出").arg(m_encoding));
    }
    // The original byte-order mark, if there was one, is put back in front.
    return m_bom + out;
}
