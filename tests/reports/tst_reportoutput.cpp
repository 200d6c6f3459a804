/*
 * Tests that turn prepared reports into output and check the results from outside. They cover
 * page-mark substitution, the report's shared font and number-format tables, text measuring and
 * line breaking, drawing onto images, and the PDF, image, RTF and XLSX exports. Most export tests
 * build the two-page SampleReport and export it into a temporary folder. They then read the result
 * back, either with command-line tools through Run or with the small ReadRtf and ReadXlsx readers,
 * and compare it with what the page ops asked for. Cancelling, unwritable paths and empty reports
 * are checked across all four formats through ExportNamed, which maps a format name to its export
 * call.
 */
#include "data/errors.h"
#include "reports/pagerenderer.h"
#include "reports/preparedreport.h"
#include "reports/reportexport.h"
#include "reports/reportmetrics.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <functional>
#include <limits>
#include <thread>
#include <map>

namespace {

const QString TitleText = QStringLiteral("澄岚仪器 客户清单");
const QString FooterText = QStringLiteral("第 \ue000 页 / 共 \ue001 页");
// Holds a backslash and braces that RTF has to escape, plus a character outside the 16-bit range
// that needs a surrogate pair, so one text exercises both escaping paths of the exports.
const QString EscapedText = QStringLiteral("路径 C:\\data\\{x} 𠀀");

// Builds a font from a family and a point size, optionally bold; the report interns it through
// FontIndex and ops refer to it by that index.
QFont ReportFont(const QString& family, double points, bool bold = false)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    // With hinting off, glyph outlines are not snapped to the device's pixel grid, so widths
    // measured at the reference resolution stay comparable with ink drawn at other resolutions.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Makes a text op with its rectangle in page pixels, an index into the report's font table and the
// band it belongs to; alignment, value kind and number format stay at their defaults unless the
// caller sets them afterwards.
TDrawOp Text(const QString& text, float x, float y, float w, float h, quint16 font, int band)
{
    TDrawOp op;
    op.kind = TDrawOp::Kind::Text;
    op.text = text;
    op.x = x;
    op.y = y;
    op.w = w;
    op.h = h;
    op.font = font;
    op.band = band;
    return op;
}

// Makes a fill, frame, line or picture op from a rectangle and a colour; for a picture the caller
// still sets the index into report.pictures.
TDrawOp Shape(TDrawOp::Kind kind, float x, float y, float w, float h, QRgb color)
{
    TDrawOp op;
    op.kind = kind;
    op.x = x;
    op.y = y;
    op.w = w;
    op.h = h;
    op.color = color;
    return op;
}

// Days counted from 1899-12-30, the day spreadsheet serial dates start from, as a double; for
// example 2024-03-15 gives 45366, the value the XLSX test looks for in the date cell.
double DateSerial(const QDate& date)
{
    return double(QDate(1899, 12, 30).daysTo(date));
}

// Two A4 pages, the second one landscape: a title in a frame over a fill, a line, a picture, a
// row of a name, a number and a date, the page numbers at the foot of each page, and on the
// second page a band of two lines.
TPreparedReport SampleReport()
{
    // FontIndex hands out indices in order of first use, so the bold title font gets 0 and the
    // body font 1; drawsAlikeOffTheGuiThread relies on fonts[1] being the body font.
    TPreparedReport report;
    const quint16 title =
        report.FontIndex(ReportFont(QStringLiteral("WenQuanYi Zen Hei"), 16, true));
    const quint16 body = report.FontIndex(ReportFont(QStringLiteral("AR PL UMing CN"), 9));
    // A solid red square, so the image test can find it by colour at the centre of its op.
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    report.pictures.push_back(picture);

    TPreparedPage first;
    // The fill goes in before the title and the frame, so it lies underneath both; the rtf test
    // expects the title's frame to carry this grey.
    first.ops.push_back(Shape(TDrawOp::Kind::Fill, 40, 40, 500, 40, 0xffe0e0e0));
    TDrawOp heading = Text(TitleText, 40, 40, 500, 40, title, 0);
    // Vertically centred in its 40 px rectangle, which is why the rtf test expects the title's
    // posy a little below y = 40 rather than at it.
    heading.vAlign = 1;
    first.ops.push_back(heading);
    TDrawOp frame = Shape(TDrawOp::Kind::Frame, 40, 40, 500, 40, 0xff000000);
    frame.sides = 15;
    first.ops.push_back(frame);
    TDrawOp picOp = Shape(TDrawOp::Kind::Picture, 600, 40, 40, 40, 0);
    picOp.picture = 0;
    first.ops.push_back(picOp);
    first.ops.push_back(Shape(TDrawOp::Kind::Line, 40, 90, 700, 0, 0xff000000));

    // Band 1 is one printed row: a name, a right-aligned number and a date, the last two carrying
    // their raw values so the XLSX export can write numbers rather than printed text.
    first.ops.push_back(Text(QStringLiteral("客户名称"), 40, 100, 150, 20, body, 1));
    TDrawOp number = Text(QStringLiteral("1,234.50"), 200, 100, 120, 20, body, 1);
    number.hAlign = 1;
    number.valueKind = TDrawOp::Value::Number;
    // The raw value 1234.5 sits next to the printed "1,234.50"; the XLSX cell is expected to hold
    // the raw value together with the "#,##0.00" format code.
    number.number = 1234.5;
    number.numberFormat = report.NumberFormatIndex(QStringLiteral("#,##0.00"));
    first.ops.push_back(number);
    TDrawOp date = Text(QStringLiteral("2024-03-15"), 330, 100, 100, 20, body, 1);
    date.valueKind = TDrawOp::Value::DateTime;
    date.number = DateSerial(QDate(2024, 3, 15));
    date.numberFormat = report.NumberFormatIndex(QStringLiteral("yyyy-mm-dd"));
    first.ops.push_back(date);
    // Centred footer; with a complete report its marks resolve to page 1 of 2, and while the
    // report is still preparing the total prints as ?.
    TDrawOp footer = Text(FooterText, 300, 1060, 200, 20, body, 2);
    footer.hAlign = 2;
    first.ops.push_back(footer);
    report.pages.push_back(first);

    // The second page is A4 turned, with width and height swapped from the 793.7 by 1122.5 pixels
    // the first page keeps by default, as the images test checks.
    TPreparedPage second;
    second.widthPx = 1122.5;
    second.heightPx = 793.7;
    second.landscape = true;
    second.ops.push_back(Text(QStringLiteral("第二页内容"), 40, 40, 200, 20, body, 3));
    // Band 4 holds two texts on different lines, which the XLSX export is expected to write as two
    // rows.
    second.ops.push_back(Text(EscapedText, 40, 200, 300, 20, body, 4));
    second.ops.push_back(Text(QStringLiteral("备注"), 400, 230, 100, 20, body, 4));
    // The same footer op, copied onto the second page, moved up for the shorter height and given
    // its own band 5.
    footer.y = 740;
    footer.band = 5;
    second.ops.push_back(footer);
    report.pages.push_back(second);
    report.complete = true;
    return report;
}

// Runs a command-line tool and returns its standard output as UTF-8. An empty string stands for a
// missing tool, a run over 60 seconds or a nonzero exit code, so checks on the output then fail
// instead of hanging.
QString Run(const QString& program, const QStringList& arguments)
{
    if (QStandardPaths::findExecutable(program).isEmpty())
        return QString();
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Reads one member of a zip archive by piping it to standard output with unzip -p; an empty string
// if unzip is missing or the member is absent.
QString ZipEntry(const QString& zip, const QString& entry)
{
    return Run(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
}

// Counts pixels darker than mid-grey (gray below 128) within the area clipped to the image. If ink
// is given, it also returns the smallest rectangle holding them all, or a null rectangle when none
// are found.
int DarkPixels(const QImage& image, const QRect& area, QRect* ink = nullptr)
{
    int count = 0;
    QRect bounds;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                ++count;
                // Uniting a null rectangle with a pixel's rectangle yields that pixel, so the
                // first dark pixel starts the bounds.
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    if (ink)
        *ink = bounds;
    return count;
}

// The texts of an RTF document, paragraph by paragraph, with the frame position each stands at
// and the section it is in: enough of a reader to see what a word processor would show.
struct TRtfParagraph
{
    QString text;
    // Frame position in twips, taken from \posx and \posy of the paragraph's group; -1 when the
    // group sets none.
    int posx = -1, posy = -1;
    // Count of \sect words seen before the paragraph, so 0 is the first section.
    int section = 0;
};

// Walks the bytes once with a stack of group states: each '{' copies the enclosing state so
// positions and skipping are inherited, and each '}' drops it. Text gathers in one buffer until
// \par, which emits it with the current group's position. Groups opened by \* or by a skipped
// destination word are ignored. On return, sections holds the count of \sect plus one.
QList<TRtfParagraph> ReadRtf(const QByteArray& rtf, int* sections)
{
    struct TState { int posx = -1, posy = -1; bool skip = false; };
    QList<TState> stack{TState()};
    QList<TRtfParagraph> result;
    QString text;
    int section = 0;
    int skipChars = 0;
    const QSet<QByteArray> skipped = {"fonttbl", "colortbl", "pict", "shp", "info", "stylesheet"};
    // True only for the token right after '{', the place where a destination word such as fonttbl
    // names its whole group.
    bool groupStart = false;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            stack.append(stack.last());
            groupStart = true;
            continue;
        }
        if (c == '}') {
            stack.removeLast();
            groupStart = false;
            continue;
        }
        const bool wasStart = groupStart;
        groupStart = false;
        // Raw line ends carry no content in RTF; only \line and \par break text here.
        if (c == '\r' || c == '\n')
            continue;
        if (c != '\\') {
            if (skipChars > 0)
                --skipChars;
            else if (!stack.last().skip)
                text += QLatin1Char(c);
            continue;
        }
        const char next = i + 1 < rtf.size() ? rtf[i + 1] : 0;
        // An escaped backslash or brace is literal text, and both bytes are consumed.
        if (next == '\\' || next == '{' || next == '}') {
            if (!stack.last().skip)
                text += QLatin1Char(next);
            ++i;
            continue;
        }
        // \* marks a destination the reader may not know, so the rest of the group is skipped.
        if (next == '*') {
            stack.last().skip = true;
            ++i;
            continue;
        }
        // A control word is letters, then an optional signed number, then one space that belongs
        // to it; for example \posy600 followed by a space gives word "posy" and digits "600".
        qsizetype j = i + 1;
        while (j < rtf.size() && std::isalpha(uchar(rtf[j])))
            ++j;
        const QByteArray word = rtf.mid(i + 1, j - i - 1);
        qsizetype k = j;
        if (k < rtf.size() && rtf[k] == '-')
            ++k;
        while (k < rtf.size() && std::isdigit(uchar(rtf[k])))
            ++k;
        const QByteArray digits = rtf.mid(j, k - j);
        if (k < rtf.size() && rtf[k] == ' ')
            ++k;
        // i lands on the last byte used, so the loop's ++i resumes right after the word and its
        // space.
        i = k - 1;
        if (wasStart && skipped.contains(word))
            stack.last().skip = true;
        if (stack.last().skip)
            continue;
        if (word == "u") {
            text += QChar(char16_t(qint16(digits.toInt())));
            skipChars = 1;
        } else if (word == "posx") {
            stack.last().posx = digits.toInt();
        } else if (word == "posy") {
            stack.last().posy = digits.toInt();
        } else if (word == "line") {
            text += QLatin1Char('\n');
        } else if (word == "par") {
            // Empty paragraphs are not kept, so the lookups in the rtf test never meet blank
            // entries.
            if (!text.isEmpty())
                result.append({text, stack.last().posx, stack.last().posy, section});
            text.clear();
        } else if (word == "sect") {
            ++section;
        }
    }
    *sections = section + 1;
    return result;
}

// The cells of the first sheet of a workbook, row by row, with the shared strings filled in and
// each cell's number format and boldness taken from the styles.
struct TXlsxCell
{
    QString text;      // the string, or the number as written
    // True when the cell has no t attribute or t="n", that is, the value is stored as a number.
    bool number = false;
    QString format;    // the number format's code ("General" for none)
    bool bold = false;
};

struct TXlsxSheet
{
    std::map<int, std::map<QString, TXlsxCell>> rows; // row number -> column letters -> cell
    // Merged ranges as written in each mergeCell's ref attribute.
    QStringList merges;
};

// Reads three archive members: the shared strings first, then the styles, then the first
// worksheet, since cells refer to both by index. A cell's s attribute picks an entry of cellXfs,
// whose numFmtId and fontId give the format code and the boldness.
TXlsxSheet ReadXlsx(const QString& path)
{
    QStringList strings;
    QXmlStreamReader shared(ZipEntry(path, QStringLiteral("xl/sharedStrings.xml")));
    QString current;
    while (!shared.atEnd()) {
        shared.readNext();
        // A shared string may be split into runs, each with its own t element; they are joined
        // until its si closes.
        if (shared.isStartElement() && shared.name() == u"si")
            current.clear();
        else if (shared.isStartElement() && shared.name() == u"t")
            current += shared.readElementText();
        else if (shared.isEndElement() && shared.name() == u"si")
            strings.append(current);
    }

    // Built-in format ids are not listed in styles.xml, so the few the tests can meet are filled
    // in here; a numFmt with the same id in the file replaces them.
    static const QHash<int, QString> builtIn = {
        {0, QStringLiteral("General")}, {2, QStringLiteral("0.00")},
        {4, QStringLiteral("#,##0.00")}, {14, QStringLiteral("m/d/yy")}};
    QHash<int, QString> formats = builtIn;
    QList<bool> fontBold;
    QList<std::pair<int, int>> xfs; // numFmtId, fontId
    QXmlStreamReader styles(ZipEntry(path, QStringLiteral("xl/styles.xml")));
    // Tracks which list the reader is in: xf elements appear in both cellStyleXfs and cellXfs, and
    // only cellXfs is indexed by cells.
    QString section;
    while (!styles.atEnd()) {
        styles.readNext();
        if (!styles.isStartElement())
            continue;
        const auto name = styles.name();
        const auto attr = styles.attributes();
        if (name == u"fonts" || name == u"cellXfs" || name == u"cellStyleXfs")
            section = name.toString();
        else if (name == u"numFmt")
            formats.insert(attr.value(QLatin1String("numFmtId")).toInt(),
                           attr.value(QLatin1String("formatCode")).toString());
        else if (name == u"font" && section == u"fonts")
            fontBold.append(false);
        else if (name == u"b" && section == u"fonts" && !fontBold.isEmpty())
            fontBold.last() = true;
        else if (name == u"xf" && section == u"cellXfs")
            xfs.append({attr.value(QLatin1String("numFmtId")).toInt(),
                        attr.value(QLatin1String("fontId")).toInt()});
    }

    TXlsxSheet sheet;
    QXmlStreamReader xml(ZipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    static const QRegularExpression ref(QStringLiteral("^([A-Z]+)(\\d+)$"));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"mergeCell") {
            sheet.merges.append(xml.attributes().value(QLatin1String("ref")).toString());
            continue;
        }
        if (xml.name() != u"c")
            continue;
        const auto attr = xml.attributes();
        const QRegularExpressionMatch m = ref.match(attr.value(QLatin1String("r")).toString());
        const QString type = attr.value(QLatin1String("t")).toString();
        const int style = attr.value(QLatin1String("s")).toInt();
        TXlsxCell cell;
        // A style index beyond the list leaves format empty and bold false; a cell without an s
        // attribute reads as 0, the first xf.
        if (style < xfs.size()) {
            cell.format = formats.value(xfs[style].first);
            cell.bold = fontBold.value(xfs[style].second);
        }
        // Reads up to the end of this c element; a cell without a v element keeps empty text.
        while (!(xml.isEndElement() && xml.name() == u"c") && !xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"v") {
                const QString value = xml.readElementText();
                cell.number = type.isEmpty() || type == u"n";
                // Type s means the value is an index into the shared strings; other types keep the
                // value as written, so a number reads back as "1234.5".
                cell.text = type == u"s" ? strings.value(value.toInt()) : value;
            }
        }
        // Row number and column letters come from the r reference, so C12 lands in rows[12]["C"].
        sheet.rows[m.captured(2).toInt()][m.captured(1)] = cell;
    }
    return sheet;
}

