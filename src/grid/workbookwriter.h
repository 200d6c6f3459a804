#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// An .xlsx workbook of one table, written row by row: a bold header row of titles, then every
// value as text (number format "@", so nothing is reinterpreted). Rows go straight to disk as they
// are written, so a list of a million rows is not held a second time in memory.
//
// A list longer than a worksheet continues on the next one, which starts with the header row
// again. A text longer than a cell takes is cut and counted. Every write is checked: after the
// first failure the writer refuses the rest, and Finish() answers false with Error() saying what
// went wrong. The workbook is assembled beside the target and moved into place only when it is
// complete, so a failed or abandoned export leaves an existing file as it was.
// Creates an empty part file beside `target` under a fresh name and returns its path, so a
// workbook is put together there and moved over the target only when whole; creating it first
// shows at once whether the folder takes files. On failure returns an empty path and `error`.
QString NewPartFileBeside(const QString& target, QString& error);
// Closes a workbook put together in `partPath` and moves it over `target` in one step, so readers
// see the old or the new workbook. Returns the reason on failure, with the part file removed;
// either way the workbook is freed and `partPath` cleared.
QString CloseWorkbookOver(lxw_workbook* book, QString& partPath, const QString& target);
// Lets go of a workbook being written and removes its part file.
void DiscardWorkbook(lxw_workbook*& book, lxw_worksheet*& sheet, QString& partPath);

class TWorkbookWriter
{
public:
    // Rows of one worksheet, its header row included.
    static constexpr int SheetRows = 1048576;
    // Characters one cell holds.
    static constexpr int CellChars = 32767;

    struct TSheetColumn {
        QString Title;
        double Width = 0; // in characters; 0 leaves the default
    };

    // `sheetRows` other than SheetRows only for tests, which cannot write a million rows.
    TWorkbookWriter(const QString& path, const QList<TSheetColumn>& columns,
                    int sheetRows = SheetRows);
    ~TWorkbookWriter(); // an unfinished workbook is thrown away
    TWorkbookWriter(const TWorkbookWriter&) = delete;
    TWorkbookWriter& operator=(const TWorkbookWriter&) = delete;

    // Creates the workbook with its first sheet and header row.
    bool Open();
    // Starts the next data row, on a new sheet when the current one is full.
    bool NextRow();
    // Writes a text into a column of the current row; an empty text leaves the cell empty.
    bool WriteText(int column, QStringView text);
    // The same for a text already in UTF-8 (as the record sets hold texts).
    bool WriteUtf8(int column, const QByteArray& text);
    // Writes the file and moves it into place.
    bool Finish();
    // Throws the unfinished workbook away.
    void Discard();

    // Why the workbook could not be written (the caller names the file).
    const QString& Error() const { return m_error; }
    int CutTexts() const { return m_cutTexts; }
    int Sheets() const { return m_sheets; }
    // A note for the closing message on what did not fit, empty when everything did.
    QString Notes() const;

private:
    bool AddSheet();
    bool WriteCell(int column, const char* utf8);
    bool Check(int result, const QString& what);
    bool Fail(const QString& message);

    QString m_path;
    QString m_partPath;
    QByteArray m_tmpDir; // the folder libxlsxwriter keeps its temporary files in
    QList<TSheetColumn> m_columns;
    int m_sheetRows;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_text = nullptr;
    lxw_format* m_header = nullptr;
    int m_row = 0; // row of the current sheet, 0 the header
    int m_sheets = 0;
    qint64 m_dataRows = 0;
    int m_cutTexts = 0;
    QString m_error;
};
