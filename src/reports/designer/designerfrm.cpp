/*
 * Runs the report designer as a dialog: a QMainWindow embedded in it holds the design view over a
 * scene, a data tree dock and a property inspector dock, all working on one TDesignDocument made
 * from the caller's template. Commands are QActions registered by name in m_actions and shared by
 * the menus and the two tool bars. UpdateCommands enables or disables them from the scene's
 * selection. Edits go through the document, whose Changed signal refreshes the title and commands,
 * while the scene's selection signal refreshes the inspector, the status line and the tab order.
 * Commands catch EError and show it in a message box, and closing asks about unsaved changes
 * first.
 */
#include "reports/designer/designerfrm.h"

#include "data/errors.h"
#include "data/messages.h"
#include "reports/designer/datatree.h"
#include "reports/designer/designitems.h"
#include "reports/designer/designproperties.h"
#include "reports/designer/designscene.h"
#include "reports/designer/designview.h"
#include "reports/designer/expressioneditor.h"
#include "reports/designer/propertypanel.h"
#include "reports/previewpagesetup.h"
#include "reports/reportpreviewfrm.h"
#include "widgets/modal.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QSaveFile>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

// Filter for opening and saving templates; SaveAs appends ".fr3" itself when the chosen name has
// no suffix.
const QString TemplateFilter = QStringLiteral("Fr3文件 (*.Fr3 *.fr3);;所有文件 (*)");
// Filter offered by InsertPicture; the file is then read with QImage, and a file it cannot read is
// reported as an error.
const QString PictureFilter =
    QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif);;所有文件 (*)");
// A picture put in larger than this many pixels is scaled down to it.
constexpr double MaxPictureSide = 240;

// Formats a length in scene pixels as millimetres with one decimal, for the status line; for
// example, a length that PixelsToMm turns into 12.34 shows as "12.3".
QString Mm(double px)
{
    return QString::number(PixelsToMm(px), 'f', 1);
}

} // namespace

// Data sets and caller variables are moved into members before any widget exists, because the tree
// and inspector are given references to m_data and m_variables rather than copies.
TReportDesignerFrm::TReportDesignerFrm(TReportTemplate& report, std::vector<TReportData> data,
                                       std::vector<std::pair<QString, QString>> variables,
                                       const QString& title, QWidget* parent)
    : QDialog(parent), m_report(report), m_data(std::move(data)),
      m_callerVariables(std::move(variables)), m_title(title),
      m_doc(std::make_unique<TDesignDocument>(report))
{
    setObjectName(QStringLiteral("ReportDesignerFrm"));
    // Adds a maximise button to the dialog's title bar and removes the context-help button.
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    resize(1200, 800);
    // Must run before BuildUi: the tree and inspector are built over m_variables and keep
    // referring to it.
    MergeVariables();
    QStringList names;
    for (const TReportData& d : m_data)
        names << d.name;
    m_doc->SetDataSetNames(names);
    BuildUi();
    UpdateTitle();
    UpdateZoom();
    // Running the selection handler once with the empty selection fills the status text, loads the
    // inspector and leaves the selection-dependent commands disabled.
    SelectionChanged();
    m_view->setFocus();
}

void TReportDesignerFrm::MergeVariables()
{
    // The data tree and the expression editors offer the template's own variables beside the
    // caller's. Assigned in place: the inspector holds on to the list.
    m_variables = m_callerVariables;
    // Template variables follow the caller's. A name present in both lists appears twice, since
    // nothing here removes duplicates.
    for (const auto& variable : m_doc->Report().variables)
        m_variables.push_back(variable);
}

TReportDesignerFrm::~TReportDesignerFrm()
{
    // The views hold the document by reference: they go first, and without telling this
    // window, whose inspector may already be gone when the canvas empties.
    m_scene->disconnect(this);
    // Deleting the main window destroys the scene, view, docks and their widgets here, while m_doc
    // is still alive (it is a member, destroyed only after this body); the pointer is cleared so
    // no later code sees it dangling.
    delete m_main;
    m_main = nullptr;
}

