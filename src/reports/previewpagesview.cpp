/*
 * Lays the report's pages out one below another at the current zoom and paints only those that
 * cross the viewport. Relayout turns the zoom into page tops, content size and scroll bar ranges;
 * PageViewportRect subtracts the scroll values to place a page in the viewport, and paintEvent
 * draws each visible page through PageRenderer on a painter scaled by the zoom. The current page
 * follows the user's scrolling through scrollContentsBy, while moves made by the code raise
 * m_scrolling and set the current page themselves. In the two fit modes each resize recomputes the
 * zoom; Fixed keeps it.
 */
#include "reports/previewpagesview.h"

#include "reports/pagerenderer.h"
#include "reports/preparedreport.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr int DeskMargin = 16;  // desk around the pages
constexpr int PageGap = 16;     // between two pages
constexpr int ShadowOffset = 4;
// One step multiplies or divides the zoom: in from 100 % gives 125 %, then 156.25 %; out from 100
// % gives 80 %.
constexpr double ZoomFactor = 1.25;

} // namespace

TPreviewPagesView::TPreviewPagesView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

// A new report resets the mark and starts at page 0. The same report with a new count, as while
// the engine fills it, keeps the current page and only pulls it back into range: current page 5
// with a count of 3 becomes page 2. The count is clamped to the report's pages, so it never
// indexes past them.
void TPreviewPagesView::SetReport(const TPreparedReport* report, int pageCount)
{
    const bool changed = report != m_report;
    m_report = report;
    m_pageCount = report ? std::clamp(pageCount, 0, report->PageCount()) : 0;
    if (changed || m_highlightPage >= m_pageCount)
        m_highlightPage = -1;
    Relayout();
    if (m_pageCount == 0) {
        SetCurrent(-1);
    } else if (changed || m_current < 0 || m_current >= m_pageCount) {
        GoToPage(changed ? 0 : std::clamp(m_current, 0, m_pageCount - 1));
    }
    viewport()->update();
}

// At least one pixel each way, so the divisions in FitZoom never divide by zero. Needs a report
// and an index below m_pageCount.
QSizeF TPreviewPagesView::PageSize(int index) const
{
    const TPreparedPage& p = m_report->pages[size_t(index)];
    return QSizeF(std::max(1.0, p.widthPx), std::max(1.0, p.heightPx));
}

// The usable area leaves the desk margin on both sides and the shadow, but never less than 20
// pixels. Page width fits the widest shown page, so all pages share one zoom; whole page fits the
// current page, or page 0 when none is current. Example: a 900 pixel wide viewport gives 864, and
// an A4 page of 793.7 gives a zoom of about 1.089.
double TPreviewPagesView::FitZoom() const
{
    if (m_pageCount == 0)
        return 1;
    const double vw = std::max(20, viewport()->width() - 2 * DeskMargin - ShadowOffset);
    const double vh = std::max(20, viewport()->height() - 2 * DeskMargin - ShadowOffset);
    double widest = 0;
    for (int i = 0; i < m_pageCount; ++i)
        widest = std::max(widest, PageSize(i).width());
    if (m_mode == TZoomMode::PageWidth)
        return std::clamp(vw / widest, MinZoom, MaxZoom);
    const QSizeF page = PageSize(std::max(0, m_current));
    return std::clamp(std::min(vw / page.width(), vh / page.height()), MinZoom, MaxZoom);
}

