/*
 * Stores one field's values for every row in compact storage chosen by its kind, and converts
 * between that storage and variants, display text and numbers. Incoming values pass through
 * Convert, which gives either a value of the column's kind or null. Numeric kinds then keep 32-bit
 * offsets from a base until a value fails Narrows, after which Widen moves the column to 64-bit
 * numbers for good. AppendText packs texts into shared blocks in 64-row runs, or keeps them in a
 * hash when they are long or changed. Date-time texts that fail to parse are kept per row beside
 * the null marker.
 */
#include "data/column.h"

#include "data/datetimes.h"

#include <QDateTime>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Booleans pass as they are; texts are trimmed, lowercased and matched against yes/no words;
// anything else is read as a number, non-zero meaning true. When nothing reads, ok is false and
// the result is false.
bool ToBoolean(const QVariant& value, bool& ok)
{
    ok = true;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("t") ||
            text == QLatin1String("yes") || text == QLatin1String("y"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("f") ||
            text == QLatin1String("no") || text == QLatin1String("n"))
            return false;
        // "2" gives true, "0" false, and "maybe" leaves ok false.
        const qlonglong n = text.toLongLong(&ok);
        return ok && n != 0;
    }
    default: {
        const double d = value.toDouble(&ok);
        return ok && d != 0;
    }
    }
}

} // namespace

// With whole seconds kept narrow, a date-time of base + 3000 ms is stored as 3, while one with a
// millisecond part (base + 1500) fails Narrows and widens the column.
TColumn::TColumn(TFieldKind kind) : m_kind(kind), m_isText(IsTextKind(kind))
{
    if (kind == TFieldKind::DateTime) {
        // Seconds from 2000 in 32 bits reach from 1932 to 2068.
        m_base = 946684800000;
        m_unit = 1000;
    }
}

int TColumn::Size() const
{
    return m_rows;
}

// 100000 text rows reserve 1563 run pointers and 1563 words in each bitmap; numbers reserve only
// the vector now in use.
void TColumn::Reserve(int rows)
{
    if (m_isText) {
        m_ends.reserve(size_t(rows));
        m_runs.reserve(size_t(rows / RunRows + 1));
        m_nulls.reserve(size_t(rows / 64 + 1));
        m_apart.reserve(size_t(rows / 64 + 1));
    } else if (m_kind == TFieldKind::Float) {
        m_floats.reserve(size_t(rows));
    } else if (m_wide) {
        m_wideNumbers.reserve(size_t(rows));
    } else {
        m_numbers.reserve(size_t(rows));
    }
}

// With m_blockUsed at BlockSize and no blocks, the next non-empty inline text opens a fresh block.
// m_base and m_unit stay, as they depend only on the kind.
void TColumn::Clear()
{
    m_rows = 0;
    m_numbers = {};
    m_wideNumbers = {};
    m_wide = false;
    m_floats = {};
    m_ends = {};
    m_runs = {};
    m_nulls = {};
    m_apart = {};
    m_apartTexts.clear();
    m_blocks.clear();
    m_blockUsed = BlockSize;
    m_unreadable.clear();
}

// Must run before the row's bit is touched and before m_rows grows: row 64 adds the second word of
// both bitmaps.
void TColumn::GrowBits()
{
    if ((m_rows & 63) == 0) {
        m_nulls.push_back(0);
        m_apart.push_back(0);
    }
}

