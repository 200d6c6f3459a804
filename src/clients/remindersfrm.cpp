/*
 * Builds the 业务提醒 window: a date band, then one TListFrame tab per rule that VisibleRules leaves
 * on, each bound to its reminder set and carrying its own popup menu of commands. The pages are
 * fixed when the window is made. RefreshClick later rereads only the periods and reopens each set
 * in m_all for the chosen day. Every open, close, reset or removed row of a set reruns UpdateTabs,
 * so the tab shows its count. Commands act on the current tab's row and reload the client by id
 * before each edit, since the list may be older than the data. ReminderCommands serves login with
 * the cfg.ini switch, the status text and the index build.
 */
#include "clients/remindersfrm.h"

#include "clients/clientcommands.h"
#include "clients/clientmgr.h"
#include "config/homefolder.h"
#include "config/inifile.h"
#include "data/dataset.h"
#include "data/errors.h"
#include "data/messages.h"
#include "data/schema.h"
#include "grid/dbgrid.h"
#include "grid/listframe.h"
#include "grid/mqpopupmenu.h"
#include "grid/sortfrm.h"
#include "operators/operator.h"
#include "operators/rights.h"
#include "reports/rep.h"
#include "widgets/modal.h"

#include <QApplication>
#include <QCursor>
#include <QProgressDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The section and key of this workstation's switch in the file HomeFolder::ConfigFile() names,
// read by OpenAtLogin and written by SetOpenAtLogin.
const QString IniSection = QStringLiteral("Reminders");
const QString IniOpenAtLogin = QStringLiteral("OpenAtLogin");

// A client manager holding the one client `id`, with its histories loaded.
void LoadClient(TClientMgr& mgr, int id)
{
    // An id whose row was deleted since the list was read opens an empty data set; EditClientClick
    // tells the operator so, and OpenClick then finds no repair.
    mgr.Open(QStringLiteral("select * from client where Id=:Id"), {MakeParam(QStringLiteral("Id"), id)});
}
} // namespace

// m_fixedToday stays invalid unless a day is passed; when one is given, every refresh applies the
// rules for that day instead of the current date.
TRemindersFrm::TRemindersFrm(QWidget* parent, const QDate& today) : TWinFrm(parent), m_fixedToday(today)
{
    setObjectName(QStringLiteral("RemindersFrm"));
    setWindowTitle(QStringLiteral("业务提醒"));
    auto* layout = new QVBoxLayout(this);
    auto* band = new QHBoxLayout;
    m_day = new QLabel(this);
    m_day->setObjectName(QStringLiteral("LblToday1"));
    auto* refresh = new QPushButton(QStringLiteral("刷新"), this);
    refresh->setObjectName(QStringLiteral("BtnRefresh1"));
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    auto* functions = new QPushButton(QStringLiteral("功能 ▼"), this);
    functions->setObjectName(QStringLiteral("BtnFunctions1"));
    band->addWidget(m_day);
    band->addStretch(1);
    band->addWidget(refresh);
    band->addWidget(functions);
    layout->addLayout(band);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("Pages"));
    layout->addWidget(m_pages, 1);

    // Switches and rights are read once here. A page exists only for a rule on at this moment, and
    // RefreshClick never adds or removes one, so a changed switch shows only in a new window. Each
    // member is assigned inside the argument, before AddPage runs, which lets AddPage compare
    // `set` with m_repairs and m_visits.
    m_rules = VisibleRules();
    if (m_rules.VisitOn)
        m_visitPage = AddPage(m_visits = new TDueVisitSet(nullptr, this), "VisitPage");
    if (m_rules.RepairOn)
        m_repairPage = AddPage(m_repairs = new TOpenRepairSet(nullptr, this), "RepairPage");
    if (m_rules.WarrantyOn)
        m_warrantyPage = AddPage(m_warranties = new TWarrantySet(nullptr, this), "WarrantyPage");

    connect(refresh, &QPushButton::clicked, this, &TRemindersFrm::RefreshClick);
    // The menu is the current page's own, built by AddPage, and opens under the button; with no
    // page nothing happens.
    connect(functions, &QPushButton::clicked, this, [this, functions] {
        if (TListFrame* page = CurrentPage())
            page->Menu()->popup(functions->mapToGlobal(functions->rect().bottomLeft()));
    });
    resize(860, 520);
    // Runs after all pages exist, so the first open of every set and the first tab counts take the
    // same path as F5.
    RefreshClick();
}

