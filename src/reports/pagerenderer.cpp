#include "reports/pagerenderer.h"

#include "reports/preparedreport.h"
#include "reports/reportmetrics.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr double ReferenceDpi = ReportMetrics::ReferenceDpi;

// Half a pixel of slack before a text is clipped: fractional advances summed on another device
// may come out a hair wider than the engine measured.
constexpr double ClipSlack = 0.5;

QColor ColorOf(QRgb rgb)
{
    return QColor::fromRgba(rgb);
}

QPen PenOf(const TDrawOp& op, Qt::PenCapStyle cap)
{
    QPen pen(ColorOf(op.color));
    // A width of 0 is Qt's hairline: one dot of the device, thin but never missing.
    pen.setWidthF(op.penWidth > 0 ? op.penWidth : 0);
    pen.setCapStyle(cap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void DrawFrame(QPainter& painter, const TDrawOp& op)
{
    const int sides = op.sides & 0x0f;
    if (sides == 0)
        return;
    // Square caps close the corners where two sides meet.
    painter.setPen(PenOf(op, Qt::SquareCap));
    painter.setBrush(Qt::NoBrush);
    const QRectF r(op.x, op.y, op.w, op.h);
    if (sides == 0x0f) {
        painter.drawRect(r);
        return;
    }
    if (sides & 1)
        painter.drawLine(r.topLeft(), r.bottomLeft());
    if (sides & 2)
        painter.drawLine(r.topRight(), r.bottomRight());
    if (sides & 4)
        painter.drawLine(r.topLeft(), r.topRight());
    if (sides & 8)
        painter.drawLine(r.bottomLeft(), r.bottomRight());
}

void DrawShape(QPainter& painter, const TDrawOp& op, bool smooth)
{
    const QRectF r(op.x, op.y, op.w, op.h);
    // Curves and slants need smoothing whatever the caller chose; a plain rectangle stays sharp.
    painter.setRenderHint(QPainter::Antialiasing, smooth || op.shape != 0);
    painter.setPen(PenOf(op, Qt::SquareCap));
    painter.setBrush(qAlpha(op.fillColor) ? QBrush(ColorOf(op.fillColor)) : QBrush(Qt::NoBrush));
    switch (op.shape) {
    case 1: {
        const double radius = std::min(r.width(), r.height()) / 8;
        painter.drawRoundedRect(r, radius, radius);
        break;
    }
    case 2:
        painter.drawEllipse(r);
        break;
    case 3:
        painter.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), r.bottomRight(),
                                       r.bottomLeft()}));
        break;
    case 4:
        painter.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()),
                                       QPointF(r.right(), r.center().y()),
                                       QPointF(r.center().x(), r.bottom()),
                                       QPointF(r.left(), r.center().y())}));
        break;
    default:
        painter.drawRect(r);
        break;
    }
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, smooth);
}

void DrawPicture(QPainter& painter, const TDrawOp& op, const QImage& image)
{
    const QRectF box(op.x, op.y, op.w, op.h);
    const QRectF target = PictureRect(op, QSizeF(image.size()));
    // Only a picture larger than its box needs cutting off; a clip path on every picture would
    // weigh down a PDF.
    if (box.contains(target)) {
        painter.drawImage(target, image);
        return;
    }
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.drawImage(target, image);
    painter.restore();
}

// Where the pieces of a justified line start: at each word after a space, or, for a line without
// spaces (Chinese), at each character. Empty when the line has nothing to spread.
std::vector<qsizetype> JustifyBreaks(const QString& line)
{
    std::vector<qsizetype> starts;
    qsizetype first = 0;
    while (first < line.size() && line[first].isSpace())
        ++first;
    bool spaces = false;
    for (qsizetype i = first + 1; i < line.size(); ++i) {
        if (!line[i].isSpace() && line[i - 1].isSpace()) {
            starts.push_back(i);
            spaces = true;
        }
    }
    if (spaces)
        return starts;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
    graphemes.setPosition(first);
    for (qsizetype at = graphemes.toNextBoundary(); at > 0 && at < line.size();
         at = graphemes.toNextBoundary())
        starts.push_back(at);
    return starts;
}

void DrawJustified(QPainter& painter, const QFont& font, const QString& line, double x,
                   double baseline, double extra)
{
    const std::vector<qsizetype> starts = JustifyBreaks(line);
    if (starts.empty() || extra <= 0) {
        painter.drawText(QPointF(x, baseline), line);
        return;
    }
    const double gap = extra / double(starts.size());
    qsizetype from = 0;
    for (size_t k = 0; k <= starts.size(); ++k) {
        const qsizetype to = k < starts.size() ? starts[k] : line.size();
        // Each piece stands where the unspread line put it, plus the gaps before it, so rounding
        // in one piece's width does not pile up along the line.
        const double at = x + ReportMetrics::TextWidth(font, line.left(from)) + gap * double(k);
        painter.drawText(QPointF(at, baseline), line.mid(from, to - from));
        from = to;
    }
}