void TColumn::AppendText(QByteArrayView bytes, bool null)
{
    const int row = m_rows;
    const int inRun = row % RunRows;
    GrowBits();
    // A row's bytes start where the previous row of its run ended: row 65 starts at m_ends[64], a
    // run's first row at 0.
    const quint16 start = inRun ? m_ends.back() : 0;
    const qsizetype size = null ? 0 : bytes.size();
    // A new run points at the free place in the last block, or nowhere; rows with no bytes never
    // read through it, and the first inline text moves the run when the block is full.
    if (inRun == 0)
        m_runs.push_back(m_blocks.empty() ? nullptr : m_blocks.back().get() + m_blockUsed);
    if (null) {
        SetBit(m_nulls, row, true);
    } else if (size > InlineLimit) {
        SetBit(m_apart, row, true);
        m_apartTexts.insert(row, bytes.toByteArray());
    } else if (size > 0) {
        // With 1048570 bytes used, a run holding 30 bytes and a 10-byte text, 1048580 exceeds the
        // block, so the 30 bytes and the text go to a new block and m_blockUsed becomes 40; the
        // old copy stays unused.
        if (m_blockUsed + size > BlockSize) {
            // A run's bytes stay together: the run so far moves to the new block with the text.
            m_blocks.emplace_back(new char[BlockSize]);
            char* block = m_blocks.back().get();
            if (start)
                std::memcpy(block, m_runs.back(), start);
            m_runs.back() = block;
            m_blockUsed = start;
        }
        std::memcpy(m_blocks.back().get() + m_blockUsed, bytes.data(), size_t(size));
        m_blockUsed += size;
    }
    m_ends.push_back(quint16(start + (size <= InlineLimit ? size : 0)));
    ++m_rows;
}

// Every non-null text set later goes to the hash, even a short one, because inline bytes cannot
// change size; a null clears both the hash entry and the apart bit.
void TColumn::SetText(int row, QByteArrayView bytes, bool null)
{
    // The bytes in the row's run stay where they are: its neighbours end after them.
    SetBit(m_nulls, row, null);
    SetBit(m_apart, row, !null);
    if (null)
        m_apartTexts.remove(row);
    else
        m_apartTexts.insert(row, bytes.toByteArray());
}

// NullNumber maps to the reserved NarrowNull; any other value narrows only if n - m_base does not
// overflow, divides by m_unit, and the quotient lies above NarrowNull and within 32 bits. For
// integers (base 0, unit 1) that is -2147483647 to 2147483647.
bool TColumn::Narrows(qint64 n, qint32& narrow) const
{
    if (n == NullNumber) {
        narrow = NarrowNull;
        return true;
    }
    qint64 offset;
    if (__builtin_sub_overflow(n, m_base, &offset) || offset % m_unit != 0)
        return false;
    const qint64 q = offset / m_unit;
    if (q <= NarrowNull || q > std::numeric_limits<qint32>::max())
        return false;
    narrow = qint32(q);
    return true;
}

// Copies every row through Number, so offsets and nulls become plain 64-bit values; reserving the
// narrow capacity plus one keeps room for the value about to be stored. Only Clear makes a column
// narrow again.
void TColumn::Widen()
{
    m_wideNumbers.reserve(std::max(m_numbers.capacity(), m_numbers.size() + 1));
    for (size_t row = 0; row < m_numbers.size(); ++row)
        m_wideNumbers.push_back(Number(int(row)));
    m_numbers = {};
    m_wide = true;
}

void TColumn::AppendNumber(qint64 n)
{
    qint32 narrow;
    if (!m_wide && !Narrows(n, narrow))
        Widen();
    if (m_wide)
        m_wideNumbers.push_back(n);
    else
        m_numbers.push_back(narrow);
    ++m_rows;
}

void TColumn::StoreNumber(int row, qint64 n)
{
    qint32 narrow;
    if (!m_wide && !Narrows(n, narrow))
        Widen();
    if (m_wide)
        m_wideNumbers[size_t(row)] = n;
    else
        m_numbers[size_t(row)] = narrow;
}

