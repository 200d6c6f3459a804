/*
 * Connects the design document to a QGraphicsScene. Rebuild discards every item and recreates the
 * band and object items whenever the document emits Changed, then reapplies the remembered
 * selection. The scene keeps its own ordered list of selected design ids, fed by Qt's
 * selectionChanged and by SetSelection, and announces it with SelectionIdsChanged. A mouse press
 * chooses one drag mode: insert frame, handle resize, band edge or move. Mouse moves only change
 * item geometry, and the release commits the result to the document. Keys nudge, cycle and insert,
 * and drops from the data tree become fields or expressions.
 */
#include "reports/designer/designscene.h"

#include "data/errors.h"
#include "data/messages.h"
#include "reports/designer/datatree.h"
#include "reports/designer/designitems.h"
#include "reports/designer/designproperties.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Below this many screen pixels between grid dots the grid is noise, not help.
constexpr double MinGridDotDistance = 5;
// An object inserted with a click, not a dragged rectangle, gets its kind's usual size.
constexpr double ClickSlack = 3;

// Sizes in template pixels for objects inserted by a click; a line gets zero height, so it lies
// horizontal.
QSizeF DefaultSize(TObjectKind kind)
{
    switch (kind) {
    case TObjectKind::Memo:
        return {120, 20};
    case TObjectKind::Line:
        return {120, 0};
    case TObjectKind::Shape:
        return {80, 40};
    default:
        return {80, 80};
    }
}

} // namespace

TDesignScene::TDesignScene(TDesignDocument& document, QObject* parent)
    : QGraphicsScene(parent), m_doc(document)
{
    // Every document change rebuilds the scene from scratch.
    connect(&m_doc, &TDesignDocument::Changed, this, &TDesignScene::Rebuild);
    connect(this, &QGraphicsScene::selectionChanged, this, &TDesignScene::QtSelectionChanged);
    Rebuild();
}

TDesignScene::~TDesignScene()
{
    // The items go with the scene, each one leaving the selection: nobody may hear of that
    // from a scene half gone.
    blockSignals(true);
    // m_rebuilding also makes QtSelectionChanged return early, so m_selection is not rewritten
    // while the items are deleted.
    m_rebuilding = true;
    clear();
}

QList<TDesignId> TDesignScene::SelectedObjects() const
{
    QList<TDesignId> ids;
    // Keeps m_selection's order but drops band ids, so only object ids come back.
    for (TDesignId id : m_selection) {
        if (m_objects.contains(id))
            ids << id;
    }
    return ids;
}

void TDesignScene::SetSelection(const QList<TDesignId>& ids)
{
    // m_rebuilding silences QtSelectionChanged while items are selected one by one, so the final
    // list is stored and signalled once.
    m_rebuilding = true;
    clearSelection();
    QList<TDesignId> kept;
    for (TDesignId id : ids) {
        QGraphicsItem* item = m_objects.value(id);
        if (!item)
            item = m_bands.value(id);
        // Ids without an item and repeated ids are skipped. For example, {5, 5, 99} with no item
        // 99 keeps {5}.
        if (item && !kept.contains(id)) {
            item->setSelected(true);
            kept << id;
        }
    }
    m_rebuilding = false;
    m_selection = kept;
    emit SelectionIdsChanged();
}

QList<TDesignId> TDesignScene::BandIds() const
{
    QList<TDesignId> ids;
    for (const TReportBand& b : m_doc.Page().bands)
        ids << b.designId;
    return ids;
}

QList<TDesignId> TDesignScene::ObjectIds() const
{
    QList<TDesignId> ids;
    // Lists objects band by band, each band in its own order; CycleSelection walks this list.
    for (const TReportBand& b : m_doc.Page().bands) {
        for (const TReportObject& o : b.objects)
            ids << o.designId;
    }
    return ids;
}

