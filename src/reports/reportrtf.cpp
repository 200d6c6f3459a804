// The RTF export: each page a section of its own paper size, each text a paragraph in a frame
// placed on the page where the text was printed, lines, frames and fills as drawing shapes behind
// the texts. Written by hand: RTF is plain text, and every word processor reads this subset.

#include "reports/reportexport.h"

#include "data/errors.h"
#include "reports/preparedreport.h"
#include "reports/reportmetrics.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QSaveFile>
#include <cmath>
#include <deque>

namespace {

constexpr int TwipsPerPx = 15;   // 1440 twips an inch, 96 pixels an inch
constexpr int EmuPerPx = 9525;   // 914400 EMU an inch

int Twips(double px)
{
    return int(std::lround(px * TwipsPerPx));
}

// Texts of the page as RTF: ASCII as it is (with the three characters RTF reserves escaped),
// everything else as \uN? with N the UTF-16 unit as a signed 16-bit number. Characters outside
// the Basic Multilingual Plane are two such units, the surrogate pair, as RTF readers expect.
void AppendText(QByteArray& out, QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u < 0x20) {
            // Other control characters have no meaning in a paragraph; a raw one may even end
            // the document early in some readers.
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u";
            out += QByteArray::number(int(qint16(u)));
            out += '?';
        }
    }
}

// The shape property lists of Word's drawing layer take colours as 0x00BBGGRR.
int ShapeColor(QRgb rgb)
{
    return qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16);
}

void AppendProperty(QByteArray& out, const char* name, qint64 value)
{
    out += "{\\sp{\\sn ";
    out += name;
    out += "}{\\sv ";
    out += QByteArray::number(value);
    out += "}}";
}

bool IsFilledRectangle(const TDrawOp& op)
{
    return op.kind == TDrawOp::Kind::Shape && op.shape == 0 && qAlpha(op.fillColor) != 0;
}

class TRtfDocument
{
public:
    explicit TRtfDocument(const TPreparedReport& report) : m_report(report) { Collect(); }

    QByteArray Header() const;
    QByteArray Page(int index);
    static QByteArray Footer() { return "}\n"; }

private:
    void Collect();
    int ColorIndex(QRgb rgb) const { return m_colors.value(rgb & 0xffffff, 0); }
    void AppendTextFrame(QByteArray& out, const TDrawOp& op, int pageNumber, int totalPages,
                         const std::vector<const TDrawOp*>& fills) const;
    void AppendPicture(QByteArray& out, const TDrawOp& op) const;
    void AppendShape(QByteArray& out, const TDrawOp& op);
    void AppendShapeBox(QByteArray& out, int type, double x1, double y1, double x2, double y2,
                        const TDrawOp& op, bool flipH, bool flipV);

    const TPreparedReport& m_report;
    QStringList m_families;             // the font table, in order
    std::vector<int> m_fontOfIndex;     // report font -> font table entry
    QHash<QRgb, int> m_colors;          // 0xRRGGBB -> colour table entry (1 based)
    std::vector<QRgb> m_colorOrder;
    int m_shapeId = 1;
};

void TRtfDocument::Collect()
{
    for (const QFont& font : m_report.fonts) {
        const QString family = font.family();
        qsizetype at = m_families.indexOf(family);
        if (at < 0) {
            m_families.append(family);
            at = m_families.size() - 1;
        }
        m_fontOfIndex.push_back(int(at));
    }
    if (m_families.isEmpty())
        m_families.append(QFont().family());
    for (const TPreparedPage& page : m_report.pages) {
        for (const TDrawOp& op : page.ops) {
            QRgb rgb;
            if (op.kind == TDrawOp::Kind::Text || op.kind == TDrawOp::Kind::Fill)
                rgb = op.color & 0xffffff;
            else if (IsFilledRectangle(op)) // its fill goes under texts as a fill does
                rgb = op.fillColor & 0xffffff;
            else
                continue;
            if (!m_colors.contains(rgb)) {
                m_colorOrder.push_back(rgb);
                m_colors.insert(rgb, int(m_colorOrder.size()));
            }
        }
    }
}

