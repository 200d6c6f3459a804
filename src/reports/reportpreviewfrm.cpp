/*
 * Shows a report while its engine is still preparing it, and prints, exports, searches and re-lays
 * it out. StartPreparing builds a TReportEngine. A zero-interval timer then calls StepOnce, which
 * runs the engine for a time slice and calls RefreshPages. RefreshPages hands the shown page count
 * to the view, the page spin box and the thumbnail list, and flags which thumbnails need drawing
 * again. m_syncing is raised whenever the code moves the spin box or the thumbnail selection
 * itself, so that only the user's changes navigate. Print and Export first call PrepareRest, which
 * runs the rest of the preparation in the foreground before any pages leave the window.
 */
#include "reports/reportpreviewfrm.h"

#include "data/errors.h"
#include "data/messages.h"
#include "grid/dataexport.h"
#include "reports/pagerenderer.h"
#include "reports/previewpagesetup.h"
#include "reports/previewpagesview.h"
#include "reports/reportexport.h"
#include "reports/reporttemplate.h"
#include "widgets/afrm.h"
#include "widgets/modal.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Passed to the engine's Step on each tick of the step timer, so every slice of preparation
// returns to the event loop after about this many milliseconds.
constexpr int StepBudgetMs = 30;
// The box a thumbnail's page is scaled into, in pixels; the page keeps its proportions inside it.
constexpr int ThumbWidth = 100;
constexpr int ThumbHeight = 140;
constexpr int ThumbsPerRound = 3; // the window answers the keyboard between two rounds
// Converts 96 dpi reference pixels to millimetres, since an inch is 25.4 mm over 96 px; a 794 px
// wide page gives 794 × 0.26458 ≈ 210.1 mm.
constexpr double MmPerPx = 25.4 / 96.0;

// One export menu entry. BuildUi turns an entry's index into a TExportKind and Export indexes back
// with int(kind), so the order of ExportFormats must follow TExportKind.
struct TExportFormat
{
    const char* action;
    const char* caption;
    const char* filter;
    const char* suffix;
};

const TExportFormat ExportFormats[] = {
    {"actExportPdf", "PDF 文件", "PDF 文件 (*.pdf)", "pdf"},
    {"actExportXlsx", "Excel 工作簿", "Excel 工作簿 (*.xlsx)", "xlsx"},
    {"actExportRtf", "RTF 文档", "RTF 文档 (*.rtf)", "rtf"},
    {"actExportJpeg", "JPEG 图片", "JPEG 图片 (*.jpg *.jpeg)", "jpg"},
    {"actExportPng", "PNG 图片", "PNG 图片 (*.png)", "png"},
};

// A title as a file name: the characters no file system takes become "_".
QString FileNameOf(const QString& title)
{
    QString name = title.trimmed();
    for (QChar& c : name) {
        // Characters below 32 (tabs, line ends) are replaced as well; "Q1/Q2: 销售" becomes "Q1_Q2_
        // 销售".
        if (QStringLiteral("\\/:*?\"<>|").contains(c) || c.unicode() < 32)
            c = QLatin1Char('_');
    }
    // A title that is empty or all blanks still yields a usable default name.
    return name.isEmpty() ? QStringLiteral("报表") : name;
}

} // namespace

// The template is held by reference because PageSetup writes the chosen paper back into it; data
// and variables are moved in and handed to every engine StartPreparing builds.
TReportPreviewFrm::TReportPreviewFrm(TReportTemplate& report, std::vector<TReportData> data,
                                     std::vector<std::pair<QString, QString>> variables,
                                     const QString& title, QWidget* parent)
    : QDialog(parent), m_template(report), m_data(std::move(data)),
      m_variables(std::move(variables)), m_title(title)
{
    setObjectName(QStringLiteral("ReportPreviewFrm"));
    setWindowTitle(QStringLiteral("预览 - ") + title);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setFont(TaFrm::SystemFont());
    resize(1000, 720);
    BuildUi();

    // With a zero interval both timers fire whenever the event loop is idle, so preparation and
    // thumbnail drawing interleave with the user's input.
    m_stepTimer.setInterval(0);
    connect(&m_stepTimer, &QTimer::timeout, this, &TReportPreviewFrm::StepTimeout);
    m_thumbTimer.setInterval(0);
    connect(&m_thumbTimer, &QTimer::timeout, this, &TReportPreviewFrm::RenderSomeThumbs);
    StartPreparing();
}

TReportPreviewFrm::~TReportPreviewFrm()
{
    // The view points into the engine's pages: let go of them before the engine goes.
    m_stepTimer.stop();
    m_thumbTimer.stop();
    m_view->SetReport(nullptr, 0);
}

// Creates an action owned by the dialog and adds it to `owner`, so its shortcut works while that
// widget is shown; when there is a shortcut, the tooltip names it in the platform's notation.
QAction* TReportPreviewFrm::AddAction(QWidget* owner, const char* name, const QString& text,
                                      const QKeySequence& key, std::function<void()> slot)
{
    auto* a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setToolTip(QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText)));
    }
    connect(a, &QAction::triggered, this, std::move(slot));
    owner->addAction(a);
    return a;
}

