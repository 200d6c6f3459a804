#include "data/column.h"

#include "data/datetimes.h"

#include <QDateTime>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr qint64 NullNumber = std::numeric_limits<qint64>::min();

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

TColumn::TColumn(TFieldKind kind) : m_kind(kind), m_isText(IsTextKind(kind)) {}

int TColumn::Size() const
{
    if (m_isText)
        return int(m_slots.size());
    if (m_kind == TFieldKind::Float)
        return int(m_floats.size());
    return int(m_numbers.size());
}

void TColumn::Reserve(int rows)
{
    if (m_isText)
        m_slots.reserve(rows);
    else if (m_kind == TFieldKind::Float)
        m_floats.reserve(rows);
    else
        m_numbers.reserve(rows);
}

void TColumn::Clear()
{
    m_numbers = {};
    m_floats = {};
    m_slots = {};
    m_blocks.clear();
    m_long.clear();
    m_unreadable.clear();
    m_blockUsed = BlockSize;
}

QVariant TColumn::Convert(const QVariant& value, TFieldKind kind)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    bool ok = false;
    switch (kind) {
    case TFieldKind::Integer: {
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            const double d = value.toDouble();
            return std::isfinite(d) ? QVariant(qlonglong(std::llround(d))) : QVariant();
        }
        if (value.typeId() == QMetaType::Bool)
            return qlonglong(value.toBool());
        const qlonglong n = value.typeId() == QMetaType::QString
                                ? value.toString().trimmed().toLongLong(&ok)
                                : value.toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    case TFieldKind::Float: {
        const double d = value.typeId() == QMetaType::QString
                             ? value.toString().trimmed().toDouble(&ok)
                             : value.toDouble(&ok);
        return ok && !std::isnan(d) ? QVariant(d) : QVariant();
    }
    case TFieldKind::Boolean: {
        const bool b = ToBoolean(value, ok);
        return ok ? QVariant(b) : QVariant();
    }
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
    default:
        if (value.typeId() == QMetaType::QDateTime)
            return NaiveTime::DisplayText(NaiveTime::FromDateTime(value.toDateTime()));
        return value.toString();
    }
}

quint64 TColumn::StoreBytes(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    if (size == 0)
        return 0; // an empty text needs no room
    if (size >= BlockSize || quint64(size) >= LongLength) {
        m_long.emplace_back(bytes.data(), size);
        return (quint64(m_long.size() - 1) << LengthBits) | LongLength;
    }
    if (m_blockUsed + size > BlockSize) {
        m_blocks.emplace_back(new char[BlockSize]);
        m_blockUsed = 0;
    }
    const quint64 offset = quint64(m_blocks.size() - 1) * BlockSize + quint64(m_blockUsed);
    if (size)
        std::memcpy(m_blocks.back().get() + m_blockUsed, bytes.data(), size_t(size));
    m_blockUsed += size;
    return (offset << LengthBits) | quint64(size);
}

void TColumn::AppendNull()
{
    if (m_isText)
        m_slots.push_back(NullLength);
    else if (m_kind == TFieldKind::Float)
        m_floats.push_back(std::numeric_limits<double>::quiet_NaN());
    else
        m_numbers.push_back(NullNumber);
}

void TColumn::AppendInteger(qint64 value)
{
    if (m_isText)
        AppendBytes(QByteArray::number(value));
    else if (m_kind == TFieldKind::Float)
        m_floats.push_back(double(value));
    else if (m_kind == TFieldKind::Boolean)
        m_numbers.push_back(value != 0);
    else if (m_kind == TFieldKind::DateTime)
        AppendVariant(value); // a number is no date: stored as null
    else
        m_numbers.push_back(value);
}

void TColumn::AppendFloat(double value)
{
    if (m_kind == TFieldKind::Float)
        m_floats.push_back(value);
    else
        AppendVariant(value);
}

void TColumn::AppendNaiveTime(qint64 ms)
{
    if (m_kind == TFieldKind::DateTime)
        m_numbers.push_back(ms);
    else
        AppendVariant(NaiveTime::ToDateTime(ms));
}

void TColumn::AppendBoolean(bool value)
{
    if (m_kind == TFieldKind::Boolean || m_kind == TFieldKind::Integer)
        m_numbers.push_back(value ? 1 : 0);
    else
        AppendVariant(value);
}

void TColumn::AppendBytes(QByteArrayView bytes)
{
    if (m_isText) {
        m_slots.push_back(StoreBytes(bytes));
        return;
    }
    if (m_kind == TFieldKind::DateTime) {
        qint64 ms = NaiveTime::Null;
        if (!NaiveTime::Parse(bytes, ms) && !bytes.trimmed().isEmpty())
            m_unreadable.insert(int(m_numbers.size()), bytes.toByteArray());
        m_numbers.push_back(ms);
        return;
    }
    AppendVariant(QString::fromUtf8(bytes));
}