// The scene must exist before BuildActions, which reads its grid and snap settings. The signal
// connections come last, after every widget they touch has been made.
void TReportDesignerFrm::BuildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_main = new QMainWindow(this);
    // Flagged as a plain child widget, the main window sits inside the dialog's layout instead of
    // opening as a window of its own, and still gives docks, tool bars and a status bar.
    m_main->setWindowFlags(Qt::Widget);
    layout->addWidget(m_main);

    m_scene = new TDesignScene(*m_doc, m_main);
    m_view = new TDesignView(m_scene, m_main);
    m_main->setCentralWidget(m_view);

    auto* treeDock = new QDockWidget(QStringLiteral("数据"), m_main);
    treeDock->setObjectName(QStringLiteral("dckData"));
    // Movable only: the docks cannot be closed or floated, so neither panel can be lost from the
    // window.
    treeDock->setFeatures(QDockWidget::DockWidgetMovable);
    m_tree = new TDataTree(m_data, m_variables, treeDock);
    treeDock->setWidget(m_tree);
    m_main->addDockWidget(Qt::LeftDockWidgetArea, treeDock);

    auto* inspectorDock = new QDockWidget(QStringLiteral("属性"), m_main);
    inspectorDock->setObjectName(QStringLiteral("dckProperties"));
    inspectorDock->setFeatures(QDockWidget::DockWidgetMovable);
    // The inspector works on the same document, data and variable list as the scene and tree.
    m_inspector = new TObjectInspector(*m_doc, m_data, m_variables, inspectorDock);
    inspectorDock->setWidget(m_inspector);
    m_main->addDockWidget(Qt::RightDockWidgetArea, inspectorDock);
    // Starting widths of the side docks: 220 pixels for the data tree and 300 for the inspector.
    m_main->resizeDocks({treeDock, inspectorDock}, {220, 300}, Qt::Horizontal);

    m_selectionInfo = new QLabel(m_main);
    m_selectionInfo->setObjectName(QStringLiteral("lblSelection"));
    m_zoomInfo = new QLabel(m_main);
    m_zoomInfo->setObjectName(QStringLiteral("lblZoom"));
    // Stretch factor 1 lets the selection text take the free width, and the permanent zoom label
    // stays at the right end.
    m_main->statusBar()->addWidget(m_selectionInfo, 1);
    m_main->statusBar()->addPermanentWidget(m_zoomInfo);

    BuildActions();
    BuildMenusAndBars();


    connect(m_scene, &TDesignScene::SelectionIdsChanged, this,
            &TReportDesignerFrm::SelectionChanged);
    connect(m_scene, &TDesignScene::EditTextRequested, this, &TReportDesignerFrm::EditText);
    // Activating a band's title hands the keyboard to the inspector's first row, so the band's
    // properties can be typed straight away.
    connect(m_scene, &TDesignScene::BandTitleActivated, this, [this] {
        m_inspector->FocusFirstRow();
    });
    // When the scene ends an insert, all insert buttons are released; InsertObject checks one
    // again at the start of each insert.
    connect(m_scene, &TDesignScene::InsertFinished, this, [this] {
        for (QAction* a : std::as_const(m_insertActions))
            a->setChecked(false);
    });
    connect(m_view, &TDesignView::ZoomChanged, this, &TReportDesignerFrm::UpdateZoom);
    // Any document change may alter the modified mark and which commands apply.
    connect(m_doc.get(), &TDesignDocument::Changed, this, [this] {
        UpdateTitle();
        UpdateCommands();
    });
    // Reaching or leaving the undo stack's clean state also updates the modified mark in the
    // title.
    connect(m_doc->UndoStack(), &QUndoStack::cleanChanged, this, &TReportDesignerFrm::UpdateTitle);
    connect(m_tree, &TDataTree::Chosen, this, [this](const TDataTreeEntry& entry) {
        // Enter on a field puts it on the band in use, for those who design by keyboard.
        const TDesignId band = TargetBand();
        // Without any band, TargetBand gives 0 and the chosen entry is ignored. Otherwise the
        // entry is dropped at the top-left corner of that band's area.
        if (band)
            m_scene->Drop(entry, m_scene->BandArea(band).topLeft());
    });
}

// Creates an action owned by the dialog, registers it in m_actions under its object name and adds
// it to the dialog. With a widget-with-children context, its shortcuts work wherever the focus is
// inside the dialog. A theme icon is looked up only when a name is given. A null slot leaves the
// action unconnected, for callers that connect toggled themselves. A second action with the same
// name replaces the first in m_actions.
QAction* TReportDesignerFrm::AddAction(const char* name, const QString& text, const QString& icon,
                                       const QList<QKeySequence>& keys,
                                       std::function<void()> slot)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    if (!icon.isEmpty())
        action->setIcon(QIcon::fromTheme(icon));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    if (slot)
        connect(action, &QAction::triggered, this, [slot = std::move(slot)] { slot(); });
    addAction(action);
    m_actions.insert(action->objectName(), action);
    return action;
}

