/*
 * Builds the main window around the client list frame: a toolbar and menu bar whose items mostly
 * call the client frame or the subsystems' command namespaces, and four status bar labels. Items
 * carry object names so Action() can find them. Three menus are refilled at run time: the edit
 * menu copies the list's context menu each time it opens, the output and print menus list the
 * client reports after the output menu's three fixed entries, and the tools menu is filled by
 * AdminCommands after its five fixed entries. Login writes the operator's id into panel 1 and the
 * reminders' text into panel 3. closeEvent runs its shutdown steps once, guarded by m_closing.
 */
#include "app/mainfrm.h"
#include "admin/backupcommands.h"
#include "callin/callincommands.h"
#include "reports/reportcommands.h"

#include "admin/company.h"
#include "admin/admincommands.h"
#include "widgets/afrm.h"
#include "widgets/helpbrowser.h"
#include "config/product.h"
#include "clients/clientmgr.h"
#include "clients/myclientframe.h"
#include "clients/remindersfrm.h"
#include "grid/mqpopupmenu.h"
#include "data/database.h"
#include "data/errors.h"
#include "data/keyvalue.h"
#include "data/messages.h"
#include "operators/operator.h"
#include "operators/operatorcommands.h"
#include "support/supportcommands.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A theme icon when the desktop has one, else one of Qt's own.
QIcon Icon(const QWidget* w, const char* theme, QStyle::StandardPixmap fallback)
{
    // QIcon::fromTheme returns the fallback when the desktop theme has no icon of that name; the
    // fallback comes from the widget's own style.
    return QIcon::fromTheme(QString::fromLatin1(theme), w->style()->standardIcon(fallback));
}


// Items copied into "编辑(&E)": caption, check state, group and command, with their sub-items.
void CopyItems(QMenu* from, QMenu* to)
{
    // Actions are copied in their menu order; a submenu is rebuilt under its caption by recursion,
    // so nesting of any depth is kept.
    for (QAction* source : from->actions()) {
        if (source->isSeparator()) {
            to->addSeparator();
            continue;
        }
        if (source->menu()) {
            CopyItems(source->menu(), to->addMenu(source->text()));
            continue;
        }
        // Each copy is a new action owned by the target menu, so RebuildEditMenu can delete copies
        // without touching the list's own items.
        QAction* copy = to->addAction(source->text());
        copy->setObjectName(source->objectName());
        copy->setData(source->data());
        copy->setCheckable(source->isCheckable());
        copy->setChecked(source->isChecked());
        copy->setEnabled(source->isEnabled());
        // The copy joins the source's own group, so an exclusive choice stays a single choice
        // across the list menu and 编辑(&E).
        copy->setActionGroup(source->actionGroup());
        // The key is shown, and works while the menu is open; outside it the list's own item
        // takes it, so the two never compete.
        copy->setShortcut(source->shortcut());
        copy->setShortcutContext(Qt::WidgetShortcut);
        // The copy has no handler of its own: triggering it triggers the source, so the list's
        // handlers do the work.
        QObject::connect(copy, &QAction::triggered, source, &QAction::trigger);
    }
}

} // namespace