using TExport = std::function<bool(const TPreparedReport&, const QString&,
                                   const ReportExport::TProgress&)>;

// Wraps each export in one signature so data-driven tests can pick it by name. png exports at 72
// dpi without a list of written files, and any name other than pdf, png and rtf gives the XLSX
// export.
TExport ExportNamed(const QString& kind)
{
    if (kind == u"pdf")
        return [](const TPreparedReport& r, const QString& f, const ReportExport::TProgress& p) {
            return ReportExport::ToPdf(r, f, p);
        };
    if (kind == u"png")
        return [](const TPreparedReport& r, const QString& f, const ReportExport::TProgress& p) {
            return ReportExport::ToImages(r, f, "PNG", 72, nullptr, p);
        };
    if (kind == u"rtf")
        return [](const TPreparedReport& r, const QString& f, const ReportExport::TProgress& p) {
            return ReportExport::ToRtf(r, f, p);
        };
    return [](const TPreparedReport& r, const QString& f, const ReportExport::TProgress& p) {
        return ReportExport::ToXlsx(r, f, p);
    };
}

} // namespace

// Each slot runs once, and a slot with a matching _data slot runs once per row that slot adds.
class reportoutputTest : public QObject
{
    Q_OBJECT

private slots:
    void pageMarks_data();
    void pageMarks();
    void sharedTables();
    void measuresOnTheReference();
    void breakLines_data();
    void breakLines();
    void drawsAligned_data();
    void drawsAligned();
    void clipsToTheRectangle();
    void pdf_data();
    void pdf();
    void images_data();
    void images();
    void rtf();
    void xlsx();
    void xlsxCellsKeepWhatWasPrinted();
    void drawsAlikeOffTheGuiThread();
    void cancelLeavesNoFile_data();
    void cancelLeavesNoFile();
    void unwritablePath_data();
    void unwritablePath();
    void emptyReport_data();
    void emptyReport();
};

