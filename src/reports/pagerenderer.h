#pragma once

class QPainter;
struct TPreparedReport;

// Draws one prepared page. The painter's coordinates must be pixels at 96 dpi from the paper's
// top-left corner: callers scale the painter to their device (screen zoom, printer, PDF, picture)
// first. Works on any paint device, also off the GUI thread.
namespace PageRenderer {

void DrawPage(QPainter& painter, const TPreparedReport& report, int pageIndex);
// The painter scale that maps 96 dpi pixels onto a device of `dpi` dots per inch.
double ScaleFor(double dpi);

} // namespace PageRenderer