// Order matters: the client frame must exist before the toolbar and menus connect to it; the
// toolbar must exist before BuildMenus adds its 工具栏 toggle; and the print, output and tools menus
// must exist before the two rebuild calls below.
TmainFrm::TmainFrm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainFrm"));
    setFont(TaFrm::SystemFont());
    m_clientPanel = new QWidget(this);
    m_clientPanel->setObjectName(QStringLiteral("ClientPanel1"));
    setCentralWidget(m_clientPanel);
    auto* panelLayout = new QVBoxLayout(m_clientPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    m_clientFrame = new TMyClientFrame(m_clientPanel);
    panelLayout->addWidget(m_clientFrame);

    BuildToolBar();
    BuildMenus();

    // Four labels, indexed 0 to 3, are created before the rebuilds and before the login that
    // writes panels 1 and 3.
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
    }
    // Panel 0 takes whatever the other three leave.
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    // Stretch 1 gives panel 0 all width the three fixed-width panels leave.
    statusBar()->addWidget(m_panels[0], 1);
    m_panels[1]->setFixedWidth(50);
    m_panels[2]->setFixedWidth(50);
    // 200 is also the least width RemindAtLogin gives panel 3 when it resizes it to the reminders'
    // text.
    m_panels[3]->setFixedWidth(200);
    for (int i = 1; i < 4; ++i)
        statusBar()->addWidget(m_panels[i]);
    // Panel 0 shows the data source name as it stands when the window is built; nothing in this
    // file updates it later.
    m_panels[0]->setText(TDatabase::Instance().DataSourceName());
    // Panel 3 carries the reminders' counts after a login; a click on them opens the window.
    m_panels[3]->installEventFilter(this);

    RebuildToolsMenu();
    RebuildReportMenus();
    // The initial size holds until the window is shown maximized.
    resize(1024, 720);
}

// The object name is set so Action() and findChild can reach the item by that name later.
QAction* TmainFrm::AddItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QMenu* TmainFrm::ClientListMenu() const
{
    return m_clientFrame->Menu();
}

// findChild searches all descendants and returns nullptr when nothing matches. Copies in 编辑(&E)
// repeat the object names of the list menu's items, so such a name can match more than one action.
QAction* TmainFrm::Action(const QString& name) const
{
    return findChild<QAction*>(name);
}

void TmainFrm::BuildToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("ToolBar1"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(32, 32));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Each button gets its object name; widgetForAction yields the QToolButton the toolbar
    // created, given a minimum size of 55×51 under the 32-pixel icon setting.
    const auto button = [this](const char* name, const QString& caption, const QIcon& icon) {
        QAction* a = m_toolBar->addAction(icon, caption);
        a->setObjectName(QString::fromLatin1(name));
        if (auto* b = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(a)))
            b->setMinimumSize(55, 51);
        return a;
    };
    QAction* help = button("ToolButton1", QStringLiteral("帮助"), Icon(this, "help-contents", QStyle::SP_DialogHelpButton));
    // A lambda is used because ShowHelp takes a QString, which triggered's bool argument cannot
    // fill; the call uses the default topic.
    connect(help, &QAction::triggered, this, [this] { ShowHelp(); });
    m_toolBar->addSeparator();
    connect(button("ToolButton3", QStringLiteral("导出"), Icon(this, "document-save-as", QStyle::SP_DialogSaveButton)),
            &QAction::triggered, m_clientFrame, &TMyClientFrame::ExportClients);
    QAction* print = button("ToolButton4", QStringLiteral("打印"), Icon(this, "document-print", QStyle::SP_FileIcon));
    m_printMenu = new QMenu(this);
    m_printMenu->setObjectName(QStringLiteral("PopupMenu2"));
    // The print menu starts empty and is filled by RebuildReportMenus. InstantPopup opens the menu
    // on press rather than triggering the action.
    print->setMenu(m_printMenu);
    if (auto* b = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(print)))
        b->setPopupMode(QToolButton::InstantPopup);
    connect(button("ToolButton12", QStringLiteral("查找"), Icon(this, "edit-find", QStyle::SP_FileDialogContentsView)),
            &QAction::triggered, m_clientFrame, &TMyClientFrame::FindClick);
    m_toolBar->addSeparator();
    connect(button("ToolButton5", QStringLiteral("新增"), Icon(this, "document-new", QStyle::SP_FileDialogNewFolder)),
            &QAction::triggered, m_clientFrame, &TMyClientFrame::AddClientClick);
    connect(button("ToolButton6", QStringLiteral("修改"), Icon(this, "document-properties", QStyle::SP_FileDialogDetailedView)),
            &QAction::triggered, m_clientFrame, &TMyClientFrame::EditClientClick);
    connect(button("ToolButton7", QStringLiteral("删除"), Icon(this, "edit-delete", QStyle::SP_TrashIcon)),
            &QAction::triggered, m_clientFrame, &TMyClientFrame::DropClientClick);
    m_toolBar->addSeparator();
    QAction* quit = button("ToolButton8", QStringLiteral("退出系统"), Icon(this, "application-exit", QStyle::SP_DialogCloseButton));
    // close() runs closeEvent's shutdown sequence.
    connect(quit, &QAction::triggered, this, &QWidget::close);
}

