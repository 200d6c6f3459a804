/*
 * Byte i is exclusive-or'ed with key character (i + 1) mod 10, reduced mod 10, so the pattern
 * repeats every ten bytes.
 */
#include "config/scramble.h"

QByteArray ScrambleText(const QByteArray& text)
{
    static const char key[] = "tobrevasiu";
    QByteArray out = text;
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char(uchar(out[i]) ^ uchar(uchar(key[(i + 1) % 10]) % 10));
    return out;
}