QPointF TDesignScene::Origin() const
{
    const TReportPage& page = m_doc.Page();
    // The top-left corner of the printable area, in pixels from the paper's corner. For example,
    // 10 mm margins put it at about (37.8, 37.8).
    return {MmToPixels(page.leftMarginMm), MmToPixels(page.topMarginMm)};
}

QRectF TDesignScene::PaperRect() const
{
    const TReportPage& page = m_doc.Page();
    // Bands taller than the paper still show: the paper grows under them.
    const double height = std::max(MmToPixels(page.paperHeightMm),
                                   Origin().y() + m_doc.StackHeight() +
                                       MmToPixels(page.bottomMarginMm));
    return QRectF(0, 0, MmToPixels(page.paperWidthMm), height);
}

TDesignId TDesignScene::BandAtScene(double y) const
{
    // Converts the scene y into the band stack's coordinate before asking the document. A result
    // of 0 means no band, which callers test with !band.
    return m_doc.BandAt(y - Origin().y());
}

QRectF TDesignScene::BandArea(TDesignId band) const
{
    const int index = m_doc.BandIndex(band);
    // An unknown id yields an empty rect.
    if (index < 0)
        return {};
    const TReportBand& b = m_doc.Page().bands[size_t(index)];
    return QRectF(Origin().x(), Origin().y() + m_doc.BandTop(index), m_doc.PageWidth(), b.height);
}

double TDesignScene::GridStep()
{
    // 2.5 mm, about 9.45 pixels at 96 dpi.
    return MmToPixels(2.5);
}

void TDesignScene::SetGridShown(bool on)
{
    m_grid = on;
    update();
}

double TDesignScene::Snapped(double v) const
{
    if (!m_snap)
        return v;
    // Rounds to the nearest multiple of the step. For example, 14 / 9.45 ≈ 1.48 rounds to 1,
    // giving 9.45; with snapping off, values pass unchanged.
    return std::round(v / GridStep()) * GridStep();
}

void TDesignScene::Rebuild()
{
    m_rebuilding = true;
    // The insert frame belongs to the scene and is deleted by clear(), so the pointer is forgotten
    // first.
    m_insertFrame = nullptr;
    clear();
    m_bands.clear();
    m_objects.clear();

    const TReportPage& page = m_doc.Page();
    const QPointF origin = Origin();
    const double width = m_doc.PageWidth();
    for (size_t i = 0; i < page.bands.size(); ++i) {
        const TReportBand& b = page.bands[i];
        const TDesignId id = b.designId;
        auto* band = new TBandItem(b, id, m_doc.BandCaption(id), width);
        // Band items sit at the printable origin plus the band's top in the stack. Object items
        // are parented to their band, which makes their positions band-relative.
        band->setPos(origin.x(), origin.y() + m_doc.BandTop(int(i)));
        addItem(band);
        m_bands.insert(id, band);
        for (const TReportObject& o : b.objects) {
            auto* object = new TObjectItem(o, o.designId);
            object->setParentItem(band);
            m_objects.insert(o.designId, object);
        }
    }
    // Adds a 24-pixel margin around the paper, which also leaves room for the shadow drawn in
    // drawBackground.
    setSceneRect(PaperRect().adjusted(-24, -24, 24, 24));

    // Reselects the remembered ids that still have items, in their old order; ids of deleted items
    // drop out.
    QList<TDesignId> kept;
    for (TDesignId id : std::as_const(m_selection)) {
        QGraphicsItem* item = m_objects.value(id);
        if (!item)
            item = m_bands.value(id);
        if (item) {
            item->setSelected(true);
            kept << id;
        }
    }
    m_selection = kept;
    m_rebuilding = false;
    // Also when the ids stay: their position or size may have changed.
    emit SelectionIdsChanged();
}