void TReportDesignerFrm::BuildActions()
{
    QStyle* s = style();
    // QIcon::fromTheme gives a null icon when the current theme lacks the name; such actions get a
    // standard style icon instead.
    auto withFallback = [s](QAction* a, QStyle::StandardPixmap fallback) {
        if (a->icon().isNull())
            a->setIcon(s->standardIcon(fallback));
    };

    AddAction("actNew", QStringLiteral("新建(&N)"), QStringLiteral("document-new"), {}, nullptr)
        ->setEnabled(false);
    withFallback(AddAction("actOpen", QStringLiteral("打开(&O)..."), QStringLiteral("document-open"),
                           {QKeySequence::Open}, [this] { OpenFile(); }),
                 QStyle::SP_DialogOpenButton);
    withFallback(AddAction("actSave", QStringLiteral("保存(&S)"), QStringLiteral("document-save"),
                           {QKeySequence::Save}, [this] { Save(); }),
                 QStyle::SP_DialogSaveButton);
    AddAction("actSaveAs", QStringLiteral("另存为(&A)..."), QStringLiteral("document-save-as"), {},
              [this] { SaveAs(); });
    withFallback(AddAction("actPageSetup", QStringLiteral("页面设置(&U)..."),
                           QStringLiteral("document-page-setup"), {}, [this] { PageSetup(); }),
                 QStyle::SP_FileDialogDetailedView);
    withFallback(AddAction("actPreview", QStringLiteral("预览(&V)"),
                           QStringLiteral("document-print-preview"),
                           {QKeySequence(Qt::CTRL | Qt::Key_P)}, [this] { PreviewReport(); }),
                 QStyle::SP_FileDialogContentsView);
    AddAction("actClose", QStringLiteral("关闭(&C)"), QStringLiteral("window-close"), {},
              [this] { reject(); });

    QUndoStack* undo = m_doc->UndoStack();
    // QUndoStack makes these two actions itself and keeps their text and enabled state in step
    // with the stack. They therefore bypass AddAction and UpdateCommands, and are registered by
    // hand only so they can be found by name.
    QAction* undoAction = undo->createUndoAction(this, QStringLiteral("撤销"));
    undoAction->setObjectName(QStringLiteral("actUndo"));
    undoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    undoAction->setIcon(QIcon::fromTheme(QStringLiteral("edit-undo"),
                                         s->standardIcon(QStyle::SP_ArrowBack)));
    addAction(undoAction);
    m_actions.insert(undoAction->objectName(), undoAction);
    QAction* redoAction = undo->createRedoAction(this, QStringLiteral("重做"));
    redoAction->setObjectName(QStringLiteral("actRedo"));
    // Ctrl+Y and Ctrl+Shift+Z both redo.
    redoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    redoAction->setIcon(QIcon::fromTheme(QStringLiteral("edit-redo"),
                                         s->standardIcon(QStyle::SP_ArrowForward)));
    addAction(redoAction);
    m_actions.insert(redoAction->objectName(), redoAction);

    AddAction("actCut", QStringLiteral("剪切(&T)"), QStringLiteral("edit-cut"), {QKeySequence::Cut},
              [this] { Cut(); });
    AddAction("actCopy", QStringLiteral("复制(&C)"), QStringLiteral("edit-copy"),
              {QKeySequence::Copy}, [this] { Copy(); });
    AddAction("actPaste", QStringLiteral("粘贴(&P)"), QStringLiteral("edit-paste"),
              {QKeySequence::Paste}, [this] { Paste(); });
    withFallback(AddAction("actDelete", QStringLiteral("删除(&D)"), QStringLiteral("edit-delete"),
                           {QKeySequence(Qt::Key_Delete)}, [this] { DeleteSelection(); }),
                 QStyle::SP_TrashIcon);
    AddAction("actSelectAll", QStringLiteral("全选(&A)"), QStringLiteral("edit-select-all"),
              {QKeySequence::SelectAll}, [this] { SelectAll(); });

    // Object kinds placed by clicking or dragging on the canvas. Each gets a checkable action,
    // collected in m_insertActions so they can all be released together.
    struct TInsert
    {
        const char* name;
        const char* text;
        const char* icon;
        TObjectKind kind;
    };
    // The order and names here must stay in step with the names table in InsertObject, which maps
    // a kind back to its action by position.
    const TInsert inserts[] = {
        {"actInsertText", "文本(&T)", "insert-text", TObjectKind::Memo},
        {"actInsertLine", "线条(&L)", "draw-line", TObjectKind::Line},
        {"actInsertRect", "矩形(&R)", "draw-rectangle", TObjectKind::Shape},
    };
    for (const TInsert& i : inserts) {
        const TObjectKind kind = i.kind;
        // Texts are UTF-8 byte literals and are decoded as such; icon names are plain ASCII.
        QAction* a = AddAction(i.name, QString::fromUtf8(i.text), QLatin1String(i.icon), {},
                               [this, kind] { InsertObject(kind); });
        a->setCheckable(true);
        m_insertActions << a;
    }
    AddAction("actInsertPicture", QStringLiteral("图片(&P)..."), QStringLiteral("insert-image"), {},
              [this] { InsertPicture(); });

    struct TArrange
    {
        const char* name;
        const char* text;
        const char* icon;
        std::function<void()> slot;
    };
    // An empty icon name leaves the action without an icon, since AddAction skips the theme lookup
    // for it.
    const TArrange arranges[] = {
        {"actAlignLeft", "左对齐", "format-justify-left", [this] { Align(TAlignKind::Lefts); }},
        {"actAlignRight", "右对齐", "format-justify-right", [this] { Align(TAlignKind::Rights); }},
        {"actAlignTop", "顶端对齐", "align-vertical-top", [this] { Align(TAlignKind::Tops); }},
        {"actAlignBottom", "底端对齐", "align-vertical-bottom",
         [this] { Align(TAlignKind::Bottoms); }},
        {"actAlignHCenter", "水平居中", "format-justify-center",
         [this] { Align(TAlignKind::HorizontalCentres); }},
        {"actAlignVCenter", "垂直居中", "align-vertical-center",
         [this] { Align(TAlignKind::VerticalCentres); }},
        {"actSameWidth", "同宽", "", [this] { SameSize(TSameSizeKind::Width); }},
        {"actSameHeight", "同高", "", [this] { SameSize(TSameSizeKind::Height); }},
        {"actSameSize", "同大小", "", [this] { SameSize(TSameSizeKind::Both); }},
        {"actBandUp", "波段上移", "go-up", [this] { MoveBand(-1); }},
        {"actBandDown", "波段下移", "go-down", [this] { MoveBand(+1); }},
    };
    for (const TArrange& a : arranges)
        AddAction(a.name, QString::fromUtf8(a.text), QLatin1String(a.icon), {}, a.slot);
    // These two actions come from the table, which does not pass through withFallback, so their
    // fallback icons are set afterwards.
    withFallback(m_actions.value(QStringLiteral("actBandUp")), QStyle::SP_ArrowUp);
    withFallback(m_actions.value(QStringLiteral("actBandDown")), QStyle::SP_ArrowDown);

    QAction* grid = AddAction("actGrid", QStringLiteral("网格(&G)"), {}, {},
                              nullptr);
    grid->setCheckable(true);
    // The checked state is set before toggled is connected, so building the action does not call
    // back into the scene.
    grid->setChecked(m_scene->GridShown());
    connect(grid, &QAction::toggled, m_scene, &TDesignScene::SetGridShown);
    QAction* snap = AddAction("actSnap", QStringLiteral("对齐网格(&S)"), {}, {}, nullptr);
    snap->setCheckable(true);
    snap->setChecked(m_scene->SnapToGrid());
    connect(snap, &QAction::toggled, m_scene, &TDesignScene::SetSnapToGrid);
    AddAction("actZoomIn", QStringLiteral("放大(&I)"), QStringLiteral("zoom-in"),
              {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)},
              [this] { m_view->ZoomIn(); });
    AddAction("actZoomOut", QStringLiteral("缩小(&O)"), QStringLiteral("zoom-out"),
              {QKeySequence::ZoomOut}, [this] { m_view->ZoomOut(); });
    AddAction("actZoom100", QStringLiteral("100%"), QStringLiteral("zoom-original"),
              {QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { m_view->SetZoom(1); });
    AddAction("actFitWidth", QStringLiteral("整页宽(&W)"), QStringLiteral("zoom-fit-width"), {},
              [this] { m_view->FitWidth(); });
}

