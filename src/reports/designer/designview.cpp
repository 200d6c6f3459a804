/*
 * Sets up the designer's canvas view and the two rulers beside it. The view scales the scene by
 * the zoom times the screen's logical dpi over 96, so at zoom 1 the template's 96 dpi pixels come
 * out at their true size. Each zoom change, scroll or resize repaints the rulers, and a resize
 * also moves them into the margins that setViewportMargins keeps free. A ruler keeps only its
 * orientation: at paint time it reads the scene's origin and paper and maps them through the
 * view's current transform, so it follows scrolling and zoom. A left press with Shift is passed on
 * as a Ctrl press, so Qt adds to the selection.
 */
#include "reports/designer/designview.h"

#include "reports/designer/designscene.h"
#include "reports/designer/designdocument.h"
#include "reports/designer/designproperties.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// Zoom limits and the factor of one step. Two steps in from 1 give 1.5625, and SetZoom's clamp
// keeps repeated steps between 0.25 and 4.
constexpr double MinZoom = 0.25;
constexpr double MaxZoom = 4;
constexpr double ZoomStep = 1.25;

} // namespace

TDesignView::TDesignView(TDesignScene* scene, QWidget* parent)
    : QGraphicsView(scene, parent), m_scene(scene)
{
    setObjectName(QStringLiteral("viwCanvas"));
    setDragMode(QGraphicsView::RubberBandDrag);
    setRubberBandSelectionMode(Qt::IntersectsItemShape);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setRenderHint(QPainter::Antialiasing, false);
    setRenderHint(QPainter::TextAntialiasing, true);
    setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    // The rulers go in these margins. PlaceRulers puts them there on resize, once the viewport's
    // geometry is known.
    setViewportMargins(RulerSize, RulerSize, 0, 0);

    // The rulers and the corner are children of the view, so Qt deletes them with it.
    m_top = new TDesignRuler(this, Qt::Horizontal);
    m_left = new TDesignRuler(this, Qt::Vertical);
    m_corner = new QWidget(this);
    m_corner->setAutoFillBackground(true);
    m_corner->setBackgroundRole(QPalette::Window);
    SetZoom(1);
}

void TDesignView::mousePressEvent(QMouseEvent* event)
{
    const Qt::KeyboardModifiers keys = event->modifiers();
    // Only a left press with Shift and without Ctrl is rewritten. Any other press, Ctrl+Shift
    // included, goes to Qt unchanged.
    if (event->button() != Qt::LeftButton || !(keys & Qt::ShiftModifier) ||
        (keys & Qt::ControlModifier)) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    // Shift adds to the selection, as in other designers. Qt adds only with Ctrl: at the press
    // it clears the selection without Ctrl and picks the rubber band's operation from that key
    // alone, with no setter of its own. So the press goes on as a Ctrl press; the scene still
    // sees Shift, for its own Shift+click.
    QMouseEvent withCtrl(event->type(), event->position(), event->scenePosition(),
                         event->globalPosition(), event->button(), event->buttons(),
                         keys | Qt::ControlModifier, event->pointingDevice());
    QGraphicsView::mousePressEvent(&withCtrl);
    // Copies the result back, so the caller sees whether Qt took the rewritten press.
    event->setAccepted(withCtrl.isAccepted());
}

void TDesignView::SetZoom(double zoom)
{
    // The clamped value is stored and emitted, not the requested one. The scale turns template
    // pixels into screen pixels: at zoom 1 on a 144 dpi screen, one scene unit becomes 1.5 screen
    // pixels.
    m_zoom = std::clamp(zoom, MinZoom, MaxZoom);
    const double scale = m_zoom * logicalDpiX() / 96.0;
    setTransform(QTransform::fromScale(scale, scale));
    UpdateRulers();
    emit ZoomChanged(m_zoom);
}

void TDesignView::ZoomIn()
{
    SetZoom(m_zoom * ZoomStep);
}