TListFrame* TRemindersFrm::AddPage(TReminderSet* set, const char* name)
{
    auto* page = new TListFrame(m_pages);
    page->setObjectName(QString::fromLatin1(name));
    page->Grid()->setObjectName(QStringLiteral("DBGrid1"));
    page->Grid()->setSelectionBehavior(QAbstractItemView::SelectRows);
    page->AddFilterBox("EdtName1", QStringLiteral("用户名称"), QStringLiteral("Name"));
    page->AddFilterBox("EdtTel1", QStringLiteral("电话"), QStringLiteral("Tel"));
    page->ShowCount("LblCount1");
    page->SetRecordSet(set, set->Number());
    page->Grid()->SetFooterVisible(true);
    page->Grid()->SetFooter(QStringLiteral("Name"), TFooterKind::Count);

    // m_repairs already holds this set while the repairs page is being added, so this is true only
    // there. On that page Ctrl+E edits the repair and the client editor is the second command;
    // elsewhere Ctrl+E edits the client.
    const bool repairs = set == m_repairs;
    page->SetOpenCommand([this] { OpenClick(); });
    if (repairs) {
        page->AddCommand(QStringLiteral("修改维修记录..."), [this] { OpenClick(); }, QKeySequence(Qt::CTRL | Qt::Key_E));
        page->AddCommand(QStringLiteral("修改用户资料..."), [this] { EditClientClick(); });
    } else {
        page->AddCommand(QStringLiteral("修改用户资料..."), [this] { EditClientClick(); }, QKeySequence(Qt::CTRL | Qt::Key_E));
        if (set == m_visits)
            page->AddCommand(QStringLiteral("回访登记..."), [this] { AddVisitClick(); });
    }
    page->AddSeparator();
    page->AddCommand(QStringLiteral("刷新"), [this] { RefreshClick(); });
    // The sort chosen here is also the one RefreshClick carries over when it reopens the set.
    page->AddCommand(QStringLiteral("排序..."), [this, set] {
        TSortFrm dialog(this);
        dialog.LoadFields(set->DataSet(), true);
        dialog.SetSortString(set->DataSet()->Sort());
        if (ExecModal(&dialog) == QDialog::Accepted)
            set->DataSet()->SetSort(dialog.SortString());
    });
    TDBGrid* grid = page->Grid();
    page->AddCommand(QStringLiteral("过滤..."), [grid] { grid->FilterClick(); });
    page->AddSeparator();
    page->AddCommand(QStringLiteral("打印"), [this] { PrintClick(); }, QKeySequence(Qt::CTRL | Qt::Key_P));
    page->AddCommand(QStringLiteral("打印设计..."), [this] { DesignClick(); });
    page->AddSeparator();
    page->AddCommand(QStringLiteral("导出到Excel文件"), [grid] { grid->SaveToExcelClick(); });
    page->AddCommand(QStringLiteral("导出到Html网页文件"), [grid] { grid->SaveToHtmlClick(); });
    page->AddSeparator();
    page->AddColumnTools(QStringLiteral("选择栏目"), QStringLiteral("保存当前表格样式"));

    // m_all is the list every later lookup walks: RefreshClick, UpdateTabs and CurrentSet find a
    // page's set only through it.
    m_pages->addTab(page, set->Caption());
    m_all.append({page, set});
    TDataSet* ds = set->DataSet();
    // These four signals rerun UpdateTabs, so the count in the tab follows a reopen, a close, a
    // reset or a removed row without a refresh.
    for (auto signal : {&TDataSet::Opened, &TDataSet::Closed, &TDataSet::Reset})
        connect(ds, signal, this, &TRemindersFrm::UpdateTabs);
    connect(ds, &TDataSet::RowRemoved, this, &TRemindersFrm::UpdateTabs);
    return page;
}