void TReportPreviewFrm::BuildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("barPreview"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);

    AddAction(bar, "actPrint", QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P),
              [this] { Print(); });
    auto* exportButton = new QToolButton(bar);
    exportButton->setObjectName(QStringLiteral("btnExport"));
    exportButton->setText(QStringLiteral("导出"));
    exportButton->setPopupMode(QToolButton::InstantPopup);
    auto* exportMenu = new QMenu(exportButton);
    exportMenu->setObjectName(QStringLiteral("mnuExport"));
    // The export button's menu comes from ExportFormats; captions and filters are UTF-8 literals
    // and must go through fromUtf8.
    for (size_t i = 0; i < std::size(ExportFormats); ++i) {
        QAction* a = exportMenu->addAction(QString::fromUtf8(ExportFormats[i].caption));
        a->setObjectName(QLatin1String(ExportFormats[i].action));
        const auto kind = TExportKind(i);
        connect(a, &QAction::triggered, this, [this, kind] { Export(kind); });
    }
    exportButton->setMenu(exportMenu);
    bar->addWidget(exportButton);
    AddAction(bar, "actPageSetup", QStringLiteral("页面设置"), QKeySequence(),
              [this] { PageSetup(); });
    bar->addSeparator();

    AddAction(bar, "actFirst", QStringLiteral("首页"), QKeySequence(Qt::CTRL | Qt::Key_Home),
              [this] { GoToPage(0); });
    AddAction(bar, "actPrior", QStringLiteral("上一页"), QKeySequence(),
              [this] { GoToPage(CurrentPage() - 1); });
    // Keyboard tracking is off so that typing "12" jumps once, on Enter or loss of focus, not
    // first to page 1; the range stays 0 to 0 until RefreshPages knows the page count.
    m_page = new QSpinBox(bar);
    m_page->setObjectName(QStringLiteral("edtPage"));
    m_page->setKeyboardTracking(false);
    m_page->setRange(0, 0);
    m_page->setMinimumWidth(70);
    m_page->setToolTip(QStringLiteral("页号"));
    bar->addWidget(m_page);
    m_pageCount = new QLabel(QStringLiteral(" / 0 "), bar);
    m_pageCount->setObjectName(QStringLiteral("lblPageCount"));
    bar->addWidget(m_pageCount);
    // Value 0 occurs only while there are no pages, so it never navigates.
    connect(m_page, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_syncing && value >= 1)
            GoToPage(value - 1);
    });
    AddAction(bar, "actNext", QStringLiteral("下一页"), QKeySequence(),
              [this] { GoToPage(CurrentPage() + 1); });
    AddAction(bar, "actLast", QStringLiteral("末页"), QKeySequence(Qt::CTRL | Qt::Key_End),
              [this] { GoToPage(ShownPages() - 1); });
    bar->addSeparator();

    using TMode = TPreviewPagesView::TZoomMode;
    AddAction(bar, "actWholePage", QStringLiteral("整页"), QKeySequence(),
              [this] { m_view->SetZoomMode(TMode::WholePage); });
    AddAction(bar, "actPageWidth", QStringLiteral("页宽"), QKeySequence(),
              [this] { m_view->SetZoomMode(TMode::PageWidth); });
    AddAction(bar, "actZoom100", QStringLiteral("100%"), QKeySequence(Qt::CTRL | Qt::Key_0),
              [this] { m_view->SetZoom(1); });
    QAction* zoomIn = AddAction(bar, "actZoomIn", QStringLiteral("放大"), QKeySequence::ZoomIn,
                                [this] { m_view->ZoomIn(); });
    // Keeps the standard zoom-in keys and adds Ctrl+= as well.
    zoomIn->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    AddAction(bar, "actZoomOut", QStringLiteral("缩小"), QKeySequence::ZoomOut,
              [this] { m_view->ZoomOut(); });
    m_zoomLabel = new QLabel(bar);
    m_zoomLabel->setObjectName(QStringLiteral("lblZoom"));
    m_zoomLabel->setMinimumWidth(50);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_zoomLabel);
    bar->addSeparator();
    AddAction(bar, "actFind", QStringLiteral("查找"), QKeySequence::Find, [this] { ShowFind(); });
    AddAction(bar, "actClose", QStringLiteral("关闭"), QKeySequence(), [this] { reject(); });

    // The find bar, under the tool bar while it is wanted.
    m_findBar = new QWidget(this);
    m_findBar->setObjectName(QStringLiteral("pnlFind"));
    auto* findRow = new QHBoxLayout(m_findBar);
    findRow->setContentsMargins(6, 3, 6, 3);
    auto* findLabel = new QLabel(QStringLiteral("查找(&F):"), m_findBar);
    m_find = new QLineEdit(m_findBar);
    m_find->setObjectName(QStringLiteral("edtFind"));
    findLabel->setBuddy(m_find);
    findRow->addWidget(findLabel);
    findRow->addWidget(m_find, 1);
    // These two actions are added to the dialog, not the find bar, so F3 and Shift+F3 work while
    // the bar is hidden; the buttons only show them.
    QAction* prev = AddAction(this, "actFindPrevious", QStringLiteral("上一个"),
                              QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { FindPrevious(); });
    QAction* next = AddAction(this, "actFindNext", QStringLiteral("下一个"),
                              QKeySequence(Qt::Key_F3), [this] { FindNext(); });
    for (QAction* a : {prev, next}) {
        auto* b = new QToolButton(m_findBar);
        b->setDefaultAction(a);
        findRow->addWidget(b);
    }
    auto* closeFind = new QToolButton(m_findBar);
    closeFind->setObjectName(QStringLiteral("btnCloseFind"));
    closeFind->setText(QStringLiteral("关闭查找"));
    connect(closeFind, &QToolButton::clicked, this, [this] {
        m_findBar->hide();
        m_view->setFocus();
    });
    findRow->addWidget(closeFind);
    connect(m_find, &QLineEdit::returnPressed, this, &TReportPreviewFrm::FindNext);
    m_findBar->hide();
    layout->addWidget(m_findBar);

    auto* split = new QSplitter(Qt::Horizontal, this);
    m_thumbs = new QListWidget(split);
    m_thumbs->setObjectName(QStringLiteral("lstThumbs"));
    m_thumbs->setIconSize(QSize(ThumbWidth, ThumbHeight));
    m_thumbs->setViewMode(QListView::IconMode);
    m_thumbs->setFlow(QListView::TopToBottom);
    m_thumbs->setWrapping(false);
    m_thumbs->setMovement(QListView::Static);
    m_thumbs->setResizeMode(QListView::Adjust);
    m_thumbs->setUniformItemSizes(true);
    m_thumbs->setSpacing(6);
    m_thumbs->setMinimumWidth(ThumbWidth + 40);
    m_thumbs->setMaximumWidth(ThumbWidth + 80);
    // A click on a thumbnail navigates; selection changes made by PageChanged or by RefreshPages
    // trimming the list are ignored through m_syncing.
    connect(m_thumbs, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_syncing && row >= 0)
            GoToPage(row);
    });
    // Thumbnails scrolled into sight are drawn next.
    connect(m_thumbs->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // Scrolling restarts drawing only while some thumbnail is still unfinished;
        // RenderSomeThumbs then picks the ones now in sight first.
        if (std::find(m_thumbDone.begin(), m_thumbDone.end(), false) != m_thumbDone.end())
            m_thumbTimer.start();
    });
    m_view = new TPreviewPagesView(split);
    m_view->setObjectName(QStringLiteral("viewPages"));
    split->addWidget(m_thumbs);
    split->addWidget(m_view);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    connect(m_view, &TPreviewPagesView::CurrentPageChanged, this,
            &TReportPreviewFrm::PageChanged);
    connect(m_view, &TPreviewPagesView::ZoomChanged, this, [this](double zoom) {
        m_zoomLabel->setText(QStringLiteral("%1%").arg(qRound(zoom * 100)));
    });

    auto* status = new QWidget(this);
    status->setObjectName(QStringLiteral("pnlStatus"));
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(6, 2, 6, 2);
    m_status = new QLabel(status);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_preparing = new QLabel(status);
    m_preparing->setObjectName(QStringLiteral("lblPreparing"));
    m_stop = new QPushButton(QStringLiteral("停止"), status);
    m_stop->setObjectName(QStringLiteral("btnStop"));
    m_stop->setAutoDefault(false);
    m_stop->setToolTip(QStringLiteral("停止准备报表，保留已准备好的页"));
    connect(m_stop, &QPushButton::clicked, this, &TReportPreviewFrm::StopPreparing);
    m_notes = new QLabel(status);
    m_notes->setObjectName(QStringLiteral("lblNotes"));
    m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusRow->addWidget(m_status);
    statusRow->addSpacing(12);
    statusRow->addWidget(m_preparing);
    statusRow->addWidget(m_stop);
    statusRow->addSpacing(12);
    statusRow->addWidget(m_notes, 1);
    layout->addWidget(status);

    m_view->setFocus();
}