void TDesignScene::QtSelectionChanged()
{
    // Rebuild and SetSelection set m_selection themselves, so Qt's notifications during them are
    // ignored.
    if (m_rebuilding)
        return;
    QList<TDesignId> now;
    for (QGraphicsItem* item : selectedItems())
        now << item->data(0).value<TDesignId>();
    // Keeps the previous order for ids still selected and appends new ones, so the first-selected
    // object stays first. For example, old {3, 7} with now {7, 3, 9} gives {3, 7, 9}.
    QList<TDesignId> ordered;
    for (TDesignId id : std::as_const(m_selection)) {
        if (now.contains(id))
            ordered << id;
    }
    for (TDesignId id : std::as_const(now)) {
        if (!ordered.contains(id))
            ordered << id;
    }
    m_selection = ordered;
    emit SelectionIdsChanged();
}

void TDesignScene::StartInsert(TObjectKind kind)
{
    m_insert = kind;
    // Insert mode lasts until a mouse release, Enter, or CancelInsert.
    SetViewCursor(Qt::CrossCursor);
}

void TDesignScene::CancelInsert()
{
    if (!m_insert)
        return;
    m_insert.reset();
    if (m_insertFrame) {
        delete m_insertFrame;
        m_insertFrame = nullptr;
    }
    m_drag = TDrag::None;
    SetViewCursor(Qt::ArrowCursor);
    emit InsertFinished();
}

TDesignId TDesignScene::InsertAt(TObjectKind kind, const QRectF& rect)
{
    // The band is found from the rect's top edge. If no band is there, nothing is inserted and 0
    // is returned.
    const TDesignId band = BandAtScene(rect.top());
    if (!band)
        return 0;
    QPointF at = rect.topLeft() - BandArea(band).topLeft();
    // The position is band-relative, snapped, and clamped at 0, so it never lands above or left of
    // the band area.
    at = QPointF(std::max(0.0, Snapped(at.x())), std::max(0.0, Snapped(at.y())));
    QSizeF size = rect.size();
    // A drag smaller than ClickSlack in both directions counts as a click.
    if (size.width() < ClickSlack && size.height() < ClickSlack) {
        size = DefaultSize(kind);
    } else if (kind == TObjectKind::Line) {
        // A line is drawn along the longer side of what was dragged.
        if (size.width() >= size.height())
            size.setHeight(0);
        else
            size.setWidth(0);
    }
    // Reached from the mouse and the keyboard, where an error has nowhere else to go.
    try {
        // AddObject may throw EError; on success the new object becomes the only selection.
        const TDesignId id = m_doc.AddObject(kind, band, QRectF(at, size));
        SetSelection({id});
        return id;
    } catch (const EError& e) {
        ShowError(e.Message());
        return 0;
    }
}

QList<TDesignId> TDesignScene::Drop(const TDataTreeEntry& entry, const QPointF& scenePos)
{
    const TDesignId band = BandAtScene(scenePos.y());
    // Nothing is dropped outside a band or for an entry without text.
    if (!band || entry.text.isEmpty())
        return {};
    QPointF at = scenePos - BandArea(band).topLeft();
    at = QPointF(std::max(0.0, Snapped(at.x())), std::max(0.0, Snapped(at.y())));
    QList<TDesignId> ids;
    // A drop and the data tree's Enter both end here, with no caller to take an error.
    try {
        // An entry naming a data set becomes a dropped field, possibly several objects. Any other
        // entry becomes one expression object, and an id of 0 adds nothing to the list.
        if (!entry.dataSet.isEmpty())
            ids = m_doc.DropField(entry.dataSet, entry.field, entry.caption, band, at);
        else if (const TDesignId id = m_doc.DropExpression(entry.text, band, at))
            ids << id;
    } catch (const EError& e) {
        ShowError(e.Message());
        return {};
    }
    SetSelection(ids);
    return ids;
}

QList<TDesignId> TDesignScene::Drop(const QMimeData* mime, const QPointF& scenePos)
{
    TDataTreeEntry entry;
    // Mime data that cannot be read as a data-tree entry yields an empty list.
    if (!TDataTree::ReadMimeData(mime, entry))
        return {};
    return Drop(entry, scenePos);
}