QByteArray TRtfDocument::Header() const
{
    // Code page 936 tells older readers what the '?' after each \u escape stands in for, and
    // picks a Chinese font where a family is missing.
    QByteArray out = "{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1\n{\\fonttbl";
    for (int i = 0; i < m_families.size(); ++i) {
        const QList<QFontDatabase::WritingSystem> systems =
            QFontDatabase::writingSystems(m_families[i]);
        const bool chinese = systems.contains(QFontDatabase::SimplifiedChinese);
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset" + (chinese ? "134" : "0") + ' ';
        AppendText(out, m_families[i]);
        out += ";}";
    }
    out += "}\n{\\colortbl;";
    for (const QRgb rgb : m_colorOrder) {
        out += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" +
               QByteArray::number(qGreen(rgb)) + "\\blue" + QByteArray::number(qBlue(rgb)) + ';';
    }
    out += "}\n{\\*\\generator ";
    AppendText(out, ReportExport::Creator());
    out += ";}\n";
    const TPreparedPage& first = m_report.pages.front();
    out += "\\paperw" + QByteArray::number(Twips(first.widthPx)) + "\\paperh" +
           QByteArray::number(Twips(first.heightPx)) +
           "\\margl0\\margr0\\margt0\\margb0\\viewkind1\n";
    return out;
}

void TRtfDocument::AppendTextFrame(QByteArray& out, const TDrawOp& op, int pageNumber,
                                   int totalPages, const std::vector<const TDrawOp*>& fills) const
{
    const QString text = ResolvePageMarks(op.text, pageNumber, totalPages);
    if (text.isEmpty())
        return;
    const QStringList lines = text.split(QLatin1Char('\n'));
    const bool known = op.font < m_report.fonts.size();
    const QFont font = known ? m_report.fonts[op.font] : QFont();
    const int fontEntry = known ? m_fontOfIndex[op.font] : 0;
    const double lineHeight = ReportMetrics::LineHeight(font);
    const double total = lineHeight * double(lines.size());

    // The frame holds the lines where the renderer draws them: word processors have no vertical
    // alignment in a frame, so the offset goes into the frame's position.
    const double top = TextBlockTop(op, lineHeight, int(lines.size()));

    double halfPoints = 18;
    if (font.pointSizeF() > 0)
        halfPoints = font.pointSizeF() * 2;
    else if (font.pixelSize() > 0)
        halfPoints = font.pixelSize() * 72.0 / ReportMetrics::ReferenceDpi * 2;

    static const char* const aligns[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
    out += "{\\pard\\plain\\pvpg\\phpg\\posx" + QByteArray::number(Twips(op.x)) + "\\posy" +
           QByteArray::number(Twips(top)) + "\\absw" + QByteArray::number(std::max(1, Twips(op.w)));
    // A height of "at least" the lines: a reader whose font runs wider and breaks a line once more
    // shows the extra line instead of cutting it off.
    out += "\\absh" + QByteArray::number(std::max(1, int(std::ceil(total * TwipsPerPx))));
    out += "\\dxfrtext0\\dfrmtxtx0\\dfrmtxty0\\nowidctlpar\\sb0\\sa0\\sl-" +
           QByteArray::number(std::max(1, Twips(lineHeight))) + "\\slmult0";
    out += aligns[op.hAlign < 4 ? op.hAlign : 0];
    out += "\\f" + QByteArray::number(fontEntry) + "\\fs" +
           QByteArray::number(std::max(1, int(std::lround(halfPoints))));
    // Some word processors paint a frame white, which would hide the fill drawn behind it: a
    // frame on a filled area carries the fill's colour itself.
    constexpr double slack = 0.5;
    for (auto it = fills.rbegin(); it != fills.rend(); ++it) {
        const TDrawOp& fill = **it;
        if (fill.x <= op.x + slack && fill.x + fill.w >= op.x + op.w - slack &&
            fill.y <= top + slack && fill.y + fill.h >= top + total - slack) {
            out += "\\cbpat" + QByteArray::number(ColorIndex(fill.color));
            break;
        }
    }
    out += "\\cf" + QByteArray::number(ColorIndex(op.color));
    if (font.bold())
        out += "\\b";
    if (font.italic())
        out += "\\i";
    if (font.underline())
        out += "\\ul";
    if (font.strikeOut())
        out += "\\strike";
    out += ' ';
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += "\\line ";
        AppendText(out, lines[i]);
    }
    out += "\\par}\n";
}

