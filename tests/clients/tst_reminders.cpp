#include "admin/optioneditorfrm.h"
#include "clients/clienteditorfrm.h"
#include "clients/historyeditorfrm.h"
#include "clients/reminders.h"
#include "clients/remindersfrm.h"
#include "config/homefolder.h"
#include "data/dataset.h"
#include "data/keyvalue.h"
#include "data/schema.h"
#include "grid/dbgrid.h"
#include "grid/gridcolumns.h"
#include "grid/listframe.h"
#include "operators/operator.h"
#include "operators/operatorset.h"
#include "testapp.h"
#include "testdb.h"
#include "widgets/modal.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

// The business reminders: the rules' dates, their statements on both servers, the settings, the
// status text and the window.
class TstReminders : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { AddBackendRows(); }
    void cleanup();
    void monthArithmetic();
    void visitsDue();
    void visitOnTheZeroDate_data();
    void visitOnTheZeroDate();
    void openRepairs();
    void warrantiesEnding();
    void settingsStoredAndRulesOff();
    void statusText();
    void optionsPage();
    void optionsPeriodsLabelledAndBounded();
    void windowPagesRightsAndCounts();
    void doubleClickOpensTheEditors();
    void refreshDropsWhatWasDone();
    void windowOpensOnce();
    void suppliedTemplatesAndIndex();
    void indexBuildFailures();
    void sqlServerIndexStatement();
};

namespace {
QDate D(const char* text)
{
    return QDate::fromString(QString::fromLatin1(text), "yyyy-MM-dd");
}

QVariant At(const char* text)
{
    if (!text)
        return QVariant();
    const QString s = QString::fromLatin1(text);
    return s.size() == 10 ? QDateTime(D(text), QTime(0, 0)) : QDateTime::fromString(s, "yyyy-MM-dd HH:mm");
}

void AddClient(int id, const char* fixedDate, const char* buyDate = nullptr)
{
    TDatabase::Instance().Execute(
        "insert into client(Id, LookId, Name, Tel, Addr, MachineNo, FixedDate, BuyDate) "
        "values (:Id, :L, :N, :T, :A, :M, :F, :B)",
        {MakeParam("Id", id), MakeParam("L", QString("K%1").arg(id)), MakeParam("N", QString("客户%1").arg(id)),
         MakeParam("T", QString("010-%1").arg(id)), MakeParam("A", QString("地址%1").arg(id)),
         MakeParam("M", "CL-2000A"), MakeParam("F", At(fixedDate)), MakeParam("B", At(buyDate))});
}

void AddVisit(int id, int clientId, const char* day)
{
    TDatabase::Instance().Execute("insert into visit(Id, ClientId, VizDate, Vizman) values (:Id, :C, :D, '李')",
                                  {MakeParam("Id", id), MakeParam("C", clientId), MakeParam("D", At(day))});
}

void AddRepair(int id, int clientId, const char* reported, const char* fixed)
{
    TDatabase::Instance().Execute(
        "insert into servicing(Id, ClientId, RepDate, FixedDate, Fixman, Reason) values (:Id, :C, :R, :F, '王', '电源')",
        {MakeParam("Id", id), MakeParam("C", clientId), MakeParam("R", At(reported)), MakeParam("F", At(fixed))});
}

QStringList Column(TDataSet* ds, const QString& field)
{
    QStringList values;
    const int index = ds->FieldByName(field)->Index();
    for (int i = 0; i < ds->RecordCount(); ++i)
        values << ds->RowText(ds->PhysicalRow(i), index);
    return values;
}

void LogIn(const QString& login, const QString& rights)
{
    TOperatorSet().AddOperator(login, "p", "", "", "", rights);
    CurrentOperator().LoadByLoginId(login);
}

// The seeds of the window tests, for 2025-03-15 and the default rules: two clients due a visit
// (1 and 2), one open repair (of client 1), one warranty ending (client 3).
void SeedForWindow()
{
    AddClient(1, "2024-01-10 10:00");
    AddClient(2, "2024-09-15");
    AddClient(3, nullptr, "2024-03-20");
    AddRepair(1, 1, "2025-03-01 09:00", nullptr);
}
} // namespace

#define REMINDER_DATABASE()                                                                        \
    TEST_DATABASE(db, true);                                                                       \
    QTemporaryDir home;                                                                            \
    HomeFolder::SetOverride(home.path());                                                          \
    TFakeMessages messages;                                                                        \
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()))