// Lays out registered actions by name in the menu bar and in two tool bar rows; a null entry in a
// name list stands for a separator. Every name used must already be registered by BuildActions,
// because QHash::value gives a null pointer for an unknown name.
void TReportDesignerFrm::BuildMenusAndBars()
{
    QMenuBar* bar = m_main->menuBar();
    auto act = [this](const char* name) { return m_actions.value(QLatin1String(name)); };
    auto fill = [&](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* n : names) {
            if (!n)
                menu->addSeparator();
            else
                menu->addAction(act(n));
        }
    };
    fill(bar->addMenu(QStringLiteral("文件(&F)")),
         {"actNew", "actOpen", "actSave", "actSaveAs", nullptr, "actPageSetup", "actPreview",
          nullptr, "actClose"});
    fill(bar->addMenu(QStringLiteral("编辑(&E)")),
         {"actUndo", "actRedo", nullptr, "actCut", "actCopy", "actPaste", "actDelete", nullptr,
          "actSelectAll"});
    QMenu* insert = bar->addMenu(QStringLiteral("插入(&I)"));
    fill(insert, {"actInsertText", "actInsertLine", "actInsertRect", "actInsertPicture", nullptr});
    QMenu* bands = insert->addMenu(QStringLiteral("波段(&B)"));
    bands->setObjectName(QStringLiteral("mnuBands"));
    // The band submenu has one action per kind the document allows to be added. Each action is
    // named "actBand" plus the kind's integer value and is not registered in m_actions. The tool
    // bar's band button reuses this same menu.
    for (TBandKind kind : TDesignDocument::AddableBandKinds()) {
        QAction* a = bands->addAction(TDesignDocument::BandKindName(kind),
                                      this, [this, kind] { AddBand(kind); });
        a->setObjectName(QStringLiteral("actBand%1").arg(int(kind)));
    }
    fill(bar->addMenu(QStringLiteral("排列(&A)")),
         {"actAlignLeft", "actAlignRight", "actAlignTop", "actAlignBottom", "actAlignHCenter",
          "actAlignVCenter", nullptr, "actSameWidth", "actSameHeight", "actSameSize", nullptr,
          "actBandUp", "actBandDown"});
    fill(bar->addMenu(QStringLiteral("查看(&V)")),
         {"actGrid", "actSnap", nullptr, "actZoomIn", "actZoomOut", "actZoom100", "actFitWidth"});

    auto* standard = m_main->addToolBar(QStringLiteral("标准"));
    standard->setObjectName(QStringLiteral("tbStandard"));
    standard->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const char* n : std::initializer_list<const char*>{"actOpen", "actSave", nullptr, "actPreview", "actPageSetup", nullptr,
                          "actUndo", "actRedo", nullptr, "actCut", "actCopy", "actPaste",
                          "actDelete", nullptr, "actZoomIn", "actZoomOut", "actZoom100",
                          "actFitWidth", nullptr, "actGrid", "actSnap"}) {
        if (!n)
            standard->addSeparator();
        else
            standard->addAction(act(n));
    }
    // The break puts the object tool bar on its own row below the standard one.
    m_main->addToolBarBreak();
    auto* objects = m_main->addToolBar(QStringLiteral("对象"));
    objects->setObjectName(QStringLiteral("tbObjects"));
    objects->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const char* n : {"actInsertText", "actInsertLine", "actInsertRect", "actInsertPicture"})
        objects->addAction(act(n));
    // A tool bar entry that only carries the band submenu; it has no slot of its own.
    auto* bandButton = new QAction(QStringLiteral("波段"), this);
    bandButton->setMenu(bands);
    objects->addAction(bandButton);
    objects->addSeparator();
    for (const char* n : std::initializer_list<const char*>{
             "actAlignLeft", "actAlignRight", "actAlignTop", "actAlignBottom", "actAlignHCenter",
             "actAlignVCenter", nullptr, "actSameWidth",
                          "actSameHeight", "actSameSize", nullptr, "actBandUp", "actBandDown"}) {
        if (!n)
            objects->addSeparator();
        else
            objects->addAction(act(n));
    }
}

