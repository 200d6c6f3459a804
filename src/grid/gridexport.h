#pragma once

#include "grid/gridcolumns.h"
#include "grid/workbookwriter.h"

#include <QList>
#include <QString>
#include <functional>

class TDataSet;

// Writing the shown columns of a list to files, row by row in the order shown, without moving the
// list's current row. A closed data set gives the header alone.
namespace GridExport {

// The HTML table of the grid. Texts are escaped, so a value such as "<b>&Co" reads as typed.
// Raises EError when the file cannot be written.
void WriteHtml(const QString& path, const TDataSet* dataSet, const TGridColumns& columns);

// What an .xlsx export ended with: why it failed, or what did not fit (too many rows for one
// sheet, texts too long for a cell) for the closing message.
struct TXlsxResult {
    QString Error;
    QString Notes;
};

// Called every few thousand rows with the rows written and the total; false cancels.
using TProgress = std::function<bool(int done, int total)>;

// A column of an .xlsx export: the field, its title, its width in characters (0: the default).
struct TXlsxColumn {
    int Field;
    QString Title;
    double Width = 0;
};

// An .xlsx workbook of the rows shown: a header row of titles, then every value stored as text.
// `listText` writes dates as the grid shows them (TGridColumns' overload), otherwise as the data
// set gives them. Returns false when the file cannot be written (`result->Error` says why) or
// when cancelled (nothing is left behind, no error). `sheetRows` is a worksheet's row count;
// only tests ask for fewer.
bool WriteXlsx(const QString& path, const TDataSet* dataSet, const QList<TXlsxColumn>& columns,
               bool listText, const TProgress& progress, TXlsxResult* result,
               int sheetRows = TWorkbookWriter::SheetRows);
// The shown columns of the grid, with its widths.
bool WriteXlsx(const QString& path, const TDataSet* dataSet, const TGridColumns& columns,
               TXlsxResult* result, int sheetRows = TWorkbookWriter::SheetRows);

// The text of a cell as lists show it: dates as yyyy-mm-dd, date-times as yyyy-mm-dd hh:mm.
QString CellText(const TDataSet& dataSet, int physicalRow, int field);

} // namespace GridExport