void TstReminders::cleanup()
{
    SetModalHook(nullptr);
    CurrentOperator().Clear();
    TDatabase::Instance().SetConnected(false);
    HomeFolder::SetOverride(QString());
}

void TstReminders::monthArithmetic()
{
    using namespace Reminders;
    // Exactly six months, and the month ends that addMonths clamps.
    QCOMPARE(VisitDueThrough(D("2025-03-15"), 6), D("2024-09-15"));
    QCOMPARE(VisitDueThrough(D("2025-02-28"), 6), D("2024-08-31")); // 29, 30 and 31 August too
    QCOMPARE(VisitDueThrough(D("2025-02-27"), 6), D("2024-08-27"));
    QCOMPARE(VisitDueThrough(D("2024-02-29"), 6), D("2023-08-31")); // a leap day
    QCOMPARE(VisitDueThrough(D("2024-02-28"), 6), D("2023-08-28"));
    QCOMPARE(VisitDueThrough(D("2025-03-01"), 6), D("2024-09-01"));
    QCOMPARE(VisitDueThrough(D("2025-03-15"), 0), D("2025-03-15"));
    // Every day through the bound reaches the target, the day after does not.
    for (const QDate& today : {D("2025-02-28"), D("2024-02-29"), D("2024-03-31"), D("2025-01-01")})
        for (int months : {1, 6, 12, 18}) {
            const QDate through = LastDayReaching(today, months);
            QVERIFY(through.addMonths(months) <= today);
            QVERIFY(through.addDays(1).addMonths(months) > today);
        }
    QCOMPARE(RepairOverdueThrough(D("2025-03-15"), 3), D("2025-03-12"));
    // Warranties bought on a leap day end on 28 February.
    QCOMPARE(WarrantyFrom(D("2025-02-28"), 12), D("2024-02-28"));
    QCOMPARE(WarrantyThrough(D("2025-02-28"), 0, 12), D("2024-02-29"));
    QCOMPARE(WarrantyThrough(D("2025-02-28"), 30, 12), D("2024-03-30"));
    QCOMPARE(WarrantyFrom(D("2025-03-01"), 12), D("2024-03-01"));
}

void TstReminders::visitsDue()
{
    REMINDER_DATABASE();
    AddClient(1, "2023-05-01");                       // last visit exactly six months ago
    AddVisit(1, 1, "2024-09-15");
    AddClient(2, "2023-05-01");                       // a day short of it
    AddVisit(2, 2, "2024-09-16");
    AddClient(3, "2024-09-15 10:30");                 // no visit: the installation counts
    AddClient(4, "2024-09-16 08:00");
    AddClient(5, "2022-01-01");                       // an old visit and a recent one
    AddVisit(3, 5, "2023-01-01");
    AddVisit(4, 5, "2025-01-01");
    AddClient(6, nullptr);                            // no date at all: nothing to count from
    AddClient(7, "2022-01-01");
    AddVisit(5, 7, "2024-01-10");
    AddClient(8, "2022-01-01");                       // 31 August: due on 28 February
    AddVisit(6, 8, "2024-08-31");
    AddClient(9, "1899-12-30");                       // the zero date is no date
    TReminderRules rules;
    TDueVisitSet set;
    set.OpenFor(rules, D("2025-03-15"));
    TDataSet* ds = set.DataSet();
    QCOMPARE(Column(ds, "Id"), (QStringList{"7", "8", "1", "3"})); // longest overdue first
    QCOMPARE(Column(ds, "Basis"), (QStringList{"回访", "回访", "回访", "安装"}));
    QCOMPARE(Column(ds, "Days"), (QStringList{"248", "15", "0", "0"}));
    QCOMPARE(ds->RowValue(ds->PhysicalRow(1), set.DueDateFld->Index()).toDateTime().date(), D("2025-02-28"));
    QCOMPARE(Reminders::Count(rules, D("2025-03-15")).Visits, 4);
    set.OpenFor(rules, D("2025-02-28"));
    QCOMPARE(Column(ds, "Id"), (QStringList{"7", "8"}));
    set.OpenFor(rules, D("2025-02-27"));
    QCOMPARE(Column(ds, "Id"), (QStringList{"7"}));
    // A leap day: the last days of August are due on 29 February.
    rules.VisitMonths = 6;
    AddClient(10, "2020-01-01");
    AddVisit(7, 10, "2023-08-30");
    AddClient(11, "2020-01-01");
    AddVisit(8, 11, "2023-09-01");
    set.OpenFor(rules, D("2024-02-29"));
    QCOMPARE(Column(ds, "Id"), (QStringList{"10"}));
    QCOMPARE(Column(ds, "Days"), (QStringList{"0"}));
    // Another period.
    rules.VisitMonths = 12;
    set.OpenFor(rules, D("2025-03-15"));
    QCOMPARE(Column(ds, "Id"), (QStringList{"10", "11", "7"}));
    QCOMPARE(messages.texts, QStringList());
}