// In the fit modes the zoom is derived again first, with ZoomChanged only when it moved. Heights
// are rounded up to whole pixels: two A4 pages at zoom 1 get tops 16 and 1155, and a content
// height of 2294 (the last gap replaced by the bottom desk margin).
void TPreviewPagesView::Relayout()
{
    if (m_mode != TZoomMode::Fixed) {
        const double z = FitZoom();
        if (!qFuzzyCompare(z, m_zoom)) {
            m_zoom = z;
            emit ZoomChanged(m_zoom);
        }
    }
    m_tops.assign(size_t(m_pageCount), 0);
    int y = DeskMargin;
    int widest = 0;
    for (int i = 0; i < m_pageCount; ++i) {
        const QSizeF s = PageSize(i) * m_zoom;
        m_tops[size_t(i)] = y;
        y += int(std::ceil(s.height())) + PageGap;
        widest = std::max(widest, int(std::ceil(s.width())));
    }
    m_contentHeight = m_pageCount ? y - PageGap + DeskMargin : 0;
    m_contentWidth = m_pageCount ? widest + 2 * DeskMargin : 0;

    // Setting a range can clamp the scroll value and call scrollContentsBy; the flag keeps that
    // from being taken as the user's move. The old value is restored, not cleared, so an outer
    // caller such as ApplyZoom keeps its own flag.
    const bool was = m_scrolling;
    m_scrolling = true;
    horizontalScrollBar()->setRange(0, std::max(0, m_contentWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    m_scrolling = was;
}

void TPreviewPagesView::GoToPage(int index)
{
    if (m_pageCount == 0)
        return;
    index = std::clamp(index, 0, m_pageCount - 1);
    const bool was = m_scrolling;
    m_scrolling = true;
    // Puts the page's top one desk margin below the viewport's top; near the end the scroll bar
    // clamps the value to its range.
    verticalScrollBar()->setValue(m_tops[size_t(index)] - DeskMargin);
    m_scrolling = was;
    SetCurrent(index);
    viewport()->update();
}

// The signal is sent only on a real change.
void TPreviewPagesView::SetCurrent(int index)
{
    if (index == m_current)
        return;
    m_current = index;
    emit CurrentPageChanged(index);
}

void TPreviewPagesView::SetZoomMode(TZoomMode mode)
{
    m_mode = mode;
    ApplyZoom(mode == TZoomMode::Fixed ? m_zoom : FitZoom());
}

void TPreviewPagesView::SetZoom(double zoom)
{
    m_mode = TZoomMode::Fixed;
    ApplyZoom(std::clamp(zoom, MinZoom, MaxZoom));
}

void TPreviewPagesView::ZoomIn() { SetZoom(m_zoom * ZoomFactor); }
void TPreviewPagesView::ZoomOut() { SetZoom(m_zoom / ZoomFactor); }

// Keeps the offset into the current page in page pixels across the change. Example: at zoom 1 with
// the second page's top at 1155 and the scroll value at 1255 the offset is 100; at zoom 2 that
// page's top is 2277, so the scroll value becomes 2477. The offset is negative when the desk above
// the page is showing.
void TPreviewPagesView::ApplyZoom(double zoom)
{
    // The reader stays where they were: the same page, the same part of it.
    const int page = m_current;
    double within = 0;
    if (page >= 0 && page < m_pageCount)
        within = (verticalScrollBar()->value() - m_tops[size_t(page)]) / m_zoom;
    const bool changed = !qFuzzyCompare(zoom, m_zoom);
    m_zoom = zoom;
    const TZoomMode mode = m_mode;
    // Without this, Relayout would replace the requested zoom with the fit zoom; the mode is put
    // back right after.
    m_mode = TZoomMode::Fixed; // lay out at exactly this zoom
    Relayout();
    m_mode = mode;
    if (page >= 0 && page < m_pageCount) {
        const bool was = m_scrolling;
        m_scrolling = true;
        verticalScrollBar()->setValue(m_tops[size_t(page)] + int(within * m_zoom));
        m_scrolling = was;
    }
    if (changed)
        emit ZoomChanged(m_zoom);
    viewport()->update();
}

// upper_bound finds the first top below the point, and the page before it holds the point or the
// gap under it. With tops 16 and 1155: y 1155 and 1200 give page 1, y 10 gives page 0.
int TPreviewPagesView::PageAt(int contentY) const
{
    // The last page whose top is above the point.
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end(), contentY);
    return it == m_tops.begin() ? 0 : int(it - m_tops.begin()) - 1;
}

// Content narrower than the viewport is centred; wider content follows the horizontal scroll bar.
int TPreviewPagesView::ContentLeft() const
{
    if (m_contentWidth <= viewport()->width())
        return (viewport()->width() - m_contentWidth) / 2;
    return -horizontalScrollBar()->value();
}

QRect TPreviewPagesView::PageViewportRect(int index) const
{
    if (index < 0 || index >= m_pageCount)
        return QRect();
    const QSizeF s = PageSize(index) * m_zoom;
    const int w = int(std::ceil(s.width())), h = int(std::ceil(s.height()));
    // Each page is centred within the content width, so a narrower page among wider ones sits in
    // the middle.
    const int x = ContentLeft() + (m_contentWidth - w) / 2;
    return QRect(x, m_tops[size_t(index)] - verticalScrollBar()->value(), w, h);
}

// The rectangle is mapped to the viewport before any scrolling, and each axis scrolls only when
// the mark reaches outside it, then by the amount that centres the mark.
void TPreviewPagesView::SetHighlight(int page, const QRectF& rect)
{
    m_highlightPage = page >= 0 && page < m_pageCount ? page : -1;
    m_highlight = rect;
    if (m_highlightPage >= 0) {
        SetCurrent(page);
        const QRect pr = PageViewportRect(page);
        const QRect mark = QRectF(pr.x() + rect.x() * m_zoom, pr.y() + rect.y() * m_zoom,
                                  rect.width() * m_zoom, rect.height() * m_zoom)
                               .toAlignedRect();
        const bool was = m_scrolling;
        m_scrolling = true;
        const int vh = viewport()->height(), vw = viewport()->width();
        if (mark.top() < 0 || mark.bottom() > vh)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + mark.center().y() - vh / 2);
        if (mark.left() < 0 || mark.right() > vw)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + mark.center().x() -
                                            vw / 2);
        m_scrolling = was;
    }
    viewport()->update();
}

