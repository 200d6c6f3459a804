#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// Text measurement shared by the engine (which breaks a memo's text into lines and grows bands)
// and the renderer (which draws those lines): both measure with the same font on the same 96 dpi
// reference, so the screen, the printer and the PDF break lines at the same places.
//
// A report font's point size is meant on a 96 dpi device; the renderer adapts it to the device
// it draws on.
namespace ReportMetrics {

// The reference device's resolution: 96 dots per inch.
inline constexpr int ReferenceDpi = 96;
inline constexpr int ReferenceDotsPerMeter = 3780; // 96 / 0.0254, rounded
// Widths are sums of fractional advances: a line measured exactly as wide as its memo must not
// break because of the last bit of a rounding.
inline constexpr double FitTolerance = 0.01;

double LineHeight(const QFont& font);  // distance between two baselines, 96 dpi pixels
double Ascent(const QFont& font);
double TextWidth(const QFont& font, const QString& text); // of the widest line
// Breaks `text` ("\r\n", "\n" and "\r" are line ends) into the lines that fit `width`. Without
// word wrap only the line ends break. Chinese text breaks between characters, other text between
// words; a word longer than the width is broken between characters.
// No text gives no lines; a line end at the very end adds no empty line, empty lines inside are
// kept. Spaces where a line was broken are dropped from its end.
QStringList BreakLines(const QFont& font, const QString& text, double width, bool wordWrap);

} // namespace ReportMetrics
