#pragma once

#include <QAbstractScrollArea>
#include <QRectF>
#include <vector>

struct TPreparedReport;

// The pages of a prepared report one under the other on a grey desk, each white page with a
// shadow. Only the pages inside the viewport are drawn, so a report of thousands of pages scrolls
// as fast as one of a single page.
class TPreviewPagesView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum class TZoomMode { WholePage, PageWidth, Fixed };

    explicit TPreviewPagesView(QWidget* parent = nullptr);

    // `pageCount` pages of `report` are ready to be shown (the engine may still be filling the
    // next one). `report` may be null; it must stay alive while it is set.
    void SetReport(const TPreparedReport* report, int pageCount);
    int PageCount() const { return m_pageCount; }

    // The page being read (index from 0; -1 without pages).
    int CurrentPage() const { return m_current; }
    // Scrolls the page's top into view and makes it the current page.
    void GoToPage(int index);

    TZoomMode ZoomMode() const { return m_mode; }
    void SetZoomMode(TZoomMode mode);
    // Screen pixels per page pixel (1 is 100 %).
    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom);
    void ZoomIn();
    void ZoomOut();
    static constexpr double MinZoom = 0.1;
    static constexpr double MaxZoom = 8.0;

    // Marks a rectangle of a page (page pixels), scrolls it into view and makes its page current;
    // a page of -1 removes the mark.
    void SetHighlight(int page, const QRectF& rect);
    int HighlightPage() const { return m_highlightPage; }

    // Where a page lies in the viewport now (for tests and for the find mark).
    QRect PageViewportRect(int index) const;

signals:
    void CurrentPageChanged(int index);
    void ZoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSizeF PageSize(int index) const; // page pixels
    double FitZoom() const;
    void Relayout();
    void ApplyZoom(double zoom);
    int PageAt(int contentY) const;
    int ContentLeft() const;
    void SetCurrent(int index);

    const TPreparedReport* m_report = nullptr;
    int m_pageCount = 0;
    int m_current = -1;
    TZoomMode m_mode = TZoomMode::PageWidth;
    double m_zoom = 1;
    std::vector<int> m_tops; // content y of each page at the current zoom
    int m_contentWidth = 0;
    int m_contentHeight = 0;
    bool m_scrolling = false; // scroll bars moved by GoToPage, not by the user
    int m_highlightPage = -1;
    QRectF m_highlight;
};