void TmainFrm::BuildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* file = bar->addMenu(QStringLiteral("文件(&F)"));
    connect(AddItem(file, "miCompany1", QStringLiteral("公司信息")), &QAction::triggered, this, &TmainFrm::CompanyClick);
    connect(AddItem(file, "N38", QStringLiteral("操作员及权限")), &QAction::triggered, this, &TmainFrm::OperatorsClick);
    file->addSeparator();
    connect(AddItem(file, "N8", QStringLiteral("选项...")), &QAction::triggered, this, &TmainFrm::OptionsClick);
    connect(AddItem(file, "N3", QStringLiteral("自动备份")), &QAction::triggered, this,
            [this] {
                // After a restore the lists and menus show the restored data, not the old. The
                // list is not read on while a restore may replace its rows; without a restore
                // it is read again whole, not left cut.
                const bool wasReading = m_clientFrame->Manager()->Reading();
                m_clientFrame->Manager()->StopReading();
                if (BackupCommands::EditBackupPlan(this)) {
                    m_clientFrame->ReloadClients();
                    RebuildReportMenus();
                    RebuildToolsMenu();
                } else if (wasReading) {
                    m_clientFrame->ReloadClients();
                }
            });
    connect(AddItem(file, "miConnection", QStringLiteral("数据库连接...")), &QAction::triggered, this,
            [this] { BackupCommands::EditConnection(this); });
    // This item is hidden and has no handler.
    AddItem(file, "N39", QStringLiteral("初始化数据..."))->setVisible(false);
    file->addSeparator();
    connect(AddItem(file, "N9", QStringLiteral("更改密码")), &QAction::triggered, this, &TmainFrm::ChangePasswordClick);
    connect(AddItem(file, "N40", QStringLiteral("重新登陆")), &QAction::triggered, this, &TmainFrm::ReloginClick);
    file->addSeparator();
    connect(AddItem(file, "N41", QStringLiteral("退出系统")), &QAction::triggered, this, &QWidget::close);

    m_editMenu = bar->addMenu(QStringLiteral("编辑(&E)"));
    m_editMenu->setObjectName(QStringLiteral("M1"));
    // This separator is index 0, the one item RebuildEditMenu keeps; everything after it is a copy
    // of the list's context menu.
    m_editMenu->addSeparator();
    // Rebuilding on aboutToShow makes each opening show the list menu's current captions, check
    // and enabled states.
    connect(m_editMenu, &QMenu::aboutToShow, this, &TmainFrm::RebuildEditMenu);

    QMenu* view = bar->addMenu(QStringLiteral("视图(&V)"));
    // All three targets start visible, so each toggle starts checked. The handler flips the
    // widget, then sets the check from the widget's actual visibility, so the two stay in step
    // even if the widget was hidden some other way.
    const auto toggle = [this, view](const char* name, const QString& caption, QWidget* target) {
        QAction* a = AddItem(view, name, caption);
        a->setCheckable(true);
        a->setChecked(true);
        connect(a, &QAction::triggered, this, [a, target] {
            target->setVisible(!target->isVisible());
            a->setChecked(target->isVisible());
        });
    };
    toggle("N34", QStringLiteral("工具栏"), m_toolBar);
    toggle("N31", QStringLiteral("主体数据栏"), m_clientPanel);
    toggle("N33", QStringLiteral("状态栏"), statusBar());
    view->addSeparator();
    connect(AddItem(view, "N35", QStringLiteral("来电记录")), &QAction::triggered, this,
            [this] { CallinCommands::OpenList(this); });

    // 导出, 报表设计... and the separator are the first three actions, which RebuildReportMenus keeps.
    m_outputMenu = bar->addMenu(QStringLiteral("输出(&O)"));
    m_outputMenu->setObjectName(QStringLiteral("O1"));
    connect(AddItem(m_outputMenu, "N13", QStringLiteral("导出")), &QAction::triggered, m_clientFrame,
            &TMyClientFrame::ExportClients);
    connect(AddItem(m_outputMenu, "N14", QStringLiteral("报表设计...")), &QAction::triggered, m_clientFrame,
            &TMyClientFrame::DesignClientReports);
    m_outputMenu->addSeparator();

    QMenu* reports = bar->addMenu(QStringLiteral("报表(&J)"));
    reports->setObjectName(QStringLiteral("S1"));
    connect(AddItem(reports, "N5", QStringLiteral("维修查询")), &QAction::triggered, this,
            [this] { ReportCommands::OpenRepairRecord(this); });
    reports->addSeparator();
    // The two summaries stay hidden, as they always were; their commands work.
    QAction* fixSum = AddItem(reports, "N48", QStringLiteral("安装汇总表"));
    connect(fixSum, &QAction::triggered, this, [this] { ReportCommands::OpenFixSum(this); });
    fixSum->setVisible(false);
    QAction* repairSum = AddItem(reports, "N2", QStringLiteral("维修汇总表"));
    connect(repairSum, &QAction::triggered, this, [this] { ReportCommands::OpenRepairSum(this); });
    repairSum->setVisible(false);
    reports->addSeparator();
    connect(AddItem(reports, "N42", QStringLiteral("业务提醒")), &QAction::triggered, this,
            &TmainFrm::RemindersClick);
    connect(AddItem(reports, "N6", QStringLiteral("安装统计表")), &QAction::triggered, this,
            [this] { ReportCommands::ShowFixStatistics(this); });
    connect(AddItem(reports, "N12", QStringLiteral("维修统计表")), &QAction::triggered, this,
            [this] { ReportCommands::ShowRepairStatistics(this); });

    // The five entries added here (two programs, a separator, 配置..., a separator) match the 5
    // passed by RebuildToolsMenu.
    m_toolsMenu = bar->addMenu(QStringLiteral("工具(&T)"));
    m_toolsMenu->setObjectName(QStringLiteral("T1"));
    connect(AddItem(m_toolsMenu, "N16", QStringLiteral("记事本")), &QAction::triggered, this,
            &AdminCommands::StartTextEditor);
    connect(AddItem(m_toolsMenu, "N17", QStringLiteral("计算器")), &QAction::triggered, this,
            &AdminCommands::StartCalculator);
    m_toolsMenu->addSeparator();
    // After configuration, the tools menu is refilled so new or removed tools show at once.
    connect(AddItem(m_toolsMenu, "N19", QStringLiteral("配置...")), &QAction::triggered, this, [this] {
        AdminCommands::ConfigureTools(this);
        RebuildToolsMenu();
    });
    m_toolsMenu->addSeparator();

    QMenu* help = bar->addMenu(QStringLiteral("帮助(&H)"));
    QAction* helpFile = AddItem(help, "N11", QStringLiteral("帮助文件"));
    // Both F1 and Ctrl+F1 open the help.
    helpFile->setShortcuts({QKeySequence(Qt::Key_F1), QKeySequence(Qt::CTRL | Qt::Key_F1)});
    connect(helpFile, &QAction::triggered, this, [this] { ShowHelp(); });
    connect(AddItem(help, "miTip1", QStringLiteral("每日一贴")), &QAction::triggered, this, &TmainFrm::TipsClick);
    connect(AddItem(help, "N22", QStringLiteral("常见问题")), &QAction::triggered, this,
            [this] { ShowHelp(QStringLiteral("index")); });
    help->addSeparator();
    connect(AddItem(help, "N44", QStringLiteral("自述文件")), &QAction::triggered, this,
            [] { SupportCommands::OpenShareFile(QStringLiteral("readme.txt")); });
    connect(AddItem(help, "N45", QStringLiteral("最新功能")), &QAction::triggered, this,
            [] { SupportCommands::OpenShareFile(QStringLiteral("whatsnew.txt")); });
    help->addSeparator();
    connect(AddItem(help, "N24", QStringLiteral("浏览作者的网站")), &QAction::triggered, this,
            &SupportCommands::OpenMakerSite);
    connect(AddItem(help, "N25", QStringLiteral("给作者发电子邮件")), &QAction::triggered, this,
            &SupportCommands::MailMaker);
    connect(AddItem(help, "N26", QStringLiteral("在线反馈...")), &QAction::triggered, this, &TmainFrm::FeedbackClick);
    help->addSeparator();
    connect(AddItem(help, "N30", QStringLiteral("关于...")), &QAction::triggered, this, &TmainFrm::AboutClick);
}