void TReportDesignerFrm::UpdateTitle()
{
    // Qt replaces "[*]" with its modified mark while setWindowModified is true, and removes it
    // otherwise.
    setWindowTitle(QStringLiteral("报表设计 - %1[*]").arg(m_title));
    setWindowModified(m_doc->Modified());
}

void TReportDesignerFrm::UpdateZoom()
{
    // The view's zoom is a factor; 1.25, for example, is shown as 125.
    m_zoomInfo->setText(QStringLiteral("缩放 %1%").arg(qRound(m_view->Zoom() * 100)));
}

void TReportDesignerFrm::SelectionChanged()
{
    // The inspector gets the selection first, so its editor rows for it exist before the tab order
    // below is built from them.
    const QList<TDesignId> ids = m_scene->Selection();
    m_inspector->SetSelection(ids);
    QString info;
    // Four cases: nothing selected; several items, given by count (e.g. 3); one object with name,
    // position and size in millimetres; or one band with its caption and height. An id that is
    // neither object nor band leaves the text empty.
    if (ids.isEmpty()) {
        info = QStringLiteral("未选择对象");
    } else if (ids.size() > 1) {
        info = QStringLiteral("已选择 %1 项").arg(ids.size());
    } else if (const TReportObject* o = m_doc->Object(ids.front())) {
        info = QStringLiteral("%1    左 %2  上 %3    宽 %4  高 %5 毫米")
                   .arg(o->name, Mm(o->left), Mm(o->top), Mm(o->width), Mm(o->height));
    } else if (const TReportBand* b = m_doc->Band(ids.front())) {
        info = QStringLiteral("%1    高 %2 毫米").arg(m_doc->BandCaption(ids.front()), Mm(b->height));
    }
    m_selectionInfo->setText(info);
    UpdateCommands();
    // Tab walks the data tree, the canvas and the inspector's rows, in the order they stand;
    // the rows change with the selection.
    QWidget* previous = m_tree;
    // Chains the tree, then the view, then each inspector editor in order, each setTabOrder call
    // linking one widget to the next.
    for (QWidget* next : QList<QWidget*>{m_view} + m_inspector->Editors()) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
}