// A visit on the zero date is no visit: the client counts from its installation, on the page
// and in the count alike.
void TstReminders::visitOnTheZeroDate_data()
{
    QTest::addColumn<QString>("fixedDate");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("basis");
    QTest::newRow("installed long ago") << "2024-09-10" << QStringList{"1"} << QStringList{"安装"};
    QTest::newRow("installed recently") << "2025-01-10" << QStringList() << QStringList();
    QTest::newRow("never installed") << "" << QStringList() << QStringList();
}

void TstReminders::visitOnTheZeroDate()
{
    QFETCH(QString, fixedDate);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, basis);
    REMINDER_DATABASE();
    const QByteArray fixed = fixedDate.toLatin1();
    AddClient(1, fixed.isEmpty() ? nullptr : fixed.constData());
    AddVisit(1, 1, "1899-12-30");
    TReminderRules rules;
    TDueVisitSet set;
    set.OpenFor(rules, D("2025-03-15"));
    QCOMPARE(Column(set.DataSet(), "Id"), ids);
    QCOMPARE(Column(set.DataSet(), "Basis"), basis);
    QCOMPARE(Reminders::Count(rules, D("2025-03-15")).Visits, ids.size());
    QCOMPARE(messages.texts, QStringList());
}

void TstReminders::openRepairs()
{
    REMINDER_DATABASE();
    AddClient(1, nullptr);
    AddRepair(1, 1, "2025-03-12 16:00", nullptr);         // exactly three days: overdue today
    AddRepair(2, 1, "2025-03-13 09:00", nullptr);         // not yet
    AddRepair(3, 1, "2025-03-01 10:00", "2025-03-15 08:00"); // finished today
    AddRepair(4, 1, "2025-03-01 10:00", "1899-12-30");    // the zero date: not finished
    AddRepair(5, 1, nullptr, nullptr);                    // never reported
    AddRepair(6, 99, "2025-01-01 10:00", nullptr);        // of a client deleted long ago
    TReminderRules rules;
    TOpenRepairSet set;
    set.OpenFor(rules, D("2025-03-15"));
    TDataSet* ds = set.DataSet();
    QCOMPARE(Column(ds, "Id"), (QStringList{"4", "1"}));
    QCOMPARE(Column(ds, "Days"), (QStringList{"11", "0"}));
    QCOMPARE(Column(ds, "Name"), (QStringList{"客户1", "客户1"}));
    QCOMPARE(Reminders::Count(rules, D("2025-03-15")).Repairs, 2);
    rules.RepairDays = 0;
    set.OpenFor(rules, D("2025-03-15"));
    QCOMPARE(Column(ds, "Id"), (QStringList{"4", "1", "2"}));
    QCOMPARE(messages.texts, QStringList());
}

void TstReminders::warrantiesEnding()
{
    REMINDER_DATABASE();
    AddClient(1, nullptr, "2024-02-29");       // a leap day: ends 28 February 2025, today
    AddClient(2, nullptr, "2024-02-27 15:00"); // ended yesterday
    AddClient(3, nullptr, "2024-03-30 14:00"); // ends in 30 days
    AddClient(4, nullptr, "2024-03-31");       // in 31 days
    AddClient(5, nullptr, "2024-02-28 09:00"); // today as well
    TReminderRules rules;
    TWarrantySet set;
    set.OpenFor(rules, D("2025-02-28"));
    TDataSet* ds = set.DataSet();
    QCOMPARE(Column(ds, "Id"), (QStringList{"5", "1", "3"}));
    QCOMPARE(Column(ds, "Days"), (QStringList{"0", "0", "30"}));
    QCOMPARE(ds->RowValue(ds->PhysicalRow(1), set.EndDateFld->Index()).toDateTime().date(), D("2025-02-28"));
    QCOMPARE(Reminders::Count(rules, D("2025-02-28")).Warranties, 3);
    rules.WarrantyMonths = 24;
    set.OpenFor(rules, D("2026-02-28"));
    QCOMPARE(Column(ds, "Id"), (QStringList{"5", "1", "3"}));
    QCOMPARE(messages.texts, QStringList());
}

