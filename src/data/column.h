#pragma once

#include "data/fieldkind.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QVariant>
#include <memory>
#include <vector>

// The values of one field for every row a data set holds, kept column by column: numbers and
// date-times as 64-bit values, texts as UTF-8 bytes in large shared blocks with one 8-byte slot per
// row. A million clients fit in a few hundred megabytes this way.
//
// A date-time the database holds in a form that cannot be read as one (a text another program
// wrote into a SQLite database, PostgreSQL's "infinity") counts as null when rows are compared,
// sorted or filtered, but Value and Text give the stored text, so that it shows as it is and a
// row saved without touching it writes it back unchanged.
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

    bool IsNull(int row) const;
    QVariant Value(int row) const;
    QString Text(int row) const;             // as users see it
    QByteArrayView Bytes(int row) const;     // texts and binary values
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
    static constexpr quint64 LengthBits = 24;
    static constexpr quint64 LengthMask = (quint64(1) << LengthBits) - 1;
    static constexpr quint64 NullLength = LengthMask;        // slot of a null text
    static constexpr quint64 LongLength = LengthMask - 1;    // slot pointing into m_long
    static constexpr qsizetype BlockSize = 1 << 20;

    quint64 StoreBytes(QByteArrayView bytes);
    void SetNumber(int row, const QVariant& converted);
    void KeepUnreadable(int row, const QVariant& value, const QVariant& converted);

    TFieldKind m_kind;
    bool m_isText;
    std::vector<qint64> m_numbers;           // integer, Boolean, date-time
    std::vector<double> m_floats;
    std::vector<quint64> m_slots;            // text: offset << 24 | length
    std::vector<std::unique_ptr<char[]>> m_blocks;
    qsizetype m_blockUsed = BlockSize;
    std::vector<QByteArray> m_long;          // texts of a block's size or more
    QHash<int, QByteArray> m_unreadable;     // date-time rows: the stored text that is no date
};