// Runs on every selection change and every document change, so undo, paste or deletion keep the
// enabled states current. The selection may hold bands as well as objects.
void TReportDesignerFrm::UpdateCommands()
{
    const QList<TDesignId> ids = m_scene->Selection();
    const QList<TDesignId> objects = m_scene->SelectedObjects();
    auto enable = [this](const char* name, bool on) {
        // Names not registered are skipped.
        if (QAction* a = m_actions.value(QLatin1String(name)))
            a->setEnabled(on);
    };
    // Cut and copy need selected objects, while delete accepts any selection, bands included.
    enable("actCut", !objects.isEmpty());
    enable("actCopy", !objects.isEmpty());
    enable("actDelete", !ids.isEmpty());
    // Aligning and sizing compare objects, so they need at least two.
    for (const char* n : {"actAlignLeft", "actAlignRight", "actAlignTop", "actAlignBottom",
                          "actAlignHCenter", "actAlignVCenter", "actSameWidth", "actSameHeight",
                          "actSameSize"})
        enable(n, objects.size() >= 2);
    // Band moves need exactly one selected band that the document allows to move in that
    // direction.
    const bool oneBand = ids.size() == 1 && m_doc->IsBand(ids.front());
    enable("actBandUp", oneBand && m_doc->CanMoveBand(ids.front(), -1));
    enable("actBandDown", oneBand && m_doc->CanMoveBand(ids.front(), +1));
}

TDesignId TReportDesignerFrm::TargetBand() const
{
    const QList<TDesignId> ids = m_scene->Selection();
    // Only the first selected id counts: a band is used as it is, and an object leads to its band.
    if (!ids.isEmpty()) {
        if (m_doc->IsBand(ids.front()))
            return ids.front();
        if (const TDesignId band = m_doc->BandOfObject(ids.front()))
            return band;
    }
    // With nothing usable selected, the first data band in the scene's order wins. For example,
    // with a header, a data band and a footer, the data band is chosen; with only a header and a
    // footer, the header is chosen.
    const QList<TDesignId> bands = m_scene->BandIds();
    for (TDesignId id : bands) {
        if (const TReportBand* b = m_doc->Band(id); b && IsDataBand(b->kind))
            return id;
    }
    return bands.isEmpty() ? 0 : bands.front();
}

// ---- file ----

bool TReportDesignerFrm::OpenFile()
{
    // The file is read and parsed completely before the document is touched, so an unreadable or
    // malformed file leaves the current design as it was.
    const QString path = AskOpenFileName(this, QStringLiteral("打开报表"), QString(), TemplateFilter);
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("无法打开文件 %1：%2").arg(path, file.errorString()));
        return false;
    }
    try {
        TReportTemplate loaded = TReportTemplate::Load(file.readAll());
        // Clearing the selection first keeps the scene and inspector from holding ids of the
        // report being replaced.
        m_scene->SetSelection({});
        m_doc->ReplaceReport(std::move(loaded));
    } catch (const EError& e) {
        ShowError(e.Message());
        return false;
    }
    // The new template brings its own variables; the list is refilled in place for the inspector
    // and then handed to the tree again.
    MergeVariables();
    m_tree->SetSources(m_data, m_variables);
    return true;
}

bool TReportDesignerFrm::Save()
{
    // Without a save handler, Save falls back to SaveAs. SaveAs writes a file only and leaves the
    // document's modified state alone.
    if (!m_saveHandler)
        return SaveAs();
    try {
        m_saveHandler();
    } catch (const EError& e) {
        // The work stays in the designer, unsaved, so nothing is lost.
        ShowError(e.Message());
        return false;
    }
    // The modified mark is cleared only after the handler returned without raising, and the
    // confirmation shows for four seconds.
    m_doc->MarkSaved();
    UpdateTitle();
    m_main->statusBar()->showMessage(QStringLiteral("报表已保存。"), 4000);
    return true;
}

bool TReportDesignerFrm::SaveAs()
{
    // Proposes the window title plus ".fr3" as the file name.
    QString path = AskSaveFileName(this, QStringLiteral("另存为"), m_title + QStringLiteral(".fr3"),
                                   TemplateFilter);
    if (path.isEmpty())
        return false;
    // Example: "monthly" becomes "monthly.fr3", while "monthly.old" keeps its own suffix.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".fr3");
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_doc->Report().Save()) < 0 ||
        !file.commit()) {
        ShowError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
        return false;
    }
    m_main->statusBar()->showMessage(QStringLiteral("已另存为 %1").arg(path), 4000);
    return true;
}

