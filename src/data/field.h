#pragma once

#include "data/fieldkind.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

class TDataSet;

// One field of a data set: its name, caption and kind, and the value it has in the current row.
class TField
{
public:
    using TCalculator = std::function<QVariant(const TDataSet& dataSet, int physicalRow)>;

    TField(TDataSet* dataSet, int index, TFieldKind kind, const QString& name,
           const QString& caption, bool shown, int width);

    TDataSet* DataSet() const { return m_dataSet; }
    int Index() const { return m_index; }
    TFieldKind Kind() const { return m_kind; }
    const QString& FieldName() const { return m_name; }
    const QString& DisplayLabel() const { return m_caption; }
    void SetDisplayLabel(const QString& caption) { m_caption = caption; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    // Character width of a text field (20 when declared without one); 0 for other kinds.
    int Size() const { return m_size; }
    int DisplayWidth() const;

    // A calculated field is computed in memory for each row; it is no column of any statement.
    bool Calculated() const { return bool(m_calculator); }
    void SetCalculator(TCalculator calculator) { m_calculator = std::move(calculator); }
    QVariant Calculate(int physicalRow) const;

    // The value in the current row (or in the row being edited).
    QVariant Value() const;
    void SetValue(const QVariant& value);
    void Clear() { SetValue(QVariant()); }
    bool IsNull() const;
    QString AsString() const;
    qint64 AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;

private:
    TDataSet* m_dataSet;
    int m_index;
    TFieldKind m_kind;
    QString m_name;
    QString m_caption;
    bool m_visible;
    int m_size;
    TCalculator m_calculator;
};
