/*
 * Presents a data set's rows as a Qt table model without copying them: the row count and each cell
 * are read from the data set when the view asks. SetDataSet relays the data set's reset, insert,
 * remove and change signals as the matching model notifications, so attached views stay in step.
 * SetColumns fixes the column list and clears the title markers that headerData appends to the
 * titles.
 */
#include "grid/recordsetmodel.h"

#include "data/dataset.h"
#include "grid/gridexport.h"

TRecordSetModel::TRecordSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void TRecordSetModel::SetDataSet(TDataSet* dataSet)
{
    // The reset brackets the swap so views drop every index into the old data set; the old
    // connections are cut first, or its signals would still drive this model.
    beginResetModel();
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        // Each About signal opens a begin call that its follow-up signal closes, so the data set
        // has to emit them in pairs for the model's notifications to balance.
        m_connections << connect(dataSet, &TDataSet::AboutToReset, this, &TRecordSetModel::beginResetModel)
                      << connect(dataSet, &TDataSet::Reset, this, &TRecordSetModel::endResetModel)
                      << connect(dataSet, &TDataSet::AboutToInsertRow, this,
                                 [this](int row) { beginInsertRows(QModelIndex(), row, row); })
                      << connect(dataSet, &TDataSet::RowInserted, this, [this] { endInsertRows(); })
                      << connect(dataSet, &TDataSet::AboutToInsertRows, this,
                                 [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); })
                      << connect(dataSet, &TDataSet::RowsInserted, this, [this] { endInsertRows(); })
                      << connect(dataSet, &TDataSet::AboutToRemoveRow, this,
                                 [this](int row) { beginRemoveRows(QModelIndex(), row, row); })
                      << connect(dataSet, &TDataSet::RowRemoved, this, [this] { endRemoveRows(); })
                      << connect(dataSet, &TDataSet::RowChanged, this, [this](int row) {
                             emit dataChanged(index(row, 0), index(row, columnCount() - 1));
                         });
    }
    endResetModel();
}

void TRecordSetModel::SetColumns(const TGridColumns& columns)
{
    beginResetModel();
    m_columns = columns;
    // One marker per column, all reset to 0 (none), so SetMarker and Marker stay in range only for
    // columns of the current list.
    m_markers.assign(columns.size(), 0);
    endResetModel();
}

void TRecordSetModel::SetMarker(int column, int marker)
{
    m_markers[size_t(column)] = marker;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int TRecordSetModel::Marker(int column) const
{
    return m_markers[size_t(column)];
}

int TRecordSetModel::rowCount(const QModelIndex& parent) const
{
    // An absent or inactive data set shows no rows, and the parent check keeps the model a flat
    // table.
    if (parent.isValid() || !m_dataSet || !m_dataSet->Active())
        return 0;
    return m_dataSet->RecordCount();
}

int TRecordSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TRecordSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_dataSet || index.row() >= rowCount())
        return QVariant();
    const TGridColumn& column = m_columns[size_t(index.column())];
    const TFieldKind kind = m_dataSet->Field(column.Field)->Kind();
    // PhysicalRow maps the view's row to the row number the data set reads by; every read below
    // uses that number, not index.row().
    const int row = m_dataSet->PhysicalRow(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // Boolean fields are drawn as check boxes through CheckStateRole, so they give no display
        // text.
        if (kind == TFieldKind::Boolean)
            return QVariant();
        return GridExport::CellText(*m_dataSet, row, column.Field);
    case Qt::CheckStateRole:
        if (kind != TFieldKind::Boolean)
            return QVariant();
        return m_dataSet->RowValue(row, column.Field).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (kind == TFieldKind::Integer || kind == TFieldKind::Float)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant TRecordSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        // Marker 1 appends an up arrow, 2 a down arrow and 0 nothing; for example, the title Name
        // with marker 2 reads "Name ▼".
        static const QString marks[] = {QString(), QStringLiteral(" ▲"), QStringLiteral(" ▼")};
        return m_columns[size_t(section)].Title + marks[m_markers[size_t(section)]];
    }
    return QVariant();
}