void TReportDesignerFrm::PreviewReport()
{
    try {
        // A copy: the preview's own page set-up must not change the design behind its history.
        TReportTemplate copy = TReportTemplate::Load(m_doc->Report().Save());
        TReportPreviewFrm preview(copy, m_data, m_variables, m_title, this);
        ExecModal(&preview);
    } catch (const EError& e) {
        ShowError(e.Message());
    }
}

void TReportDesignerFrm::PageSetup()
{
    const TReportPage& page = m_doc->Page();
    TPaperChoice choice;
    // The dialog takes the paper's own sides; the page has them as printed.
    choice.widthMm = page.landscape ? page.paperHeightMm : page.paperWidthMm;
    choice.heightMm = page.landscape ? page.paperWidthMm : page.paperHeightMm;
    choice.landscape = page.landscape;
    choice.leftMm = page.leftMarginMm;
    choice.rightMm = page.rightMarginMm;
    choice.topMm = page.topMarginMm;
    choice.bottomMm = page.bottomMarginMm;
    // A set-up the document refuses brings the dialog back with what was typed, to be put right
    // rather than typed again.
    for (;;) {
        TPreviewPageSetupDlg dialog(choice, this);
        if (ExecModal(&dialog) != QDialog::Accepted)
            return;
        const TPaperChoice c = dialog.Choice();
        const double width = c.landscape ? c.heightMm : c.widthMm;
        const double height = c.landscape ? c.widthMm : c.heightMm;
        try {
            m_doc->SetPageSetup(width, height, c.landscape, c.leftMm, c.topMm, c.rightMm,
                                c.bottomMm);
            return;
        } catch (const EError& e) {
            ShowError(e.Message());
            choice = c;
        }
    }
}

// ---- edit ----

void TReportDesignerFrm::Copy()
{
    const QList<TDesignId> objects = m_scene->SelectedObjects();
    if (objects.isEmpty())
        return;
    // The clipboard takes ownership of the mime data, which is why it is allocated and not deleted
    // here.
    auto* mime = new QMimeData;
    mime->setData(TDesignDocument::ClipboardMimeType(), m_doc->Copy(objects));
    QApplication::clipboard()->setMimeData(mime);
}

void TReportDesignerFrm::Cut()
{
    const QList<TDesignId> objects = m_scene->SelectedObjects();
    if (objects.isEmpty())
        return;
    // Copying first puts the objects on the clipboard before the document removes them.
    Copy();
    m_doc->Delete(objects);
}

void TReportDesignerFrm::Paste()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    // Only data in the designer's own mime type is pasted; anything else on the clipboard is
    // ignored without a message.
    if (!mime || !mime->hasFormat(TDesignDocument::ClipboardMimeType()))
        return;
    const TDesignId band = TargetBand();
    if (!band) {
        ShowError(QStringLiteral("请先添加一个波段。"));
        return;
    }
    try {
        const double step = TDesignScene::GridStep();
        // Pasted objects go into the target band, shifted one grid step right and down, and become
        // the new selection.
        m_scene->SetSelection(m_doc->Paste(mime->data(TDesignDocument::ClipboardMimeType()), band,
                                           QPointF(step, step)));
    } catch (const EError& e) {
        ShowError(e.Message());
    }
}

void TReportDesignerFrm::DeleteSelection()
{
    const QList<TDesignId> ids = m_scene->Selection();
    if (ids.isEmpty())
        return;
    // The selection is emptied before the delete, so the scene and inspector let go of the ids
    // before their items disappear.
    m_scene->SetSelection({});
    m_doc->Delete(ids);
}

void TReportDesignerFrm::SelectAll()
{
    // Selects every object but no bands.
    m_scene->SetSelection(m_scene->ObjectIds());
}

// ---- insert and arrange ----

void TReportDesignerFrm::InsertObject(TObjectKind kind)
{
    // All insert buttons are released, then the one for this kind is checked again. A click on an
    // already checked button therefore restarts the insert instead of leaving the button
    // unchecked.
    for (QAction* a : std::as_const(m_insertActions))
        a->setChecked(false);
    if (m_scene->BandIds().isEmpty()) {
        ShowError(QStringLiteral("请先添加一个波段。"));
        return;
    }
    const char* names[] = {"actInsertText", "actInsertLine", "actInsertRect"};
    // Memo maps to 0, Line to 1, and any other kind to 2, the rectangle action.
    const int index = kind == TObjectKind::Memo ? 0 : (kind == TObjectKind::Line ? 1 : 2);
    if (QAction* a = m_actions.value(QLatin1String(names[index])))
        a->setChecked(true);
    m_scene->StartInsert(kind);
    // The canvas takes the keyboard so the placing clicks and keys reach it; Esc ends in reject,
    // which cancels the insert.
    m_view->setFocus();
    m_main->statusBar()->showMessage(
        QStringLiteral("在波段上单击或拖出一个矩形放置对象；Esc 取消。"), 6000);
}

