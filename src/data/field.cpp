/*
 * Gives a field its fixed description and reads or writes its value through the owning data set,
 * addressed by the field's index. The field stores no value of its own. Typed getters convert the
 * current value to a kind and fall back to zero, false or an invalid date-time when that fails.
 */
#include "data/field.h"

#include "data/column.h"
#include "data/dataset.h"
#include "data/datetimes.h"

TField::TField(TDataSet* dataSet, int index, TFieldKind kind, const QString& name,
               const QString& caption, bool shown, int width)
    : m_dataSet(dataSet), m_index(index), m_kind(kind), m_name(name), m_caption(caption),
      m_visible(shown),
      m_size(kind == TFieldKind::String || kind == TFieldKind::WideString
                 ? (width > 0 ? width : DefaultTextWidth)
                 : 0)
{
    // An empty caption shows the field name instead.
    if (m_caption.isEmpty())
        m_caption = name;
}

int TField::DisplayWidth() const
{
    switch (m_kind) {
    case TFieldKind::String:
    case TFieldKind::WideString:
        return m_size;
    case TFieldKind::DateTime:
        return 18;
    case TFieldKind::Memo:
    case TFieldKind::Blob:
        return 10;
    default:
        return 10;
    }
}

QVariant TField::Calculate(int physicalRow) const
{
    // Without a calculator the result is an invalid QVariant; otherwise the calculator's result is
    // converted to the field's own kind.
    return m_calculator ? TColumn::Convert(m_calculator(*m_dataSet, physicalRow), m_kind)
                        : QVariant();
}

QVariant TField::Value() const
{
    // Defers to the data set, so the value follows its current row or edit buffer.
    return m_dataSet->CurrentValue(m_index);
}

void TField::SetValue(const QVariant& value)
{
    m_dataSet->SetCurrentValue(m_index, value);
}

bool TField::IsNull() const
{
    const QVariant v = Value();
    return !v.isValid() || v.isNull();
}

QString TField::AsString() const
{
    return TColumn::TextOf(Value(), m_kind);
}

qint64 TField::AsInteger() const
{
    const QVariant v = TColumn::Convert(Value(), TFieldKind::Integer);
    // A value that will not convert reads as 0, not as an error.
    return v.isValid() ? v.toLongLong() : 0;
}

double TField::AsFloat() const
{
    const QVariant v = TColumn::Convert(Value(), TFieldKind::Float);
    return v.isValid() ? v.toDouble() : 0.0;
}

bool TField::AsBoolean() const
{
    const QVariant v = TColumn::Convert(Value(), TFieldKind::Boolean);
    return v.isValid() && v.toBool();
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = TColumn::Convert(Value(), TFieldKind::DateTime);
    return v.isValid() ? v.toDateTime() : QDateTime();
}
