#pragma once

#include "grid/gridcolumns.h"

#include <QAbstractTableModel>
#include <QPointer>

class TDataSet;

// The rows a data set holds, shown as a table without copying them: each cell is read from the
// data set when the view paints it. One model column per grid column.
class TRecordSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TRecordSetModel(QObject* parent = nullptr);

    void SetDataSet(TDataSet* dataSet);
    TDataSet* DataSet() const { return m_dataSet; }
    void SetColumns(const TGridColumns& columns);
    const TGridColumns& Columns() const { return m_columns; }
    // A marker shown after a column's title: 0 none, 1 ascending, 2 descending.
    void SetMarker(int column, int marker);
    int Marker(int column) const;
    // Remembers a column's width (kept while the column is hidden).
    void SetWidth(int column, int width) { m_columns[size_t(column)].Width = width; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QPointer<TDataSet> m_dataSet;
    TGridColumns m_columns;
    std::vector<int> m_markers;
    QList<QMetaObject::Connection> m_connections;
};