void DrawText(QPainter& painter, const TDrawOp& op, const QFont& font, const QFont& deviceFont,
              int pageNumber, int totalPages)
{
    if (op.text.isEmpty())
        return;
    const QStringList lines = ResolvePageMarks(op.text, pageNumber, totalPages)
                                  .split(QLatin1Char('\n'));
    const double lineHeight = ReportMetrics::LineHeight(font);
    const double ascent = ReportMetrics::Ascent(font);
    const double total = lineHeight * double(lines.size());

    const double top = TextBlockTop(op, lineHeight, int(lines.size()));

    std::vector<double> widths;
    widths.reserve(size_t(lines.size()));
    bool overflows = top < op.y - ClipSlack || top + total > op.y + op.h + ClipSlack;
    for (const QString& line : lines) {
        widths.push_back(ReportMetrics::TextWidth(font, line));
        if (widths.back() > op.w + ClipSlack)
            overflows = true;
    }

    painter.save();
    // Clipping only what sticks out keeps a PDF of thousands of cells free of clip paths.
    if (overflows)
        painter.setClipRect(QRectF(op.x, op.y, op.w, op.h), Qt::IntersectClip);
    painter.setFont(deviceFont);
    painter.setPen(ColorOf(op.color));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.isEmpty())
            continue;
        const double baseline = top + double(i) * lineHeight + ascent;
        const double width = widths[size_t(i)];
        double x = op.x;
        switch (op.hAlign) {
        case 1:
            x = op.x + op.w - width;
            break;
        case 2:
            x = op.x + (op.w - width) / 2;
            break;
        case 3:
            if (i + 1 < lines.size()) {
                DrawJustified(painter, font, line, op.x, baseline, op.w - width);
                continue;
            }
            break;
        default:
            break;
        }
        painter.drawText(QPointF(x, baseline), line);
    }
    painter.restore();
}

} // namespace

namespace PageRenderer {

double ScaleFor(double dpi)
{
    return dpi / ReferenceDpi;
}

QFont FontForDevice(const QFont& font, int deviceDpi)
{
    QFont result = font;
    // The painter already scales 96 dpi pixels to the device; a point size taken at the device's
    // own resolution would be scaled a second time.
    if (font.pointSizeF() > 0 && deviceDpi > 0)
        result.setPointSizeF(font.pointSizeF() * ReferenceDpi / double(deviceDpi));
    return result;
}

void DrawPage(QPainter& painter, const TPreparedReport& report, int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= report.PageCount())
        return;
    const TPreparedPage& page = report.pages[size_t(pageIndex)];
    const int deviceDpi = painter.device() ? painter.device()->logicalDpiY()
                                           : ReportMetrics::ReferenceDpi;
    const int pageNumber = pageIndex + 1;
    const int totalPages = report.complete ? report.PageCount() : 0;

    // Fonts adapted to the device once a page, not once a text.
    std::vector<std::optional<QFont>> deviceFonts(report.fonts.size());
    const QFont fallback;

    painter.save();
    // Smoothing of rules and fills is the caller's choice (a thumbnail wants it, a sharp page
    // does not); slanted lines always need it.
    const bool smooth = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const TDrawOp& op : page.ops) {
        switch (op.kind) {
        case TDrawOp::Kind::Fill:
            painter.fillRect(QRectF(op.x, op.y, op.w, op.h), ColorOf(op.color));
            break;
        case TDrawOp::Kind::Frame:
            DrawFrame(painter, op);
            break;
        case TDrawOp::Kind::Line:
            painter.setRenderHint(QPainter::Antialiasing, smooth || (op.w != 0 && op.h != 0));
            painter.setPen(PenOf(op, Qt::FlatCap));
            painter.drawLine(QPointF(op.x, op.y), QPointF(op.x + op.w, op.y + op.h));
            painter.setRenderHint(QPainter::Antialiasing, smooth);
            break;
        case TDrawOp::Kind::Picture:
            if (op.picture >= 0 && size_t(op.picture) < report.pictures.size() &&
                !report.pictures[size_t(op.picture)].isNull())
                DrawPicture(painter, op, report.pictures[size_t(op.picture)]);
            break;
        case TDrawOp::Kind::Shape:
            DrawShape(painter, op, smooth);
            break;
        case TDrawOp::Kind::Text: {
            // A text whose font went missing still prints, in the default font.
            if (op.font >= report.fonts.size()) {
                DrawText(painter, op, fallback, FontForDevice(fallback, deviceDpi), pageNumber,
                         totalPages);
                break;
            }
            std::optional<QFont>& deviceFont = deviceFonts[op.font];
            if (!deviceFont)
                deviceFont = FontForDevice(report.fonts[op.font], deviceDpi);
            DrawText(painter, op, report.fonts[op.font], *deviceFont, pageNumber, totalPages);
            break;
        }
        }
    }
    painter.restore();
}

} // namespace PageRenderer
