#pragma once

#include "reports/reportengine.h"

#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QPushButton;
class QSpinBox;
class QToolBar;
class QWidget;
class TPreviewPagesView;
class TReportTemplate;

// The preview of a prepared report: pages, zoom, navigation, thumbnails, find, page set-up,
// printing and the exports. The report is prepared in steps while the window is open; the first
// page shows as soon as it is ready.
class TReportPreviewFrm : public QDialog
{
    Q_OBJECT
public:
    // `report` stays owned by the caller and must outlive the window; page set-up changes its
    // pages' paper and margins for this preview (they are not saved).
    TReportPreviewFrm(TReportTemplate& report, std::vector<TReportData> data,
                      std::vector<std::pair<QString, QString>> variables, const QString& title,
                      QWidget* parent = nullptr);
    ~TReportPreviewFrm() override;

    enum class TExportKind { Pdf, Xlsx, Rtf, Jpeg, Png };

    // The pages prepared so far.
    const TPreparedReport& Report() const;
    bool Preparing() const { return m_stepTimer.isActive(); }
    // Pages ready to be shown, and the one on screen (index from 0, -1 without pages).
    int ShownPages() const;
    int CurrentPage() const;
    void GoToPage(int index);
    TPreviewPagesView* PagesView() const { return m_view; }

    // Looks for `text` in the pages' texts after (or before) the last match and shows it;
    // false when there is none.
    bool FindText(const QString& text, bool forward);
    // Stops the preparation; the pages prepared stay.
    void StopPreparing();
    // Prepares the rest at once, with a progress box the user can cancel; false when cancelled
    // or failed.
    bool PrepareRest();
    // Prints pages `fromPage` to `toPage` (numbered from 1, both included; 0 for the first and
    // last) on `printer`, which must be set up already; the paper follows each page.
    void PrintTo(QPrinter& printer, int fromPage = 0, int toPage = 0);
    // Asks for a file and writes the report into it; false when nothing was written.
    bool Export(TExportKind kind);
    // Asks for paper and margins and prepares the report again with them.
    void PageSetup();
    void Print();

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildUi();
    QAction* AddAction(QWidget* owner, const char* name, const QString& text,
                       const QKeySequence& key, std::function<void()> slot);
    void StartPreparing();
    void StepTimeout();
    bool StepOnce(int budgetMs);
    void Failed(const QString& message);
    void RefreshPages();
    void PageChanged(int index);
    void UpdateStatus();
    void RenderSomeThumbs();
    void InvalidateThumbs();
    void ShowFind();
    void FindNext();
    void FindPrevious();
    void Say(const QString& text);
    void SetPrinterPage(QPrinter& printer, int pageIndex) const;

    TReportTemplate& m_template;
    std::vector<TReportData> m_data;
    std::vector<std::pair<QString, QString>> m_variables;
    QString m_title;
    std::unique_ptr<TReportEngine> m_engine;
    TPreparedReport m_none; // shown while there is no engine
    QTimer m_stepTimer;
    QTimer m_thumbTimer;
    bool m_stopped = false;       // cancelled or failed: the pages so far are all there will be
    int m_lastShown = -1;
    bool m_lastComplete = false;
    std::vector<bool> m_thumbDone;

    // Find: where the last match was, so the next search starts behind it.
    QString m_findText;
    int m_findPage = -1;
    int m_findOp = -1;

    TPreviewPagesView* m_view = nullptr;
    QListWidget* m_thumbs = nullptr;
    QSpinBox* m_page = nullptr;
    QLabel* m_pageCount = nullptr;
    QLabel* m_status = nullptr;    // page n of m
    QLabel* m_preparing = nullptr; // pages so far, while preparing
    QLabel* m_notes = nullptr;     // the engine's notes and the last thing done
    QPushButton* m_stop = nullptr;
    QWidget* m_findBar = nullptr;
    QLineEdit* m_find = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QString m_said;
    bool m_failed = false;
    bool m_syncing = false; // the thumbnail list follows the view, not the other way round
};