void TDesignScene::NudgeSelection(int dx, int dy, bool large)
{
    const QList<TDesignId> ids = SelectedObjects();
    if (ids.isEmpty())
        return;
    // A plain nudge moves one pixel; a large one moves one grid step.
    const double step = large ? GridStep() : 1;
    m_doc.Nudge(ids, dx * step, dy * step);
}

void TDesignScene::CycleSelection(bool forward)
{
    const QList<TDesignId> all = ObjectIds();
    if (all.isEmpty())
        return;
    const QList<TDesignId> selected = SelectedObjects();
    // Starts from the first selected object's index in ObjectIds. With no selection, at is -1
    // going forward or 0 going backward, so the first step lands on the first or last object.
    int at = selected.isEmpty() ? -1 : int(all.indexOf(selected.front()));
    if (at < 0)
        at = forward ? -1 : 0;
    const int n = int(all.size());
    // Wraps with a double modulo, because % can be negative in C++. For example, with n = 4 and at
    // = 0 going backward: ((-1 % 4) + 4) % 4 = 3.
    at = ((forward ? at + 1 : at - 1) % n + n) % n;
    SetSelection({all[at]});
    if (QGraphicsItem* item = m_objects.value(all[at])) {
        for (QGraphicsView* v : views())
            v->ensureVisible(item);
    }
}

void TDesignScene::SetViewCursor(Qt::CursorShape shape)
{
    // Sets the cursor on each view's viewport, as the scene has no cursor of its own.
    for (QGraphicsView* v : views())
        v->viewport()->setCursor(shape);
}

void TDesignScene::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->fillRect(rect, QColor(0x8e, 0x96, 0xa0));
    const QRectF paper = PaperRect();
    // A translucent copy offset by 4 pixels serves as the paper's shadow.
    painter->fillRect(paper.translated(4, 4), QColor(0, 0, 0, 70));
    painter->fillRect(paper, Qt::white);

    const TReportPage& page = m_doc.Page();
    const QPointF origin = Origin();
    // The printable area runs from the origin to the paper size minus the right and bottom
    // margins.
    const QRectF printable(origin, QPointF(paper.width() - MmToPixels(page.rightMarginMm),
                                           paper.height() - MmToPixels(page.bottomMarginMm)));
    const double scale = painter->worldTransform().m11();
    // Grid dots appear only when steps are at least MinGridDotDistance screen pixels apart at the
    // current zoom. For example, at 50% zoom a 9.45 step is about 4.7 pixels, so the grid hides.
    if (m_grid && GridStep() * scale >= MinGridDotDistance) {
        const QRectF area = printable.intersected(rect);
        QPen dots(QColor(0xa8, 0xb4, 0xc4));
        dots.setCosmetic(true);
        dots.setWidth(1);
        painter->setPen(dots);
        QVector<QPointF> points;
        const double step = GridStep();
        // The first dot at or after the exposed area's edge is aligned to the printable origin, so
        // only visible dots are built and they stay on the same lattice as the zoom changes.
        const double x0 = origin.x() + std::ceil((area.left() - origin.x()) / step) * step;
        const double y0 = origin.y() + std::ceil((area.top() - origin.y()) / step) * step;
        for (double y = y0; y <= area.bottom(); y += step) {
            for (double x = x0; x <= area.right(); x += step)
                points << QPointF(x, y);
        }
        painter->drawPoints(points.constData(), int(points.size()));
    }
    // An empty page shows a hint in place of bands.
    if (m_doc.Page().bands.empty()) {
        painter->setPen(QColor(0x6a, 0x76, 0x86));
        QFont font = painter->font();
        font.setPixelSize(14);
        painter->setFont(font);
        painter->drawText(QRectF(printable.left(), printable.top() + 24, printable.width(), 60),
                          Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                          QStringLiteral("报表还没有波段。\n从“插入 › 波段”添加报表标题、主数据、页脚等波段。"));
    }
    QPen margin(QColor(0x9c, 0xaa, 0xbb), 1, Qt::DashLine);
    margin.setCosmetic(true);
    painter->setPen(margin);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(printable);
}