// Before any engine exists, or after its construction failed, callers get the empty m_none, so
// every caller can read a result without checking m_engine.
const TPreparedReport& TReportPreviewFrm::Report() const
{
    return m_engine ? m_engine->Result() : m_none;
}

// Example: the engine holds 5 pages and is still working, so 4 are shown; once complete or
// stopped, all 5 are.
int TReportPreviewFrm::ShownPages() const
{
    // The engine's last page is still being filled until the report is complete; once the
    // preparation stopped, it holds all there will be.
    const TPreparedReport& r = Report();
    if (r.complete || m_stopped)
        return r.PageCount();
    return std::max(0, r.PageCount() - 1);
}

int TReportPreviewFrm::CurrentPage() const { return m_view->CurrentPage(); }

// Clamps to the shown pages, so "next" on the last page stays there and "previous" on the first
// does nothing; with no pages nothing happens.
void TReportPreviewFrm::GoToPage(int index)
{
    if (ShownPages() == 0)
        return;
    m_view->GoToPage(std::clamp(index, 0, ShownPages() - 1));
}

// The view lets go of the old result before the engine that owns it is destroyed. Find, thumbnail
// and refresh state are cleared so that nothing from the old run refers to pages of the new one.
// An engine constructor that raises EError leaves m_engine null and goes through Failed.
void TReportPreviewFrm::StartPreparing()
{
    m_stepTimer.stop();
    m_thumbTimer.stop();
    m_view->SetReport(nullptr, 0);
    m_engine.reset();
    m_stopped = false;
    m_failed = false;
    m_findPage = m_findOp = -1;
    m_lastShown = -1;
    m_lastComplete = false;
    m_thumbs->clear();
    m_thumbDone.clear();
    try {
        m_engine = std::make_unique<TReportEngine>(m_template, m_data, m_variables, m_title);
    } catch (const EError& e) {
        Failed(e.Message());
        return;
    }
    // The view gets the result with no pages shown yet; RefreshPages then sets the real count.
    m_view->SetReport(&m_engine->Result(), 0);
    m_stepTimer.start();
    RefreshPages();
}