// Rows cover both marks, a total of 0 printed as ?, one mark used twice, and text with no marks
// passing through unchanged.
void reportoutputTest::pageMarks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both") << FooterText << 3 << 12 << QStringLiteral("第 3 页 / 共 12 页");
    QTest::newRow("total unknown") << FooterText << 3 << 0 << QStringLiteral("第 3 页 / 共 ? 页");
    QTest::newRow("repeated") << QStringLiteral("\ue000-\ue000") << 7 << 9 << QStringLiteral("7-7");
    QTest::newRow("none") << QStringLiteral("合计") << 1 << 1 << QStringLiteral("合计");
}

void reportoutputTest::pageMarks()
{
    QFETCH(QString, text);
    QFETCH(int, page);
    QFETCH(int, total);
    QFETCH(QString, expected);
    QCOMPARE(ResolvePageMarks(text, page, total), expected);
}

// FontIndex and NumberFormatIndex intern values: an equal value returns its existing index and a
// new one is appended. An empty format gives -1 and adds nothing, so two formats leave two
// entries, and a copied font counts as the same font.
void reportoutputTest::sharedTables()
{
    TPreparedReport report;
    const QFont a = ReportFont(QStringLiteral("AR PL UMing CN"), 9);
    const QFont bold = ReportFont(QStringLiteral("AR PL UMing CN"), 9, true);
    QCOMPARE(report.FontIndex(a), quint16(0));
    QCOMPARE(report.FontIndex(bold), quint16(1));
    QCOMPARE(report.FontIndex(QFont(a)), quint16(0));
    QCOMPARE(report.fonts.size(), size_t(2));

    QCOMPARE(report.NumberFormatIndex(QString()), qint16(-1));
    QCOMPARE(report.NumberFormatIndex(QStringLiteral("0.00")), qint16(0));
    QCOMPARE(report.NumberFormatIndex(QStringLiteral("yyyy-mm-dd")), qint16(1));
    QCOMPARE(report.NumberFormatIndex(QStringLiteral("0.00")), qint16(0));
    QCOMPARE(report.numberFormats.size(), 2);
}

