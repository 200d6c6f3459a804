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

double LineHeight(const QFont& font);  // distance between two baselines, 96 dpi pixels
double Ascent(const QFont& font);
double TextWidth(const QFont& font, const QString& text);
// Breaks `text` ("\r\n", "\n" and "\r" are line ends) into the lines that fit `width`. Without
// word wrap only the line ends break. Chinese text breaks between characters, other text between
// words; a word longer than the width is broken between characters.
QStringList BreakLines(const QFont& font, const QString& text, double width, bool wordWrap);

} // namespace ReportMetrics
