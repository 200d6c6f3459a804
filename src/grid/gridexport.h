#pragma once

#include "grid/gridcolumns.h"

#include <QString>

class TDataSet;

// Writing the shown columns of a list to files, row by row in the order shown, without moving the
// list's current row. A closed data set gives the header alone.
namespace GridExport {

// The HTML table of the grid. Texts are escaped, so a value such as "<b>&Co" reads as typed.
// Raises EError when the file cannot be written.
void WriteHtml(const QString& path, const TDataSet* dataSet, const TGridColumns& columns);

// An .xlsx workbook: a header row of titles, then every value stored as text; column widths from
// the grid. Returns false with `error` set when the file cannot be written.
bool WriteXlsx(const QString& path, const TDataSet* dataSet, const TGridColumns& columns,
               QString* error);

// The text of a cell as lists show it: dates as yyyy-mm-dd, date-times as yyyy-mm-dd hh:mm.
QString CellText(const TDataSet& dataSet, int physicalRow, int field);

} // namespace GridExport