void reportoutputTest::measuresOnTheReference()
{
    // 9 pt meant on 96 dpi is 12 pixels: a Chinese character is one em wide.
    const QFont font = ReportFont(QStringLiteral("AR PL UMing CN"), 9);
    QVERIFY(qAbs(ReportMetrics::TextWidth(font, QStringLiteral("澄")) - 12) < 0.5);
    // Line height is at least one em but under 20 px, and the ascent is a part of it.
    QVERIFY(ReportMetrics::LineHeight(font) >= 12);
    QVERIFY(ReportMetrics::LineHeight(font) < 20);
    QVERIFY(ReportMetrics::Ascent(font) > 6);
    QVERIFY(ReportMetrics::Ascent(font) < ReportMetrics::LineHeight(font));
    // The widest line of a text with line ends.
    QCOMPARE(ReportMetrics::TextWidth(font, QStringLiteral("澄\r\n澄岚仪\n澄岚")),
             ReportMetrics::TextWidth(font, QStringLiteral("澄岚仪")));
}

void reportoutputTest::breakLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fits"); // the memo is as wide as this text
    QTest::addColumn<bool>("wordWrap");
    QTest::addColumn<QStringList>("expected");
    // The width limit is measured from the fits text, so each row states it as a string instead of
    // as pixels that would depend on the font.
    QTest::newRow("chinese between characters")
        << QStringLiteral("澄岚仪器客户清单") << QStringLiteral("澄岚仪器") << true
        << QStringList{QStringLiteral("澄岚仪器"), QStringLiteral("客户清单")};
    // A full-width comma may not begin a line, so the character before it moves down with it,
    // leaving two on the first line.
    QTest::newRow("no comma at a line start")
        << QStringLiteral("一二三，四") << QStringLiteral("一二三") << true
        << QStringList{QStringLiteral("一二"), QStringLiteral("三，四")};
    QTest::newRow("words between spaces")
        << QStringLiteral("alpha beta gamma") << QStringLiteral("alpha beta") << true
        << QStringList{QStringLiteral("alpha beta"), QStringLiteral("gamma")};
    // "12" fits alone; the 15-digit word is wider than the limit and breaks after 10 characters.
    QTest::newRow("overlong word between characters")
        << QStringLiteral("12 123456789012345") << QStringLiteral("1234567890") << true
        << QStringList{QStringLiteral("12"), QStringLiteral("1234567890"), QStringLiteral("12345")};
    QTest::newRow("fits exactly") << QStringLiteral("澄岚仪器") << QStringLiteral("澄岚仪器")
                                  << true << QStringList{QStringLiteral("澄岚仪器")};
    // Without word wrap only line ends break, however narrow the width.
    QTest::newRow("no word wrap")
        << QStringLiteral("澄岚仪器客户清单\n第二行") << QStringLiteral("澄") << false
        << QStringList{QStringLiteral("澄岚仪器客户清单"), QStringLiteral("第二行")};
    // CR LF, LF and a lone CR each end one line.
    QTest::newRow("line ends") << QStringLiteral("a\r\nb\nc\rd") << QStringLiteral("abcd") << true
                               << QStringList{"a", "b", "c", "d"};
    QTest::newRow("empty lines kept, last line end adds none")
        << QStringLiteral("a\r\n\r\nb\r\n") << QStringLiteral("abcd") << true
        << QStringList{"a", "", "b"};
    QTest::newRow("wrap inside lines")
        << QStringLiteral("一二三四\n五") << QStringLiteral("一二") << true
        << QStringList{QStringLiteral("一二"), QStringLiteral("三四"), QStringLiteral("五")};
    // Empty text gives no lines at all, not one empty line.
    QTest::newRow("empty text") << QString() << QStringLiteral("abcd") << true << QStringList();
}

void reportoutputTest::breakLines()
{
    QFETCH(QString, text);
    QFETCH(QString, fits);
    QFETCH(bool, wordWrap);
    QFETCH(QStringList, expected);
    const QFont font = ReportFont(QStringLiteral("AR PL UMing CN"), 9);
    const double width = ReportMetrics::TextWidth(font, fits);
    QCOMPARE(ReportMetrics::BreakLines(font, text, width, wordWrap), expected);
    // The same text broken again (from the cache) breaks alike.
    QCOMPARE(ReportMetrics::BreakLines(font, text, width, wordWrap), expected);
}

