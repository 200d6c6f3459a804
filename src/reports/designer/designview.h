#pragma once

#include <QGraphicsView>

class TDesignScene;
class TDesignRuler;

// The canvas's view: the paper at true size (zoom 1 shows a millimetre as a millimetre on a
// screen that reports its resolution truly), rulers in centimetres along the top and the left
// that follow scrolling and zoom, Ctrl+wheel zoom, and the rubber band for selecting (with Shift
// or Ctrl it adds to the selection).
class TDesignView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit TDesignView(TDesignScene* scene, QWidget* parent = nullptr);

    static constexpr int RulerSize = 22;
    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom);
    void ZoomIn();
    void ZoomOut();
    void FitWidth();
    void ScrollToTop();
    TDesignScene* DesignScene() const { return m_scene; }

signals:
    void ZoomChanged(double zoom);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    void PlaceRulers();
    void UpdateRulers();

    TDesignScene* m_scene;
    TDesignRuler* m_top;
    TDesignRuler* m_left;
    QWidget* m_corner;
    double m_zoom = 1;
};

// A ruler beside the canvas: millimetre ticks and centimetre numbers from the corner of the
// printable area, as the objects' positions are counted.
class TDesignRuler : public QWidget
{
    Q_OBJECT
public:
    TDesignRuler(TDesignView* view, Qt::Orientation orientation);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TDesignView* m_view;
    Qt::Orientation m_orientation;
};
