#include "grid/dataexport.h"

#include "data/dataset.h"
#include "data/datetimes.h"
#include "grid/gridexport.h"

#include <QFileInfo>
#include <QSaveFile>

namespace DataExport {

QString Extension(TFormat format)
{
    static const char* const ext[] = {"txt", "xlsx", "html", "csv"};
    return QString::fromLatin1(ext[format]);
}

QString Filter(TFormat format)
{
    switch (format) {
    case Text:
        return QStringLiteral("文本文件(*.txt)");
    case Excel:
        return QStringLiteral("Excel 工作簿(*.xlsx)");
    case Html:
        return QStringLiteral("网页文件(*.htm *.html)");
    default:
        return QStringLiteral("CSV文件(*.csv)");
    }
}

QString WithDefaultSuffix(const QString& path, const QString& suffix)
{
    // Only the format's own extension counts: "客户 2024.01" still gets one.
    const QString typed = QFileInfo(path).suffix().toLower();
    const bool html = suffix == QLatin1String("htm") || suffix == QLatin1String("html");
    if (path.isEmpty() || typed == suffix.toLower() ||
        (html && (typed == QLatin1String("htm") || typed == QLatin1String("html"))))
        return path;
    return path + QLatin1Char('.') + suffix;
}

namespace {

constexpr int ProgressStep = 4096;
constexpr qsizetype FlushSize = 1 << 20;

// The first characters by which a spreadsheet takes a cell for a formula.
bool StartsLikeFormula(QByteArrayView value)
{
    if (value.isEmpty())
        return false;
    switch (value.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

void AppendDelimited(QByteArray& out, QByteArrayView value, char separator)
{
    // CSV quotes a value with a comma, quote or line break; tab-separated text only one that
    // would spill (a tab or line break) or that starts with a quote.
    bool quote = separator == '\t' && !value.isEmpty() && value.front() == '"';
    for (char c : value)
        if (c == separator || c == '\n' || c == '\r' || (separator == ',' && c == '"')) {
            quote = true;
            break;
        }
    if (!quote) {
        out.append(value.data(), value.size());
    } else {
        out += '"';
        for (char c : value) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    }
    out += separator;
}

// A value a user typed: never left to start a formula.
void AppendText(QByteArray& out, QByteArrayView value, char separator)
{
    if (!StartsLikeFormula(value)) {
        AppendDelimited(out, value, separator);
        return;
    }
    QByteArray safe;
    safe.reserve(value.size() + 1);
    safe += '\'';
    safe.append(value.data(), value.size());
    AppendDelimited(out, safe, separator);
}

void AppendHtml(QByteArray& out, const QString& text)
{
    out += "<td nowrap>" + text.toHtmlEscaped().toUtf8() + "&nbsp;</td>\r\n";
}

} // namespace

namespace {

// A short write (the disk filled up, a quota was reached) leaves no error on the file for commit()
// to find: the export would stand complete with its end missing. So every write is counted.
bool WriteAll(QSaveFile& file, const QByteArray& bytes, QString* error)
{
    if (file.write(bytes) == bytes.size())
        return true;
    if (error)
        *error = QStringLiteral("写入文件时失败(磁盘已满或没有写入权限): %1").arg(file.errorString());
    file.cancelWriting();
    return false;
}

} // namespace

bool Write(const QString& path, TFormat format, const TDataSet& dataSet,
           const QList<TExportColumn>& columns, const TProgress& progress, QString* error,
           QString* notes)
{
    if (format == Excel) {
        QList<GridExport::TXlsxColumn> sheetColumns;
        for (const TExportColumn& c : columns)
            sheetColumns << GridExport::TXlsxColumn{c.Field, c.Caption, 0};
        GridExport::TXlsxResult result;
        const bool written = GridExport::WriteXlsx(path, &dataSet, sheetColumns, false, progress, &result);
        if (error)
            *error = result.Error;
        if (notes)
            *notes = result.Notes;
        return written;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QByteArray out("\xEF\xBB\xBF");
    out.reserve(FlushSize + 65536);
    const bool html = format == Html;
    const char separator = format == Csv ? ',' : '\t';
    // Text columns are copied as the UTF-8 the rows hold; other kinds through their text.
    std::vector<const TExportColumn*> cols;
    std::vector<const TColumn*> stored;
    std::vector<const TColumn*> numbers; // integer and date-time columns
    std::vector<bool> texts;             // values typed by users
    for (const TExportColumn& c : columns) {
        cols.push_back(&c);
        const TField* f = dataSet.Field(c.Field);
        const TColumn* column = dataSet.Column(c.Field);
        stored.push_back(column && IsTextKind(f->Kind()) && f->Kind() != TFieldKind::Blob ? column : nullptr);
        numbers.push_back(column && (f->Kind() == TFieldKind::Integer || f->Kind() == TFieldKind::DateTime)
                              ? column
                              : nullptr);
        texts.push_back(IsTextKind(f->Kind()));
    }
    if (html)
        out += "<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title></title>\r\n</head>\r\n<body>\r\n<table>\r\n<tr>\r\n";
    for (const TExportColumn* c : cols) {
        if (html)
            AppendHtml(out, c->Caption);
        else
            AppendDelimited(out, c->Caption.toUtf8(), separator);
    }
    out += html ? "</tr>\r\n" : "\r\n";
    const int total = dataSet.Active() ? dataSet.RecordCount() : 0;
    for (int i = 0; i < total; ++i) {
        const int row = dataSet.PhysicalRow(i);
        if (html)
            out += "<tr>\r\n";
        for (size_t k = 0; k < cols.size(); ++k) {
            if (html) {
                AppendHtml(out, dataSet.RowText(row, cols[k]->Field));
            } else if (stored[k]) {
                AppendText(out, stored[k]->Bytes(row), separator);
            } else if (numbers[k]) {
                // Numbers and dates need no quotes: written straight into the line.
                if (!numbers[k]->IsNull(row)) {
                    if (numbers[k]->Kind() == TFieldKind::DateTime)
                        NaiveTime::AppendDisplayText(out, numbers[k]->Integer(row));
                    else
                        out += QByteArray::number(numbers[k]->Integer(row));
                    out += separator;
                } else {
                    // Empty, or a stored text that is no date: exported as it is stored.
                    AppendText(out, dataSet.RowText(row, cols[k]->Field).toUtf8(), separator);
                }
            } else if (texts[k]) {
                AppendText(out, dataSet.RowText(row, cols[k]->Field).toUtf8(), separator);
            } else {
                AppendDelimited(out, dataSet.RowText(row, cols[k]->Field).toUtf8(), separator);
            }
        }
        out += html ? "</tr>\r\n" : "\r\n";
        if (out.size() >= FlushSize) {
            if (!WriteAll(file, out, error))
                return false;
            out.clear();
        }
        if (progress && (i + 1) % ProgressStep == 0 && !progress(i + 1, total)) {
            file.cancelWriting();
            return false;
        }
    }
    if (html)
        out += "</table>\r\n</body>\r\n</html>\r\n";
    if (!WriteAll(file, out, error))
        return false;
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (progress)
        progress(total, total);
    return true;
}

} // namespace DataExport