void TReportPreviewFrm::StepTimeout() { StepOnce(StepBudgetMs); }

// Returns true when nothing more will come: no engine, already stopped, an error, or the engine
// reporting it finished. A finish without a complete report is taken as stopped, so ShownPages
// then counts the last page too.
bool TReportPreviewFrm::StepOnce(int budgetMs)
{
    if (!m_engine || m_stopped)
        return true;
    bool finished = false;
    try {
        finished = m_engine->Step(budgetMs);
    } catch (const EError& e) {
        Failed(e.Message());
        return true;
    }
    if (finished) {
        m_stepTimer.stop();
        if (!Report().complete)
            m_stopped = true;
    }
    RefreshPages();
    return finished;
}

// m_failed stays set until the next StartPreparing; PrepareRest then asks before printing or
// exporting an incomplete report.
void TReportPreviewFrm::Failed(const QString& message)
{
    // The engine cannot go on after an error; what it has prepared stays readable.
    m_stepTimer.stop();
    m_stopped = true;
    m_failed = true;
    if (m_engine)
        m_engine->Cancel();
    RefreshPages();
    ShowError(message);
    if (Report().PageCount() == 0) {
        // Nothing to look at: the window goes, once its caller has shown it.
        QTimer::singleShot(0, this, [this] { reject(); });
    }
}

// Does nothing when nothing is being prepared: no engine, already stopped, or complete.
void TReportPreviewFrm::StopPreparing()
{
    if (!m_engine || m_stopped || Report().complete)
        return;
    m_stepTimer.stop();
    m_engine->Cancel();
    m_stopped = true;
    RefreshPages();
    Say(QStringLiteral("已停止准备，显示已准备好的 %1 页").arg(ShownPages()));
}

// Called after each step and state change. It keeps the view, the thumbnail list, the spin box
// range and the page total in step with ShownPages, and restarts thumbnail drawing when some are
// missing.
void TReportPreviewFrm::RefreshPages()
{
    const TPreparedReport& r = Report();
    const int shown = ShownPages();
    // Pages drawn before the report was complete show a page total that was not final yet,
    // and a second pass replaces the pages altogether.
    if (shown < m_lastShown || r.complete != m_lastComplete)
        InvalidateThumbs();
    m_lastShown = shown;
    m_lastComplete = r.complete;

    // Without an engine the view gets no report at all, not the empty m_none.
    m_view->SetReport(m_engine ? &r : nullptr, shown);

    // Removing items, adding items and changing the range all emit signals that would otherwise
    // navigate.
    m_syncing = true;
    while (m_thumbs->count() > shown)
        delete m_thumbs->takeItem(m_thumbs->count() - 1);
    if (m_thumbs->count() < shown) {
        // A white portrait rectangle of 71 × 140 pixels (100 × 5 / 7 in integers) shows until
        // RenderSomeThumbs draws the real page.
        QPixmap blank(ThumbWidth * 5 / 7, ThumbHeight);
        blank.fill(Qt::white);
        const QIcon placeholder(blank);
        for (int i = m_thumbs->count(); i < shown; ++i)
            m_thumbs->addItem(new QListWidgetItem(placeholder, QString::number(i + 1)));
    }
    // resize keeps the flags of existing pages and adds new ones as not drawn; shrinking drops
    // those of removed pages.
    m_thumbDone.resize(size_t(shown), false);
    m_page->setRange(shown ? 1 : 0, shown);
    m_syncing = false;
    m_pageCount->setText(QStringLiteral(" / %1 ").arg(shown));
    if (std::find(m_thumbDone.begin(), m_thumbDone.end(), false) != m_thumbDone.end())
        m_thumbTimer.start();
    // Called even when the page did not change, to put the spin box, the thumbnail selection and
    // the status text right for the new count.
    PageChanged(m_view->CurrentPage());
}

// The view reports -1 when it has no page; the controls are then left as they are, but the status
// is still updated.
void TReportPreviewFrm::PageChanged(int index)
{
    m_syncing = true;
    if (index >= 0) {
        m_page->setValue(index + 1);
        m_thumbs->setCurrentRow(index);
    }
    m_syncing = false;
    UpdateStatus();
}

