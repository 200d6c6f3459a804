#pragma once

#include <QString>

class TDataSet;

// What the footer row of a list grid shows under a column.
enum class TFooterKind {
    None,  // nothing
    Count, // the number of rows shown
    Sum,   // the sum of the column's numbers over the rows shown
    Text,  // a fixed text, such as "合计"
};

struct TFooterCell {
    TFooterKind Kind = TFooterKind::None;
    QString Text; // for TFooterKind::Text
};

namespace GridFooter {

// The footer text of `field` over the rows `dataSet` shows (sorted, filtered), empty for a closed
// data set. A sum adds the values that are not empty; only integer and floating-point fields have
// one, and it reads as the field's own values do.
QString Value(const TDataSet* dataSet, int field, const TFooterCell& cell);

} // namespace GridFooter
