// Comma- and tab-separated export of a list. The input's NUL-separated pieces are a column title
// and the cells of three rows. A strict reader (RFC 4180 for CSV; for tab-separated text the same
// with tabs, a quoted value being one that starts with a quote) gets every title and cell back:
// as typed, or with the apostrophe that keeps a spreadsheet from taking it for a formula.

#include "fuzzing.h"

#include "data/dataset.h"
#include "grid/dataexport.h"

#include <QFile>

namespace {

// The input carries 1 + 3 × 3 = 10 pieces: piece 0 is the first column's title and pieces 1 to 9
// are the cells, row by row.
constexpr int Columns = 3, Rows = 3;

using TRecord = QList<QByteArray>;

// Reads the whole file or reports where it stops following the rules.
QList<TRecord> ReadStrict(const QByteArray& bytes, char sep, QString& error)
{
    QList<TRecord> records;
    // Every export must start with the UTF-8 byte-order mark; without it no record is read.
    const QByteArray bom("\xEF\xBB\xBF");
    if (!bytes.startsWith(bom)) {
        error = QStringLiteral("no byte-order mark");
        return records;
    }
    qsizetype i = bom.size();
    const qsizetype n = bytes.size();
    TRecord record;
    while (i < n) {
        QByteArray field;
        // A quoted value runs to the next lone quote, and a doubled quote stands for one, so
        // "a""b" reads as a"b; the closing quote must be followed by a separator or CR LF, or the
        // check further down reports an error.
        if (bytes[i] == '"') {
            ++i;
            for (;;) {
                if (i >= n) {
                    error = QStringLiteral("a quoted value does not end");
                    return records;
                }
                if (bytes[i] == '"') {
                    if (i + 1 < n && bytes[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += bytes[i++];
            }
        } else {
            // An unquoted value ends at the separator, CR or LF. Only CSV rejects a quote inside
            // it, so tab-separated text may hold x"y unquoted.
            while (i < n && bytes[i] != sep && bytes[i] != '\r' && bytes[i] != '\n') {
                if (sep == ',' && bytes[i] == '"') {
                    error = QStringLiteral("a quote inside an unquoted value at %1").arg(i);
                    return records;
                }
                field += bytes[i++];
            }
        }
        record << field;
        if (i < n && bytes[i] == sep) {
            ++i;
            continue;
        }
        // Only CR LF ends a line, so a lone CR or LF after a value is an error.
        if (i + 1 < n && bytes[i] == '\r' && bytes[i + 1] == '\n') {
            i += 2;
            records << record;
            record.clear();
            continue;
        }
        error = QStringLiteral("a value is followed by neither a separator nor CR LF at %1").arg(i);
        return records;
    }
    // A record still open at the end means the last line has no CR LF; this also catches a
    // separator at the very end of the file.
    if (!record.isEmpty())
        error = QStringLiteral("the last line does not end with CR LF");
    return records;
}

// Values starting with =, +, -, @, tab or CR are expected with an apostrophe in front, so "=1+1"
// becomes "'=1+1". Empty values stay empty.
QByteArray AsExported(const QByteArray& value)
{
    if (!value.isEmpty() && QByteArray("=+-@\t\r").contains(value.front()))
        return '\'' + value;
    return value;
}

// Shows one record per line, its cells made visible by Shown and joined by " | ".
QString Describe(const QList<TRecord>& records)
{
    QStringList lines;
    for (const TRecord& r : records) {
        QStringList cells;
        for (const QByteArray& c : r)
            cells << Fuzz::Shown(c);
        lines << cells.join(QStringLiteral(" | "));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::StartApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> pieces = Fuzz::Pieces(data, size, 1 + Columns * Rows);
    TDataSet ds;
    ds.AddField(TFieldKind::String, "Name", "名称", true, 20);
    ds.AddField(TFieldKind::WideString, "Tel", "电话", true, 15);
    ds.AddField(TFieldKind::Memo, "Note", "备注", true, 40);
    ds.BeginLoad();
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c) {
            // Row-major index: row 1, column 2 takes piece 1 + 3 + 2 = 6.
            const QByteArray& cell = pieces[1 + r * Columns + c];
            // An empty piece stands for a missing value in odd rows, an empty text in the others.
            if (cell.isEmpty() && r % 2)
                ds.LoadColumn(c).AppendNull();
            else
                ds.LoadColumn(c).AppendBytes(cell);
        }
    ds.EndLoad(Rows);

    const QString caption = QString::fromUtf8(pieces[0]);
    // The third title holds a comma, quotes and a tab, so it must be quoted in both formats.
    const QList<DataExport::TExportColumn> columns = {{0, caption}, {1, QStringLiteral("电话")},
                                                      {2, QStringLiteral("a,\"b\"\tc")}};
    QList<TRecord> expected;
    // Titles are expected as typed, without the apostrophe. Every line is expected to end with a
    // separator before CR LF, which the reader sees as one more empty field.
    expected << TRecord{caption.toUtf8(), "电话", "a,\"b\"\tc", ""};
    for (int r = 0; r < Rows; ++r) {
        TRecord record;
        for (int c = 0; c < Columns; ++c)
            record << AsExported(pieces[1 + r * Columns + c]);
        // Rows carry the same trailing empty field. A NULL cell is expected as empty text, like
        // the empty piece it came from.
        record << QByteArray();
        expected << record;
    }

    // Both formats write the same file, each overwriting the one before.
    const QString path = Fuzz::ScratchFolder() + QStringLiteral("/export");
    for (const auto format : {DataExport::Csv, DataExport::Text}) {
        QString error;
        Fuzz::Require(DataExport::Write(path, format, ds, columns, {}, &error), "the export is written", error);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            Fuzz::Broken("the export is read", file.errorString());
        const QByteArray bytes = file.readAll();
        QString readError;
        const QList<TRecord> records = ReadStrict(bytes, format == DataExport::Csv ? ',' : '\t', readError);
        const QString detail = QStringLiteral("%1\nfile %2\nexpected\n%3\nread\n%4")
                                   .arg(format == DataExport::Csv ? "CSV" : "tab-separated", Fuzz::Shown(bytes),
                                        Describe(expected), Describe(records));
        Fuzz::Require(readError.isEmpty(), "a strict reader reads the file", readError + '\n' + detail);
        // The comparison covers the number of records and the trailing empty fields, so a missing
        // or extra line fails too.
        Fuzz::Require(records == expected, "a strict reader gets every cell back", detail);
    }
    return 0;
}