// The page number is 1-based and 0 when nothing is shown. The preparing text counts PageCount,
// which includes the page still being filled. The last message from Say is listed before the
// report's own notes.
void TReportPreviewFrm::UpdateStatus()
{
    const int shown = ShownPages();
    m_status->setText(QStringLiteral("第 %1 页 / 共 %2 页")
                          .arg(shown ? m_view->CurrentPage() + 1 : 0)
                          .arg(shown));
    const bool preparing = Preparing();
    m_preparing->setVisible(preparing);
    m_stop->setVisible(preparing);
    if (preparing)
        m_preparing->setText(QStringLiteral("正在准备... 已 %1 页").arg(Report().PageCount()));
    QStringList notes = Report().notes;
    if (!m_said.isEmpty())
        notes.prepend(m_said);
    m_notes->setText(notes.join(QStringLiteral("；")));
}

// The message stays until the next Say replaces it; PageSetup clears it before starting again.
void TReportPreviewFrm::Say(const QString& text)
{
    m_said = text;
    UpdateStatus();
}

// Marks every thumbnail as needing to be drawn again; the item list and its placeholders stay.
void TReportPreviewFrm::InvalidateThumbs()
{
    std::fill(m_thumbDone.begin(), m_thumbDone.end(), false);
}

// Draws at most ThumbsPerRound thumbnails per timer tick, those intersecting the list's viewport
// first, then the rest from the first page on; the timer stops once none is left.
void TReportPreviewFrm::RenderSomeThumbs()
{
    // Taking the smaller count keeps the index inside both the list and m_thumbDone, which
    // RefreshPages sizes to the shown pages.
    const int shown = std::min(ShownPages(), m_thumbs->count());
    // Those in sight first, then the rest in order.
    std::vector<int> wanted;
    const QRect sight = m_thumbs->viewport()->rect();
    for (int i = 0; i < shown && int(wanted.size()) < ThumbsPerRound; ++i) {
        if (!m_thumbDone[size_t(i)] && m_thumbs->visualItemRect(m_thumbs->item(i)).intersects(sight))
            wanted.push_back(i);
    }
    for (int i = 0; i < shown && int(wanted.size()) < ThumbsPerRound; ++i) {
        if (!m_thumbDone[size_t(i)] && std::find(wanted.begin(), wanted.end(), i) == wanted.end())
            wanted.push_back(i);
    }
    if (wanted.empty()) {
        m_thumbTimer.stop();
        return;
    }
    const TPreparedReport& r = Report();
    for (int i : wanted) {
        const TPreparedPage& page = r.pages[size_t(i)];
        // The scale fits the page inside 100 × 140 px keeping its shape: a 794 × 1123 px page
        // gives k = min(0.126, 0.1247) = 0.1247, about 99 × 140 px. A page size of 0 is treated as
        // 1 to avoid dividing by zero.
        const double k = std::min(ThumbWidth / std::max(1.0, page.widthPx),
                                  ThumbHeight / std::max(1.0, page.heightPx));
        QImage image(std::max(1, int(std::ceil(page.widthPx * k))),
                     std::max(1, int(std::ceil(page.heightPx * k))),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The page is drawn in its own 96 dpi pixel coordinates; the painter's scale does the
        // shrinking.
        p.scale(k, k);
        PageRenderer::DrawPage(p, r, i);
        p.end();
        m_thumbs->item(i)->setIcon(QIcon(QPixmap::fromImage(image)));
        m_thumbDone[size_t(i)] = true;
    }
}

// Accept, reject and Escape all end here, so an unfinished preparation is always cancelled when
// the window closes.
void TReportPreviewFrm::done(int result)
{
    // Closing the window ends the work behind it.
    m_stepTimer.stop();
    m_thumbTimer.stop();
    if (m_engine && !Report().complete) {
        m_engine->Cancel();
        m_stopped = true;
    }
    QDialog::done(result);
}

// Only keys that the focused child left unhandled arrive here, so Home and End inside the page box
// or the find field still move the cursor.
void TReportPreviewFrm::keyPressEvent(QKeyEvent* event)
{
    // Keys the fields above did not want turn the pages, wherever the focus is.
    if (event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_PageUp:
            GoToPage(CurrentPage() - 1);
            return;
        case Qt::Key_PageDown:
            GoToPage(CurrentPage() + 1);
            return;
        case Qt::Key_Home:
            GoToPage(0);
            return;
        case Qt::Key_End:
            GoToPage(ShownPages() - 1);
            return;
        case Qt::Key_Escape:
            // Escape inside the find bar closes only the bar; elsewhere it falls through to
            // QDialog, which rejects the dialog.
            if (m_findBar->isVisible() && m_findBar->isAncestorOf(focusWidget())) {
                m_findBar->hide();
                m_view->setFocus();
                return;
            }
            break;
        default:
            break;
        }
    }
    QDialog::keyPressEvent(event);
}

// ------------------------------------------------------------------------------------------
// Find

void TReportPreviewFrm::ShowFind()
{
    // Selecting the old text lets new typing replace it.
    m_findBar->show();
    m_find->setFocus();
    m_find->selectAll();
}