QRectF TDesignScene::ResizedRect(const QRectF& start, int handle, const QPointF& delta) const
{
    // Moves only the edges the handle owns, snapping each one and never letting it cross the
    // opposite edge. For example, dragging Right past the left edge leaves a zero-width rect.
    double l = start.left(), t = start.top(), r = start.right(), b = start.bottom();
    using H = TObjectItem::THandle;
    if (handle == H::TopLeft || handle == H::Left || handle == H::BottomLeft)
        l = std::min(Snapped(l + delta.x()), r);
    if (handle == H::TopRight || handle == H::Right || handle == H::BottomRight)
        r = std::max(Snapped(r + delta.x()), l);
    if (handle == H::TopLeft || handle == H::Top || handle == H::TopRight)
        t = std::min(Snapped(t + delta.y()), b);
    if (handle == H::BottomLeft || handle == H::Bottom || handle == H::BottomRight)
        b = std::max(Snapped(b + delta.y()), t);
    return QRectF(QPointF(l, t), QPointF(r, b));
}

void TDesignScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Every press starts with no drag mode; the checks below pick at most one.
    m_drag = TDrag::None;
    if (event->button() != Qt::LeftButton) {
        QGraphicsScene::mousePressEvent(event);
        return;
    }
    const QPointF p = event->scenePos();
    m_pressPos = p;
    // In insert mode a press starts the dashed insert frame, with a Z value that keeps it above
    // the other items.
    if (m_insert) {
        m_drag = TDrag::Insert;
        QPen pen(QColor(0x2a, 0x6f, 0xd6), 1, Qt::DashLine);
        pen.setCosmetic(true);
        m_insertFrame = addRect(QRectF(p, p), pen);
        m_insertFrame->setZValue(1000);
        event->accept();
        return;
    }
    // Handles of selected objects are checked before hit-testing, so a handle lying over another
    // item still starts a resize.
    for (TDesignId id : SelectedObjects()) {
        TObjectItem* item = m_objects.value(id);
        const int handle = item ? item->HandleAt(p) : -1;
        if (handle >= 0) {
            m_drag = TDrag::Resize;
            m_dragId = id;
            m_handle = handle;
            // The start rect is band-relative, matching what SetGeometry and ResizedRect take.
            m_startRect = QRectF(item->pos(), item->Size());
            event->accept();
            return;
        }
    }
    QGraphicsItem* top = itemAt(p, QTransform());
    // Band edges are searched only when the top item is a band or nothing, so an object lying over
    // an edge is grabbed instead.
    if (!top || top->type() == TBandItem::Type) {
        for (TBandItem* band : std::as_const(m_bands)) {
            if (band->OnLowerEdge(band->mapFromScene(p))) {
                m_drag = TDrag::BandEdge;
                m_dragId = band->Id();
                m_startHeight = band->Height();
                event->accept();
                return;
            }
        }
    }
    // Shift toggles the item under the cursor without Qt's handling, so the rest of the selection
    // stays.
    if (event->modifiers() & Qt::ShiftModifier) {
        if (top) {
            top->setSelected(!top->isSelected());
            event->accept();
            return;
        }
    }
    // Qt handles the press, which covers selection and the start of its item drag. A press on an
    // object marks a move to commit on release.
    QGraphicsScene::mousePressEvent(event);
    if (top && top->type() == TObjectItem::Type)
        m_drag = TDrag::Move;
}

void TDesignScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    const QPointF p = event->scenePos();
    switch (m_drag) {
    case TDrag::Insert:
        if (m_insertFrame)
            m_insertFrame->setRect(QRectF(m_pressPos, p).normalized());
        return;
    case TDrag::Resize:
        if (TObjectItem* item = m_objects.value(m_dragId))
            item->SetGeometry(ResizedRect(m_startRect, m_handle, p - m_pressPos));
        return;
    case TDrag::BandEdge:
        if (TBandItem* band = m_bands.value(m_dragId))
            band->SetHeight(std::max(0.0, Snapped(m_startHeight + p.y() - m_pressPos.y())));
        return;
    default:
        break;
    }
    QGraphicsScene::mouseMoveEvent(event);
    // Hover cursor feedback is shown only when no button is down and no insert is pending.
    if (event->buttons() != Qt::NoButton || m_insert)
        return;
    // Hovering: show what a press would do here.
    Qt::CursorShape shape = Qt::ArrowCursor;
    for (TDesignId id : SelectedObjects()) {
        const int h = m_objects.value(id) ? m_objects.value(id)->HandleAt(p) : -1;
        if (h >= 0) {
            // Indexed by THandle: diagonal cursors for the corners, vertical for Top and Bottom,
            // horizontal for Left and Right.
            static const Qt::CursorShape shapes[] = {
                Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
                Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor};
            shape = shapes[h];
            break;
        }
    }
    if (shape == Qt::ArrowCursor) {
        QGraphicsItem* top = itemAt(p, QTransform());
        if (top && top->type() == TObjectItem::Type) {
            shape = Qt::SizeAllCursor;
        } else {
            for (TBandItem* band : std::as_const(m_bands)) {
                if (band->OnLowerEdge(band->mapFromScene(p)))
                    shape = Qt::SizeVerCursor;
            }
        }
    }
    SetViewCursor(shape);
}

void TDesignScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    const TDrag drag = m_drag;
    // The mode is copied and reset first, so no return path leaves a drag active.
    m_drag = TDrag::None;
    switch (drag) {
    case TDrag::Insert: {
        // Without a frame, the rect is the empty press point, which InsertAt treats as a click.
        QRectF rect = m_insertFrame ? m_insertFrame->rect() : QRectF(m_pressPos, m_pressPos);
        delete m_insertFrame;
        m_insertFrame = nullptr;
        // Insert mode is cleared before InsertAt, and InsertFinished is emitted whether or not an
        // object was made.
        const TObjectKind kind = *m_insert;
        m_insert.reset();
        SetViewCursor(Qt::ArrowCursor);
        InsertAt(kind, rect);
        emit InsertFinished();
        return;
    }
    case TDrag::Resize:
        if (TObjectItem* item = m_objects.value(m_dragId)) {
            const QRectF rect(item->pos(), item->Size());
            // Only a changed rect is committed, as one Place call for the object in its current
            // band.
            if (rect != m_startRect)
                m_doc.Place({{m_dragId, m_doc.BandOfObject(m_dragId), rect}},
                            QStringLiteral("调整大小"));
        }
        return;
    case TDrag::BandEdge:
        if (TBandItem* band = m_bands.value(m_dragId)) {
            // The band height goes to the document only if it changed.
            if (band->Height() != m_startHeight)
                m_doc.SetBandHeight(m_dragId, band->Height());
        }
        return;
    default:
        break;
    }
    QGraphicsScene::mouseReleaseEvent(event);
    // Moves are committed after Qt finishes its own release handling, once the items hold their
    // final positions.
    if (drag == TDrag::Move)
        CommitMoves();
}

void TDesignScene::CommitMoves()
{
    QList<TDesignDocument::TPlacement> placements;
    for (TDesignId id : SelectedObjects()) {
        TObjectItem* item = m_objects.value(id);
        // Skips objects that Qt did not move from their model position.
        if (!item || item->pos() == item->ModelPos())
            continue;
        const QPointF at = item->scenePos();
        const TDesignId from = m_doc.BandOfObject(id);
        // An object moved over another band changes to that band; outside every band it stays in
        // its own.
        TDesignId band = BandAtScene(at.y());
        if (!band)
            band = from;
        QPointF rel = at - BandArea(band).topLeft();
        // When an object changes band, a negative y is clamped to 0, so it starts inside the new
        // band's area.
        if (band != from && rel.y() < 0)
            rel.setY(0);
        // The size is unchanged, and all moved objects go to the document in one Place call.
        placements.push_back({id, band, QRectF(rel, item->Size())});
    }
    if (!placements.isEmpty())
        m_doc.Place(placements, QStringLiteral("移动"));
}

void TDesignScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsItem* top = itemAt(event->scenePos(), QTransform());
    if (top && top->type() == TObjectItem::Type) {
        auto* item = static_cast<TObjectItem*>(top);
        // Double-clicking a text object asks for its text editor; other object kinds fall through
        // to Qt.
        if (item->Kind() == TObjectKind::Memo) {
            emit EditTextRequested(item->Id());
            event->accept();
            return;
        }
    } else if (top && top->type() == TBandItem::Type) {
        // A double-click on a band's strip selects that band alone and reports it.
        const TDesignId id = static_cast<TBandItem*>(top)->Id();
        SetSelection({id});
        emit BandTitleActivated(id);
        event->accept();
        return;
    }
    QGraphicsScene::mouseDoubleClickEvent(event);
}

void TDesignScene::keyPressEvent(QKeyEvent* event)
{
    // Shift makes arrow nudges a grid step, and turns Ctrl+Tab into a backward step.
    const bool large = event->modifiers() & Qt::ShiftModifier;
    int dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    case Qt::Key_Escape:
        if (m_insert) {
            CancelInsert();
            event->accept();
            return;
        }
        event->ignore();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (m_insert) {
            // Without a mouse: the object goes to the top-left corner of the band in use.
            const QList<TDesignId> selected = Selection();
            TDesignId band = 0;
            // The band comes from the first selected id: either the band itself or the band owning
            // the object. Without a selection, the first band is used.
            if (!selected.isEmpty())
                band = m_doc.IsBand(selected.front()) ? selected.front()
                                                      : m_doc.BandOfObject(selected.front());
            if (!band && !BandIds().isEmpty())
                band = BandIds().front();
            const TObjectKind kind = *m_insert;
            m_insert.reset();
            SetViewCursor(Qt::ArrowCursor);
            // An empty size makes InsertAt use the kind's default size.
            if (band)
                InsertAt(kind, QRectF(BandArea(band).topLeft(), QSizeF()));
            emit InsertFinished();
            event->accept();
            return;
        }
        const QList<TDesignId> ids = SelectedObjects();
        // Enter opens the editor only when exactly one object, a text object, is selected.
        if (ids.size() == 1 && m_objects.value(ids.front())->Kind() == TObjectKind::Memo) {
            emit EditTextRequested(ids.front());
            event->accept();
            return;
        }
        event->ignore();
        return;
    }
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Ctrl+Tab walks the objects; plain Tab leaves the canvas.
        if (event->modifiers() & Qt::ControlModifier) {
            // Ctrl+Tab steps forward; Ctrl+Shift+Tab or Backtab steps backward.
            CycleSelection(event->key() == Qt::Key_Tab && !large);
            event->accept();
            return;
        }
        event->ignore();
        return;
    default:
        QGraphicsScene::keyPressEvent(event);
        return;
    }
    // Arrow keys with no selected object are passed on to the view.
    if (SelectedObjects().isEmpty()) {
        event->ignore();
        return;
    }
    NudgeSelection(dx, dy, large);
    event->accept();
}

void TDesignScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    // Entering and moving apply the same acceptance test.
    dragMoveEvent(event);
}

void TDesignScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    // Accepted only for the data tree's mime type over a band, and always as a copy.
    const bool ours = event->mimeData()->hasFormat(TDataTree::MimeType());
    if (ours && BandAtScene(event->scenePos().y())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TDesignScene::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    // An empty result from Drop, meaning nothing was created or an error was shown, refuses the
    // drop.
    if (Drop(event->mimeData(), event->scenePos()).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