void TstReminders::settingsStoredAndRulesOff()
{
    REMINDER_DATABASE();
    QCOMPARE(TReminderRules::Load(), TReminderRules()); // nothing stored: the defaults
    TReminderRules rules;
    rules.VisitOn = false;
    rules.VisitMonths = 3;
    rules.RepairDays = 7;
    rules.WarrantyOn = false;
    rules.WarrantyDays = 60;
    rules.WarrantyMonths = 24;
    rules.Save();
    QCOMPARE(TReminderRules::Load(), rules);
    QCOMPARE(KeyValues().GetValue(TKeyValue::ReminderVisitMonths).toString(), QString("3"));
    QCOMPARE(KeyValues().GetValue(TKeyValue::ReminderVisitOn).toString(), QString("0"));
    // A value nobody can read keeps the default.
    KeyValues().SetValue(TKeyValue::ReminderRepairDays, "x");
    QCOMPARE(TReminderRules::Load().RepairDays, 3);

    SeedForWindow();
    const Reminders::TCounts counts = Reminders::Count(rules, D("2025-03-15"));
    QCOMPARE(counts.Visits, -1);
    QCOMPARE(counts.Repairs, 1); // reported 1 March, seven days: overdue
    QCOMPARE(counts.Warranties, -1);
    QCOMPARE(Reminders::StatusText(counts), QString("维修未完 1"));
    LogIn("all", ",13,14,");
    TRemindersFrm window(nullptr, D("2025-03-15"));
    QCOMPARE(window.PageCount(), 1);
    QVERIFY(window.RepairPage());
    QVERIFY(!window.VisitPage());
    QVERIFY(!window.WarrantyPage());
    // Every rule off: the window says so and does not open.
    rules.RepairOn = false;
    rules.Save();
    QCOMPARE(ReminderCommands::LoginStatusText(D("2025-03-15")), QString());
    QVERIFY(!TRemindersFrm::Open(nullptr));
    QVERIFY(messages.texts.last().contains("没有可显示的业务提醒"));
}

void TstReminders::statusText()
{
    Reminders::TCounts counts;
    counts.Visits = 12;
    counts.Repairs = 3;
    counts.Warranties = 5;
    QCOMPARE(Reminders::StatusText(counts), QString("回访到期 12 · 维修未完 3 · 保修将到期 5"));
    QVERIFY(counts.Any());
    counts.Repairs = 0;
    counts.Visits = -1;
    QCOMPARE(Reminders::StatusText(counts), QString("保修将到期 5"));
    counts.Warranties = 0;
    QCOMPARE(Reminders::StatusText(counts), QString());
    QVERIFY(!counts.Any());
}

void TstReminders::optionsPage()
{
    REMINDER_DATABASE();
    {
        TOptionEditorFrm dialog;
        dialog.ShowPage(2);
        TReminderOptionsFra* page = dialog.Reminders();
        QCOMPARE(qobject_cast<QStackedWidget*>(page->parentWidget())->currentWidget(), page);
        QCOMPARE(page->VisitMonths()->value(), 6);
        QCOMPARE(page->RepairDays()->value(), 3);
        QCOMPARE(page->WarrantyMonths()->value(), 12);
        QCOMPARE(page->WarrantyDays()->value(), 30);
        QVERIFY(page->VisitOn()->isChecked());
        QVERIFY(!page->OpenAtLogin()->isChecked());
        page->VisitMonths()->setValue(4);
        page->WarrantyOn()->setChecked(false);
        QVERIFY(!page->WarrantyDays()->isEnabled());
        page->OpenAtLogin()->setChecked(true);
        dialog.accept();
    }
    const TReminderRules rules = TReminderRules::Load();
    QCOMPARE(rules.VisitMonths, 4);
    QVERIFY(!rules.WarrantyOn);
    QVERIFY(rules.RepairOn);
    QVERIFY(ReminderCommands::OpenAtLogin()); // this workstation's cfg.ini
    QVERIFY(QFile(HomeFolder::ConfigFile()).exists());
    TOptionEditorFrm again;
    QCOMPARE(again.Reminders()->VisitMonths()->value(), 4);
    QVERIFY(!again.Reminders()->WarrantyOn()->isChecked());
    QVERIFY(again.Reminders()->OpenAtLogin()->isChecked());
}