void TRtfDocument::AppendPicture(QByteArray& out, const TDrawOp& op) const
{
    if (op.picture < 0 || size_t(op.picture) >= m_report.pictures.size())
        return;
    const QImage& stored = m_report.pictures[size_t(op.picture)];
    if (stored.isNull() || op.w <= 0 || op.h <= 0)
        return;
    // The frame holds the picture where the page draws it; a picture cut off at its box is
    // cut off here too, as the frame cannot clip.
    const QRectF box(op.x, op.y, op.w, op.h);
    const QRectF target = PictureRect(op, QSizeF(stored.size()));
    const QRectF shown = target.intersected(box);
    if (shown.width() <= 0 || shown.height() <= 0)
        return;
    QImage image = stored;
    if (shown != target) {
        const double sx = stored.width() / target.width(), sy = stored.height() / target.height();
        image = stored.copy(QRectF((shown.x() - target.x()) * sx, (shown.y() - target.y()) * sy,
                                   shown.width() * sx, shown.height() * sy)
                                .toAlignedRect()
                                .intersected(stored.rect()));
        if (image.isNull())
            return;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return;
    out += "{\\pard\\plain\\pvpg\\phpg\\posx" + QByteArray::number(Twips(shown.x())) + "\\posy" +
           QByteArray::number(Twips(shown.y())) + "\\absw" + QByteArray::number(Twips(shown.width())) +
           "\\absh-" + QByteArray::number(Twips(shown.height())) +
           "\\dxfrtext0\\dfrmtxtx0\\dfrmtxty0\\sb0\\sa0\\fs2 {\\pict\\pngblip\\picw" +
           QByteArray::number(image.width()) + "\\pich" + QByteArray::number(image.height()) +
           "\\picwgoal" + QByteArray::number(Twips(shown.width())) + "\\pichgoal" +
           QByteArray::number(Twips(shown.height())) + '\n';
    const QByteArray hex = png.toHex();
    for (qsizetype at = 0; at < hex.size(); at += 128) {
        out += hex.mid(at, 128);
        out += '\n';
    }
    out += "}\\par}\n";
}

void TRtfDocument::AppendShapeBox(QByteArray& out, int type, double x1, double y1, double x2,
                                  double y2, const TDrawOp& op, bool flipH, bool flipV)
{
    out += "{\\shp{\\*\\shpinst\\shpleft" + QByteArray::number(Twips(x1)) + "\\shptop" +
           QByteArray::number(Twips(y1)) + "\\shpright" + QByteArray::number(Twips(x2)) +
           "\\shpbottom" + QByteArray::number(Twips(y2)) +
           "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0"
           "\\shpfblwtxt1\\shpz" +
           QByteArray::number(m_shapeId) + "\\shplid" + QByteArray::number(1024 + m_shapeId);
    ++m_shapeId;
    AppendProperty(out, "shapeType", type);
    AppendProperty(out, "posrelh", 1); // to the page
    AppendProperty(out, "posrelv", 1);
    AppendProperty(out, "fBehindDocument", 1);
    AppendProperty(out, "fLayoutInCell", 0);
    if (flipH)
        AppendProperty(out, "fFlipH", 1);
    if (flipV)
        AppendProperty(out, "fFlipV", 1);
    const bool filled = op.kind == TDrawOp::Kind::Fill ||
                        (op.kind == TDrawOp::Kind::Shape && qAlpha(op.fillColor) != 0);
    if (filled) {
        AppendProperty(out, "fFilled", 1);
        AppendProperty(out, "fillColor", ShapeColor(op.kind == TDrawOp::Kind::Fill ? op.color
                                                                                  : op.fillColor));
    } else {
        AppendProperty(out, "fFilled", 0);
    }
    if (op.kind == TDrawOp::Kind::Fill) {
        AppendProperty(out, "fLine", 0);
    } else {
        AppendProperty(out, "fLine", 1);
        AppendProperty(out, "lineColor", ShapeColor(op.color));
        // The thinnest line a word processor keeps visible stands in for a hairline.
        AppendProperty(out, "lineWidth",
                       std::max<qint64>(3175, std::llround(double(op.penWidth) * EmuPerPx)));
    }
    out += "}}\n";
}

void TRtfDocument::AppendShape(QByteArray& out, const TDrawOp& op)
{
    constexpr int rectangle = 1, line = 20;
    switch (op.kind) {
    case TDrawOp::Kind::Fill:
        if (op.w > 0 && op.h > 0)
            AppendShapeBox(out, rectangle, op.x, op.y, op.x + op.w, op.y + op.h, op, false, false);
        break;
    case TDrawOp::Kind::Line: {
        // A line shape runs from its box's top-left to its bottom-right corner; flips turn it
        // for the other diagonal.
        const double x2 = op.x + op.w, y2 = op.y + op.h;
        const bool flipH = (op.w < 0) != (op.h < 0) && op.w < 0;
        const bool flipV = (op.w < 0) != (op.h < 0) && op.h < 0;
        AppendShapeBox(out, line, std::min<double>(op.x, x2), std::min<double>(op.y, y2),
                       std::max<double>(op.x, x2), std::max<double>(op.y, y2), op, flipH, flipV);
        break;
    }
    case TDrawOp::Kind::Frame: {
        const int sides = op.sides & 0x0f;
        const double l = op.x, t = op.y, r = op.x + op.w, b = op.y + op.h;
        if (sides == 0x0f) {
            AppendShapeBox(out, rectangle, l, t, r, b, op, false, false);
            break;
        }
        if (sides & 1)
            AppendShapeBox(out, line, l, t, l, b, op, false, false);
        if (sides & 2)
            AppendShapeBox(out, line, r, t, r, b, op, false, false);
        if (sides & 4)
            AppendShapeBox(out, line, l, t, r, t, op, false, false);
        if (sides & 8)
            AppendShapeBox(out, line, l, b, r, b, op, false, false);
        break;
    }
    case TDrawOp::Kind::Shape: {
        // The word processor's own shapes, by their numbers: rectangle, rounded rectangle,
        // ellipse, isosceles triangle (apex at the top centre), diamond.
        static const int types[] = {1, 2, 3, 5, 4};
        if (op.w > 0 && op.h > 0)
            AppendShapeBox(out, types[op.shape < 5 ? op.shape : 0], op.x, op.y, op.x + op.w,
                           op.y + op.h, op, false, false);
        break;
    }
    default:
        break;
    }
}

QByteArray TRtfDocument::Page(int index)
{
    const TPreparedPage& page = m_report.pages[size_t(index)];
    const int pageNumber = index + 1;
    const int totalPages = m_report.complete ? m_report.PageCount() : 0;
    QByteArray out;
    if (index > 0)
        out += "\\sect";
    out += "\\sectd\\sbkpage\\pgwsxn" + QByteArray::number(Twips(page.widthPx)) + "\\pghsxn" +
           QByteArray::number(Twips(page.heightPx)) +
           "\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0\\headery0\\footery0";
    if (page.widthPx > page.heightPx)
        out += "\\lndscpsxn";
    out += '\n';
    QByteArray shapes;
    std::vector<const TDrawOp*> fills; // the fills drawn so far, under the texts that follow
    std::deque<TDrawOp> shapeFills;    // filled rectangles as fills, where `fills` points
    for (const TDrawOp& op : page.ops) {
        switch (op.kind) {
        case TDrawOp::Kind::Text:
            AppendTextFrame(out, op, pageNumber, totalPages, fills);
            break;
        case TDrawOp::Kind::Fill:
            fills.push_back(&op);
            AppendShape(shapes, op);
            break;
        case TDrawOp::Kind::Picture:
            AppendPicture(out, op);
            break;
        case TDrawOp::Kind::Shape:
            if (IsFilledRectangle(op)) {
                TDrawOp& fill = shapeFills.emplace_back(op);
                fill.kind = TDrawOp::Kind::Fill;
                fill.color = op.fillColor;
                fills.push_back(&fill);
            }
            AppendShape(shapes, op);
            break;
        default:
            AppendShape(shapes, op);
            break;
        }
    }
    // The page's one paragraph of the body: the shapes hang on it, and it carries the section
    // break. Tiny, so the frames around it never push it onto a page of its own.
    out += "\\pard\\plain\\sb0\\sa0\\sl-20\\slmult0\\fs2 ";
    out += shapes;
    if (index + 1 == m_report.PageCount())
        out += "\\par\n";
    return out;
}

} // namespace

namespace ReportExport {

bool ToRtf(const TPreparedReport& report, const QString& fileName, const TProgress& progress)
{
    if (report.pages.empty())
        throw EError(QStringLiteral("报表没有任何页,无法导出"));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EError(WriteErrorMessage(fileName, file.errorString()));
    TRtfDocument document(report);
    file.write(document.Header());
    const int total = report.PageCount();
    for (int i = 0; i < total; ++i) {
        file.write(document.Page(i));
        if (progress && !progress(i + 1, total)) {
            file.cancelWriting();
            return false;
        }
    }
    file.write(TRtfDocument::Footer());
    if (!file.commit())
        throw EError(WriteErrorMessage(fileName, file.errorString()));
    return true;
}

} // namespace ReportExport