// Null or invalid input and values that do not convert all give an invalid variant, which callers
// store as null.
QVariant TColumn::Convert(const QVariant& value, TFieldKind kind)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    bool ok = false;
    switch (kind) {
    case TFieldKind::Integer: {
        // Floats round to the nearest integer (2.5 becomes 3); infinities and NaN become null.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            const double d = value.toDouble();
            return std::isfinite(d) ? QVariant(qlonglong(std::llround(d))) : QVariant();
        }
        if (value.typeId() == QMetaType::Bool)
            return qlonglong(value.toBool());
        // Texts are trimmed first: " 42 " gives 42, while "4.2" does not parse and gives null.
        const qlonglong n = value.typeId() == QMetaType::QString
                                ? value.toString().trimmed().toLongLong(&ok)
                                : value.toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    case TFieldKind::Float: {
        const double d = value.typeId() == QMetaType::QString
                             ? value.toString().trimmed().toDouble(&ok)
                             : value.toDouble(&ok);
        // NaN is refused because a float column uses NaN as its null.
        return ok && !std::isnan(d) ? QVariant(d) : QVariant();
    }
    case TFieldKind::Boolean: {
        const bool b = ToBoolean(value, ok);
        return ok ? QVariant(b) : QVariant();
    }
    // Other types, numbers among them, stay null.
    case TFieldKind::DateTime: {
        qint64 ms = NaiveTime::Null;
        if (value.typeId() == QMetaType::QDateTime)
            ms = NaiveTime::FromDateTime(value.toDateTime());
        else if (value.typeId() == QMetaType::QDate)
            ms = NaiveTime::FromDate(value.toDate());
        else if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)
            NaiveTime::Parse(value.toString(), ms);
        return ms == NaiveTime::Null ? QVariant() : QVariant(NaiveTime::ToDateTime(ms));
    }
    case TFieldKind::Blob:
        return value.toByteArray();
    // A date-time is written the way a date-time column would show it.
    default:
        if (value.typeId() == QMetaType::QDateTime)
            return NaiveTime::DisplayText(NaiveTime::FromDateTime(value.toDateTime()));
        return value.toString();
    }
}

// Each storage uses its own null: a bit, a NaN or NullNumber.
void TColumn::AppendNull()
{
    if (m_isText)
        AppendText({}, true);
    else if (m_kind == TFieldKind::Float)
        AppendFloat(std::numeric_limits<double>::quiet_NaN());
    else
        AppendNumber(NullNumber);
}

// Booleans store 1 for any non-zero value; text columns store the decimal digits.
void TColumn::AppendInteger(qint64 value)
{
    if (m_isText)
        AppendBytes(QByteArray::number(value));
    else if (m_kind == TFieldKind::Float)
        AppendFloat(double(value));
    else if (m_kind == TFieldKind::Boolean)
        AppendNumber(value != 0);
    else if (m_kind == TFieldKind::DateTime)
        AppendVariant(value); // a number is no date: stored as null
    else
        AppendNumber(value);
}

// Other kinds go through Convert: an integer column rounds the value, and a date-time column
// stores a null row that keeps the number as text.
void TColumn::AppendFloat(double value)
{
    if (m_kind == TFieldKind::Float) {
        m_floats.push_back(value);
        ++m_rows;
    } else {
        AppendVariant(value);
    }
}

void TColumn::AppendNaiveTime(qint64 ms)
{
    if (m_kind == TFieldKind::DateTime)
        AppendNumber(ms);
    else
        AppendVariant(NaiveTime::ToDateTime(ms));
}

void TColumn::AppendBoolean(bool value)
{
    if (m_kind == TFieldKind::Boolean || m_kind == TFieldKind::Integer)
        AppendNumber(value ? 1 : 0);
    else
        AppendVariant(value);
}

void TColumn::AppendBytes(QByteArrayView bytes)
{
    if (m_isText) {
        AppendText(bytes, false);
        return;
    }
    if (m_kind == TFieldKind::DateTime) {
        qint64 ms = NaiveTime::Null;
        // The unparsed text is keyed by m_rows, the index this row is about to get; blank text
        // keeps no entry.
        if (!NaiveTime::Parse(bytes, ms) && !bytes.trimmed().isEmpty())
            m_unreadable.insert(m_rows, bytes.toByteArray());
        AppendNumber(ms);
        return;
    }
    AppendVariant(QString::fromUtf8(bytes));
}

