#pragma once

#include <QByteArray>
#include <QString>

// The code page of texts exchanged with older systems and the maker's web server.
namespace Gbk {
QByteArray Encode(const QString& text);
QString Decode(const QByteArray& bytes);
// True when `bytes` is well-formed UTF-8.
bool IsUtf8(const QByteArray& bytes);
} // namespace Gbk