// hAlign 0, 1, 2 are left, right and centre, and vAlign 0, 1, 2 are top, centre and bottom; each
// row names the part of the 400 x 100 text rectangle the two characters must stay in.
void reportoutputTest::drawsAligned_data()
{
    QTest::addColumn<int>("hAlign");
    QTest::addColumn<int>("vAlign");
    QTest::addColumn<QRect>("within"); // where the ink must stay, in the 400 x 100 rectangle
    QTest::newRow("left top") << 0 << 0 << QRect(0, 0, 100, 50);
    QTest::newRow("right bottom") << 1 << 2 << QRect(300, 50, 100, 50);
    QTest::newRow("centre centre") << 2 << 1 << QRect(150, 25, 100, 50);
}

void reportoutputTest::drawsAligned()
{
    QFETCH(int, hAlign);
    QFETCH(int, vAlign);
    QFETCH(QRect, within);
    TPreparedReport report;
    report.complete = true;
    TPreparedPage page;
    page.widthPx = 500;
    page.heightPx = 200;
    // The text rectangle starts at 50,50 on a 500 x 200 page.
    TDrawOp op = Text(QStringLiteral("澄岚"), 50, 50, 400, 100,
                      report.FontIndex(ReportFont(QStringLiteral("WenQuanYi Zen Hei"), 12)), 0);
    op.hAlign = quint8(hAlign);
    op.vAlign = quint8(vAlign);
    page.ops.push_back(op);
    report.pages.push_back(page);

    // At twice the reference: the painter is scaled, and the fonts follow the device.
    QImage image(1000, 400, QImage::Format_RGB32);
    // 7559 dots per metre is 192 dpi, twice the reference 96, matching the scale set on the
    // painter below.
    image.setDotsPerMeterX(7559);
    image.setDotsPerMeterY(7559);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(PageRenderer::ScaleFor(192), PageRenderer::ScaleFor(192));
    PageRenderer::DrawPage(painter, report, 0);
    painter.end();

    QRect ink;
    QVERIFY(DarkPixels(image, image.rect(), &ink) > 50);
    // The allowed area moves by the op's origin, then doubles with the painter's scale; for right
    // bottom, 300,50 100x50 becomes 350,100, then 700,200 200x100.
    const QRect allowed((within.translated(50, 50)).topLeft() * 2, within.size() * 2);
    QVERIFY2(allowed.contains(ink), qPrintable(QStringLiteral("ink at %1,%2 %3x%4")
                                                   .arg(ink.x()).arg(ink.y())
                                                   .arg(ink.width()).arg(ink.height())));
    // Two characters of 16 px (12 pt on 96 dpi) at twice the size.
    QVERIFY(ink.width() > 40 && ink.width() < 70);
}

// Draws at the reference resolution with no scale, so image pixels are page pixels. A long text in
// a 50 px box must leave no ink past x = 150, and a justified text spreads its first line but not
// its last.
void reportoutputTest::clipsToTheRectangle()
{
    TPreparedReport report;
    TPreparedPage page;
    page.widthPx = 400;
    page.heightPx = 100;
    page.ops.push_back(Text(QStringLiteral("澄岚仪器客户清单澄岚仪器客户清单"), 100, 20, 50, 20,
                            report.FontIndex(ReportFont(QStringLiteral("WenQuanYi Zen Hei"), 12)),
                            0));
    // Font index 0 is the one just interned for the first op; hAlign 3 justifies.
    TDrawOp justified = Text(QStringLiteral("澄岚\n澄"), 100, 60, 200, 40, 0, 0);
    justified.hAlign = 3;
    page.ops.push_back(justified);
    report.pages.push_back(page);
    QImage image(400, 100, QImage::Format_RGB32);
    image.setDotsPerMeterX(ReportMetrics::ReferenceDotsPerMeter);
    image.setDotsPerMeterY(ReportMetrics::ReferenceDotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    PageRenderer::DrawPage(painter, report, 0);
    painter.end();

    QVERIFY(DarkPixels(image, QRect(100, 20, 50, 20)) > 20);
    // Nothing may appear right of the box in the top 60 rows, where the long text would run on if
    // it were not clipped.
    QCOMPARE(DarkPixels(image, QRect(150, 0, 250, 60)), 0);
    // The first line of a justified text is spread over the whole width, the last is not.
    QVERIFY(DarkPixels(image, QRect(250, 60, 50, 20)) > 10);
    // Past the single character of the last line, the second line stays white.
    QCOMPARE(DarkPixels(image, QRect(150, 80, 150, 20)), 0);
}

void reportoutputTest::pdf_data()
{
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("firstFooter");
    QTest::newRow("complete") << true << QStringLiteral("第 1 页 / 共 2 页");
    QTest::newRow("still preparing") << false << QStringLiteral("第 1 页 / 共 ? 页");
}

void reportoutputTest::pdf()
{
    QFETCH(bool, complete);
    QFETCH(QString, firstFooter);
    // Without poppler's tools the test is skipped locally but fails when CI is "true", so the
    // check cannot quietly disappear.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL("poppler-utils are not installed");
        QSKIP("poppler-utils are not installed");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("报表.pdf"));
    TPreparedReport report = SampleReport();
    report.complete = complete;
    QList<int> progress;
    QVERIFY(ReportExport::ToPdf(report, path, [&](int done, int total) {
        progress.append(done * 10 + total);
        return true;
    }, QStringLiteral("客户清单")));
    // Progress is recorded as done * 10 + total, so 12 and 22 mean one call per page: (1, 2), then
    // (2, 2).
    QCOMPARE(progress, (QList<int>{12, 22}));

    const QString text = Run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    QVERIFY2(text.contains(TitleText), qPrintable(text));
    QVERIFY(text.contains(firstFooter));
    QVERIFY(text.contains(QStringLiteral("第二页内容")));
    QVERIFY(text.contains(QStringLiteral("1,234.50")));

    // -f and -l make pdfinfo print the size of each page in that range.
    const QString info = Run(QStringLiteral("pdfinfo"),
                             {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                              QStringLiteral("2"), path});
    QVERIFY(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
    QVERIFY(info.contains(QStringLiteral("客户清单")));
    // The last expected string is not passed in by the test, so it has to come from the export
    // itself.
    QVERIFY(info.contains(QStringLiteral("澄岚仪器客服管理系统")));
    // A4 upright, then A4 landscape.
    const QString upright = QStringLiteral("595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)");
    const QString turned = QStringLiteral("84[12](\\.\\d+)? x 595(\\.\\d+)? pts \\(A4\\)");
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+") + upright)),
             qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page\\s+2 size:\\s+") + turned)),
             qPrintable(info));

    const QStringList fonts = Run(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'),
                                                                        Qt::SkipEmptyParts);
    QVERIFY(fonts.size() >= 3); // two heading lines, then a font a line
    for (qsizetype i = 2; i < fonts.size(); ++i) {
        // name, type (maybe two words), encoding, then emb sub uni as yes/no
        const QStringList columns = fonts[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QVERIFY(columns.size() >= 5);
        // The fifth column from the end is emb, since sub, uni and the two-part object id follow
        // it; every font must be embedded.
        QCOMPARE(columns[columns.size() - 5], QStringLiteral("yes"));
    }
}

void reportoutputTest::images_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("files");
    // A name with an extension keeps it, a name without one gets it from the format, and each
    // page's number goes before the extension.
    QTest::newRow("png") << QByteArray("PNG") << QStringLiteral("客户.png")
                         << QStringList{QStringLiteral("客户_1.png"), QStringLiteral("客户_2.png")};
    QTest::newRow("jpeg without extension")
        << QByteArray("JPEG") << QStringLiteral("客户")
        << QStringList{QStringLiteral("客户_1.jpg"), QStringLiteral("客户_2.jpg")};
}

