/*
 * Provides the two canvas items of the report designer. TBandItem draws a band's coloured title
 * strip above its area, plus a dashed lower edge that the scene lets the user drag. TObjectItem
 * draws one report object through the engine's page renderer. It keeps its own copy of the model
 * object and rebuilds its drawing operations whenever its size changes, so a handle drag shows the
 * new layout live. Both items store their design id in data slot 0, which the scene reads to turn
 * Qt's selection back into ids. Object items are children of band items, so their positions are
 * relative to the band area's origin.
 */
#include "reports/designer/designitems.h"

#include "reports/designer/designproperties.h"
#include "reports/designer/designscene.h"
#include "reports/pagerenderer.h"
#include "reports/reportengine.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <algorithm>

namespace {

// Picks the title-strip colour by band family: related kinds share one colour, and any kind not
// listed falls to the default case.
QColor StripColor(TBandKind kind)
{
    switch (kind) {
    case TBandKind::ReportTitle:
    case TBandKind::ReportSummary:
        return QColor(0xf3, 0xdd, 0xbb);
    case TBandKind::PageHeader:
    case TBandKind::PageFooter:
    case TBandKind::ColumnHeader:
    case TBandKind::ColumnFooter:
        return QColor(0xd8, 0xdf, 0xea);
    case TBandKind::MasterData:
    case TBandKind::DetailData:
    case TBandKind::SubdetailData:
        return QColor(0xc4, 0xdc, 0xf5);
    case TBandKind::GroupHeader:
    case TBandKind::GroupFooter:
        return QColor(0xcf, 0xe8, 0xc9);
    case TBandKind::Header:
    case TBandKind::Footer:
        return QColor(0xd2, 0xea, 0xea);
    default:
        return QColor(0xe6, 0xe6, 0xe6);
    }
}

} // namespace

// ---- band ----

TBandItem::TBandItem(const TReportBand& band, TDesignId id, const QString& caption, double width)
    : m_id(id), m_kind(band.kind), m_caption(caption), m_width(width),
      m_height(std::max(0.0, band.height))
{
    // Selectable but not movable: the document stacks the bands, and a band's height changes only
    // through the lower-edge drag that the scene handles.
    setFlag(ItemIsSelectable);
    // Slot 0 carries the id, so the scene's selection handler can map selected items to design ids
    // without knowing their type.
    setData(0, id);
    setToolTip(caption);
}

void TBandItem::SetHeight(double height)
{
    // This call must come before the height changes, because boundingRect and shape both depend on
    // m_height. A negative height is clamped to 0.
    prepareGeometryChange();
    m_height = std::max(0.0, height);
}

bool TBandItem::OnLowerEdge(const QPointF& local) const
{
    // True within EdgeGrip of the lower edge vertically and between 0 and m_width horizontally.
    // For example, with height 100 and EdgeGrip 4, any y from 96 to 104 counts.
    return local.x() >= 0 && local.x() <= m_width && std::abs(local.y() - m_height) <= EdgeGrip;
}

QRectF TBandItem::boundingRect() const
{
    // Runs from -BandGap (the strip) down to EdgeGrip below the lower edge, so the edge's whole
    // grip zone is inside the item and repaints with it.
    return QRectF(0, -TDesignDocument::BandGap, m_width,
                  TDesignDocument::BandGap + m_height + EdgeGrip);
}

QPainterPath TBandItem::shape() const
{
    QPainterPath path;
    // Only the strip and a zone 2*EdgeGrip high centred on the lower edge are hit-testable. A
    // press on the area therefore falls through to objects or to empty scene space.
    path.addRect(QRectF(0, -TDesignDocument::BandGap, m_width, TDesignDocument::BandGap));
    path.addRect(QRectF(0, m_height - EdgeGrip, m_width, 2 * EdgeGrip));
    return path;
}

void TBandItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const double gap = TDesignDocument::BandGap;
    const QRectF strip(0, -gap, m_width, gap);
    const QColor color = StripColor(m_kind);
    painter->setRenderHint(QPainter::Antialiasing, false);
    // A selected band gets a darker strip.
    painter->fillRect(strip, isSelected() ? color.darker(118) : color);
    QPen edge(color.darker(150));
    edge.setCosmetic(true);
    painter->setPen(edge);
    painter->drawLine(strip.bottomLeft(), strip.bottomRight());

    QFont font = painter->font();
    // The caption stays readable when zoomed out, as far as the strip holds it.
    const double scale = std::max(0.01, painter->worldTransform().m11());
    // Asks for 12 screen pixels converted to scene units, capped at 72% of the strip height and at
    // least 1. For example, at zoom 0.5 this asks for 24, which the cap reduces when the gap is
    // under about 33.
    font.setPixelSize(std::max(1, int(std::min(12 / scale, gap * 0.72))));
    font.setBold(isSelected());
    painter->setFont(font);
    painter->setPen(QColor(0x20, 0x30, 0x48));
    painter->drawText(strip.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, m_caption);
    painter->setPen(QColor(0x50, 0x60, 0x70));
    // Shows the band height converted from pixels to millimetres with one decimal; for example, 96
    // px shows 25.4.
    painter->drawText(strip.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignRight,
                      QStringLiteral("%1 毫米").arg(PixelsToMm(m_height), 0, 'f', 1));

    // The lower edge, the handle the band is resized by.
    QPen lower(QColor(0x9a, 0xa8, 0xb8), 1, Qt::DashLine);
    lower.setCosmetic(true);
    painter->setPen(lower);
    painter->drawLine(QPointF(0, m_height), QPointF(m_width, m_height));
    // The selection frame spans the strip and the area together.
    if (isSelected()) {
        QPen frame(QColor(0x2a, 0x6f, 0xd6), 1);
        frame.setCosmetic(true);
        painter->setPen(frame);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(0, -gap, m_width, gap + m_height));
    }
}

