/*
 * Works out the text of one footer cell for one field of a data set. Value picks the case from the
 * cell's kind, and sums go to Sum, which walks the rows in the order shown, so any sort and filter
 * on the data set count.
 */
#include "grid/gridfooter.h"

#include "data/dataset.h"

namespace GridFooter {

namespace {

QString Sum(const TDataSet& dataSet, int field)
{
    const TField* f = dataSet.Field(field);
    const TColumn* stored = dataSet.Column(field);
    const int rows = dataSet.RecordCount();
    // Integers are added in 64 bits. A stored column counts its null rows as zero; without one,
    // each row's value is converted from RowValue.
    if (f->Kind() == TFieldKind::Integer) {
        qint64 sum = 0;
        for (int i = 0; i < rows; ++i) {
            // Position i in the shown order maps to a physical row, the index that both the stored
            // column and RowValue take.
            const int row = dataSet.PhysicalRow(i);
            if (stored)
                sum += stored->IsNull(row) ? 0 : stored->Integer(row);
            else
                sum += dataSet.RowValue(row, field).toLongLong();
        }
        return QString::number(sum);
    }
    if (f->Kind() == TFieldKind::Float) {
        double sum = 0;
        for (int i = 0; i < rows; ++i) {
            const int row = dataSet.PhysicalRow(i);
            if (stored)
                sum += stored->IsNull(row) ? 0 : stored->Float(row);
            else
                sum += dataSet.RowValue(row, field).toDouble();
        }
        return TColumn::TextOf(sum, TFieldKind::Float);
    }
    // A field of any other kind has no sum, so its cell stays empty.
    return QString();
}

} // namespace

QString Value(const TDataSet* dataSet, int field, const TFooterCell& cell)
{
    switch (cell.Kind) {
    case TFooterKind::Text:
        return cell.Text;
    case TFooterKind::Count:
        return dataSet && dataSet->Active() ? QString::number(dataSet->RecordCount()) : QString();
    case TFooterKind::Sum:
        return dataSet && dataSet->Active() ? Sum(*dataSet, field) : QString();
    default:
        return QString();
    }
}

} // namespace GridFooter
