// The workbook export: the printed pages laid out into one sheet. Each printed band becomes a row
// (or a few, when its texts stand at clearly different heights), the texts' left edges over the
// whole report become the columns, and values keep their kind, so a total can be summed again.

#include "grid/workbookwriter.h"
#include "reports/reportexport.h"

#include "data/errors.h"
#include "reports/preparedreport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <xlsxwriter.h>

namespace {

// Left edges this close are one column: texts meant to line up rarely do to the pixel.
constexpr double EdgeTolerance = 3;
constexpr int CellChars = 32767;
constexpr double MaxRowPx = 409 * 96.0 / 72; // Excel's tallest row, 409 points

struct TPlacedText
{
    const TDrawOp* op = nullptr;
    int page = 0;
};

// The texts of one printed band, or of one line of a page's texts that belong to no band.
struct TRowGroup
{
    int band = -1;
    int page = 0;     // where the group starts
    double top = 0;
    std::vector<TPlacedText> texts;
};

// The sheet holds what the pages show: a value printed as nothing (a hidden zero) stays out.
bool HasContent(const TDrawOp& op)
{
    return op.kind == TDrawOp::Kind::Text && !op.text.isEmpty();
}

bool Before(const TRowGroup& a, const TRowGroup& b)
{
    if (a.page != b.page)
        return a.page < b.page;
    return a.top < b.top;
}

// The groups in report order: bands in the order they were printed, the texts outside bands
// placed among them by where they stand.
std::vector<TRowGroup> GroupRows(const TPreparedReport& report)
{
    std::vector<TRowGroup> banded;
    std::vector<TRowGroup> loose;
    QHash<int, size_t> bandGroup;
    std::map<std::pair<int, qint64>, size_t> looseGroup;
    for (int p = 0; p < report.PageCount(); ++p) {
        for (const TDrawOp& op : report.pages[size_t(p)].ops) {
            if (!HasContent(op))
                continue;
            TRowGroup* group = nullptr;
            if (op.band >= 0) {
                auto found = bandGroup.find(op.band);
                if (found == bandGroup.end()) {
                    found = bandGroup.insert(op.band, banded.size());
                    banded.push_back({op.band, p, op.y, {}});
                }
                group = &banded[found.value()];
            } else {
                const auto key = std::make_pair(p, qint64(std::llround(op.y)));
                auto found = looseGroup.find(key);
                if (found == looseGroup.end()) {
                    found = looseGroup.emplace(key, loose.size()).first;
                    loose.push_back({-1, p, op.y, {}});
                }
                group = &loose[found->second];
            }
            if (group->page == p)
                group->top = std::min<double>(group->top, op.y);
            group->texts.push_back({&op, p});
        }
    }
    std::sort(banded.begin(), banded.end(),
              [](const TRowGroup& a, const TRowGroup& b) { return a.band < b.band; });
    std::stable_sort(loose.begin(), loose.end(), Before);
    std::vector<TRowGroup> result;
    result.reserve(banded.size() + loose.size());
    size_t l = 0;
    for (TRowGroup& group : banded) {
        while (l < loose.size() && Before(loose[l], group))
            result.push_back(std::move(loose[l++]));
        result.push_back(std::move(group));
    }
    while (l < loose.size())
        result.push_back(std::move(loose[l++]));
    return result;
}

// The sheet's column edges: the texts' left edges, those within the tolerance of the first of a
// run taken as one.
std::vector<double> ColumnEdges(const TPreparedReport& report, double* right)
{
    std::vector<double> xs;
    *right = 0;
    for (const TPreparedPage& page : report.pages) {
        for (const TDrawOp& op : page.ops) {
            if (!HasContent(op))
                continue;
            xs.push_back(op.x);
            *right = std::max<double>(*right, op.x + std::max<float>(op.w, 0));
        }
    }
    std::sort(xs.begin(), xs.end());
    std::vector<double> edges;
    for (const double x : xs) {
        if (edges.empty() || x - edges.back() > EdgeTolerance)
            edges.push_back(x);
    }
    return edges;
}

int ColumnOf(const std::vector<double>& edges, double x)
{
    const auto at = std::upper_bound(edges.begin(), edges.end(), x + 1e-6);
    return std::max(0, int(at - edges.begin()) - 1);
}

// A cut at the cell's limit, never between the halves of a surrogate pair.
QString FitCell(QString text)
{
    if (text.size() <= CellChars)
        return text;
    qsizetype keep = CellChars;
    if (text[keep - 1].isHighSurrogate())
        --keep;
    text.truncate(keep);
    return text;
}

class TSheetWriter
{
public:
    TSheetWriter(const TPreparedReport& report, const QString& fileName)
        : m_report(report), m_fileName(fileName)
    {
    }
    ~TSheetWriter() { Discard(); }