void reportoutputTest::images()
{
    QFETCH(QByteArray, format);
    QFETCH(QString, name);
    QFETCH(QStringList, files);
    QTemporaryDir dir;
    const TPreparedReport report = SampleReport();
    QStringList written;
    // 150 dpi; the last argument collects the paths written, in page order.
    QVERIFY(ReportExport::ToImages(report, dir.filePath(name), format.constData(), 150, &written));
    QStringList expected;
    for (const QString& file : files)
        expected.append(dir.filePath(file));
    QCOMPARE(written, expected);

    // Page pixels are at 96 dpi, so s converts them to 150 dpi pixels; 793.7 px becomes 1240 and
    // 1122.5 px becomes 1754.
    const double s = 150.0 / 96;
    const QImage first(expected[0]);
    const QImage second(expected[1]);
    QCOMPARE(first.size(), QSize(qRound(793.7 * s), qRound(1122.5 * s)));
    QCOMPARE(second.size(), QSize(qRound(1122.5 * s), qRound(793.7 * s)));

    // The title inside its frame: dark strokes of the size of a 16 pt font at 150 dpi.
    QRect ink;
    // The title box shrunk by 4 px on every side, so the frame's strokes are not counted as text
    // ink.
    const QRect title = QRectF(40 * s + 4, 40 * s + 4, 500 * s - 8, 40 * s - 8).toRect();
    QVERIFY(DarkPixels(first, title, &ink) > 200);
    // 16 pt is 21.3 px at 96 dpi and 33.3 px at 150 dpi; the ink height must fall between 0.6 and
    // 1.15 of that.
    const double em = 16 * 96.0 / 72 * s;
    QVERIFY2(ink.height() > 0.6 * em && ink.height() < 1.15 * em,
             qPrintable(QString::number(ink.height())));
    // The page numbers at the foot, and white paper where nothing is printed.
    QVERIFY(DarkPixels(first, QRectF(300 * s, 1060 * s, 200 * s, 20 * s).toRect()) > 20);
    // A block between the row and the footer where nothing is drawn, so any stray ink fails the
    // test.
    QCOMPARE(DarkPixels(first, QRectF(40 * s, 300 * s, 700 * s, 600 * s).toRect()), 0);
    QVERIFY(DarkPixels(second, QRectF(40 * s, 40 * s, 200 * s, 20 * s).toRect()) > 20);
    // The picture, scaled into its place.
    const QColor picture = first.pixelColor(qRound(620 * s), qRound(60 * s));
    QVERIFY(picture.red() > 200 && picture.green() < 60);

    // One page gives the name as it was asked for.
    TPreparedReport single = report;
    single.pages.resize(1);
    QVERIFY(ReportExport::ToImages(single, dir.filePath(name), format.constData(), 72, &written));
    QCOMPARE(written.size(), 1);
    QVERIFY(QFileInfo(written[0]).fileName().startsWith(QStringLiteral("客户.")));
    QVERIFY(QFile::exists(written[0]));
}

void reportoutputTest::rtf()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("清单.rtf"));
    QVERIFY(ReportExport::ToRtf(SampleReport(), path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    QVERIFY(rtf.startsWith("{\\rtf1"));

    // Plain ASCII, braces balanced once the escaped ones are left out.
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        QVERIFY(uchar(rtf[i]) < 0x80);
        if (rtf[i] == '\\') {
            ++i;
            continue;
        }
        depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
        QVERIFY(depth >= 0);
        // The outer group may close only on the last byte or the one before it, so nothing but
        // perhaps a line end follows the document.
        QVERIFY(depth > 0 || i + 1 >= rtf.size() - 1);
    }
    QCOMPARE(depth, 0);
    QVERIFY(rtf.contains("\\u28548?")); // 澄
    QVERIFY(rtf.contains("\\u-26507?")); // 页 (U+9875) as a signed 16-bit number

    int sections = 0;
    const QList<TRtfParagraph> paragraphs = ReadRtf(rtf, &sections);
    // Two pages give two sections, with one \sect between them.
    QCOMPARE(sections, 2);
    auto find = [&](const QString& text) {
        for (const TRtfParagraph& p : paragraphs) {
            if (p.text == text)
                return p;
        }
        return TRtfParagraph{};
    };
    const TRtfParagraph title = find(TitleText);
    QCOMPARE(title.section, 0);
    // Positions are in twips, 15 to a pixel at 96 dpi (1440 per inch); 40 px is 600.
    QCOMPARE(title.posx, 40 * 15);
    // Centred in its 40 px: a little below the top of the rectangle, well inside it.
    QVERIFY(title.posy > 40 * 15 && title.posy < 60 * 15);
    QCOMPARE(find(QStringLiteral("第 1 页 / 共 2 页")).section, 0);
    QCOMPARE(find(QStringLiteral("第 2 页 / 共 2 页")).section, 1);
    const TRtfParagraph escaped = find(EscapedText);
    QCOMPARE(escaped.section, 1);
    QCOMPARE(escaped.posy, 200 * 15);

    // The paper of each section, in twips; the second page turned.
    QVERIFY(rtf.contains("\\pgwsxn11906\\pghsxn16838"));
    QVERIFY(rtf.contains("\\pgwsxn16838\\pghsxn11906"));
    QVERIFY(rtf.contains("\\lndscpsxn"));
    // The picture is embedded as PNG data.
    QVERIFY(rtf.contains("\\pngblip"));

    // The title's frame carries the grey of the fill under it.
    const QString text = QString::fromLatin1(rtf);
    // Entries of the colour table after the leading ';' count from 1, since entry 0 is the empty
    // default; so split index n - 1 holds colour n.
    const QStringList colors = QRegularExpression(QStringLiteral("\\{\\\\colortbl;([^}]*)\\}"))
                                   .match(text)
                                   .captured(1)
                                   .split(QLatin1Char(';'));
    // Takes the \cbpat pattern colour that comes before the title's first character, with no
    // closing brace between them, so it belongs to the title's own group.
    const QRegularExpressionMatch shade =
        QRegularExpression(QStringLiteral("\\\\cbpat(\\d+)[^}]*\\\\u28548\\?")).match(text);
    QVERIFY(shade.hasMatch());
    QCOMPARE(colors.value(shade.captured(1).toInt() - 1),
             QStringLiteral("\\red224\\green224\\blue224"));
}

