#include "reports/reportmetrics.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QTextLayout>
#include <QTextOption>
#include <memory>

namespace {

// The reference every measurement is taken on. Each thread keeps its own: the engine measures on
// the GUI thread while a PDF export may draw on another, and font metrics are not shared safely.
class TReference
{
public:
    TReference() : m_device(1, 1, QImage::Format_RGB32)
    {
        // 96 dpi, so that 9 pt measures 12 pixels whatever the screen says.
        m_device.setDotsPerMeterX(ReportMetrics::ReferenceDotsPerMeter);
        m_device.setDotsPerMeterY(ReportMetrics::ReferenceDotsPerMeter);
    }

    const QFontMetricsF& Metrics(const QFont& font)
    {
        // The engine asks for the same font many times running (every row of a column).
        if (m_last && m_lastFont == font)
            return *m_last;
        auto found = m_metrics.find(font);
        if (found == m_metrics.end()) {
            // A report has few fonts; a program that prints many reports would still collect
            // them without end.
            if (m_metrics.size() >= 256)
                m_metrics.clear();
            found = m_metrics.emplace(font, std::make_shared<QFontMetricsF>(font, &m_device));
        }
        m_last = found.value();
        m_lastFont = font;
        return *m_last;
    }

    const QImage& Device() const { return m_device; }

private:
    QImage m_device;
    QHash<QFont, std::shared_ptr<QFontMetricsF>> m_metrics;
    std::shared_ptr<QFontMetricsF> m_last;
    QFont m_lastFont;
};

TReference& Reference()
{
    thread_local TReference reference;
    return reference;
}

bool IsLineEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// The paragraphs of a text: "\r\n", "\n" and "\r" each end one. A line end at the very end adds
// no empty paragraph, but empty lines inside the text are kept.
QStringList SplitParagraphs(const QString& text)
{
    QStringList result;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (!IsLineEnd(c))
            continue;
        result.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        result.append(text.mid(start));
    return result;
}

// A break leaves the spaces it happened at on the end of the line; they would push a right-aligned
// or centred line off its place.
QString TrimEnd(const QString& line)
{
    qsizetype end = line.size();
    while (end > 0 && line[end - 1].isSpace())
        --end;
    return line.left(end);
}

void WrapParagraph(const QFont& font, const QString& paragraph, double width, QStringList& out)
{
    QTextLayout layout(paragraph, font, &Reference().Device());
    QTextOption option;
    // Word boundaries come from the Unicode line breaking rules, which also allow a break between
    // two Chinese characters (but not before a closing punctuation mark); a word wider than the
    // whole line is broken between its characters.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (line.textLength() <= 0)
            break;
        out.append(TrimEnd(paragraph.mid(line.textStart(), line.textLength())));
    }
    layout.endLayout();
}

} // namespace

namespace ReportMetrics {

double LineHeight(const QFont& font)
{
    return Reference().Metrics(font).lineSpacing();
}

double Ascent(const QFont& font)
{
    return Reference().Metrics(font).ascent();
}

double TextWidth(const QFont& font, const QString& text)
{
    const QFontMetricsF& metrics = Reference().Metrics(font);
    bool multiLine = false;
    for (QChar c : text) {
        if (IsLineEnd(c)) {
            multiLine = true;
            break;
        }
    }
    if (!multiLine)
        return metrics.horizontalAdvance(text);
    double widest = 0;
    for (const QString& line : SplitParagraphs(text))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

QStringList BreakLines(const QFont& font, const QString& text, double width, bool wordWrap)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    const QStringList paragraphs = SplitParagraphs(text);
    // Nothing fits a width of nothing: breaking after every character would only make the band
    // grow without end, so such a memo keeps its lines as written.
    if (!wordWrap || !(width > 0))
        return paragraphs;
    const QFontMetricsF& metrics = Reference().Metrics(font);
    for (const QString& paragraph : paragraphs) {
        // Most memos hold one short value: measuring is far cheaper than laying the text out.
        if (paragraph.isEmpty() || metrics.horizontalAdvance(paragraph) <= width + FitTolerance)
            lines.append(paragraph);
        else
            WrapParagraph(font, paragraph, width + FitTolerance, lines);
    }
    return lines;
}

} // namespace ReportMetrics