void TColumn::SetNumber(int row, const QVariant& converted)
{
    if (m_kind == TFieldKind::Float) {
        m_floats[row] = converted.isValid() ? converted.toDouble()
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
    m_numbers[row] = n;
}

void TColumn::AppendVariant(const QVariant& value)
{
    const QVariant converted = Convert(value, m_kind);
    if (m_isText) {
        if (!converted.isValid())
            m_slots.push_back(NullLength);
        else if (m_kind == TFieldKind::Blob)
            m_slots.push_back(StoreBytes(converted.toByteArray()));
        else
            m_slots.push_back(StoreBytes(converted.toString().toUtf8()));
        return;
    }
    if (m_kind == TFieldKind::Float)
        m_floats.push_back(0);
    else
        m_numbers.push_back(0);
    SetNumber(Size() - 1, converted);
    KeepUnreadable(Size() - 1, value, converted);
}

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
        // The old bytes stay in their block; edits are few next to the rows loaded.
        if (!converted.isValid())
            m_slots[row] = NullLength;
        else if (m_kind == TFieldKind::Blob)
            m_slots[row] = StoreBytes(converted.toByteArray());
        else
            m_slots[row] = StoreBytes(converted.toString().toUtf8());
        return;
    }
    SetNumber(row, converted);
}

void TColumn::AppendRows(const TColumn& from)
{
    Q_ASSERT(from.m_kind == m_kind);
    if (m_isText) {
        m_slots.reserve(m_slots.size() + from.m_slots.size());
        for (int row = 0; row < from.Size(); ++row) {
            const quint64 length = from.m_slots[size_t(row)] & LengthMask;
            m_slots.push_back(length == NullLength ? NullLength : StoreBytes(from.Bytes(row)));
        }
        return;
    }
    if (m_kind == TFieldKind::Float) {
        m_floats.insert(m_floats.end(), from.m_floats.begin(), from.m_floats.end());
        return;
    }
    const int base = int(m_numbers.size());
    m_numbers.insert(m_numbers.end(), from.m_numbers.begin(), from.m_numbers.end());
    for (auto it = from.m_unreadable.constBegin(); it != from.m_unreadable.constEnd(); ++it)
        m_unreadable.insert(base + it.key(), it.value());
}

bool TColumn::IsNull(int row) const
{
    if (m_isText)
        return (m_slots[row] & LengthMask) == NullLength;
    if (m_kind == TFieldKind::Float)
        return std::isnan(m_floats[row]);
    return m_numbers[row] == NullNumber;
}

QByteArrayView TColumn::Bytes(int row) const
{
    if (!m_isText)
        return {};
    const quint64 slot = m_slots[row];
    const quint64 length = slot & LengthMask;
    if (length == NullLength)
        return {};
    if (length == 0)
        return QByteArrayView("", 0);
    const quint64 offset = slot >> LengthBits;
    if (length == LongLength)
        return QByteArrayView(m_long[offset]);
    const char* block = m_blocks[offset / BlockSize].get();
    return QByteArrayView(block + offset % BlockSize, qsizetype(length));
}

qint64 TColumn::Integer(int row) const
{
    if (m_kind == TFieldKind::Float)
        return IsNull(row) ? 0 : qint64(std::llround(m_floats[row]));
    if (m_isText)
        return QByteArray(Bytes(row).data(), Bytes(row).size()).trimmed().toLongLong();
    return m_numbers[row] == NullNumber ? 0 : m_numbers[row];
}

double TColumn::Float(int row) const
{
    if (m_kind == TFieldKind::Float)
        return IsNull(row) ? 0 : m_floats[row];
    if (m_isText)
        return QByteArray(Bytes(row).data(), Bytes(row).size()).trimmed().toDouble();
    return m_numbers[row] == NullNumber ? 0 : double(m_numbers[row]);
}

QVariant TColumn::Value(int row) const
{
    if (IsNull(row)) {
        const auto raw = m_unreadable.constFind(row);
        return raw == m_unreadable.constEnd() ? QVariant() : QVariant(QString::fromUtf8(*raw));
    }
    switch (m_kind) {
    case TFieldKind::Integer: {
        const qint64 n = m_numbers[row];
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
            return int(n);
        return qlonglong(n);
    }
    case TFieldKind::Float:
        return m_floats[row];
    case TFieldKind::Boolean:
        return m_numbers[row] != 0;
    case TFieldKind::DateTime:
        return NaiveTime::ToDateTime(m_numbers[row]);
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
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

QString TColumn::Text(int row) const
{
    if (IsNull(row))
        return QString::fromUtf8(m_unreadable.value(row));
    switch (m_kind) {
    case TFieldKind::Integer:
        return QString::number(m_numbers[row]);
    case TFieldKind::Float:
        return QString::number(m_floats[row], 'g', 15);
    case TFieldKind::Boolean:
        return m_numbers[row] ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldKind::DateTime:
        return NaiveTime::DisplayText(m_numbers[row]);
    case TFieldKind::Blob:
        return QStringLiteral("(BLOB)");
    default:
        return QString::fromUtf8(Bytes(row));
    }
}

int TColumn::Compare(int a, int b) const
{
    if (m_isText) {
        const QByteArrayView x = Bytes(a), y = Bytes(b);
        const int n = int(std::min(x.size(), y.size()));
        const int c = n ? std::memcmp(x.data(), y.data(), size_t(n)) : 0;
        if (c)
            return c < 0 ? -1 : 1;
        return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
    }
    const bool na = IsNull(a), nb = IsNull(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    if (m_kind == TFieldKind::Float) {
        const double x = m_floats[a], y = m_floats[b];
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const qint64 x = m_numbers[a], y = m_numbers[b];
    return x < y ? -1 : (x > y ? 1 : 0);
}

size_t TColumn::MemoryUsage() const
{
    size_t bytes = m_numbers.capacity() * sizeof(qint64) + m_floats.capacity() * sizeof(double) +
                   m_slots.capacity() * sizeof(quint64) + m_blocks.size() * size_t(BlockSize);
    for (const QByteArray& b : m_long)
        bytes += size_t(b.capacity());
    return bytes;
}