void TstReminders::optionsPeriodsLabelledAndBounded()
{
    REMINDER_DATABASE();
    // Stored by an older version: a period of 0 months reads as the default.
    KeyValues().SetValue(TKeyValue::ReminderVisitMonths, "0");
    KeyValues().SetValue(TKeyValue::ReminderWarrantyMonths, "0");
    KeyValues().SetValue(TKeyValue::ReminderRepairDays, "0");
    QCOMPARE(TReminderRules::Load().VisitMonths, 6);
    QCOMPARE(TReminderRules::Load().WarrantyMonths, 12);
    QCOMPARE(TReminderRules::Load().RepairDays, 0);
    TOptionEditorFrm dialog;
    TReminderOptionsFra* page = dialog.Reminders();
    struct TCase {
        QSpinBox* box;
        QCheckBox* rule;
        int minimum;
    };
    const QList<TCase> cases{{page->VisitMonths(), page->VisitOn(), 1},
                             {page->RepairDays(), page->RepairOn(), 0},
                             {page->WarrantyMonths(), page->WarrantyOn(), 1},
                             {page->WarrantyDays(), page->WarrantyOn(), 0}};
    for (const TCase& c : cases) {
        QCOMPARE(c.box->minimum(), c.minimum);
        QList<QLabel*> labels;
        for (QLabel* l : page->findChildren<QLabel*>())
            if (l->buddy() == c.box)
                labels << l;
        // The caption before the box, with its accelerator, and the unit after it.
        QCOMPARE(labels.size(), 2);
        QVERIFY(labels[0]->text().contains('&') || labels[1]->text().contains('&'));
        c.rule->setChecked(false);
        for (QLabel* l : labels)
            QVERIFY(!l->isEnabled());
        QVERIFY(!c.box->isEnabled());
        c.rule->setChecked(true);
        for (QLabel* l : labels)
            QVERIFY(l->isEnabled());
        QVERIFY(c.box->isEnabled());
    }
    QCOMPARE(messages.texts, QStringList());
}

void TstReminders::windowPagesRightsAndCounts()
{
    REMINDER_DATABASE();
    SeedForWindow();
    LogIn("all", ",13,14,");
    {
        TRemindersFrm window(nullptr, D("2025-03-15"));
        QCOMPARE(window.windowTitle(), QString("业务提醒"));
        QCOMPARE(window.PageCount(), 3);
        QTabWidget* pages = window.Pages();
        QCOMPARE(pages->tabText(0), QString("回访到期 (2)"));
        QCOMPARE(pages->tabText(1), QString("维修未完 (1)"));
        QCOMPARE(pages->tabText(2), QString("保修将到期 (1)"));
        QCOMPARE(window.VisitPage()->CountText(), QString("共 2 条记录"));
        QCOMPARE(window.VisitPage()->Grid()->GridNumber(), 5);
        QCOMPARE(window.RepairPage()->Grid()->GridNumber(), 6);
        QCOMPARE(window.WarrantyPage()->Grid()->GridNumber(), 7);
        // The grid shows the columns that matter, the hidden ids not.
        QStringList captions;
        for (const TGridColumn& c : window.VisitPage()->Grid()->Columns())
            if (c.Visible)
                captions << c.Title;
        QVERIFY(captions.contains("用户名称"));
        QVERIFY(captions.contains("电话"));
        QVERIFY(captions.contains("逾期天数"));
        QVERIFY(!captions.contains("用户编码"));
    }
    QCOMPARE(ReminderCommands::LoginStatusText(D("2025-03-15")), QString("回访到期 2 · 维修未完 1 · 保修将到期 1"));
    // Without right 13 the repairs are neither shown nor counted; without 14 the visits.
    LogIn("visits", ",14,");
    {
        TRemindersFrm window(nullptr, D("2025-03-15"));
        QCOMPARE(window.PageCount(), 2);
        QVERIFY(!window.RepairPage());
    }
    QCOMPARE(ReminderCommands::LoginStatusText(D("2025-03-15")), QString("回访到期 2 · 保修将到期 1"));
    LogIn("none", "");
    {
        TRemindersFrm window(nullptr, D("2025-03-15"));
        QCOMPARE(window.PageCount(), 1);
        QVERIFY(window.WarrantyPage());
    }
    QCOMPARE(ReminderCommands::LoginStatusText(D("2025-03-15")), QString("保修将到期 1"));
    QCOMPARE(messages.texts, QStringList());
}