void TColumn::SetNumber(int row, const QVariant& converted)
{
    if (m_kind == TFieldKind::Float) {
        m_floats[size_t(row)] = converted.isValid() ? converted.toDouble()
                                                    : std::numeric_limits<double>::quiet_NaN();
        return;
    }
    qint64 n = NullNumber;
    if (converted.isValid()) {
        if (m_kind == TFieldKind::DateTime)
            n = NaiveTime::FromDateTime(converted.toDateTime());
        else if (m_kind == TFieldKind::Boolean)
            n = converted.toBool() ? 1 : 0;
        else
            n = converted.toLongLong();
    }
    StoreNumber(row, n);
}

void TColumn::AppendVariant(const QVariant& value)
{
    const QVariant converted = Convert(value, m_kind);
    if (m_isText) {
        if (!converted.isValid())
            AppendText({}, true);
        else if (m_kind == TFieldKind::Blob)
            AppendText(converted.toByteArray(), false);
        else
            AppendText(converted.toString().toUtf8(), false);
        return;
    }
    // A placeholder row is appended first so SetNumber and KeepUnreadable, shared with Set, can
    // fill it; for date-times 0 narrows to -946684800, so the placeholder never widens the column
    // by itself.
    if (m_kind == TFieldKind::Float)
        AppendFloat(0);
    else
        AppendNumber(0);
    SetNumber(Size() - 1, converted);
    KeepUnreadable(Size() - 1, value, converted);
}

// Only date-times keep raw text, and only when the value was not null yet failed to convert; any
// other outcome removes the row's old entry, so setting a readable date drops a stale text.
void TColumn::KeepUnreadable(int row, const QVariant& value, const QVariant& converted)
{
    if (m_kind != TFieldKind::DateTime)
        return;
    const QString text = converted.isValid() || value.isNull() ? QString() : value.toString();
    if (text.trimmed().isEmpty())
        m_unreadable.remove(row);
    else
        m_unreadable.insert(row, text.toUtf8());
}

void TColumn::Set(int row, const QVariant& value)
{
    const QVariant converted = Convert(value, m_kind);
    KeepUnreadable(row, value, converted);
    if (m_isText) {
        if (!converted.isValid())
            SetText(row, {}, true);
        else if (m_kind == TFieldKind::Blob)
            SetText(row, converted.toByteArray(), false);
        else
            SetText(row, converted.toString().toUtf8(), false);
        return;
    }
    SetNumber(row, converted);
}

void TColumn::AppendRows(const TColumn& from)
{
    Q_ASSERT(from.m_kind == m_kind);
    const int base = m_rows;
    // No exact reserve: batch after batch, that would copy the whole column each time; the
    // vectors' own growth keeps appending linear.
    for (int row = 0; row < from.m_rows; ++row) {
        // Rows are re-added through the normal appends, so a short text that was apart in `from`
        // is packed inline again and nulls keep their markers.
        if (m_isText)
            AppendText(from.Bytes(row), from.IsNull(row));
        else if (m_kind == TFieldKind::Float)
            AppendFloat(from.m_floats[size_t(row)]); // a null is a NaN, kept as one
        else
            AppendNumber(from.Number(row));           // a null is NullNumber, kept as one
    }
    // Raw texts move with their rows, shifted by the rows already here.
    for (auto it = from.m_unreadable.constBegin(); it != from.m_unreadable.constEnd(); ++it)
        m_unreadable.insert(base + it.key(), it.value());
}

// Called only for rows whose apart bit is set, so the hash holds the row.
QByteArrayView TColumn::ApartBytes(int row) const
{
    return QByteArrayView(*m_apartTexts.constFind(row));
}

// Nulls give 0; texts that do not parse as a whole number also give 0, as QByteArray::toLongLong
// does on failure.
qint64 TColumn::Integer(int row) const
{
    if (m_kind == TFieldKind::Float)
        return IsNull(row) ? 0 : qint64(std::llround(m_floats[size_t(row)]));
    if (m_isText)
        return QByteArray(Bytes(row).data(), Bytes(row).size()).trimmed().toLongLong();
    const qint64 n = Number(row);
    return n == NullNumber ? 0 : n;
}