void reportoutputTest::xlsx()
{
    // Skipped locally but failed when CI is "true", as in the pdf test, since ReadXlsx needs
    // unzip.
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL("unzip is not installed");
        QSKIP("unzip is not installed");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("清单.xlsx"));
    QVERIFY(ReportExport::ToXlsx(SampleReport(), path));
    const TXlsxSheet sheet = ReadXlsx(path);

    // One row a band in the order printed; the band of two lines takes two rows.
    QCOMPARE(sheet.rows.size(), size_t(7));
    // Finds a cell in a row by its text; a missing row or text gives an empty cell, which the
    // checks catch by its empty text.
    auto cellWith = [&](int row, const QString& text) -> TXlsxCell {
        const auto found = sheet.rows.find(row);
        if (found == sheet.rows.end())
            return {};
        for (const auto& [column, cell] : found->second) {
            if (cell.text == text)
                return cell;
        }
        return {};
    };
    const TXlsxCell title = cellWith(1, TitleText);
    QVERIFY(!title.text.isEmpty());
    QVERIFY(title.bold);
    QVERIFY(!title.number);

    // The number cell holds the raw value, not the printed 1,234.50, and its style carries the
    // report's format code.
    const TXlsxCell number = cellWith(2, QStringLiteral("1234.5"));
    QVERIFY(number.number);
    QCOMPARE(number.format, QStringLiteral("#,##0.00"));
    QVERIFY(!number.bold);
    // The date is the serial 45366 written as a number with the report's own format code.
    const TXlsxCell date = cellWith(2, QString::number(DateSerial(QDate(2024, 3, 15))));
    QVERIFY(date.number);
    QCOMPARE(date.format, QStringLiteral("yyyy-mm-dd"));
    QVERIFY(!cellWith(2, QStringLiteral("客户名称")).text.isEmpty());

    QVERIFY(!cellWith(3, QStringLiteral("第 1 页 / 共 2 页")).text.isEmpty());
    QVERIFY(!cellWith(4, QStringLiteral("第二页内容")).text.isEmpty());
    QVERIFY(!cellWith(5, EscapedText).text.isEmpty());
    QVERIFY(!cellWith(6, QStringLiteral("备注")).text.isEmpty());
    QVERIFY(!cellWith(7, QStringLiteral("第 2 页 / 共 2 页")).text.isEmpty());

    // The texts share columns by their left edges: the title, the name and the band's first
    // text of the second page all stand at x = 40.
    QVERIFY(sheet.rows.at(1).count(QStringLiteral("A")));
    QCOMPARE(sheet.rows.at(2).at(QStringLiteral("A")).text, QStringLiteral("客户名称"));
    QCOMPARE(sheet.rows.at(5).at(QStringLiteral("A")).text, EscapedText);
    // The title reaches over the columns under it.
    bool merged = false;
    for (const QString& range : sheet.merges)
        merged = merged || range.startsWith(QStringLiteral("A1:"));
    QVERIFY(merged);
}