    bool Write(const ReportExport::TProgress& progress);

private:
    struct TCell
    {
        const TDrawOp* op = nullptr;  // the first text that starts in the cell
        int page = 0;
        QString joined;               // when more than one text starts there
        int lastColumn = 0;
    };

    void Open();
    void Check(lxw_error result) const;
    [[noreturn]] void Raise(const QString& reason) const;
    void Discard();
    void Finish();
    lxw_format* FormatFor(const TDrawOp& op, const QString& numberFormat, bool wrap);
    void WriteRow(std::vector<TPlacedText>& texts, double height);
    void WriteCell(int column, const TCell& cell);

    const TPreparedReport& m_report;
    QString m_fileName;
    QString m_partPath;
    QByteArray m_tmpDir;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    QHash<QString, lxw_format*> m_formats;
    std::vector<double> m_edges;
    lxw_row_t m_row = 0;
    int m_totalPages = 0;
};

[[noreturn]] void TSheetWriter::Raise(const QString& reason) const
{
    throw EError(ReportExport::WriteErrorMessage(m_fileName, reason));
}

void TSheetWriter::Check(lxw_error result) const
{
    if (result != LXW_NO_ERROR)
        Raise(QString::fromUtf8(lxw_strerror(result)));
}

void TSheetWriter::Open()
{
    // The workbook is put together beside the target and moved over it when whole, so a failed
    // or cancelled export leaves neither a broken file nor a lost older one. Creating the part
    // file first shows at once whether the folder takes files at all.
    QString error;
    m_partPath = NewPartFileBeside(m_fileName, error);
    if (m_partPath.isEmpty())
        Raise(error);
    // The library's own temporary files go beside the workbook too: /tmp may be held in memory.
    m_tmpDir = QFile::encodeName(QFileInfo(m_partPath).absolutePath());
    lxw_workbook_options options = {};
    options.tmpdir = m_tmpDir.data();
    const QByteArray name = QFile::encodeName(m_partPath);
    m_book = workbook_new_opt(name.constData(), &options);
    if (!m_book)
        Raise(QStringLiteral("无法创建 Excel 工作簿"));
    m_sheet = workbook_add_worksheet(m_book, nullptr);
    if (!m_sheet)
        Raise(QStringLiteral("无法添加工作表"));
}

void TSheetWriter::Discard()
{
    DiscardWorkbook(m_book, m_sheet, m_partPath);
}

void TSheetWriter::Finish()
{
    lxw_workbook* book = m_book;
    m_book = nullptr;
    m_sheet = nullptr;
    const QString failed = CloseWorkbookOver(book, m_partPath, m_fileName);
    if (!failed.isEmpty())
        Raise(failed);
}

lxw_format* TSheetWriter::FormatFor(const TDrawOp& op, const QString& numberFormat, bool wrap)
{
    const bool known = op.font < m_report.fonts.size();
    const QFont font = known ? m_report.fonts[op.font] : QFont();
    double points = 0;
    if (font.pointSizeF() > 0)
        points = std::round(font.pointSizeF() * 2) / 2;
    const QRgb rgb = op.color & 0xffffff;
    const QString key = QStringLiteral("%1%2%3%4|%5|%6|%7|%8|%9|")
                            .arg(int(font.bold()))
                            .arg(int(font.italic()))
                            .arg(int(font.underline()))
                            .arg(int(font.strikeOut()))
                            .arg(points)
                            .arg(rgb)
                            .arg(int(op.hAlign) * 4 + int(op.vAlign))
                            .arg(int(wrap))
                            .arg(numberFormat);
    if (lxw_format* found = m_formats.value(key))
        return found;
    lxw_format* format = workbook_add_format(m_book);
    if (!format)
        Raise(QStringLiteral("无法创建单元格格式"));
    if (font.bold())
        format_set_bold(format);
    if (font.italic())
        format_set_italic(format);
    if (font.underline())
        format_set_underline(format, LXW_UNDERLINE_SINGLE);
    if (font.strikeOut())
        format_set_font_strikeout(format);
    if (points > 0)
        format_set_font_size(format, points);
    if (rgb != 0)
        format_set_font_color(format, lxw_color_t(rgb));
    switch (op.hAlign) {
    case 1:
        format_set_align(format, LXW_ALIGN_RIGHT);
        break;
    case 2:
        format_set_align(format, LXW_ALIGN_CENTER);
        break;
    case 3:
        format_set_align(format, LXW_ALIGN_JUSTIFY);
        break;
    default:
        format_set_align(format, LXW_ALIGN_LEFT);
        break;
    }
    format_set_align(format, op.vAlign == 1   ? LXW_ALIGN_VERTICAL_CENTER
                             : op.vAlign == 2 ? LXW_ALIGN_VERTICAL_BOTTOM
                                              : LXW_ALIGN_VERTICAL_TOP);
    if (wrap)
        format_set_text_wrap(format);
    if (!numberFormat.isEmpty())
        format_set_num_format(format, numberFormat.toUtf8().constData());
    m_formats.insert(key, format);
    return format;
}

void TSheetWriter::WriteCell(int column, const TCell& cell)
{
    const TDrawOp& op = *cell.op;
    QString numberFormat;
    bool asNumber = cell.joined.isEmpty() && op.valueKind != TDrawOp::Value::Text &&
                    std::isfinite(op.number);
    if (asNumber) {
        if (op.numberFormat >= 0 && op.numberFormat < m_report.numberFormats.size())
            numberFormat = m_report.numberFormats[op.numberFormat];
        // A date without a format would show as a count of days.
        if (op.valueKind == TDrawOp::Value::DateTime && numberFormat.isEmpty())
            numberFormat = op.number == std::floor(op.number)
                               ? QStringLiteral("yyyy-mm-dd")
                               : QStringLiteral("yyyy-mm-dd hh:mm:ss");
    }
    const QString text = cell.joined.isEmpty()
                             ? ResolvePageMarks(op.text, cell.page + 1, m_totalPages)
                             : cell.joined;
    const bool wrap = !asNumber && text.contains(QLatin1Char('\n'));
    lxw_format* format = FormatFor(op, numberFormat, wrap);
    const lxw_row_t row = m_row;
    const lxw_col_t first = lxw_col_t(column);
    const lxw_col_t last = lxw_col_t(cell.lastColumn);
    const QByteArray utf8 = FitCell(text).toUtf8();
    if (last > first) {
        // A merged range takes a string; a value of another kind is written over its first cell.
        Check(worksheet_merge_range(m_sheet, row, first, row, last,
                                    asNumber ? "" : utf8.constData(), format));
        if (asNumber)
            Check(worksheet_write_number(m_sheet, row, first, op.number, format));
        return;
    }
    if (asNumber)
        Check(worksheet_write_number(m_sheet, row, first, op.number, format));
    else if (!utf8.isEmpty())
        Check(worksheet_write_string(m_sheet, row, first, utf8.constData(), format));
}

void TSheetWriter::WriteRow(std::vector<TPlacedText>& texts, double height)
{
    if (m_row >= LXW_ROW_MAX)
        throw EError(QStringLiteral("报表超过 Excel 工作表的 %1 行,无法导出到一张工作表")
                         .arg(LXW_ROW_MAX));
    std::sort(texts.begin(), texts.end(), [](const TPlacedText& a, const TPlacedText& b) {
        return a.op->x < b.op->x;
    });
    std::map<int, TCell> cells;
    const int lastEdge = int(m_edges.size()) - 1;
    for (const TPlacedText& text : texts) {
        const TDrawOp& op = *text.op;
        const int column = ColumnOf(m_edges, op.x);
        auto [at, added] = cells.try_emplace(column);
        TCell& cell = at->second;
        const int spans = std::max(column, ColumnOf(m_edges, op.x + op.w - EdgeTolerance - 1e-3));
        if (added) {
            cell.op = &op;
            cell.page = text.page;
            cell.lastColumn = std::min(spans, lastEdge);
            continue;
        }
        // Two texts starting in one cell (overlapping on the page): both are kept, side by side,
        // rather than one quietly written over the other.
        if (cell.joined.isEmpty())
            cell.joined = ResolvePageMarks(cell.op->text, cell.page + 1, m_totalPages);
        const QString more = ResolvePageMarks(op.text, text.page + 1, m_totalPages);
        if (!more.isEmpty())
            cell.joined += (cell.joined.isEmpty() ? QString() : QStringLiteral(" ")) + more;
        cell.lastColumn = std::max(cell.lastColumn, std::min(spans, lastEdge));
    }
    // A text reaches over the next columns only as far as they are free.
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const auto next = std::next(it);
        if (next != cells.end())
            it->second.lastColumn = std::min(it->second.lastColumn, next->first - 1);
    }
    for (const auto& [column, cell] : cells)
        WriteCell(column, cell);
    const double px = std::clamp(height, 1.0, MaxRowPx);
    Check(worksheet_set_row_pixels(m_sheet, m_row, uint32_t(std::lround(px)), nullptr));
    ++m_row;
}