// With nothing to look for, F3 opens the find bar instead of searching.
void TReportPreviewFrm::FindNext()
{
    if (m_find->text().isEmpty())
        ShowFind();
    else
        FindText(m_find->text(), true);
}

void TReportPreviewFrm::FindPrevious()
{
    if (m_find->text().isEmpty())
        ShowFind();
    else
        FindText(m_find->text(), false);
}

// Searches the text drawing operations of the shown pages, case-insensitively, for `text`, once
// round the report starting just behind the last match. m_findPage and m_findOp remember that
// match; new text, or a match on a page no longer shown, starts again from the page on screen.
// Returns whether a match was found and highlighted.
bool TReportPreviewFrm::FindText(const QString& text, bool forward)
{
    const int n = ShownPages();
    if (text.isEmpty() || n == 0)
        return false;
    if (text != m_findText || m_findPage >= n) {
        m_findText = text;
        m_findPage = m_findOp = -1;
    }
    const TPreparedReport& r = Report();
    auto matches = [&](int page, int op) {
        const TDrawOp& o = r.pages[size_t(page)].ops[size_t(op)];
        if (o.kind != TDrawOp::Kind::Text)
            return false;
        // Matches against the text as printed on that page, with the page number (page + 1) and
        // the shown total n passed for its page marks.
        QString shown = ResolvePageMarks(o.text, page + 1, n);
        if (shown.contains(text, Qt::CaseInsensitive))
            return true;
        // A phrase the engine broke over two lines is still one phrase to the reader.
        return shown.remove(QLatin1Char('\n')).contains(text, Qt::CaseInsensitive);
    };

    // From behind the last match (or the page on screen), once round the report.
    const int startPage = m_findPage >= 0 ? m_findPage : std::max(0, CurrentPage());
    const int startOps = int(r.pages[size_t(startPage)].ops.size());
    const int startOp = m_findPage >= 0 ? m_findOp + (forward ? 1 : -1)
                                        : (forward ? 0 : startOps - 1);
    // k runs from 0 to n inclusive, so the starting page is visited twice: first from startOp on,
    // and at k == n for the operations on the other side of startOp. Example, n = 3, start page 1,
    // forward: pages 1, 2, 0, then 1 again for ops 0 to startOp - 1.
    for (int k = 0; k <= n; ++k) {
        // Backward, k % n keeps the subtraction within one round: n = 3, start 1 gives pages 1, 0,
        // 2, 1.
        const int page = forward ? (startPage + k) % n : (startPage - k % n + n) % n;
        const int count = int(r.pages[size_t(page)].ops.size());
        int from, to; // inclusive, in the direction of the search
        if (forward) {
            from = k == 0 ? startOp : 0;
            to = k == n ? std::min(startOp - 1, count - 1) : count - 1;
            // startOp may be -1 or past the end after a match on the first or last operation; the
            // max and min on `from` bring it back in range.
            for (int op = std::max(0, from); op <= to; ++op) {
                if (matches(page, op)) {
                    m_findPage = page;
                    m_findOp = op;
                    goto found;
                }
            }
        } else {
            from = k == 0 ? startOp : count - 1;
            to = k == n ? std::max(startOp + 1, 0) : 0;
            for (int op = std::min(from, count - 1); op >= to; --op) {
                if (matches(page, op)) {
                    m_findPage = page;
                    m_findOp = op;
                    goto found;
                }
            }
        }
    }
    Say(QStringLiteral("找不到“%1”").arg(text));
    return false;

// The view highlights the matched operation's rectangle on its page, and the "not found" message
// is cleared.
found:
    const TDrawOp& o = r.pages[size_t(m_findPage)].ops[size_t(m_findOp)];
    m_view->SetHighlight(m_findPage, QRectF(o.x, o.y, o.w, o.h));
    Say(QString());
    return true;
}

// ------------------------------------------------------------------------------------------
// Preparing the rest before printing or exporting

