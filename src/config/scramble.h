#pragma once

#include <QByteArray>

// The reversible scrambling of stored passwords and connection strings: each byte of the text
// (GBK bytes, as older installations stored them) is exclusive-or'ed with a number from 0 to 9
// taken from a fixed key. Applying it twice gives back the input.
QByteArray ScrambleText(const QByteArray& text);
