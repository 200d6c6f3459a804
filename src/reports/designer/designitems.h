#pragma once

#include "reports/designer/designdocument.h"
#include "reports/preparedreport.h"

#include <QGraphicsItem>

class TDesignScene;

// A band on the canvas: the title strip above its area (at negative y) and the area, whose
// origin is where the band's objects are placed from. Only the strip and the lower edge take
// the mouse, so a press on the area starts a rubber band rather than selecting the band.
class TBandItem : public QGraphicsItem
{
public:
    enum { Type = UserType + 1 };
    static constexpr double EdgeGrip = 4; // how near the lower edge a press resizes the band

    TBandItem(const TReportBand& band, TDesignId id, const QString& caption, double width);
    int type() const override { return Type; }
    TDesignId Id() const { return m_id; }
    TBandKind Kind() const { return m_kind; }
    double Height() const { return m_height; }
    // While the lower edge is dragged.
    void SetHeight(double height);
    bool OnLowerEdge(const QPointF& local) const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override;

private:
    TDesignId m_id;
    TBandKind m_kind;
    QString m_caption;
    double m_width;
    double m_height;
};

// An object on its band: drawn through the engine's own renderer from the drawing operations
// the engine emits for it (texts shown as typed, with their [expressions]), so the canvas shows
// the same fonts, line breaks, frames, shapes and pictures as the preview and the PDF.
class TObjectItem : public QGraphicsItem
{
public:
    enum { Type = UserType + 2 };
    static constexpr double HandleSize = 6;
    enum THandle { None = -1, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

    TObjectItem(const TReportObject& object, TDesignId id);
    int type() const override { return Type; }
    TDesignId Id() const { return m_id; }
    TObjectKind Kind() const { return m_kind; }
    // Where the model has it, relative to its band; the item's pos differs while it is dragged.
    QPointF ModelPos() const { return m_modelPos; }
    QSizeF Size() const { return m_size; }
    // While a handle is dragged: the new rectangle, relative to the band.
    void SetGeometry(const QRectF& rect);
    // The handle under `scenePos`, when selected.
    THandle HandleAt(const QPointF& scenePos) const;
    // What the canvas draws of it: one page of the engine's operations, from (0, 0).
    const TPreparedReport& Ops() const { return m_ops; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void BuildOps(const TReportObject& object);
    QRectF HandleRect(THandle handle) const;

    TDesignId m_id;
    TObjectKind m_kind;
    QPointF m_modelPos;
    QSizeF m_size;
    TReportObject m_source; // a copy (pointers into the model die), to draw again when resized
    TPreparedReport m_ops;  // one page: what the engine would draw for it, from (0, 0)
};