void TstReminders::doubleClickOpensTheEditors()
{
    REMINDER_DATABASE();
    SeedForWindow();
    LogIn("all", ",13,14,");
    TRemindersFrm window(nullptr, D("2025-03-15"));
    QStringList opened;
    SetModalHook([&](QDialog* d) {
        if (auto* editor = qobject_cast<TClientEditorFrm*>(d))
            opened << "client " + editor->ClientName();
        else if (auto* repair = qobject_cast<TFrmServicingEditor*>(d))
            opened << "repair " + repair->Reason();
        return int(QDialog::Rejected);
    });
    TDBGrid* grid = window.VisitPage()->Grid();
    window.Pages()->setCurrentIndex(0);
    window.Visits()->DataSet()->SetRecNo(1); // the second row: client 2
    emit grid->doubleClicked(grid->model()->index(1, 0));
    window.Pages()->setCurrentIndex(1);
    emit window.RepairPage()->Grid()->doubleClicked(window.RepairPage()->Grid()->model()->index(0, 0));
    window.Pages()->setCurrentIndex(2);
    emit window.WarrantyPage()->Grid()->doubleClicked(window.WarrantyPage()->Grid()->model()->index(0, 0));
    QCOMPARE(opened, (QStringList{"client 客户2", "repair 电源", "client 客户3"}));
    QCOMPARE(messages.texts, QStringList());
}