void TmainFrm::RebuildEditMenu()
{
    // Example: with the separator and six copies, items.size() is 7 and indexes 1 to 6 are removed
    // and deleted before CopyItems adds the current items again.
    const QList<QAction*> items = m_editMenu->actions();
    for (int i = 1; i < items.size(); ++i) {
        m_editMenu->removeAction(items[i]);
        delete items[i];
    }
    CopyItems(ClientListMenu(), m_editMenu);
}

void TmainFrm::RebuildToolsMenu()
{
    AdminCommands::FillToolsMenu(m_toolsMenu, 5);
}

// The print menu has no fixed items, so it is emptied whole; the output menu loses everything from
// index 3 on. Example: three fixed entries plus four reports make seven actions, and indexes 3 to
// 6 go. With no reports, the print button opens an empty menu.
void TmainFrm::RebuildReportMenus()
{
    m_printMenu->clear();
    const QList<QAction*> items = m_outputMenu->actions();
    for (int i = 3; i < items.size(); ++i) {
        m_outputMenu->removeAction(items[i]);
        delete items[i];
    }
    for (const auto& [id, title] : ReportCommands::ClientReports()) {
        // Each report yields two actions, one per menu, both carrying its id as data and printing
        // the same report.
        for (QMenu* menu : {m_outputMenu, m_printMenu}) {
            // A title is shown as stored: an "&" in it is no accelerator.
            QAction* item = menu->addAction(QString(title).replace(QLatin1Char('&'), QLatin1String("&&")));
            item->setData(id);
            // The id is captured by value; using m_clientFrame as context ends the connection if
            // the frame is destroyed.
            connect(item, &QAction::triggered, m_clientFrame, [this, id] { m_clientFrame->PrintClients(id); });
        }
    }
}