void TDesignView::ZoomOut()
{
    SetZoom(m_zoom / ZoomStep);
}

void TDesignView::FitWidth()
{
    // The paper's width in screen pixels at zoom 1, with 24 pixels left free on each side. An
    // 800-unit paper on a 96 dpi screen in a 1048-pixel viewport gives (1048 - 48) / 800 = 1.25. A
    // zero width leaves the zoom as it was.
    const double paper = m_scene->PaperRect().width() * logicalDpiX() / 96.0;
    if (paper > 0)
        SetZoom((viewport()->width() - 2 * 24.0) / paper);
}

void TDesignView::ScrollToTop()
{
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void TDesignView::wheelEvent(QWheelEvent* event)
{
    // Each event zooms one step, however large its delta. A zero vertical delta is still accepted,
    // so the view neither zooms nor scrolls.
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->angleDelta().y() > 0)
            ZoomIn();
        else if (event->angleDelta().y() < 0)
            ZoomOut();
        event->accept();
        return;
    }
    QGraphicsView::wheelEvent(event);
}

void TDesignView::resizeEvent(QResizeEvent* event)
{
    // The base class runs first, so the viewport's geometry is up to date before the rulers are
    // placed against it.
    QGraphicsView::resizeEvent(event);
    PlaceRulers();
}

void TDesignView::scrollContentsBy(int dx, int dy)
{
    // Scrolling moves the scene under rulers that stay put, so they must repaint with the new
    // viewport transform.
    QGraphicsView::scrollContentsBy(dx, dy);
    UpdateRulers();
}

void TDesignView::focusInEvent(QFocusEvent* event)
{
    QGraphicsView::focusInEvent(event);
    // The focus border comes from drawForeground, so the whole viewport repaints whenever the
    // focus comes or goes.
    viewport()->update();
}

void TDesignView::focusOutEvent(QFocusEvent* event)
{
    QGraphicsView::focusOutEvent(event);
    viewport()->update();
}

void TDesignView::drawForeground(QPainter* painter, const QRectF&)
{
    // The keyboard works on the canvas only while it has the focus: say so with a border.
    if (!hasFocus())
        return;
    painter->save();
    // Drawn in viewport pixels rather than scene units, so the 2-pixel border keeps its size and
    // place whatever the zoom and scroll.
    painter->resetTransform();
    QPen pen(palette().color(QPalette::Highlight), 2);
    painter->setPen(pen);
    painter->drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
    painter->restore();
}

void TDesignView::PlaceRulers()
{
    // The viewport's geometry already leaves out the margins. Each ruler takes the RulerSize strip
    // just outside it, and the corner widget fills the square where the two strips meet.
    const QRect vp = viewport()->geometry();
    m_top->setGeometry(vp.left(), vp.top() - RulerSize, vp.width(), RulerSize);
    m_left->setGeometry(vp.left() - RulerSize, vp.top(), RulerSize, vp.height());
    m_corner->setGeometry(vp.left() - RulerSize, vp.top() - RulerSize, RulerSize, RulerSize);
    UpdateRulers();
}

void TDesignView::UpdateRulers()
{
    if (m_top)
        m_top->update();
    if (m_left)
        m_left->update();
}

// ---- ruler ----

TDesignRuler::TDesignRuler(TDesignView* view, Qt::Orientation orientation)
    : QWidget(view), m_view(view), m_orientation(orientation)
{
    // The two rulers get different object names, one for each orientation.
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("rulTop")
                                                : QStringLiteral("rulLeft"));
}

void TDesignRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xf2, 0xf3, 0xf5));
    const bool horizontal = m_orientation == Qt::Horizontal;
    const TDesignScene* scene = m_view->DesignScene();
    const QPointF origin = scene->Origin();
    const QRectF paper = scene->PaperRect();

    // Where a scene coordinate lands on this ruler.
    auto toRuler = [&](double sceneValue) {
        const QPointF at = horizontal ? QPointF(sceneValue, 0) : QPointF(0, sceneValue);
        // The view's transform includes both zoom and scroll. A ruler starts at the viewport's
        // left (or top) edge, so a viewport coordinate is also a ruler coordinate.
        const QPointF v = m_view->viewportTransform().map(at);
        return horizontal ? v.x() : v.y();
    };
    const double extent = horizontal ? width() : height();
    const double thickness = horizontal ? height() : width();
    const double start = horizontal ? origin.x() : origin.y();
    // Screen pixels per millimetre, measured from the printable origin, so tick 0 falls on the
    // origin and marks read like the objects' positions.
    const double mmOnScreen = toRuler(start + MmToPixels(1)) - toRuler(start);

    // The paper's extent in white, the rest in the ruler's grey.
    const double a = toRuler(horizontal ? paper.left() : paper.top());
    const double b = toRuler(horizontal ? paper.right() : paper.bottom());
    // The white paper strip is inset 3 pixels from both long edges of the ruler.
    const QRectF paperBand = horizontal ? QRectF(a, 3, b - a, thickness - 6)
                                        : QRectF(3, a, thickness - 6, b - a);
    p.fillRect(paperBand, Qt::white);

    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    p.setPen(QColor(0x55, 0x5d, 0x68));
    // Whole millimetres that could be visible, counted from the origin and widened by one at each
    // end. The 0.01 floor keeps the division finite. With the origin at ruler pixel 100, 4 pixels
    // per mm and an extent of 500: firstMm = -26 and lastMm = 101.
    const int firstMm = int(std::floor(-(toRuler(start)) / std::max(0.01, mmOnScreen))) - 1;
    const int lastMm = int(std::ceil((extent - toRuler(start)) / std::max(0.01, mmOnScreen))) + 1;
    // Ticks thin out as the scale shrinks: every millimetre from 3 screen pixels per mm, every
    // fifth from 1, otherwise every tenth.
    const int every = mmOnScreen >= 3 ? 1 : (mmOnScreen >= 1 ? 5 : 10);
    for (int mm = firstMm; mm <= lastMm; ++mm) {
        if (mm % every != 0)
            continue;
        const double at = toRuler(start + MmToPixels(mm));
        // The widened range can reach past the ruler, and those ticks are skipped.
        if (at < 0 || at > extent)
            continue;
        // Centimetre ticks are half the ruler's thickness, half-centimetre ticks 0.3 of it, the
        // rest 0.18.
        const double length = mm % 10 == 0 ? thickness * 0.5 : (mm % 5 == 0 ? thickness * 0.3
                                                                             : thickness * 0.18);
        if (horizontal)
            p.drawLine(QPointF(at, thickness - length), QPointF(at, thickness));
        else
            p.drawLine(QPointF(thickness - length, at), QPointF(thickness, at));
        // Every centimetre is numbered while one spans at least 18 screen pixels; below that, only
        // every fifth. Marks before the origin show their absolute value, so mm = -20 is labelled
        // 2.
        if (mm % 10 == 0 && (mmOnScreen * 10 >= 18 || mm % 50 == 0)) {
            const QString label = QString::number(std::abs(mm / 10));
            if (horizontal) {
                p.drawText(QRectF(at + 2, 1, 30, thickness / 2), Qt::AlignLeft | Qt::AlignTop,
                           label);
            } else {
                p.save();
                // Vertical labels are not rotated; each is drawn just below its tick.
                p.translate(1, at + 2);
                p.drawText(QRectF(0, 0, thickness / 2, 20), Qt::AlignLeft | Qt::AlignTop, label);
                p.restore();
            }
        }
    }
    // A thin border on the ruler's side that faces the canvas.
    p.setPen(QColor(0xc0, 0xc5, 0xcc));
    if (horizontal)
        p.drawLine(0, height() - 1, width(), height() - 1);
    else
        p.drawLine(width() - 1, 0, width() - 1, height());
}
