#pragma once

#include "data/fieldkind.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QVariant>
#include <limits>
#include <memory>
#include <vector>

// The values of one field for every row a data set holds, kept column by column so that a million
// clients take less room in memory than the client table takes on disk:
//   - texts as UTF-8 bytes in large shared blocks, the rows in runs of 64 whose bytes lie one after
//     another, each row keeping only the 2-byte end of its bytes within its run; a text too long
//     for that, or changed after it was loaded, is kept apart;
//   - integers, Booleans and date-times as 32-bit numbers (date-times in seconds from 2000) for
//     as long as every value fits, else as 64-bit ones;
//   - missing values as one bit per row.
//
// A date-time the database holds in a form that cannot be read as one (a text another program
// wrote into a SQLite database, PostgreSQL's "infinity") counts as null when rows are compared,
// sorted or filtered, but Value and Text give the stored text, so that it shows as it is and a
// row saved without touching it writes it back unchanged.
//
// Threads: a column is used by one thread at a time. A reader thread fills columns of its own
// and hands them over whole; the data set's columns are appended to on the GUI thread only, and
// read by the sort's and the filter's helper threads only while the GUI thread waits for them.
class TColumn
{
public:
    explicit TColumn(TFieldKind kind);
    TFieldKind Kind() const { return m_kind; }
    int Size() const;
    void Reserve(int rows);
    void Clear();

    void AppendNull();
    void AppendInteger(qint64 value);
    void AppendFloat(double value);
    void AppendNaiveTime(qint64 ms);
    void AppendBoolean(bool value);
    void AppendBytes(QByteArrayView bytes);
    // Converts `value` to the column's kind; a value that does not convert is stored as null.
    void AppendVariant(const QVariant& value);
    void Set(int row, const QVariant& value);
    // Appends every row of `from`, a column of the same kind, exactly as held there (a date-time
    // that is no date keeps its text).
    void AppendRows(const TColumn& from);

    // Inline: the filter and the sort call these for every row.
    bool IsNull(int row) const
    {
        if (m_isText)
            return Bit(m_nulls, row);
        if (m_kind == TFieldKind::Float)
            return m_floats[size_t(row)] != m_floats[size_t(row)];
        return Number(row) == NullNumber;
    }
    QVariant Value(int row) const;
    QString Text(int row) const;             // as users see it
    QByteArrayView Bytes(int row) const      // texts and binary values
    {
        if (!m_isText || Bit(m_nulls, row))
            return {};
        if (Bit(m_apart, row))
            return ApartBytes(row);
        const int inRun = row % RunRows;
        const quint16 start = inRun ? m_ends[size_t(row) - 1] : 0;
        const quint16 end = m_ends[size_t(row)];
        if (end == start)
            return QByteArrayView("", 0);
        return QByteArrayView(m_runs[size_t(row / RunRows)] + start, end - start);
    }
    qint64 Integer(int row) const;           // integers, Booleans (0/1), naive date-times
    double Float(int row) const;
    // Orders two rows: empty values first, numbers as numbers, dates as dates. Texts are compared
    // byte by byte here; the sort uses collation keys for them.
    int Compare(int a, int b) const;
    size_t MemoryUsage() const;

    static QVariant Convert(const QVariant& value, TFieldKind kind);
    // A value as users see it in a field of `kind` (the current row's, or a calculated one).
    static QString TextOf(const QVariant& value, TFieldKind kind);

private:
    static constexpr int RunRows = 64;
    // 64 texts of this length fit the 2-byte ends of a run.
    static constexpr qsizetype InlineLimit = 1000;
    static constexpr qsizetype BlockSize = 1 << 20;

    void AppendText(QByteArrayView bytes, bool null);
    QByteArrayView ApartBytes(int row) const;
    void SetText(int row, QByteArrayView bytes, bool null);
    void AppendNumber(qint64 n);
    qint64 Number(int row) const
    {
        if (m_wide)
            return m_wideNumbers[size_t(row)];
        const qint32 v = m_numbers[size_t(row)];
        return v == NarrowNull ? NullNumber : m_base + qint64(v) * m_unit;
    }
    void StoreNumber(int row, qint64 n);
    bool Narrows(qint64 n, qint32& narrow) const;
    void Widen();
    void GrowBits();
    static bool Bit(const std::vector<quint64>& bits, int row)
    {
        return (bits[size_t(row) >> 6] >> (row & 63)) & 1;
    }
    static void SetBit(std::vector<quint64>& bits, int row, bool on)
    {
        const quint64 mask = quint64(1) << (row & 63);
        bits[size_t(row) >> 6] = on ? (bits[size_t(row) >> 6] | mask) : (bits[size_t(row) >> 6] & ~mask);
    }
    void SetNumber(int row, const QVariant& converted);
    void KeepUnreadable(int row, const QVariant& value, const QVariant& converted);

    static constexpr qint64 NullNumber = std::numeric_limits<qint64>::min();
    static constexpr qint32 NarrowNull = std::numeric_limits<qint32>::min();

    TFieldKind m_kind;
    bool m_isText;
    int m_rows = 0;
    // Integers, Booleans, date-times: m_base + value * m_unit while m_wide is false.
    std::vector<qint32> m_numbers;
    std::vector<qint64> m_wideNumbers;
    bool m_wide = false;
    qint64 m_base = 0;
    qint64 m_unit = 1;
    std::vector<double> m_floats;
    // Texts and binary values.
    std::vector<quint16> m_ends;          // end of each row's bytes within its run
    std::vector<const char*> m_runs;      // where each run's bytes start
    std::vector<quint64> m_nulls;         // bit per row
    std::vector<quint64> m_apart;         // bit per row: the value is in m_apartTexts
    QHash<int, QByteArray> m_apartTexts;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    qsizetype m_blockUsed = BlockSize;
    QHash<int, QByteArray> m_unreadable;  // date-time rows: the stored text that is no date
};
