#pragma once

class QFont;
class QPainter;
struct TPreparedReport;

// Draws one prepared page. The painter's coordinates must be pixels at 96 dpi from the paper's
// top-left corner: callers scale the painter to their device (screen zoom, printer, PDF, picture)
// first. Works on any paint device, also off the GUI thread.
namespace PageRenderer {

// Page numbers print as pageIndex + 1; the total as the page count once the report is complete,
// "?" before. Draws nothing under the page: the caller fills the paper where it needs to.
void DrawPage(QPainter& painter, const TPreparedReport& report, int pageIndex);
// The painter scale that maps 96 dpi pixels onto a device of `dpi` dots per inch.
double ScaleFor(double dpi);
// A report font set up for a painter scaled by ScaleFor() on a device of `deviceDpi` logical
// dots per inch, so that its glyphs come out as large as ReportMetrics measured them.
QFont FontForDevice(const QFont& font, int deviceDpi);

} // namespace PageRenderer
