#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <limits>

// Date-times are held as "naive" milliseconds: the Julian day times a day's milliseconds plus the
// milliseconds since midnight. They carry no time zone, like the values in the database, so
// converting them never depends on the zone rules of the machine.
namespace NaiveTime {

constexpr qint64 Null = std::numeric_limits<qint64>::min();
constexpr qint64 MsPerDay = 86400000;

qint64 FromDateTime(const QDateTime& value);
qint64 FromDate(const QDate& date);
QDateTime ToDateTime(qint64 ms);
QDate ToDate(qint64 ms);

// Reads "yyyy-MM-dd" or "yyyy/MM/dd" (month and day may have one digit), optionally followed by
// a blank or "T", "HH:mm[:ss[.zzz]]" (the hour may have one digit) and a zone designator ("Z",
// "+08:00"), which is passed over. Returns false for anything else.
bool Parse(QByteArrayView text, qint64& ms);
bool Parse(const QString& text, qint64& ms);

// The text stored in a SQLite database: "yyyy-MM-dd HH:mm:ss", with ".zzz" when the
// milliseconds are not zero. Such texts sort as the moments they stand for.
QString StorageText(qint64 ms);
// The text users see: the date alone at midnight, otherwise date and time.
QString DisplayText(qint64 ms);
// The same, appended as bytes; made by hand, since lists and exports write millions of them.
void AppendDisplayText(QByteArray& out, qint64 ms);

} // namespace NaiveTime