bool TReportPreviewFrm::PrepareRest()
{
    // After a stop or an error, the pages there are are all there will be, and still worth
    // printing.
    if (!m_engine)
        return false;
    // Asks with No as the default answer, so Enter does not print an incomplete report.
    if (m_failed) {
        // What leaves the office must not look whole when it is not.
        return Messages().Ask(TMessageService::Icon::Warning, MessageTitle(),
                              QStringLiteral("报表在准备时出错，只准备了前 %1 页，内容不完整。\n仍要继续吗?")
                                  .arg(Report().PageCount()),
                              TMessageService::Yes | TMessageService::No,
                              TMessageService::No) == TMessageService::Yes;
    }
    if (m_stopped || Report().complete)
        return true;
    // The background timer pauses while this loop drives the engine, so Step is never entered from
    // two places.
    m_stepTimer.stop();
    TReportEngine* engine = m_engine.get();
    QProgressDialog progress(QStringLiteral("正在准备报表..."), QStringLiteral("取消"), 0, 0, this);
    progress.setWindowTitle(windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    // The dialog is never given a value, so it would not show itself; the loop shows it by hand
    // once 400 ms have gone by.
    progress.setMinimumDuration(400);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    QElapsedTimer clock;
    clock.start();
    bool cancelled = false;
    while (!StepOnce(100)) {
        progress.setLabelText(QStringLiteral("正在准备... 已 %1 页").arg(Report().PageCount()));
        if (!progress.isVisible() && clock.elapsed() >= 400)
            progress.show();
        // Lets the cancel button and the rest of the window react; that is also why the engine
        // might be replaced or stopped by the time the check below runs.
        QCoreApplication::processEvents();
        if (progress.wasCanceled() || m_engine.get() != engine || m_stopped) {
            cancelled = true;
            break;
        }
    }
    progress.close();
    // If the same engine is still running, the background timer takes over again; if a stop or a
    // new engine came in meanwhile, they are left as they are.
    if (cancelled) {
        // Only the printing or export was given up; the preview goes on preparing.
        if (m_engine.get() == engine && !m_stopped)
            m_stepTimer.start();
        UpdateStatus();
        return false;
    }
    // A StepOnce that ended in an error also ends the loop, and is reported here as false.
    return !m_failed;
}

// ------------------------------------------------------------------------------------------
// Printing

void TReportPreviewFrm::SetPrinterPage(QPrinter& printer, int pageIndex) const
{
    const TPreparedPage& page = Report().pages[size_t(pageIndex)];
    const double w = page.widthPx * MmPerPx, h = page.heightPx * MmPerPx;
    const bool landscape = w > h;
    const QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    const QPageLayout layout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                             QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // When the printer does not take the whole layout, at least the size and the orientation are
    // set.
    if (!printer.setPageLayout(layout)) {
        printer.setPageSize(size);
        printer.setPageOrientation(layout.orientation());
    }
}

// fromPage and toPage are 1-based; 0 or less means from the first page or to the last, and toPage
// is cut to the shown pages. A range lying wholly outside them raises EError.
void TReportPreviewFrm::PrintTo(QPrinter& printer, int fromPage, int toPage)
{
    const int n = ShownPages();
    if (n == 0)
        throw EError(QStringLiteral("报表没有可打印的页。"));
    const int first = fromPage <= 0 ? 1 : fromPage;
    const int last = toPage <= 0 ? n : std::min(toPage, n);
    if (first > last)
        throw EError(QStringLiteral("打印范围 %1 - %2 中没有报表的页（共 %3 页）。")
                         .arg(fromPage).arg(toPage).arg(n));

    // Drawing starts at the paper's corner, as the page was laid out; the printer's own margins
    // are in the report's margins already.
    printer.setFullPage(true);
    // When the printer makes its own copies each page is drawn once; otherwise the pages are
    // repeated here as many times as asked.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    std::vector<int> order;
    // Pages 1 to 2 in two copies: collated 1, 2, 1, 2; otherwise 1, 1, 2, 2. Indices are stored
    // 0-based.
    if (printer.collateCopies()) {
        for (int c = 0; c < copies; ++c)
            for (int p = first; p <= last; ++p)
                order.push_back(p - 1);
    } else {
        for (int p = first; p <= last; ++p)
            for (int c = 0; c < copies; ++c)
                order.push_back(p - 1);
    }

    // Must come before painter.begin so that the first sheet already has the right paper; each
    // later page is set before newPage, since pages may differ in size.
    SetPrinterPage(printer, order.front());
    QPainter painter;
    if (!painter.begin(&printer))
        throw EError(QStringLiteral("无法开始打印：打印机没有准备好。"));
    const TPreparedReport& r = Report();
    for (size_t k = 0; k < order.size(); ++k) {
        if (k > 0) {
            SetPrinterPage(printer, order[k]);
            if (!printer.newPage()) {
                painter.end();
                throw EError(QStringLiteral("打印第 %1 页时出错。").arg(order[k] + 1));
            }
        }
        // save and restore keep the scale from compounding from one page to the next.
        painter.save();
        // The report is drawn in 96 dpi pixels; the factor from ScaleFor for the printer's
        // resolution converts them to the printer's dots.
        const double s = PageRenderer::ScaleFor(printer.resolution());
        painter.scale(s, s);
        PageRenderer::DrawPage(painter, r, order[k]);
        painter.restore();
    }
    painter.end();
    // Some failures show only in the printer's state after painting ends.
    if (printer.printerState() == QPrinter::Error)
        throw EError(QStringLiteral("打印失败。"));
}

void TReportPreviewFrm::Print()
{
    // Preparation is finished first, so the dialog's page range covers the final page count.
    if (!PrepareRest())
        return;
    const int n = ShownPages();
    if (n == 0) {
        ShowInfo(QStringLiteral("报表没有可打印的页。"));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_title);
    // The dialog opens with the paper of the page on screen.
    SetPrinterPage(printer, std::max(0, CurrentPage()));
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    dialog.setMinMax(1, n);
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCurrentPage |
                      QAbstractPrintDialog::PrintCollateCopies |
                      QAbstractPrintDialog::PrintToFile);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return;
    // All pages leaves both at 0, which PrintTo reads as the whole report; the current page
    // becomes its 1-based number.
    int from = 0, to = 0;
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        from = printer.fromPage();
        to = printer.toPage();
        break;
    case QPrinter::CurrentPage:
        from = to = std::max(0, CurrentPage()) + 1;
        break;
    default:
        break;
    }
    try {
        PrintTo(printer, from, to);
    } catch (const EError& e) {
        ShowError(e.Message());
        return;
    }
    Say(QStringLiteral("已送往打印机"));
}

