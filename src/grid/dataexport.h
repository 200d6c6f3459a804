#pragma once

#include <QList>
#include <QString>
#include <functional>

class TDataSet;

// Writing chosen columns of a list to a file: tab-separated text, an .xlsx workbook (through the
// grid's workbook writer), comma-separated values or an HTML table. Text files are UTF-8 with a
// byte-order mark, lines end with CR LF, and every value is followed by the separator, as
// spreadsheet users of the system have always had them. A CSV value holding a comma, a quote or a
// line break is put in double quotes (quotes doubled), as RFC 4180 says; in tab-separated text a
// value holding a tab or a line break is quoted the same way, so no value spills into the next
// cell or row. A spreadsheet opening a text file would take a text value that starts with =, +,
// -, @, a tab or a carriage return for a formula; such a value gets a leading apostrophe, so what
// a client typed is shown, never run. Numbers and dates are written as they are.
namespace DataExport {

enum TFormat { Text = 0, Excel = 1, Html = 2, Csv = 3 };

struct TExportColumn {
    int Field;
    QString Caption;
};

// Called every few thousand rows with the rows written and the total; false cancels.
using TProgress = std::function<bool(int done, int total)>;

// Writes the rows shown, in their order. Returns false when cancelled (nothing is left behind)
// or when the file cannot be written (`error` says why). `notes` receives what did not fit a
// workbook (see TWorkbookWriter::Notes), for the closing message.
bool Write(const QString& path, TFormat format, const TDataSet& dataSet,
           const QList<TExportColumn>& columns, const TProgress& progress, QString* error,
           QString* notes = nullptr);

QString Extension(TFormat format);
QString Filter(TFormat format);

// A name chosen in a save dialog, with ".suffix" added when it has no extension of its own.
QString WithDefaultSuffix(const QString& path, const QString& suffix);

} // namespace DataExport
