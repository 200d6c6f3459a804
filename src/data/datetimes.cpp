/*
 * Converts between Qt dates and the naive millisecond count, reads date-time text into that count,
 * and writes it back as storage or display text. ToDateTime and AppendDisplayText split a count
 * through ToDate's floor division, so the time of day is always the non-negative remainder. Parse
 * walks a byte view with one moving position through the local helpers Number, Is and SkipZone,
 * and gives up at the first unexpected byte. Null becomes an invalid QDate or QDateTime, or empty
 * text.
 */
#include "data/datetimes.h"

namespace NaiveTime {

qint64 FromDate(const QDate& date)
{
    // A valid date maps to its midnight; an invalid one maps to Null.
    return date.isValid() ? date.toJulianDay() * MsPerDay : Null;
}

qint64 FromDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return Null;
    // Takes the date and clock time as the QDateTime holds them, with no conversion between zones.
    return value.date().toJulianDay() * MsPerDay + value.time().msecsSinceStartOfDay();
}

QDate ToDate(qint64 ms)
{
    if (ms == Null)
        return QDate();
    qint64 day = ms / MsPerDay;
    // Rounds the day down rather than toward zero: ms = -1 gives -1 / MsPerDay = 0 and a remainder
    // of -1, so the day becomes -1.
    if (ms % MsPerDay < 0)
        --day;
    return QDate::fromJulianDay(day);
}

QDateTime ToDateTime(qint64 ms)
{
    if (ms == Null)
        return QDateTime();
    const QDate date = ToDate(ms);
    // Because the day was rounded down, this is in 0..MsPerDay-1 and fits in an int.
    const qint64 inDay = ms - date.toJulianDay() * MsPerDay;
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(inDay)));
}

namespace {

// Reads from `min` to `max` digits at `at` and moves past them.
bool Number(QByteArrayView text, qsizetype& at, int min, int max, int& value)
{
    value = 0;
    int count = 0;
    // Stops after `max` digits even when more follow, so "20245" reads as 2024 and leaves "5".
    while (count < max && at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at] - '0');
        ++at;
        ++count;
    }
    return count >= min;
}

bool Is(QByteArrayView text, qsizetype at, char c)
{
    return at < text.size() && text[at] == c;
}

// A zone designator after the time: "Z", "+08", "+08:00" or "-0500".
bool SkipZone(QByteArrayView text, qsizetype& at)
{
    if (Is(text, at, 'Z')) {
        ++at;
        return true;
    }
    if (!Is(text, at, '+') && !Is(text, at, '-'))
        return true;
    ++at;
    int hours = 0, minutes = 0;
    if (!Number(text, at, 2, 2, hours))
        return false;
    if (Is(text, at, ':'))
        ++at;
    // A sign must be followed by two hour digits and an optional colon, then two minute digits
    // unless the text ends there: "+08", "+08:00" and "-0500" pass.
    return at == text.size() || Number(text, at, 2, 2, minutes);
}

} // namespace

bool Parse(QByteArrayView text, qint64& ms)
{
    // Only blanks are trimmed; a tab makes the text fail.
    while (!text.isEmpty() && (text.front() == ' '))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' '))
        text.chop(1);
    // The date: year, month and day, the last two with or without a leading zero, as other
    // programs write them into the database ("2024-1-5").
    qsizetype at = 0;
    int y = 0, m = 0, d = 0;
    if (!Number(text, at, 4, 4, y) || (!Is(text, at, '-') && !Is(text, at, '/')))
        return false;
    // The separator is kept and must appear again between month and day, so "2024-1/5" fails.
    const char sep = text[at++];
    if (!Number(text, at, 1, 2, m) || !Is(text, at++, sep) || !Number(text, at, 1, 2, d))
        return false;
    const QDate date(y, m, d);
    // The QDate constructor rejects impossible dates such as month 13 or February 30.
    if (!date.isValid())
        return false;
    int h = 0, mi = 0, s = 0, z = 0;
    // With nothing after the date, the value is that day's midnight.
    if (at < text.size()) {
        if (!Is(text, at, ' ') && !Is(text, at, 'T'))
            return false;
        ++at;
        if (!Number(text, at, 1, 2, h) || !Is(text, at++, ':') || !Number(text, at, 2, 2, mi))
            return false;
        if (Is(text, at, ':')) {
            ++at;
            if (!Number(text, at, 2, 2, s))
                return false;
            if (Is(text, at, '.')) {
                // Fractions of any length; only milliseconds are kept.
                ++at;
                int digits = 0;
                for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits)
                    if (digits < 3)
                        z = z * 10 + (text[at] - '0');
                if (digits == 0)
                    return false;
                for (int i = digits; i < 3; ++i)
                    z *= 10;
            }
        }
        // Values carry no time zone here: a designator written by another program is passed
        // over and the clock time read as written, the same on every machine.
        if (!SkipZone(text, at) || at != text.size())
            return false;
        // Ranges are checked only after the whole text has been read, so "24:00" is rejected.
        if (h > 23 || mi > 59 || s > 59)
            return false;
    }
    // Example: "2024-01-05 08:30" adds (8*60+30)*60*1000 = 30,600,000 to the day's start.
    ms = date.toJulianDay() * MsPerDay + ((h * 60 + mi) * 60 + s) * 1000 + z;
    return true;
}

bool Parse(const QString& text, qint64& ms)
{
    // Any non-ASCII character becomes bytes that fail the digit and separator checks.
    const QByteArray bytes = text.toUtf8();
    return Parse(QByteArrayView(bytes), ms);
}

QString StorageText(qint64 ms)
{
    const QDateTime dt = ToDateTime(ms);
    if (!dt.isValid())
        return QString();
    // The ".zzz" part is written only when there are milliseconds.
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
    // The year is written as exactly four digits, so years outside 0..9999 append nothing.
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
    // Only an exact midnight gives the date alone. Milliseconds are dropped otherwise: 500 ms past
    // midnight prints "00:00:00".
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
    // The bytes are ASCII digits and punctuation, so reading them as Latin-1 is exact.
    return QString::fromLatin1(bytes);
}

} // namespace NaiveTime