double TColumn::Float(int row) const
{
    if (m_kind == TFieldKind::Float)
        return IsNull(row) ? 0 : m_floats[size_t(row)];
    if (m_isText)
        return QByteArray(Bytes(row).data(), Bytes(row).size()).trimmed().toDouble();
    const qint64 n = Number(row);
    return n == NullNumber ? 0 : double(n);
}

QVariant TColumn::Value(int row) const
{
    // A null date-time row with an unreadable text gives that text; other nulls give an invalid
    // variant.
    if (IsNull(row)) {
        const auto raw = m_unreadable.constFind(row);
        return raw == m_unreadable.constEnd() ? QVariant() : QVariant(QString::fromUtf8(*raw));
    }
    switch (m_kind) {
    case TFieldKind::Integer: {
        const qint64 n = Number(row);
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
            return int(n);
        return qlonglong(n);
    }
    case TFieldKind::Float:
        return m_floats[size_t(row)];
    case TFieldKind::Boolean:
        return Number(row) != 0;
    case TFieldKind::DateTime:
        return NaiveTime::ToDateTime(Number(row));
    case TFieldKind::Blob: {
        const QByteArrayView b = Bytes(row);
        return QByteArray(b.data(), b.size());
    }
    default:
        return QString::fromUtf8(Bytes(row));
    }
}

QString TColumn::TextOf(const QVariant& value, TFieldKind kind)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (kind) {
    case TFieldKind::DateTime: {
        // A stored text that is no readable date shows as it is.
        const QVariant date = Convert(value, kind);
        return date.isValid() ? NaiveTime::DisplayText(NaiveTime::FromDateTime(date.toDateTime()))
                              : value.toString();
    }
    case TFieldKind::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldKind::Float:
        // 15 significant digits: 0.1 + 0.2 shows as 0.3.
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

QString TColumn::Text(int row) const
{
    // m_unreadable.value gives an empty array for rows without an entry, so ordinary nulls show as
    // empty text.
    if (IsNull(row))
        return QString::fromUtf8(m_unreadable.value(row));
    switch (m_kind) {
    case TFieldKind::Integer:
        return QString::number(Number(row));
    case TFieldKind::Float:
        return QString::number(m_floats[size_t(row)], 'g', 15);
    case TFieldKind::Boolean:
        return Number(row) ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldKind::DateTime:
        return NaiveTime::DisplayText(Number(row));
    case TFieldKind::Blob:
        return QStringLiteral("(BLOB)");
    default:
        return QString::fromUtf8(Bytes(row));
    }
}

int TColumn::Compare(int a, int b) const
{
    // Nulls read as empty bytes here, so a null text and an empty one compare equal; on equal
    // prefixes the shorter text comes first.
    if (m_isText) {
        const QByteArrayView x = Bytes(a), y = Bytes(b);
        const int n = int(std::min(x.size(), y.size()));
        const int c = n ? std::memcmp(x.data(), y.data(), size_t(n)) : 0;
        if (c)
            return c < 0 ? -1 : 1;
        return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
    }
    const bool na = IsNull(a), nb = IsNull(b);
    // Nulls sort first and two nulls are equal; this also keeps NaN out of the float comparison.
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    if (m_kind == TFieldKind::Float) {
        const double x = m_floats[size_t(a)], y = m_floats[size_t(b)];
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const qint64 x = Number(a), y = Number(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

size_t TColumn::MemoryUsage() const
{
    // Blocks count in full, used or not.
    size_t bytes = m_numbers.capacity() * sizeof(qint32) + m_wideNumbers.capacity() * sizeof(qint64) +
                   m_floats.capacity() * sizeof(double) + m_ends.capacity() * sizeof(quint16) +
                   m_runs.capacity() * sizeof(const char*) +
                   (m_nulls.capacity() + m_apart.capacity()) * sizeof(quint64) +
                   m_blocks.size() * size_t(BlockSize);
    for (const QByteArray& b : m_apartTexts)
        bytes += size_t(b.capacity()) + 48; // the hash's node and the array's header
    return bytes;
}