bool TReportDesignerFrm::InsertPicture()
{
    // The band is checked before the file dialog, so the user is not asked for a file that could
    // not be placed.
    const TDesignId band = TargetBand();
    if (!band) {
        ShowError(QStringLiteral("请先添加一个波段。"));
        return false;
    }
    const QString path = AskOpenFileName(this, QStringLiteral("插入图片"), QString(), PictureFilter);
    if (path.isEmpty())
        return false;
    const QImage picture(path);
    if (picture.isNull()) {
        ShowError(QStringLiteral("无法读取图片 %1。").arg(path));
        return false;
    }
    QSizeF size = picture.size();
    // Only a picture larger than the limit on either side is shrunk, keeping its proportions: 800
    // by 600 becomes 240 by 180, while 100 by 50 keeps its size.
    if (size.width() > MaxPictureSide || size.height() > MaxPictureSide)
        size.scale(MaxPictureSide, MaxPictureSide, Qt::KeepAspectRatio);
    try {
        m_scene->SetSelection({m_doc->AddPicture(band, QRectF(QPointF(0, 0), size), picture)});
    } catch (const EError& e) {
        ShowError(e.Message());
        return false;
    }
    return true;
}

void TReportDesignerFrm::AddBand(TBandKind kind)
{
    // Commands run from menus: an error must be shown here, as it cannot pass back through
    // the menu that triggered it.
    const QList<TDesignId> ids = m_scene->Selection();
    try {
        // The kind and the first selected id, or 0 without a selection, go to the document. A
        // returned 0 leaves the selection as it is.
        const TDesignId band = m_doc->AddBand(kind, ids.isEmpty() ? 0 : ids.front());
        if (band)
            m_scene->SetSelection({band});
    } catch (const EError& e) {
        ShowError(e.Message());
    }
}

void TReportDesignerFrm::MoveBand(int direction)
{
    const QList<TDesignId> ids = m_scene->Selection();
    // -1 moves up and +1 down; the document decides whether the move is possible.
    if (ids.size() == 1 && m_doc->IsBand(ids.front()))
        m_doc->MoveBand(ids.front(), direction);
}

void TReportDesignerFrm::Align(TAlignKind kind)
{
    const QList<TDesignId> objects = m_scene->SelectedObjects();
    // Repeats the two-object rule of UpdateCommands, as these methods are public and can be called
    // while their actions are disabled.
    if (objects.size() >= 2)
        m_doc->Align(objects, kind);
}

void TReportDesignerFrm::SameSize(TSameSizeKind kind)
{
    const QList<TDesignId> objects = m_scene->SelectedObjects();
    if (objects.size() >= 2)
        m_doc->SameSize(objects, kind);
}

// Called when the scene asks to edit an object's text. Unknown ids, objects other than memos, or a
// property table without "Text" do nothing. A cancelled or unchanged edit never reaches the
// document.
void TReportDesignerFrm::EditText(TDesignId object)
{
    const TReportObject* o = m_doc->Object(object);
    const TPropertyDesc* text = FindDesignProperty("Text");
    if (!o || o->kind != TObjectKind::Memo || !text)
        return;
    const QString before = o->text;
    TExpressionEditor editor(before, m_data, m_variables, this);
    if (ExecModal(&editor) != QDialog::Accepted || editor.Text() == before)
        return;
    try {
        m_doc->SetProperty({object}, *text, editor.Text());
    } catch (const EError& e) {
        ShowError(e.Message());
    }
}

void TReportDesignerFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show scrolls, so showing the window again keeps the user's place.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The page opens at true size with its top-left corner in view, where the bands' captions
    // are; the scroll bars have their ranges once the window is laid out.
    m_view->ScrollToTop();
    // The second scroll runs from the event loop after layout. With the view as the context
    // object, the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, m_view, [view = m_view] { view->ScrollToTop(); });
}

// ---- closing ----

bool TReportDesignerFrm::ConfirmClose()
{
    // Yes closes only if Save succeeds and No discards the changes. Cancel, or closing the message
    // box, keeps the designer open.
    if (!m_doc->Modified())
        return true;
    switch (Messages().Ask(TMessageService::Icon::Question, MessageTitle(),
                           QStringLiteral("报表已修改，是否保存？"),
                           TMessageService::Yes | TMessageService::No | TMessageService::Cancel,
                           TMessageService::Yes)) {
    case TMessageService::Yes:
        return Save();
    case TMessageService::No:
        return true;
    default:
        return false;
    }
}

void TReportDesignerFrm::reject()
{
    // Esc, the title bar's close button and the Close command all come here. During an insert, the
    // first of them only cancels the insert.
    if (m_scene->Inserting()) {
        m_scene->CancelInsert();
        return;
    }
    if (ConfirmClose())
        QDialog::reject();
}