bool TSheetWriter::Write(const ReportExport::TProgress& progress)
{
    m_totalPages = m_report.complete ? m_report.PageCount() : 0;
    double right = 0;
    m_edges = ColumnEdges(m_report, &right);
    if (m_edges.size() > LXW_COL_MAX)
        throw EError(QStringLiteral("报表的文字排成了 %1 列,超过 Excel 工作表的 %2 列")
                         .arg(m_edges.size())
                         .arg(LXW_COL_MAX));
    std::vector<TRowGroup> groups = GroupRows(m_report);
    Open();

    for (size_t c = 0; c < m_edges.size(); ++c) {
        const double width = c + 1 < m_edges.size() ? m_edges[c + 1] - m_edges[c]
                                                     : std::max(right - m_edges[c], 20.0);
        Check(worksheet_set_column_pixels(m_sheet, lxw_col_t(c), lxw_col_t(c),
                                          uint32_t(std::max(1L, std::lround(width))), nullptr));
    }

    const int total = m_report.PageCount();
    int donePages = 0;
    for (TRowGroup& group : groups) {
        if (group.page > donePages) {
            donePages = group.page;
            if (progress && !progress(donePages, total))
                return false;
        }
        std::stable_sort(group.texts.begin(), group.texts.end(),
                         [](const TPlacedText& a, const TPlacedText& b) {
                             return a.page != b.page ? a.page < b.page : a.op->y < b.op->y;
                         });
        // Texts whose tops differ by more than half the lowest text of the row (and more than
        // the tolerance) stand on different lines of the band: each line is a row of its own.
        std::vector<std::vector<TPlacedText>> rows;
        std::vector<double> tops;
        double rowTop = 0, rowMinHeight = 0;
        int rowPage = -1;
        for (const TPlacedText& text : group.texts) {
            const TDrawOp& op = *text.op;
            const bool sameRow = text.page == rowPage &&
                                 op.y - rowTop <= std::max(EdgeTolerance, rowMinHeight / 2);
            if (!sameRow) {
                rows.emplace_back();
                tops.push_back(op.y);
                rowTop = op.y;
                rowPage = text.page;
                rowMinHeight = op.h;
            }
            rows.back().push_back(text);
            rowMinHeight = std::min<double>(rowMinHeight, op.h);
        }
        for (size_t r = 0; r < rows.size(); ++r) {
            double height = 0;
            for (const TPlacedText& text : rows[r])
                height = std::max<double>(height, text.op->h);
            // A tall memo beside a column of short lines leaves the next line its own height.
            if (r + 1 < rows.size() && rows[r + 1].front().page == rows[r].front().page)
                height = std::min(height, tops[r + 1] - tops[r]);
            WriteRow(rows[r], height);
        }
    }
    if (progress && !progress(total, total))
        return false;
    Finish();
    return true;
}

} // namespace

namespace ReportExport {

bool ToXlsx(const TPreparedReport& report, const QString& fileName, const TProgress& progress)
{
    if (report.pages.empty())
        throw EError(QStringLiteral("报表没有任何页,无法导出"));
    TSheetWriter writer(report, fileName);
    return writer.Write(progress);
}

} // namespace ReportExport
