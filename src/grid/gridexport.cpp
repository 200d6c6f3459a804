#include "grid/gridexport.h"

#include "data/dataset.h"
#include "data/datetimes.h"
#include "data/errors.h"

#include <QFile>
#include <QSaveFile>
#include <xlsxwriter.h>

namespace GridExport {

QString CellText(const TDataSet& dataSet, int physicalRow, int field)
{
    const TField* f = dataSet.Field(field);
    if (f->Kind() == TFieldKind::DateTime && dataSet.Column(field)) {
        QByteArray text;
        NaiveTime::AppendDisplayText(text, dataSet.Column(field)->Integer(physicalRow));
        if (dataSet.Column(field)->IsNull(physicalRow))
            return QString();
        if (text.size() == 19)
            text.chop(3); // hours and minutes are enough in a list
        return QString::fromLatin1(text);
    }
    if (f->Kind() == TFieldKind::DateTime) {
        const QVariant v = dataSet.RowValue(physicalRow, field);
        if (!v.isValid() || v.isNull())
            return QString();
        const QDateTime dt = v.toDateTime();
        return dt.time().msecsSinceStartOfDay() == 0
                   ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                   : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    return dataSet.RowText(physicalRow, field);
}

namespace {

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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EError(QStringLiteral("无法写入文件 %1:\r\n%2").arg(path, file.errorString()));
    const auto line = [&file](const QString& text) { file.write((text + QStringLiteral("\r\n")).toUtf8()); };
    const auto cell = [&line](const QString& text) {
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
    if (!file.commit())
        throw EError(QStringLiteral("无法写入文件 %1:\r\n%2").arg(path, file.errorString()));
}

bool WriteXlsx(const QString& path, const TDataSet* dataSet, const TGridColumns& columns,
               QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    lxw_workbook* book = workbook_new(name.constData());
    if (!book) {
        if (error)
            *error = QStringLiteral("无法创建文件 %1").arg(path);
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* text = workbook_add_format(book);
    format_set_num_format(text, "@");
    lxw_format* header = workbook_add_format(book);
    format_set_num_format(header, "@");
    format_set_bold(header);
    lxw_col_t col = 0;
    for (const TGridColumn& c : columns) {
        if (!c.Visible)
            continue;
        // Excel widths count characters of about seven pixels.
        worksheet_set_column(sheet, col, col, std::max(4.0, c.Width / 7.0), text);
        worksheet_write_string(sheet, 0, col, c.Title.toUtf8().constData(), header);
        ++col;
    }
    ForEachRow(dataSet, [&](int row, int n) {
        lxw_col_t k = 0;
        for (const TGridColumn& c : columns) {
            if (!c.Visible)
                continue;
            const QByteArray value = CellText(*dataSet, row, c.Field).toUtf8();
            if (!value.isEmpty())
                worksheet_write_string(sheet, lxw_row_t(n + 1), k, value.constData(), text);
            ++k;
        }
    });
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR) {
        if (error)
            *error = QStringLiteral("无法写入文件 %1: %2").arg(path, QString::fromUtf8(lxw_strerror(result)));
        return false;
    }
    return true;
}

} // namespace GridExport