// ---- object ----

TObjectItem::TObjectItem(const TReportObject& object, TDesignId id)
    : m_id(id), m_kind(object.kind), m_modelPos(object.left, object.top),
      m_size(std::max(0.0, object.width), std::max(0.0, object.height)), m_source(object)
{
    // The element belongs to the model; the copy must never reach it.
    m_source.node = nullptr;
    // ItemSendsGeometryChanges is needed for itemChange to receive ItemPositionChange, where
    // dragged positions get snapped.
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
    setData(0, id);
    // The scene parents the item to its band, so this position is band-relative.
    setPos(m_modelPos);
    setToolTip(object.name);
    BuildOps(m_source);
}

void TObjectItem::BuildOps(const TReportObject& o)
{
    // The engine's own operations for the object at the size it has on the canvas, so a
    // resize shows the new line breaks before it is committed.
    TReportObject sized = o;
    sized.width = m_size.width();
    sized.height = m_size.height();
    m_ops = ObjectOps::Alone(sized, o.text);
}

void TObjectItem::SetGeometry(const QRectF& rect)
{
    // Both setPos and the new size change the bounding rect, hence prepareGeometryChange first.
    // m_modelPos is left alone, so ModelPos still reports the committed position until the model
    // is rebuilt.
    prepareGeometryChange();
    setPos(rect.topLeft());
    m_size = QSizeF(std::max(0.0, rect.width()), std::max(0.0, rect.height()));
    BuildOps(m_source);
}

QRectF TObjectItem::HandleRect(THandle handle) const
{
    const double w = m_size.width(), h = m_size.height();
    // Indexed by THandle, clockwise from the top-left corner. handle must not be None, which would
    // index before the array.
    const QPointF points[] = {{0, 0}, {w / 2, 0}, {w, 0}, {w, h / 2},
                              {w, h}, {w / 2, h}, {0, h}, {0, h / 2}};
    const QPointF c = points[handle];
    // A HandleSize square centred on the point; with a size of 6, the top-left handle spans -3 to
    // 3.
    return QRectF(c.x() - HandleSize / 2, c.y() - HandleSize / 2, HandleSize, HandleSize);
}

TObjectItem::THandle TObjectItem::HandleAt(const QPointF& scenePos) const
{
    // Unselected items draw no handles, so they offer none.
    if (!isSelected())
        return None;
    const QPointF local = mapFromScene(scenePos);
    // Corners first: on a small object they win over the middles they overlap.
    const THandle order[] = {TopLeft, TopRight, BottomRight, BottomLeft, Top, Right, Bottom, Left};
    for (THandle h : order) {
        // Each handle is hit up to one pixel beyond its drawn square.
        if (HandleRect(h).adjusted(-1, -1, 1, 1).contains(local))
            return h;
    }
    return None;
}

QRectF TObjectItem::boundingRect() const
{
    // The margin leaves room for half a handle, two spare pixels and the frame's width beyond the
    // edge. For example, frame width 1 gives 3 + 2 + 1 = 6.
    const double m = HandleSize / 2 + 2 + m_source.frame.width;
    return QRectF(QPointF(0, 0), m_size).adjusted(-m, -m, m, m);
}

QPainterPath TObjectItem::shape() const
{
    QPainterPath path;
    // Lines are 0 wide or high: give them something to grab.
    path.addRect(QRectF(QPointF(0, 0), m_size).adjusted(-3, -3, 3, 3));
    return path;
}

void TObjectItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF r(QPointF(0, 0), m_size);
    painter->save();
    // A picture object without its picture prints only its frame; the canvas still has to
    // show where it is.
    if (m_kind == TObjectKind::Picture && m_source.picture.isNull()) {
        painter->fillRect(r, QColor(0xf0, 0xf0, 0xf0));
        painter->setPen(Qt::gray);
        painter->drawText(r, Qt::AlignCenter, QStringLiteral("图片"));
    } else if (m_kind == TObjectKind::Unknown) {
        painter->fillRect(r, QColor(0xee, 0xee, 0xee));
    }
    // Draws page 0 of the prepared operations at the item origin. The save/restore pair keeps the
    // renderer's pen, brush and font from carrying over into the outline and handles drawn after
    // it.
    PageRenderer::DrawPage(*painter, m_ops, 0);
    painter->restore();

    // Objects without a full frame get a faint outline, so an empty text is still found.
    if (m_kind != TObjectKind::Line && (m_source.frame.sides & 0x0f) != 0x0f) {
        QPen outline(QColor(0xb8, 0xc0, 0xcc), 1, Qt::DotLine);
        outline.setCosmetic(true);
        painter->setPen(outline);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r);
    }
    if (isSelected()) {
        QPen pen(QColor(0x2a, 0x6f, 0xd6));
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->setBrush(Qt::white);
        // Walks the handle values TopLeft through Left, relying on them being consecutive in the
        // enum.
        for (int h = TopLeft; h <= Left; ++h)
            painter->drawRect(HandleRect(THandle(h)));
    }
}

QVariant TObjectItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Snaps each proposed drag position to the scene's grid. Outside a TDesignScene the position
    // passes through unchanged.
    if (change == ItemPositionChange) {
        if (auto* s = qobject_cast<TDesignScene*>(scene())) {
            const QPointF p = value.toPointF();
            // Snapping happens in band coordinates, because the position is relative to the parent
            // band.
            return QPointF(s->Snapped(p.x()), s->Snapped(p.y()));
        }
    }
    return QGraphicsItem::itemChange(change, value);
}