// ------------------------------------------------------------------------------------------
// Page set-up

void TReportPreviewFrm::PageSetup()
{
    if (m_template.pages.empty())
        return;
    const TReportPage& first = m_template.pages.front();
    TPaperChoice choice;
    choice.landscape = first.landscape;
    // The dialog works with the smaller side as the width and keeps the orientation separate.
    choice.widthMm = std::min(first.paperWidthMm, first.paperHeightMm);
    choice.heightMm = std::max(first.paperWidthMm, first.paperHeightMm);
    choice.leftMm = first.leftMarginMm;
    choice.rightMm = first.rightMarginMm;
    choice.topMm = first.topMarginMm;
    choice.bottomMm = first.bottomMarginMm;
    TPreviewPageSetupDlg dialog(choice, this);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return;
    choice = dialog.Choice();
    // The template's sizes are as printed, the orientation applied.
    for (TReportPage& page : m_template.pages) {
        page.landscape = choice.landscape;
        // Stored as printed: choosing landscape A4 (210 × 297) gives paperWidthMm 297 and
        // paperHeightMm 210.
        page.paperWidthMm = choice.landscape ? choice.heightMm : choice.widthMm;
        page.paperHeightMm = choice.landscape ? choice.widthMm : choice.heightMm;
        page.leftMarginMm = choice.leftMm;
        page.rightMarginMm = choice.rightMm;
        page.topMarginMm = choice.topMm;
        page.bottomMarginMm = choice.bottomMm;
    }
    m_said.clear();
    StartPreparing();
}

// ------------------------------------------------------------------------------------------
// Exports

bool TReportPreviewFrm::Export(TExportKind kind)
{
    const TExportFormat& format = ExportFormats[int(kind)];
    if (!PrepareRest())
        return false;
    if (ShownPages() == 0) {
        ShowInfo(QStringLiteral("报表没有可导出的页。"));
        return false;
    }
    const QString suffix = QLatin1String(format.suffix);
    QString path = AskSaveFileName(this, QStringLiteral("导出为") + QString::fromUtf8(format.caption),
                                   FileNameOf(m_title) + QLatin1Char('.') + suffix,
                                   QString::fromUtf8(format.filter));
    if (path.isEmpty())
        return false;
    const QString typed = QFileInfo(path).suffix().toLower();
    // A typed ".jpeg" is kept as it is; every other name goes through WithDefaultSuffix with the
    // format's own suffix.
    if (!(kind == TExportKind::Jpeg && typed == QLatin1String("jpeg")))
        path = DataExport::WithDefaultSuffix(path, suffix);

    const TPreparedReport& r = Report();
    QProgressDialog progress(QStringLiteral("正在导出到 %1 ...").arg(QFileInfo(path).fileName()),
                             QStringLiteral("取消"), 0, r.PageCount(), this);
    progress.setWindowTitle(windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // Each exporter reports its progress here; processEvents keeps the cancel button alive, and a
    // false return asks the exporter to stop.
    const ReportExport::TProgress step = [&progress](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    };
    QStringList written;
    bool ok = false;
    try {
        switch (kind) {
        case TExportKind::Pdf:
            ok = ReportExport::ToPdf(r, path, step, m_title);
            break;
        case TExportKind::Xlsx:
            ok = ReportExport::ToXlsx(r, path, step);
            break;
        case TExportKind::Rtf:
            ok = ReportExport::ToRtf(r, path, step);
            break;
        case TExportKind::Jpeg:
            ok = ReportExport::ToImages(r, path, "JPEG", 150, &written, step);
            break;
        case TExportKind::Png:
            ok = ReportExport::ToImages(r, path, "PNG", 150, &written, step);
            break;
        }
    } catch (const EError& e) {
        progress.close();
        ShowError(e.Message());
        return false;
    }
    progress.close();
    // The exporters report false when the progress callback asked them to stop, so this is treated
    // as a cancel, not an error.
    if (!ok) {
        Say(QStringLiteral("导出已取消"));
        return false;
    }
    // Image exports may write several files and list them in `written`; the first one is offered
    // for opening, and the message names how many there are.
    const QString opened = written.isEmpty() ? path : written.front();
    const QString where = written.size() > 1
                              ? QStringLiteral("%1 等 %2 个文件")
                                    .arg(QDir::toNativeSeparators(opened))
                                    .arg(written.size())
                              : QDir::toNativeSeparators(opened);
    Say(QStringLiteral("已导出到 ") + where);
    if (Messages().Ask(TMessageService::Icon::Question, MessageTitle(),
                       QStringLiteral("报表已导出到\n%1\n是否现在打开？").arg(where),
                       TMessageService::Yes | TMessageService::No,
                       TMessageService::Yes) == TMessageService::Yes) {
        if (!OpenDocument(opened))
            ShowInfo(QStringLiteral("没有能打开 %1 的程序。").arg(QDir::toNativeSeparators(opened)));
    }
    return true;
}