int TRemindersFrm::PageCount() const
{
    return m_pages->count();
}

TReminderRules TRemindersFrm::VisibleRules()
{
    TReminderRules rules = TReminderRules::Load();
    const TOperator& op = CurrentOperator();
    // WarrantyOn is left as stored, since no right guards it. LoginStatusText uses this too, so
    // the status bar at login counts the same rules the window would show.
    rules.VisitOn = rules.VisitOn && op.HasRight(Rights::Visits);
    rules.RepairOn = rules.RepairOn && op.HasRight(Rights::Servicings);
    return rules;
}

namespace {
// The windows open for `owner`: its children, or the top-level ones when it is none. A window
// closed and waiting to be deleted is no longer counted.
QList<TRemindersFrm*> OpenWindows(QWidget* owner)
{
    QList<TRemindersFrm*> windows;
    if (owner) {
        // findChildren searches recursively, so windows under nested children of the owner are
        // found as well.
        windows = owner->findChildren<TRemindersFrm*>();
    } else {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<TRemindersFrm*>(w))
                windows << window;
    }
    windows.removeIf([](TRemindersFrm* w) { return !w->isVisible(); });
    return windows;
}
} // namespace

TRemindersFrm* TRemindersFrm::Open(QWidget* owner)
{
    // Only the first open window is reused, and it is refreshed first so the operator sees current
    // counts, as a new window would.
    if (const QList<TRemindersFrm*> open = OpenWindows(owner); !open.isEmpty()) {
        TRemindersFrm* window = open.first();
        window->RefreshClick();
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
        return window;
    }
    auto* window = new TRemindersFrm(owner);
    // The constructor has already built the pages and run the first refresh, so a window with no
    // page is deleted before it is ever shown.
    if (window->PageCount() == 0) {
        delete window;
        ShowInfo(QStringLiteral("没有可显示的业务提醒:各项提醒均已关闭(见\"选项...\"中的\"业务提醒\"),"
                                "或您没有回访记录(14)、维修记录(13)的权限."));
        return nullptr;
    }
    // Set only on a window that will be shown: closing it frees it, and OpenWindows stops counting
    // it once it is hidden.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}

void TRemindersFrm::CloseAll(QWidget* owner)
{
    for (TRemindersFrm* window : OpenWindows(owner)) {
        // Closing clears the attribute, so it is read first.
        const bool deleted = window->testAttribute(Qt::WA_DeleteOnClose);
        // Its deletion waits for the event loop; the owner no longer counts it meanwhile.
        if (window->close() && deleted)
            window->setParent(nullptr);
    }
}

void TRemindersFrm::UpdateTabs()
{
    for (const auto& [page, set] : m_all) {
        const int at = m_pages->indexOf(page);
        const TDataSet* ds = set->DataSet();
        // Example: an open repairs set holding 3 rows gives "维修未完 (3)"; a set that is not open
        // shows (0) rather than an old count.
        const int n = ds->Active() ? ds->HeldCount() : 0;
        m_pages->setTabText(at, QStringLiteral("%1 (%2)").arg(set->Caption()).arg(n));
    }
}

void TRemindersFrm::RefreshClick()
{
    // A fixed day, when given, replaces the current date on every refresh, so the rows and the
    // date label keep to that one day.
    const QDate today = m_fixedToday.isValid() ? m_fixedToday : QDate::currentDate();
    // The periods may have changed in the options since the window opened; the pages stay.
    const TReminderRules stored = TReminderRules::Load();
    m_rules.VisitMonths = stored.VisitMonths;
    m_rules.RepairDays = stored.RepairDays;
    m_rules.WarrantyDays = stored.WarrantyDays;
    m_rules.WarrantyMonths = stored.WarrantyMonths;
    m_day->setText(QStringLiteral("日期: %1").arg(today.toString(QStringLiteral("yyyy-MM-dd"))));
    for (const auto& [page, set] : m_all) {
        TDataSet* ds = set->DataSet();
        // The operator's order and filter stay; the position goes back to the first row.
        const QString sort = ds->Active() ? ds->Sort() : QString();
        set->OpenFor(m_rules, today);
        // OpenFor replaces the rows. The sort is put back only when the set was open with one
        // before and opened again.
        if (!sort.isEmpty() && ds->Active())
            ds->SetSort(sort);
    }
    UpdateTabs();
}

TListFrame* TRemindersFrm::CurrentPage() const
{
    return qobject_cast<TListFrame*>(m_pages->currentWidget());
}

TReminderSet* TRemindersFrm::CurrentSet() const
{
    // Null when no tab is current or the current widget is none of the pages in m_all.
    TListFrame* page = CurrentPage();
    for (const auto& [p, set] : m_all)
        if (p == page)
            return set;
    return nullptr;
}

int TRemindersFrm::CurrentClientId() const
{
    TReminderSet* set = CurrentSet();
    if (!set || !set->DataSet()->Active() || set->DataSet()->IsEmpty())
        return 0;
    // On the repairs page Id is the repair's own, so the client comes from ClientIdFld; the other
    // two sets carry the client under Id.
    TField* id = set == m_repairs ? m_repairs->ClientIdFld : set->FieldByName(QStringLiteral("Id"));
    return int(id->AsInteger());
}

void TRemindersFrm::EditClientClick()
{
    const int id = CurrentClientId();
    if (id == 0)
        return;
    // A fresh manager per command: the editor works on the client as stored now, and the list
    // changes only at the next refresh.
    TClientMgr mgr;
    LoadClient(mgr, id);
    if (mgr.DataSet()->IsEmpty()) {
        ShowInfo(QStringLiteral("该用户已被删除,请刷新列表."));
        return;
    }
    ClientCommands::EditClient(mgr, this);
}

void TRemindersFrm::AddVisitClick()
{
    const int id = CurrentClientId();
    if (id == 0)
        return;
    TClientMgr mgr;
    LoadClient(mgr, id);
    ClientCommands::AddVisit(mgr, this);
}

void TRemindersFrm::OpenClick()
{
    // With no repairs page, CurrentSet and m_repairs can both be null and compare equal; the
    // second test sends that case to EditClientClick, which finds no id and returns.
    if (CurrentSet() != m_repairs || !m_repairs)
        return EditClientClick();
    const int id = CurrentClientId();
    if (id == 0)
        return;
    // Read before the client is loaded. The loop below matches it against that client's repairs
    // and stops on the matching row, leaving the servicings' data set there.
    const qint64 repairId = m_repairs->IdFld->AsInteger();
    TClientMgr mgr;
    LoadClient(mgr, id);
    TDataSet* ds = mgr.Servicings()->DataSet();
    bool found = false;
    for (ds->First(); !ds->Eof(); ds->Next())
        if (mgr.Servicings()->IdFld->AsInteger() == repairId) {
            found = true;
            break;
        }
    if (!found) {
        ShowInfo(QStringLiteral("该维修记录已被删除,请刷新列表."));
        return;
    }
    ClientCommands::EditServicing(mgr, this);
}

void TRemindersFrm::PrintClick() { RunReport(false); }

void TRemindersFrm::DesignClick() { RunReport(true); }

// The page's rows as the data set "d" of its report, previewed or designed.
void TRemindersFrm::RunReport(bool design)
{
    // Nothing happens without a current page. ClearDataSets before AddDataSet leaves "d" as the
    // only data set the report gets, bound to the page's own data set.
    TReminderSet* set = CurrentSet();
    if (!set)
        return;
    TSchema::EnsureSuppliedReport(TDatabase::Instance(), set->Number());
    TReport rep(this);
    rep.ClearDataSets();
    rep.AddDataSet(QStringLiteral("d"), set->DataSet());
    if (design)
        rep.Design(set->Number());
    else
        rep.Preview(set->Number());
}

void TRemindersFrm::ShowHelp(const QString& topic)
{
    // An empty topic falls back to "Reminders", so callers with no topic get this window's help.
    TWinFrm::ShowHelp(topic.isEmpty() ? QStringLiteral("Reminders") : topic);
}

namespace ReminderCommands {

bool OpenAtLogin()
{
    // False when no value is stored, so the status text is shown until the switch is set.
    return TIniFile(HomeFolder::ConfigFile()).ReadBool(IniSection, IniOpenAtLogin, false);
}

void SetOpenAtLogin(bool open)
{
    TIniFile ini(HomeFolder::ConfigFile());
    // A failed write is raised as EError with the file's error text rather than passing unnoticed.
    if (!ini.WriteBool(IniSection, IniOpenAtLogin, open))
        throw EError(ini.ErrorString());
}

QString LoginStatusText(const QDate& today)
{
    const TReminderRules rules = TRemindersFrm::VisibleRules();
    // An invalid day means the current date. Count gets the operator's rules, so a rule off or
    // hidden by rights counts -1 and StatusText leaves it out.
    return Reminders::StatusText(Reminders::Count(rules, today.isValid() ? today : QDate::currentDate()));
}

bool BuildMissingIndexes(QWidget* parent)
{
    TDatabase& db = TDatabase::Instance();
    QStringList missing;
    TSchema::TIndexBuild result;
    // A failure to list the indexes is kept as the problem text, so the message at the end reports
    // it instead of the exception leaving here.
    try {
        missing = TSchema::MissingReminderIndexes(db);
    } catch (const EError& e) {
        result.Problem = e.Message();
    }
    // The quiet case: with nothing missing and nothing failed, no box is shown.
    if (missing.isEmpty() && result.Problem.isEmpty())
        return true;
    if (!missing.isEmpty()) {
        // One statement per index, which the server does not report on while it runs: the box
        // shows which one is being built, and the wait cursor that the program is busy, not hung.
        QProgressDialog progress(QStringLiteral("正在为业务提醒建立索引..."), QString(), 0, int(missing.size()), parent);
        progress.setWindowTitle(QStringLiteral("业务提醒"));
        progress.setWindowModality(Qt::WindowModal);
        // A minimum duration of 0 shows the box at once instead of after QProgressDialog's usual
        // delay.
        progress.setMinimumDuration(0);
        progress.setValue(0);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            int step = 0;
            // Called once per index before it is built: with three missing, the bar reads 0, 1 and
            // 2 while they build. processEvents repaints the box but does not let the operator
            // click in the window meanwhile.
            result = TSchema::EnsureReminderIndexes(db, [&](const QString& name) {
                progress.setLabelText(QStringLiteral("正在建立索引 %1(数据量大时需要一些时间)...").arg(name));
                progress.setValue(step++);
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
        } catch (const EError& e) {
            result.Problem = e.Message();
        }
        // Restored after the catch, so an EError during the build still gives back the normal
        // cursor.
        QApplication::restoreOverrideCursor();
        progress.close();
    }
    QString text;
    // The built names come first and the problem follows on its own line. Any problem makes the
    // result an error and false, even when some indexes were built.
    if (!result.Built.isEmpty())
        text = QStringLiteral("已建立业务提醒所需的索引: %1.").arg(result.Built.join(QStringLiteral(", ")));
    if (!result.Problem.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\r\n");
        text += result.Problem + QStringLiteral("\r\n没有这些索引时业务提醒仍然可用,只是在大量数据上较慢.");
        ShowError(text);
        return false;
    }
    if (!text.isEmpty())
        ShowInfo(text);
    return true;
}

} // namespace ReminderCommands
