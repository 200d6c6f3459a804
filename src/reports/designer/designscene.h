#pragma once

#include "reports/designer/designdocument.h"

#include <QGraphicsScene>
#include <QHash>
#include <optional>

class QGraphicsRectItem;
class QMimeData;
class TBandItem;
class TObjectItem;
struct TDataTreeEntry;

// The canvas of the designer: a view of the document's shown page. Its items are made again
// from the model whenever the document changes and hold only ids; the selection is kept by id
// across that. Scene units are the template's pixels (96 dpi) from the paper's top-left corner.
class TDesignScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit TDesignScene(TDesignDocument& document, QObject* parent = nullptr);
    ~TDesignScene() override;

    TDesignDocument& Document() { return m_doc; }

    // The selected bands and objects in the order they were chosen: the first is the one the
    // align commands follow.
    QList<TDesignId> Selection() const { return m_selection; }
    QList<TDesignId> SelectedObjects() const;
    void SetSelection(const QList<TDesignId>& ids);
    TBandItem* BandItem(TDesignId id) const { return m_bands.value(id); }
    TObjectItem* ObjectItem(TDesignId id) const { return m_objects.value(id); }
    QList<TDesignId> BandIds() const;      // in their order on the page
    QList<TDesignId> ObjectIds() const;    // band by band

    QRectF PaperRect() const;
    QPointF Origin() const; // the top-left corner of the printable area
    // The band whose area or strip holds scene `y`, or 0; and a band's area in scene units.
    TDesignId BandAtScene(double y) const;
    QRectF BandArea(TDesignId band) const;

    static double GridStep();
    bool GridShown() const { return m_grid; }
    void SetGridShown(bool on);
    bool SnapToGrid() const { return m_snap; }
    void SetSnapToGrid(bool on) { m_snap = on; }
    double Snapped(double v) const;

    // Insert mode: the next click (or dragged rectangle) on a band places an object of `kind`.
    void StartInsert(TObjectKind kind);
    void CancelInsert();
    std::optional<TObjectKind> Inserting() const { return m_insert; }
    // Inserts an object of `kind` at scene rectangle `rect` on the band under its top;
    // 0 when there is no band there.
    TDesignId InsertAt(TObjectKind kind, const QRectF& rect);

    // What the data tree dropped at `scenePos`; the new objects' ids (none off the bands).
    QList<TDesignId> Drop(const TDataTreeEntry& entry, const QPointF& scenePos);
    QList<TDesignId> Drop(const QMimeData* mime, const QPointF& scenePos);

    // Moves the selected objects by the keyboard's step; with `large` by the grid's.
    void NudgeSelection(int dx, int dy, bool large);
    // Selects the next (or previous) object of the page.
    void CycleSelection(bool forward);

signals:
    // The selection changed, or the selected items' geometry.
    void SelectionIdsChanged();
    void EditTextRequested(TDesignId object);
    void BandTitleActivated(TDesignId band);
    void InsertFinished();

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    void Rebuild();
    void QtSelectionChanged();
    void CommitMoves();
    void SetViewCursor(Qt::CursorShape shape);
    QRectF ResizedRect(const QRectF& start, int handle, const QPointF& delta) const;

    TDesignDocument& m_doc;
    QHash<TDesignId, TBandItem*> m_bands;
    QHash<TDesignId, TObjectItem*> m_objects;
    QList<TDesignId> m_selection;
    bool m_rebuilding = false;
    bool m_grid = true;
    bool m_snap = true;
    std::optional<TObjectKind> m_insert;

    // A mouse drag the scene handles itself rather than Qt's move and rubber band.
    enum class TDrag { None, Resize, BandEdge, Insert, Move };
    TDrag m_drag = TDrag::None;
    TDesignId m_dragId = 0;
    int m_handle = -1;
    QPointF m_pressPos;
    QRectF m_startRect;  // resize: the object's rectangle relative to its band
    double m_startHeight = 0;
    QGraphicsRectItem* m_insertFrame = nullptr;
};
