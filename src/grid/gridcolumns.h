#pragma once

#include <QString>
#include <vector>

class TDataSet;

// One column of a list grid: the field it shows, its title, width in pixels and whether it is
// shown. The grid's columns are the fields its record set marks as shown; the stored layout text
// reorders them, resizes them and hides some.
struct TGridColumn {
    int Field = -1;
    QString FieldName;
    QString Title;
    int Width = 64;
    bool Visible = true;
    bool Sortable = true; // calculated fields have no clickable title
};
using TGridColumns = std::vector<TGridColumn>;

namespace GridLayout {

// One column per shown field, in field order, titled with its caption; the width is the field's
// display width in characters taken as pixels.
TGridColumns DefaultColumns(const TDataSet& dataSet);

// Applies layout text ("Name=True120" lines) to default columns: shown flag and width per line,
// then the order of the lines. A line that cannot be applied (a width that is no number, a
// position beyond the columns) stops it there, keeping what was applied so far.
void Apply(TGridColumns& columns, const QString& layoutText);

// The layout text of the columns, one CR LF ended line per column; two columns of one field
// share one line holding the later column's values.
QString Compose(const TGridColumns& columns);

} // namespace GridLayout
