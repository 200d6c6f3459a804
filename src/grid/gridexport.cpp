/*
 * Turns the data set's rows into HTML or .xlsx files, visiting rows in display order through
 * PhysicalRow and formatting date-time cells as lists do through CellText. WriteHtml writes the
 * table line by line into a QSaveFile, which replaces the target only on commit. WriteXlsx hands
 * each row to TWorkbookWriter, sending the stored UTF-8 bytes of text fields directly and other
 * kinds as text, and discards the workbook on any failure or cancel. The grid-column overload
 * keeps only shown columns and converts their pixel widths.
 */
#include "grid/gridexport.h"

#include "data/dataset.h"
#include "data/datetimes.h"
#include "data/errors.h"
#include "grid/workbookwriter.h"

#include <QSaveFile>

namespace GridExport {

QString CellText(const TDataSet& dataSet, int physicalRow, int field)
{
    const TField* f = dataSet.Field(field);
    if (f->Kind() == TFieldKind::DateTime && dataSet.Column(field)) {
        QByteArray text;
        NaiveTime::AppendDisplayText(text, dataSet.Column(field)->Integer(physicalRow));
        if (dataSet.Column(field)->IsNull(physicalRow))
            return dataSet.RowText(physicalRow, field); // empty, or a stored text that is no date
        // Only a 19-character text is shortened; texts of other lengths pass through unchanged.
        if (text.size() == 19)
            text.chop(3); // hours and minutes are enough in a list
        return QString::fromLatin1(text);
    }
    if (f->Kind() == TFieldKind::DateTime) {
        const QVariant v = dataSet.RowValue(physicalRow, field);
        if (!v.isValid() || v.isNull())
            return QString();
        const QDateTime dt = v.toDateTime();
        // Without a stored column, a value at exactly 00:00:00.000 shows as the date only; one at
        // 08:30:15 shows the date with 08:30.
        return dt.time().msecsSinceStartOfDay() == 0
                   ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                   : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    return dataSet.RowText(physicalRow, field);
}

namespace {

// Calls f with each row's physical index and its position in display order. A null or inactive
// data set makes no calls, which leaves exports with only their header.
template <typename F> void ForEachRow(const TDataSet* dataSet, F&& f)
{
    if (!dataSet || !dataSet->Active())
        return;
    const int rows = dataSet->RecordCount();
    for (int i = 0; i < rows; ++i)
        f(dataSet->PhysicalRow(i), i);
}

} // namespace

void WriteHtml(const QString& path, const TDataSet* dataSet, const TGridColumns& columns)
{
    // QSaveFile writes to a separate file and replaces path only on commit, so a failed export
    // leaves any existing file at path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EError(QStringLiteral("无法写入文件 %1:\r\n%2").arg(path, file.errorString()));
    // A short write sets no error for commit() to find, so each one is counted.
    bool complete = true;
    const auto line = [&file, &complete](const QString& text) {
        const QByteArray bytes = (text + QStringLiteral("\r\n")).toUtf8();
        complete = complete && file.write(bytes) == bytes.size();
    };
    const auto cell = [&line](const QString& text) {
        // Every cell ends in a non-breaking space, so an empty value still yields a cell with
        // content.
        line(QStringLiteral("<td nowrap>") + text.toHtmlEscaped() + QStringLiteral("&nbsp;</td>"));
    };
    line(QStringLiteral("<html>"));
    line(QStringLiteral("<head>"));
    line(QStringLiteral("<meta charset=\"utf-8\">"));
    line(QStringLiteral("<title></title>"));
    line(QStringLiteral("</head>"));
    line(QStringLiteral("<body>"));
    line(QStringLiteral("<table>"));
    line(QStringLiteral("<tr>"));
    for (const TGridColumn& c : columns)
        if (c.Visible)
            cell(c.Title);
    line(QStringLiteral("</tr>"));
    ForEachRow(dataSet, [&](int row, int) {
        line(QStringLiteral("<tr>"));
        for (const TGridColumn& c : columns)
            if (c.Visible)
                cell(CellText(*dataSet, row, c.Field));
        line(QStringLiteral("</tr>"));
    });
    line(QStringLiteral("</table>"));
    line(QStringLiteral("</body>"));
    line(QStringLiteral("</html>"));
    if (!complete) {
        // The reason is read before cancelWriting, which discards the partial file.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw EError(QStringLiteral("无法写入文件 %1:\r\n%2").arg(path, reason));
    }
    if (!file.commit())
        throw EError(QStringLiteral("无法写入文件 %1:\r\n%2").arg(path, file.errorString()));
}

bool WriteXlsx(const QString& path, const TDataSet* dataSet, const QList<TXlsxColumn>& columns,
               bool listText, const TProgress& progress, TXlsxResult* result, int sheetRows)
{
    QList<TWorkbookWriter::TSheetColumn> sheetColumns;
    for (const TXlsxColumn& c : columns)
        sheetColumns << TWorkbookWriter::TSheetColumn{c.Title, c.Width};
    TWorkbookWriter book(path, sheetColumns, sheetRows);
    // Every failure after construction goes through here: the partial workbook is discarded, and
    // its error is copied out when a result was asked for.
    const auto failed = [&] {
        book.Discard();
        if (result)
            result->Error = book.Error();
        return false;
    };
    if (!book.Open())
        return failed();
    // Texts go over as the UTF-8 the rows hold; other kinds through their text.
    std::vector<const TColumn*> stored;
    // There is one entry per export column, in the same order, so stored[k] belongs to columns[k].
    // An entry holds the column only for text kinds other than Blob; it is null for other kinds or
    // when the data set or its column is missing.
    for (const TXlsxColumn& c : columns) {
        const TField* f = dataSet ? dataSet->Field(c.Field) : nullptr;
        const TColumn* column = f ? dataSet->Column(c.Field) : nullptr;
        stored.push_back(column && IsTextKind(f->Kind()) && f->Kind() != TFieldKind::Blob ? column : nullptr);
    }
    constexpr int ProgressStep = 4096;
    const int total = dataSet && dataSet->Active() ? dataSet->RecordCount() : 0;
    for (int i = 0; i < total; ++i) {
        const int row = dataSet->PhysicalRow(i);
        if (!book.NextRow())
            return failed();
        for (int k = 0; k < columns.size(); ++k) {
            const int field = columns[k].Field;
            const TColumn* text = stored[size_t(k)];
            // A null stored text writes nothing and counts as success, which leaves the cell
            // empty. Other columns go through CellText or RowText, depending on listText.
            const bool written =
                text ? text->IsNull(row) || book.WriteUtf8(k, text->Bytes(row).toByteArray())
                     : book.WriteText(k, listText ? CellText(*dataSet, row, field)
                                                  : dataSet->RowText(row, field));
            if (!written)
                return failed();
        }
        // With a step of 4096, the callback sees 4096, 8192 and so on. Returning false discards
        // the file and returns false with Error left empty.
        if (progress && (i + 1) % ProgressStep == 0 && !progress(i + 1, total)) {
            book.Discard();
            return false;
        }
    }
    if (!book.Finish())
        return failed();
    if (result)
        result->Notes = book.Notes();
    // A final call reports completion, even when total is not a multiple of the step or is zero.
    if (progress)
        progress(total, total);
    return true;
}

bool WriteXlsx(const QString& path, const TDataSet* dataSet, const TGridColumns& columns,
               TXlsxResult* result, int sheetRows)
{
    QList<TXlsxColumn> shown;
    for (const TGridColumn& c : columns)
        if (c.Visible)
            // Excel widths count characters of about seven pixels.
            shown << TXlsxColumn{c.Field, c.Title, std::max(4.0, c.Width / 7.0)};
    return WriteXlsx(path, dataSet, shown, true, {}, result, sheetRows);
}

} // namespace GridExport