void reportoutputTest::xlsxCellsKeepWhatWasPrinted()
{
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL("unzip is not installed");
        QSKIP("unzip is not installed");
    }
    TPreparedReport report;
    const quint16 font = report.FontIndex(ReportFont(QStringLiteral("AR PL UMing CN"), 9));
    TPreparedPage page;
    // Two texts starting within a column's tolerance: both kept in the one cell.
    page.ops.push_back(Text(QStringLiteral("甲"), 40, 40, 100, 20, font, 0));
    page.ops.push_back(Text(QStringLiteral("乙"), 42, 40, 100, 20, font, 0));
    // A date printed without a format still reads as a date, with its time.
    TDrawOp date = Text(QStringLiteral("2024-03-15 12:00"), 40, 70, 100, 20, font, 1);
    date.valueKind = TDrawOp::Value::DateTime;
    date.number = DateSerial(QDate(2024, 3, 15)) + 0.5;
    page.ops.push_back(date);
    // A number that is none is written as the text printed.
    TDrawOp nan = Text(QStringLiteral("—"), 40, 100, 100, 20, font, 2);
    nan.valueKind = TDrawOp::Value::Number;
    nan.number = std::numeric_limits<double>::quiet_NaN();
    page.ops.push_back(nan);
    // The total is not known while the report is still being prepared.
    page.ops.push_back(Text(FooterText, 40, 130, 100, 20, font, 3));
    // A wide text stops before the next text's cell.
    page.ops.push_back(Text(QStringLiteral("宽文字"), 40, 160, 300, 20, font, 4));
    page.ops.push_back(Text(QStringLiteral("右边"), 200, 160, 100, 20, font, 4));
    // A zero the memo hides prints nothing, and the sheet shows nothing either.
    TDrawOp hidden = Text(QString(), 40, 190, 100, 20, font, 5);
    hidden.valueKind = TDrawOp::Value::Number;
    page.ops.push_back(hidden);
    report.pages.push_back(page);
    // Not complete, so the footer's total resolves to ?.
    report.complete = false;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cells.xlsx"));
    QVERIFY(ReportExport::ToXlsx(report, path));
    const TXlsxSheet sheet = ReadXlsx(path);
    // Five rows for bands 0 to 4; the hidden zero of band 5 adds none.
    QCOMPARE(sheet.rows.size(), size_t(5));
    const QString a = QStringLiteral("A");
    // Both texts joined with one space, in the order the ops were added.
    QCOMPARE(sheet.rows.at(1).at(a).text, QStringLiteral("甲 乙"));
    QVERIFY(sheet.rows.at(2).at(a).number);
    QCOMPARE(sheet.rows.at(2).at(a).format, QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    QCOMPARE(sheet.rows.at(3).at(a).text, QStringLiteral("—"));
    QVERIFY(!sheet.rows.at(3).at(a).number);
    QCOMPARE(sheet.rows.at(4).at(a).text, QStringLiteral("第 1 页 / 共 ? 页"));
    QCOMPARE(sheet.rows.at(5).at(a).text, QStringLiteral("宽文字"));
    QCOMPARE(sheet.rows.at(5).at(QStringLiteral("B")).text, QStringLiteral("右边"));
    // The wide text's cell must not be merged over column B, where the next text stands.
    for (const QString& range : sheet.merges)
        QVERIFY2(!range.startsWith(QStringLiteral("A5:")), qPrintable(range));
}

void reportoutputTest::drawsAlikeOffTheGuiThread()
{
    // The preview draws on the GUI thread while an export may draw on another: both must measure
    // and draw alike.
    const TPreparedReport report = SampleReport();
    // Renders page 0 at the reference resolution, so page pixels match image pixels one to one.
    auto render = [&report] {
        QImage image(794, 1123, QImage::Format_RGB32);
        image.setDotsPerMeterX(ReportMetrics::ReferenceDotsPerMeter);
        image.setDotsPerMeterY(ReportMetrics::ReferenceDotsPerMeter);
        image.fill(Qt::white);
        QPainter painter(&image);
        PageRenderer::DrawPage(painter, report, 0);
        return image;
    };
    // Index 1 is the body font of SampleReport.
    const QFont font = report.fonts[1];
    QImage other;
    QStringList otherLines;
    // Draws and breaks lines on a worker thread first, then again on this thread; both the images
    // and the lines must match exactly.
    std::thread worker([&] {
        other = render();
        otherLines = ReportMetrics::BreakLines(font, QStringLiteral("澄岚仪器客户清单"), 50, true);
    });
    worker.join();
    QCOMPARE(other, render());
    QCOMPARE(otherLines,
             ReportMetrics::BreakLines(font, QStringLiteral("澄岚仪器客户清单"), 50, true));
    // Also checks that the worker drew something at all, inside the title box.
    QVERIFY(DarkPixels(other, QRect(40, 40, 500, 40)) > 100);
}

void reportoutputTest::cancelLeavesNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("stopAfter");
    // stopAfter 1 cancels at the first progress call, and 2 at the second, which with two pages is
    // the last.
    for (const char* kind : {"pdf", "png", "rtf", "xlsx"}) {
        QTest::newRow(QByteArray(kind).append(" at once").constData()) << kind << 1;
        QTest::newRow(QByteArray(kind).append(" at the end").constData()) << kind << 2;
    }
}

void reportoutputTest::cancelLeavesNoFile()
{
    QFETCH(QString, kind);
    QFETCH(int, stopAfter);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("报表.") + kind);
    int calls = 0;
    // The callback returns false on its stopAfter-th call; the export must stop right there and
    // report failure.
    const bool finished = ExportNamed(kind)(SampleReport(), path, [&](int, int) {
        return ++calls < stopAfter;
    });
    QVERIFY(!finished);
    QCOMPARE(calls, stopAfter);
    // Hidden files are listed too, so a leftover temporary file would also fail the check.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());

    // An older file of the same name outlives a cancelled export whole (for pictures, the first
    // page's).
    const QString older = kind == u"png" ? dir.filePath(QStringLiteral("报表_1.png")) : path;
    QFile old(older);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("older");
    old.close();
    calls = 0;
    const auto stop = [&](int, int) { return ++calls < stopAfter; };
    QVERIFY(!ExportNamed(kind)(SampleReport(), path, stop));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(older).fileName()});
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("older"));
}

void reportoutputTest::unwritablePath_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"pdf", "png", "rtf", "xlsx"})
        QTest::newRow(kind) << kind;
}

void reportoutputTest::unwritablePath()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    // A folder that is a file: no user, not even root, can write under it.
    const QString blocker = dir.filePath(QStringLiteral("文件"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The path goes through the regular file as though it were a folder.
    const QString path = blocker + QStringLiteral("/报表.") + kind;
    // The export must throw EError rather than return; if it returns at all, QFAIL ends the test.
    try {
        ExportNamed(kind)(SampleReport(), path, {});
        QFAIL("the export reported success");
    } catch (const EError& e) {
        // The message must begin with the fixed phrase and contain the blocking path in native
        // separators.
        QVERIFY2(e.Message().startsWith(QStringLiteral("无法写入文件 ")), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(QDir::toNativeSeparators(blocker)), qPrintable(e.Message()));
    }
}

void reportoutputTest::emptyReport_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"pdf", "png", "rtf", "xlsx"})
        QTest::newRow(kind) << kind;
}

void reportoutputTest::emptyReport()
{
    // A report without pages is no document: saying so beats an empty file.
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("空.") + kind);
    // Every format must throw for a report with no pages and leave no file behind.
    QVERIFY_THROWS_EXCEPTION(EError, ExportNamed(kind)(TPreparedReport(), path, {}));
    QVERIFY(!QFile::exists(path));
}

// Provides main, which runs the slots of reportoutputTest.
QTEST_MAIN(reportoutputTest)
#include "tst_reportoutput.moc"