void TPreviewPagesView::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    p.fillRect(event->rect(), QColor(0x80, 0x80, 0x80));
    if (m_pageCount == 0)
        return;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    // Starts at the page under the viewport's top and stops at the first page that begins below
    // its bottom, so only a few pages are visited however long the report is.
    for (int i = PageAt(top); i < m_pageCount && m_tops[size_t(i)] < bottom; ++i) {
        const QRect r = PageViewportRect(i);
        if (!r.intersects(event->rect()))
            continue;
        p.fillRect(r.translated(ShadowOffset, ShadowOffset), QColor(0x40, 0x40, 0x40));
        p.fillRect(r, Qt::white);
        p.save();
        // Clipping to the paper keeps operations that reach past it off the desk; after the
        // translate and scale, painter units are page pixels, as DrawPage requires.
        p.setClipRect(r.intersected(event->rect()));
        p.translate(r.topLeft());
        p.scale(m_zoom, m_zoom);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        PageRenderer::DrawPage(p, *m_report, i);
        if (i == m_highlightPage) {
            // A pen of 2 / zoom page pixels is 2 screen pixels at any zoom; the mark is grown by
            // one page pixel on each side.
            p.setPen(QPen(QColor(0xff, 0x80, 0x00), 2 / m_zoom));
            p.setBrush(QColor(0xff, 0xe0, 0x00, 0x60));
            p.drawRect(m_highlight.adjusted(-1, -1, 1, 1));
        }
        p.restore();
    }
}

// In the fit modes ApplyZoom is used instead of Relayout alone, so the reader keeps their place in
// the page.
void TPreviewPagesView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_mode == TZoomMode::Fixed)
        Relayout();
    else
        ApplyZoom(FitZoom());
}

void TPreviewPagesView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Each event zooms one step whatever the size of its delta.
        const int dy = event->angleDelta().y();
        if (dy > 0)
            ZoomIn();
        else if (dy < 0)
            ZoomOut();
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

// Past either end GoToPage clamps the index, and without pages it returns at once.
void TPreviewPagesView::keyPressEvent(QKeyEvent* event)
{
    // Page keys turn pages; the arrows scroll within one.
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_PageUp:
        GoToPage(m_current - 1);
        return;
    case Qt::Key_PageDown:
        GoToPage(m_current + 1);
        return;
    case Qt::Key_Home:
        GoToPage(0);
        return;
    case Qt::Key_End:
        GoToPage(m_pageCount - 1);
        return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        if (ctrl) {
            ZoomIn();
            return;
        }
        break;
    case Qt::Key_Minus:
        if (ctrl) {
            ZoomOut();
            return;
        }
        break;
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// The offsets go unused and the whole viewport is repainted. The current page is the one under a
// point a third of the way down the viewport.
void TPreviewPagesView::scrollContentsBy(int, int)
{
    if (!m_scrolling && m_pageCount > 0) {
        // The page that fills the upper part of the window is the one being read.
        SetCurrent(PageAt(verticalScrollBar()->value() + viewport()->height() / 3));
    }
    viewport()->update();
}
