#pragma once

#include <QByteArray>
#include <QString>

// The template's XML document, kept whole: every element, attribute, value and the text between
// them, so a template read and written without a change gives back the same bytes.
class TFr3Node;

class TFr3Document
{
public:
    // Raises EError when the bytes are not well-formed XML.
    static TFr3Document Parse(const QByteArray& bytes);
    QByteArray Serialize() const;
};