void TstReminders::refreshDropsWhatWasDone()
{
    REMINDER_DATABASE();
    SeedForWindow();
    LogIn("all", ",13,14,");
    TRemindersFrm window(nullptr, D("2025-03-15"));
    // A visit logged from the visits page, dated the day of the reminders.
    window.Pages()->setCurrentIndex(0);
    window.Visits()->DataSet()->First(); // client 1
    SetModalHook([](QDialog* d) {
        if (auto* visit = qobject_cast<TFrmVisitEditor*>(d)) {
            visit->SetVizDate(QDateTime(D("2025-03-15"), QTime(0, 0)));
            visit->SetVizman("李");
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    });
    window.AddVisitClick();
    QCOMPARE(window.Visits()->DataSet()->RecordCount(), 2); // until the list is refreshed
    // The repair finished from the repairs page: its editor offers a completion date.
    window.Pages()->setCurrentIndex(1);
    SetModalHook([](QDialog* d) {
        if (auto* repair = qobject_cast<TFrmServicingEditor*>(d)) {
            repair->SetFixedDate(QDateTime(D("2025-03-15"), QTime(11, 0)));
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    });
    window.OpenClick();
    window.RefreshClick();
    QCOMPARE(Column(window.Visits()->DataSet(), "Id"), QStringList{"2"});
    QCOMPARE(window.Repairs()->DataSet()->RecordCount(), 0);
    QCOMPARE(window.Pages()->tabText(0), QString("回访到期 (1)"));
    QCOMPARE(window.Pages()->tabText(1), QString("维修未完 (0)"));
    QCOMPARE(messages.texts, QStringList());
}

void TstReminders::windowOpensOnce()
{
    REMINDER_DATABASE();
    SeedForWindow();
    LogIn("all", ",13,14,");
    QWidget owner;
    TRemindersFrm* first = TRemindersFrm::Open(&owner);
    QVERIFY(first && first->isVisible());
    // A repair reported since: the window asked for again shows it, and is the same window.
    AddRepair(2, 2, "2020-01-01 09:00", nullptr);
    TRemindersFrm* second = TRemindersFrm::Open(&owner);
    QCOMPARE(second, first);
    QCOMPARE(owner.findChildren<TRemindersFrm*>().size(), 1);
    QCOMPARE(first->Repairs()->DataSet()->RecordCount(), 2);
    // Once closed, the next one is a new window.
    first->close();
    TRemindersFrm* third = TRemindersFrm::Open(&owner);
    QVERIFY(third && third != first && third->isVisible());
    TRemindersFrm::CloseAll(&owner);
    QVERIFY(!third->isVisible());
    QCOMPARE(owner.findChildren<TRemindersFrm*>().size(), 1); // `first`, deleted by the event loop
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(owner.findChildren<TRemindersFrm*>().isEmpty());
    QCOMPARE(messages.texts, QStringList());
}

void TstReminders::suppliedTemplatesAndIndex()
{
    REMINDER_DATABASE();
    // Supplied with the database, numbered below 101: the first report a user adds is still 106.
    for (int number : {5, 6, 7}) {
        QSqlQuery q = TDatabase::Instance().Select("select Title, GrpId from report where Id=:Id", {MakeParam("Id", number)});
        QVERIFY(q.next());
        QVERIFY(q.value(1).isNull());
    }
    {
        QSqlQuery max = TDatabase::Instance().Select("select max(Id) from report", {});
        QVERIFY(max.next());
        QCOMPARE(max.value(0).toInt(), 105);
    }
    // A database made before them gets a template back when a page prints; one present stays.
    TDatabase::Instance().Execute("delete from report where Id=6");
    QVERIFY(TSchema::EnsureSuppliedReport(TDatabase::Instance(), 6));
    QVERIFY(!TSchema::EnsureSuppliedReport(TDatabase::Instance(), 6));
    QVERIFY(!TSchema::EnsureSuppliedReport(TDatabase::Instance(), 50));
    // Another workstation adds it between this one's look and its insert: a temporary view
    // hides the stored rows from the look and passes the insert on to the table.
    {
        TDatabase& server = TDatabase::Instance();
        const bool pg = server.Driver() == TDriverKind::PostgreSQL;
        const QString columns = "(Id,GrpId,Title,Fr3File) values (new.Id,new.GrpId,new.Title,new.Fr3File)";
        if (pg) {
            server.Execute("create temp view report as select * from public.report where 1=0");
            server.Execute("create rule pass_on as on insert to report do instead insert into public.report" + columns);
        } else {
            // A temporary trigger may not name the main table; a view of the main database
            // passes the row on, its own trigger seeing the main table under its plain name.
            server.Execute("create view report_pass as select * from report");
            server.Execute("create trigger report_pass_on instead of insert on report_pass begin insert into report" +
                           columns + "; end");
            server.Execute("create temp view report as select * from main.report where 1=0");
            server.Execute("create temp trigger pass_on instead of insert on report begin insert into report_pass" +
                           columns + "; end");
        }
        QVERIFY(!TSchema::EnsureSuppliedReport(server, 6));
        server.Execute(pg ? "drop view pg_temp.report cascade" : "drop view temp.report");
        if (!pg)
            server.Execute("drop view report_pass");
        QSqlQuery q = server.Select("select count(*) from report where Id=6", {});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }
    // The indexes the visits read from, built once on an older database.
    TDatabase& server = TDatabase::Instance();
    QCOMPARE(TSchema::MissingReminderIndexes(server), QStringList());
    const QStringList all{"visit_ClientId_VizDate", "visit_VizDate", "client_FixedDate"};
    for (const QString& name : all)
        server.Execute("drop index " + name);
    QCOMPARE(TSchema::MissingReminderIndexes(server), all);
    QStringList started;
    const TSchema::TIndexBuild built = TSchema::EnsureReminderIndexes(server, [&](const QString& name) { started << name; });
    QCOMPARE(built.Problem, QString());
    QCOMPARE(built.Built, all);
    QCOMPARE(started, built.Built);
    QCOMPARE(TSchema::MissingReminderIndexes(server), QStringList());
    const TSchema::TIndexBuild again = TSchema::EnsureReminderIndexes(server);
    QVERIFY(again.Built.isEmpty() && again.Problem.isEmpty());
    // All are there: dropping them succeeds.
    for (const QString& name : all)
        server.Execute("drop index " + name);
    QCOMPARE(messages.texts, QStringList());
}

// What keeps an index from being built is said to the administrator, not raised; the connection
// goes on working, and the reminders are counted without the index.
void TstReminders::indexBuildFailures()
{
    REMINDER_DATABASE();
    TDatabase& server = TDatabase::Instance();
    SeedForWindow();
    const bool pg = server.Driver() == TDriverKind::PostgreSQL;
    server.Execute("drop index client_FixedDate");
    server.Execute("drop index visit_ClientId_VizDate");
    // The name taken by a table.
    server.Execute("create table client_FixedDate (Id integer)");
    TSchema::TIndexBuild result = TSchema::EnsureReminderIndexes(server);
    QCOMPARE(result.Built, QStringList{"visit_ClientId_VizDate"});
    QVERIFY2(result.Problem.contains("client_FixedDate"), qPrintable(result.Problem));
    QCOMPARE(TSchema::MissingReminderIndexes(server), QStringList{"client_FixedDate"});
    TReminderRules rules;
    QCOMPARE(Reminders::Count(rules, D("2025-03-15")).Visits, 2);
    // Through the options page: the rules are saved all the same, and the box says why.
    {
        TOptionEditorFrm dialog;
        dialog.Reminders()->VisitMonths()->setValue(7);
        dialog.accept();
    }
    QCOMPARE(TReminderRules::Load().VisitMonths, 7);
    QCOMPARE(messages.texts.size(), 1);
    QVERIFY(messages.texts.last().contains("client_FixedDate"));
    server.Execute("drop table client_FixedDate");
    {
        TOptionEditorFrm dialog;
        dialog.accept();
    }
    QCOMPARE(messages.texts.size(), 2);
    QVERIFY2(messages.texts.last().contains("已建立") && messages.texts.last().contains("client_FixedDate"),
             qPrintable(messages.texts.last()));
    QCOMPARE(TSchema::MissingReminderIndexes(server), QStringList());
    if (!pg)
        return;
    // A concurrent build that failed leaves an index that is there but unusable: dropped and
    // built again.
    server.Execute("drop index visit_ClientId_VizDate");
    AddVisit(1, 1, "2024-01-01");
    AddVisit(2, 1, "2024-02-01"); // the same Vizman: a unique index on it fails
    QVERIFY_THROWS_EXCEPTION(EError, server.Execute("create unique index concurrently visit_ClientId_VizDate on visit (Vizman)"));
    QCOMPARE(TSchema::MissingReminderIndexes(server), QStringList{"visit_ClientId_VizDate"});
    result = TSchema::EnsureReminderIndexes(server);
    QCOMPARE(result.Problem, QString());
    QCOMPARE(result.Built, QStringList{"visit_ClientId_VizDate"});
    QCOMPARE(TSchema::MissingReminderIndexes(server), QStringList());
    // A login that does not own the tables may read them but not index them.
    server.Execute("drop index visit_ClientId_VizDate");
    const QString role = QString("tesoral_reader_%1").arg(QCoreApplication::applicationPid());
    server.Execute(QString("create role %1 login password 'r1'").arg(role));
    server.Execute(QString("grant select on all tables in schema public to %1").arg(role));
    const QString owner = server.ConnectionString();
    QString reader;
    for (const QString& part : owner.split(';', Qt::SkipEmptyParts)) {
        const QString key = part.section('=', 0, 0).trimmed();
        if (key.compare("User ID", Qt::CaseInsensitive) != 0 && key.compare("Password", Qt::CaseInsensitive) != 0)
            reader += part + ';';
    }
    reader += QString("User ID=%1;Password=r1;").arg(role);
    QVERIFY(server.Connect(reader));
    result = TSchema::EnsureReminderIndexes(server);
    QVERIFY(result.Built.isEmpty());
    QVERIFY2(result.Problem.contains("所有者"), qPrintable(result.Problem));
    QCOMPARE(Reminders::Count(rules, D("2025-03-15")).Visits, 2);
    QVERIFY(server.Connect(owner));
    server.Execute(QString("drop owned by %1").arg(role));
    server.Execute(QString("drop role %1").arg(role));
    QCOMPARE(messages.texts.size(), 2);
}

// No SQL Server here: the statement is checked as written. It must leave an index of that name
// on the table alone, and look only at that table.
void TstReminders::sqlServerIndexStatement()
{
    const TSchema::TIndexDef index{"visit_ClientId_VizDate", "visit", "ClientId, VizDate"};
    QCOMPARE(TSchema::CreateIndexIfMissingSql(TDriverKind::SqlServer, index),
             QString("if not exists (select 1 from sys.indexes where name=N'visit_ClientId_VizDate' and "
                     "object_id=object_id(N'visit')) create index visit_ClientId_VizDate on visit (ClientId, VizDate)"));
    QCOMPARE(TSchema::CreateIndexIfMissingSql(TDriverKind::PostgreSQL, index),
             QString("create index concurrently if not exists visit_ClientId_VizDate on visit (ClientId, VizDate)"));
    QCOMPARE(TSchema::ReminderIndexes().size(), 3);
}

int main(int argc, char* argv[])
{
    TTestApplication app(argc, argv);
    TstReminders t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_reminders.moc"