bool TmainFrm::Login()
{
    const bool ok = OperatorCommands::LogIn(this);
    if (ok) {
        // Only a successful login changes panel 1; a failed one leaves the previous operator's id.
        m_panels[1]->setText(CurrentOperator().LoginId);
        RemindAtLogin();
    }
    return ok;
}

void TmainFrm::RemindAtLogin()
{
    // A window left from the operator before shows that operator's pages; with OpenAtLogin a
    // second one would open beside it.
    TRemindersFrm::CloseAll(this);
    QString text;
    try {
        text = ReminderCommands::LoginStatusText();
    } catch (const EError&) {
        // The reminders are a convenience: a database that cannot count them does not stop the
        // login, and the server's text (which may name tables and logins) is not shown here; the
        // window says what is wrong when it is opened.
    }
    QLabel* panel = m_panels[3];
    // The window opens only when there is something to count and OpenAtLogin is set; then the
    // panel is left blank. Otherwise the panel shows the text, which is empty after an error or
    // when there are no reminders.
    const bool open = !text.isEmpty() && ReminderCommands::OpenAtLogin();
    panel->setText(open ? QString() : text);
    // Tooltip and cursor follow whether text is shown, matching the empty-text test in
    // eventFilter.
    panel->setToolTip(panel->text().isEmpty() ? QString() : QStringLiteral("单击打开“业务提醒”"));
    panel->setCursor(panel->text().isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // Example: text 250 pixels wide gives 266; a short or empty text keeps the 200 set at
    // construction.
    panel->setFixedWidth(qMax(200, panel->fontMetrics().horizontalAdvance(panel->text()) + 16));
    if (open)
        RemindersClick();
}

void TmainFrm::RemindersClick()
{
    TRemindersFrm::Open(this);
}

bool TmainFrm::eventFilter(QObject* watched, QEvent* event)
{
    // Only a release on panel 3 while it shows text opens the window; returning true consumes that
    // event. Every other event goes to the base filter.
    if (watched == m_panels[3] && event->type() == QEvent::MouseButtonRelease &&
        !m_panels[3]->text().isEmpty()) {
        RemindersClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TmainFrm::AskForPasswordIfEmpty()
{
    // A new database's sa has no password yet: nobody works under an empty password.
    return OperatorCommands::RequirePassword(CurrentOperator(), this);
}

void TmainFrm::ShowHelp(const QString& topic)
{
    // An empty topic, including the default, opens "main".
    THelpBrowser::ShowTopic(topic.isEmpty() ? QStringLiteral("main") : topic);
}

void TmainFrm::CompanyClick()
{
    // Without the right to edit it, the profile opens for reading only.
    AdminCommands::EditCompany(this);
    UpdateTitle(); // the company's name stands in the title
}

void TmainFrm::UpdateTitle()
{
    // The title needs the company profile already loaded; showEvent and CompanyClick call this.
    setWindowTitle(QStringLiteral("%1 - %2").arg(CurrentCompany().CompanyName, Product::Edition));
}

void TmainFrm::OptionsClick()
{
    AdminCommands::EditOptions(this);
}

void TmainFrm::OperatorsClick()
{
    OperatorCommands::ShowOperators(this);
}

void TmainFrm::ChangePasswordClick()
{
    OperatorCommands::ChangePassword(CurrentOperator(), this);
}

void TmainFrm::ReloginClick()
{
    // A cancelled or failed login leaves the window as it was; only a successful login followed by
    // a refused password closes it.
    if (Login() && !AskForPasswordIfEmpty())
        close(); // an operator who will not set a password ends the session
}

void TmainFrm::TipsClick()
{
    SupportCommands::ShowTips(this);
}

void TmainFrm::AboutClick()
{
    SupportCommands::ShowAbout(this);
}

void TmainFrm::FeedbackClick()
{
    SupportCommands::ShowFeedback(this);
}

void TmainFrm::showEvent(QShowEvent* event)
{
    // The title is refreshed on every show, so it reflects the company as loaded before the first
    // show.
    UpdateTitle();
    QMainWindow::showEvent(event);
}

void TmainFrm::closeEvent(QCloseEvent* event)
{
    // A second close request during or after shutdown is accepted without repeating the sequence.
    if (m_closing) {
        event->accept();
        return;
    }
    m_closing = true;
    // Hiding first takes the window off screen while feedback and backup run.
    hide();
    bool prompt = false;
    try {
        prompt = KeyValues().GetBool(TKeyValue::FeedbackPrompt);
    } catch (const EError&) {
        // The database may be gone by now; the program still ends.
    }
    // prompt stays false when the setting cannot be read. The form gets no parent, as the main
    // window is already hidden.
    if (prompt)
        SupportCommands::ShowFeedback(nullptr);
    // The stored plan's backup on leaving, only after a real session.
    if (!CurrentOperator().LoginId.isEmpty())
        BackupCommands::RunDueBackup(true);
    // The connection closes last, after the backup that may still need it.
    TDatabase::Instance().SetConnected(false);
    event->accept();
}
