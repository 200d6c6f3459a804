#include "data/datetimes.h"

namespace NaiveTime {

qint64 FromDate(const QDate& date)
{
    return date.isValid() ? date.toJulianDay() * MsPerDay : Null;
}

qint64 FromDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return Null;
    return value.date().toJulianDay() * MsPerDay + value.time().msecsSinceStartOfDay();
}

QDate ToDate(qint64 ms)
{
    if (ms == Null)
        return QDate();
    qint64 day = ms / MsPerDay;
    if (ms % MsPerDay < 0)
        --day;
    return QDate::fromJulianDay(day);
}

QDateTime ToDateTime(qint64 ms)
{
    if (ms == Null)
        return QDateTime();
    const QDate date = ToDate(ms);
    const qint64 inDay = ms - date.toJulianDay() * MsPerDay;
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(inDay)));
}

namespace {

bool Digits(QByteArrayView text, qsizetype at, int count, int& value)
{
    if (at + count > text.size())
        return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

} // namespace

bool Parse(QByteArrayView text, qint64& ms)
{
    while (!text.isEmpty() && (text.front() == ' '))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' '))
        text.chop(1);
    int y = 0, m = 0, d = 0;
    if (!Digits(text, 0, 4, y) || text.size() < 10)
        return false;
    const char sep = text[4];
    if ((sep != '-' && sep != '/') || text[7] != sep)
        return false;
    if (!Digits(text, 5, 2, m) || !Digits(text, 8, 2, d))
        return false;
    const QDate date(y, m, d);
    if (!date.isValid())
        return false;
    int h = 0, mi = 0, s = 0, z = 0;
    if (text.size() > 10) {
        if ((text[10] != ' ' && text[10] != 'T') || !Digits(text, 11, 2, h) || text.size() < 16 ||
            text[13] != ':' || !Digits(text, 14, 2, mi))
            return false;
        qsizetype at = 16;
        if (text.size() > at) {
            if (text[at] != ':' || !Digits(text, at + 1, 2, s))
                return false;
            at += 3;
            if (text.size() > at) {
                if (text[at] != '.')
                    return false;
                // Fractions of any length; only milliseconds are kept.
                int digits = 0;
                for (qsizetype i = at + 1; i < text.size(); ++i) {
                    const char c = text[i];
                    if (c < '0' || c > '9')
                        return false;
                    if (digits < 3)
                        z = z * 10 + (c - '0');
                    ++digits;
                }
                if (digits == 0)
                    return false;
                for (int i = digits; i < 3; ++i)
                    z *= 10;
            }
        }
        if (h > 23 || mi > 59 || s > 59)
            return false;
    }
    ms = date.toJulianDay() * MsPerDay + ((h * 60 + mi) * 60 + s) * 1000 + z;
    return true;
}

bool Parse(const QString& text, qint64& ms)
{
    const QByteArray bytes = text.toUtf8();
    return Parse(QByteArrayView(bytes), ms);
}

QString StorageText(qint64 ms)
{
    const QDateTime dt = ToDateTime(ms);
    if (!dt.isValid())
        return QString();
    return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                        : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {
void Digits2(char* p, int v)
{
    p[0] = char('0' + v / 10);
    p[1] = char('0' + v % 10);
}
} // namespace

void AppendDisplayText(QByteArray& out, qint64 ms)
{
    if (ms == Null)
        return;
    const QDate date = ToDate(ms);
    if (!date.isValid() || date.year() < 0 || date.year() > 9999)
        return;
    const qint64 inDay = ms - date.toJulianDay() * MsPerDay;
    char buf[19];
    const int y = date.year();
    Digits2(buf, y / 100);
    Digits2(buf + 2, y % 100);
    buf[4] = '-';
    Digits2(buf + 5, date.month());
    buf[7] = '-';
    Digits2(buf + 8, date.day());
    if (inDay == 0) {
        out.append(buf, 10);
        return;
    }
    const int seconds = int(inDay / 1000);
    buf[10] = ' ';
    Digits2(buf + 11, seconds / 3600);
    buf[13] = ':';
    Digits2(buf + 14, seconds / 60 % 60);
    buf[16] = ':';
    Digits2(buf + 17, seconds % 60);
    out.append(buf, 19);
}

QString DisplayText(qint64 ms)
{
    QByteArray bytes;
    AppendDisplayText(bytes, ms);
    return QString::fromLatin1(bytes);
}

} // namespace NaiveTime
