/*
 * Runs the summary windows, the repair query window, the statistics dialogs and the summary chart
 * against a real database, once for every server row that AddBackendRows adds. Each database test
 * starts with SUMS_DATABASE, which gives it its own database, connection, home folder and captured
 * message boxes. The helpers insert client and servicing rows and read a column in the order the
 * grid shows it. Modal dialogs are caught by a hook that records what it sees and rejects, so
 * previews never block. cleanup() removes every hook, operator and connection so the next function
 * starts clean.
 */
#include "config/homefolder.h"
#include "data/collation.h"
#include "data/dataset.h"
#include "data/errors.h"
#include "grid/dbgrid.h"
#include "operators/operator.h"
#include "operators/operatorset.h"
#include "reports/frmsum.h"
#include "reports/repfixbymanfrm.h"
#include "reports/reportcommands.h"
#include "reports/sumchart.h"
#include "reports/sumset.h"
#include "testapp.h"
#include "testdb.h"
#include "widgets/modal.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

// The summary windows, the repair query and the statistics dialogs, on both database servers.
class TstSummaries : public QObject
{
    Q_OBJECT
private slots:
    // Data given here is global in QTest, so every test function below runs once per backend row.
    void initTestCase_data() { AddBackendRows(); }
    // Runs after every test function, including one that failed partway.
    void cleanup();
    void repairTime_data();
    void repairTime();
    void installationSummary();
    void repairSummaryBoundsAndDeletedClients();
    void repairQueryRowsAndTimes();
    void failingStatementLeavesNoRows();
    void printingHandsRowsByPerson();
    void rightsOfTheCommands();
    void statisticsReadRowsOnEveryPreview();
    void statisticsDialogKeys();
    void chartBarsAndPicture();
};

namespace {
// Text in any other shape than "yyyy-MM-dd HH:mm" gives an invalid QDateTime.
QDateTime At(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd HH:mm");
}

// LookId becomes "K<id>" and Name becomes "客户<id>". Fixman is a QVariant so a test can pass an
// empty QVariant as well as a string.
void AddClient(int id, const QVariant& fixman, const QString& addr, const QString& model,
               int qty, const QDateTime& fixDate)
{
    TDatabase::Instance().Execute(
        "insert into client(Id, LookId, Name, Addr, MachineNo, Fixman, Qty, FixDate) "
        "values (:Id, :L, :N, :A, :M, :F, :Q, :D)",
        {MakeParam("Id", id), MakeParam("L", QString("K%1").arg(id)),
         MakeParam("N", QString("客户%1").arg(id)), MakeParam("A", addr), MakeParam("M", model),
         MakeParam("F", fixman), MakeParam("Q", qty), MakeParam("D", fixDate)});
}

// An invalid goDate leaves GoDate as the insert left it. RepairTime and the query treat that as a
// repair with no visit date.
void AddRepair(int id, int clientId, const QString& fixman, const QDateTime& goDate,
               const QDateTime& fixedDate)
{
    TDatabase::Instance().Execute(
        "insert into servicing(Id, ClientId, Fixman, FixedDate) values (:Id, :C, :F, :D)",
        {MakeParam("Id", id), MakeParam("C", clientId), MakeParam("F", fixman),
         MakeParam("D", fixedDate)});
    // GoDate is written by a second statement, and only when there is a date to write.
    if (goDate.isValid())
        TDatabase::Instance().Execute("update servicing set GoDate=:G where Id=:Id",
                                      {MakeParam("G", goDate), MakeParam("Id", id)});
}

// The values of `field` in the order the data set shows its rows.
QStringList Column(TDataSet* ds, const QString& field)
{
    QStringList values;
    // An inactive data set yields an empty list, so the preview hooks can call this even when no
    // rows were read.
    if (!ds->Active())
        return values;
    const int index = ds->FieldByName(field)->Index();
    // Walking visible positions through PhysicalRow makes the result follow the data set's current
    // sort, not its storage order.
    for (int i = 0; i < ds->RecordCount(); ++i)
        values << ds->RowText(ds->PhysicalRow(i), index);
    return values;
}

// The rights list is comma-delimited, such as ",4,15,". The refusals checked later quote the
// missing right number in brackets, such as "(4)".
void GrantOnly(const QString& login, const QString& rights)
{
    TOperatorSet().AddOperator(login, "p", "", "", "", rights);
    CurrentOperator().LoadByLoginId(login);
}
} // namespace

// A fresh database of the row's server, connected, with a home folder of its own.
#define SUMS_DATABASE()                                                                            \
    TEST_DATABASE(db, true);                                                                       \
    QTemporaryDir home;                                                                            \
    HomeFolder::SetOverride(home.path());                                                          \
    TFakeMessages messages;                                                                        \
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()))

// The hooks are removed first, so that no later dialog reaches a lambda that captured locals of a
// finished test.
void TstSummaries::cleanup()
{
    SetModalHook(nullptr);
    SetSaveFileHook(nullptr);
    CurrentOperator().Clear();
    TDatabase::Instance().SetConnected(false);
    HomeFolder::SetOverride(QString());
}

void TstSummaries::repairTime_data()
{
    QTest::addColumn<QDateTime>("goDate");
    QTest::addColumn<QDateTime>("fixedDate");
    QTest::addColumn<QString>("hours");
    // 09:00 to 11:18 is 138 minutes, which is 2.3 hours.
    QTest::newRow("09:00 to 11:18") << At("2024-03-05 09:00") << At("2024-03-05 11:18") << "2.3";
    // 20 minutes is 0.333 hours, shown with one decimal as "0.3".
    QTest::newRow("20 minutes") << At("2024-03-05 09:00") << At("2024-03-05 09:20") << "0.3";
    // Swapped dates give the same 2.3, so the difference is taken without sign.
    QTest::newRow("order swapped") << At("2024-03-05 11:18") << At("2024-03-05 09:00") << "2.3";
    // 27 whole hours print without a decimal part.
    QTest::newRow("whole hours") << At("2024-03-05 09:00") << At("2024-03-06 12:00") << "27";
    // When either date is missing the result is empty, not zero.
    QTest::newRow("no visit date") << QDateTime() << At("2024-03-05 09:00") << "";
    QTest::newRow("no completion date") << At("2024-03-05 09:00") << QDateTime() << "";
}

void TstSummaries::repairTime()
{
    QFETCH(QDateTime, goDate);
    QFETCH(QDateTime, fixedDate);
    QFETCH(QString, hours);
    // An invalid date becomes an empty QVariant, as a missing column would arrive from a query.
    const auto value = [](const QDateTime& d) { return d.isValid() ? QVariant(d) : QVariant(); };
    QCOMPARE(TRepairRecordSet::RepairTime(value(goDate), value(fixedDate)), hours);
}

void TstSummaries::installationSummary()
{
    SUMS_DATABASE();
    // The window's default period runs from 00:00 on the first of this month to today.
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    // Late today and the first minute of the month count; the month before does not.
    AddClient(1, "张", "东路1号", "A1", 2, QDateTime(today, QTime(23, 59)));
    // Clients 1 and 2 share a fixman and an address, so they form one row of 2+3=5.
    AddClient(2, "张", "东路1号", "A1", 3, QDateTime(first, QTime(0, 0)));
    // Clients 3 and 4 have no fixman and an empty one, and they land in the same "" row with
    // 1+4=5. The footer then sums both rows to 10.
    AddClient(3, QVariant(), "西路2号", "B2", 1, QDateTime(today, QTime(8, 0)));
    AddClient(4, QString(""), "西路2号", "B2", 4, QDateTime(first, QTime(12, 0))); // saved empty
    // This client was installed on the last day of the previous month, so it falls outside the
    // default period.
    AddClient(5, "李", "北路3号", "A1", 7, QDateTime(first.addDays(-1), QTime(12, 0)));

    TFrmFixSum window;
    QCOMPARE(window.windowTitle(), QString("安装汇总表"));
    QCOMPARE(window.Grid()->GridNumber(), 101);
    QCOMPARE(window.From(), QDateTime(first, QTime(0, 0)));
    TDataSet* ds = window.SumSet()->DataSet();
    // Building the window reads nothing; only the query button (Button1) opens the set.
    QVERIFY(!ds->Active()); // nothing read before 查询
    window.findChild<QPushButton*>("Button1")->click();
    // The sort is set after the query so that "张" comes before "" and the comparison does not
    // depend on the server's order.
    ds->SetSort("Fixman DESC");
    QCOMPARE(Column(ds, "Fixman"), (QStringList{"张", ""}));
    QCOMPARE(Column(ds, "tQty"), (QStringList{"5", "5"}));
    QCOMPARE(window.Grid()->FooterText(ds->FieldByName("tQty")->Index()), QString("10"));
    QCOMPARE(messages.texts, QStringList());

    // A period backwards holds no rows.
    window.SetPeriod(QDateTime(today, QTime(0, 0)), QDateTime(first.addDays(-1), QTime(0, 0)));
    window.QueryClick();
    QCOMPARE(ds->RecordCount(), 0);
}

// The period bounds widen to whole days: the start time is dropped and the end reaches midnight
// after the last day. Repairs whose client is gone are left out.
void TstSummaries::repairSummaryBoundsAndDeletedClients()
{
    SUMS_DATABASE();
    AddClient(1, "张", "东路1号", "A1", 1, At("2020-01-01 00:00"));
    AddClient(2, "李", "西路2号", "B2", 1, At("2020-01-01 00:00"));
    AddRepair(1, 1, "王", {}, At("2024-03-01 00:00"));
    AddRepair(2, 1, "王", {}, At("2024-03-10 23:59"));
    // This row counts, which is why 西路2号 shows 1; the repair at 00:01 falls outside.
    AddRepair(3, 2, "王", {}, At("2024-03-11 00:00")); // the midnight after the last day
    AddRepair(4, 2, "王", {}, At("2024-03-11 00:01"));
    AddRepair(5, 99, "王", {}, At("2024-03-05 10:00")); // its client was deleted
    AddRepair(6, 1, "赵", {}, At("2024-02-29 23:59"));

    TRepairSumSet sums;
    // The times 13:00 and 08:00 are ignored. Repairs 1 and 2 give 东路1号 a total of 2, repair 5 is
    // dropped for its missing client, and repair 6 is before the start.
    sums.OpenPeriod(At("2024-03-01 13:00"), At("2024-03-10 08:00"));
    TDataSet* ds = sums.DataSet();
    ds->SetSort("Addr");
    QCOMPARE(Column(ds, "Addr"), (QStringList{"东路1号", "西路2号"}));
    QCOMPARE(Column(ds, "Fixman"), (QStringList{"王", "王"}));
    QCOMPARE(Column(ds, "tQty"), (QStringList{"2", "1"}));

    TFrmRepairSum window;
    QCOMPARE(window.windowTitle(), QString("维修汇总表"));
    QCOMPARE(window.Grid()->GridNumber(), 102);
    window.SetPeriod(At("2024-03-01 00:00"), At("2024-03-10 00:00"));
    // Ctrl+Return runs the query like the button. The footer of 3 counts repairs 1, 2 and 3, and
    // leaves out the repair of the deleted client.
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    const TDataSet* shown = window.SumSet()->DataSet();
    QCOMPARE(window.Grid()->FooterText(shown->FieldByName("tQty")->Index()), QString("3"));
}

// Lists single repairs ordered by completion date, with the working hours worked out per row.
// Repair 4 is dropped because client 99 does not exist.
void TstSummaries::repairQueryRowsAndTimes()
{
    SUMS_DATABASE();
    AddClient(1, "张", "东路1号", "A1", 1, At("2020-01-01 00:00"));
    AddRepair(1, 1, "王", At("2024-03-05 09:00"), At("2024-03-05 11:18"));
    AddRepair(2, 1, "李", At("2024-03-02 09:20"), At("2024-03-02 09:00"));
    AddRepair(3, 1, "赵", {}, At("2024-03-03 10:00"));
    AddRepair(4, 99, "王", At("2024-03-04 09:00"), At("2024-03-04 10:00"));

    TFrmRepairRecord window;
    QCOMPARE(window.windowTitle(), QString("维修查询"));
    QCOMPARE(window.Grid()->GridNumber(), 103);
    window.SetPeriod(At("2024-03-01 00:00"), At("2024-03-31 00:00"));
    window.QueryClick();
    TDataSet* ds = window.SumSet()->DataSet();
    QCOMPARE(Column(ds, "Fixman"), (QStringList{"李", "赵", "王"})); // by completion
    // 李 swapped 09:20 and 09:00, giving 20 minutes and "0.3". 赵 has no visit date, so the cell is
    // empty. 王 worked 138 minutes, giving "2.3".
    QCOMPARE(Column(ds, "FixedTimeCalc"), (QStringList{"0.3", "", "2.3"}));
    QCOMPARE(Column(ds, "ClientName"), QStringList(3, "客户1"));
    QVERIFY(!ds->FindField("Id")); // read, but no field of the window
    // The footer on ClientAddr shows a row count, not a sum.
    QCOMPARE(window.Grid()->FooterText(ds->FieldByName("ClientAddr")->Index()), QString("3"));
}

void TstSummaries::failingStatementLeavesNoRows()
{
    SUMS_DATABASE();
    // Without the table the summary statement fails on the server, which exercises the error path.
    TDatabase::Instance().Execute("drop table servicing");
    TFrmRepairSum window;
    // The failure has to show up as exactly one message box and leave the data set closed and the
    // chart without bars.
    window.QueryClick(); // one box, no error escaping the command
    QCOMPARE(messages.texts.size(), 1);
    QVERIFY2(messages.texts[0].contains("SQL语句错误,原文如下:"), qPrintable(messages.texts[0]));
    QVERIFY(!window.SumSet()->DataSet()->Active());
    QVERIFY(window.Chart()->Bars().isEmpty());

    // The statistics run their report without rows.
    GrantOnly("li", ",4,15,");
    TRepRepairFrm dialog;
    int previews = 0;
    // The hook counts previews and rejects, so the report still opens once even though its rows
    // could not be read. The failed read adds the second message.
    SetModalHook([&](QDialog*) { return ++previews, int(QDialog::Rejected); });
    dialog.PreviewClick();
    QCOMPARE(previews, 1);
    QCOMPARE(messages.texts.size(), 2);
}

void TstSummaries::printingHandsRowsByPerson()
{
    SUMS_DATABASE();
    const QDateTime day = At("2024-03-05 10:00");
    AddClient(1, "张", "A路", "A1", 1, day);
    AddClient(2, "李", "B路", "A1", 1, day);
    AddClient(3, "张", "C路", "A1", 1, day);
    AddClient(4, "李", "D路", "A1", 1, day);
    TFrmFixSum window;
    window.SetPeriod(day, day);
    window.QueryClick();
    TDataSet* ds = window.SumSet()->DataSet();
    ds->SetSort("Addr");
    // The sort and the current record are set before printing so that the test can check the grid
    // keeps them afterwards.
    ds->SetRecNo(2);

    // Without right 4 the rights message, and no preview.
    GrantOnly("zhou", ",6,15,");
    QStringList printed;
    // The hook reads the rows while the preview is open, which is the order the report receives.
    SetModalHook([&](QDialog* d) {
        printed << d->objectName() + ":" + Column(ds, "Fixman").join(",");
        return int(QDialog::Rejected);
    });
    window.findChild<QAction*>("N1")->trigger();
    QCOMPARE(printed, QStringList());
    QVERIFY(messages.texts.last().contains("(4)"));

    // The template groups by person: it gets the rows in that order; the grid keeps its own.
    GrantOnly("li", ",4,");
    window.findChild<QAction*>("N1")->trigger();
    QCOMPARE(printed.size(), 1);
    // Either person may come first, but each person's rows must be adjacent.
    QVERIFY2(printed[0].endsWith(":李,李,张,张") || printed[0].endsWith(":张,张,李,李"),
             qPrintable(printed[0]));
    // After printing the grid's own sort by Addr is back in place.
    QCOMPARE(ds->Sort(), QString("Addr"));
    QCOMPARE(Column(ds, "Addr"), (QStringList{"A路", "B路", "C路", "D路"}));
    // Design needs right 6.
    window.findChild<QAction*>("N2")->trigger();
    QVERIFY(messages.texts.last().contains("(6)"));
    QCOMPARE(printed.size(), 1);
    QCOMPARE(window.findChild<QAction*>("N1")->text(), QString("打印"));
    QCOMPARE(window.findChild<QAction*>("N2")->text(), QString("打印设计..."));
    QVERIFY(window.findChild<QAction*>("N3")->isSeparator());
    QCOMPARE(window.findChild<QAction*>("N4")->text(), QString("保存表格样式"));
}

void TstSummaries::rightsOfTheCommands()
{
    SUMS_DATABASE();
    QWidget owner;
    QStringList dialogs;
    // Each dialog that reaches the hook records its title, so an empty list proves that no dialog
    // opened.
    SetModalHook([&](QDialog* d) { return dialogs << d->windowTitle(), int(QDialog::Rejected); });
    GrantOnly("zhou", ",4,6,");
    // Rights 4 and 6 without 15 refuse the repair query: no window is returned and a message names
    // "(15)".
    QCOMPARE(ReportCommands::OpenRepairRecord(&owner), nullptr);
    QVERIFY(messages.texts.last().contains("(15)"));
    messages.texts.clear();
    ReportCommands::ShowFixStatistics(&owner);
    ReportCommands::ShowRepairStatistics(&owner);
    // Both statistics commands refuse as well, one message each, and open no dialog.
    QCOMPARE(messages.texts.size(), 2);
    QCOMPARE(dialogs, QStringList());
    // The two summaries have no check of their own.
    QVERIFY(ReportCommands::OpenFixSum(&owner));
    QVERIFY(ReportCommands::OpenRepairSum(&owner));

    // With right 15 the query window opens as a child of the owner and deletes itself when closed.
    // Both statistics dialogs then open in order.
    GrantOnly("li", ",15,");
    TFrmSum* query = ReportCommands::OpenRepairRecord(&owner);
    QVERIFY(query);
    QCOMPARE(query->parent(), &owner);
    QVERIFY(query->testAttribute(Qt::WA_DeleteOnClose));
    ReportCommands::ShowFixStatistics(&owner);
    ReportCommands::ShowRepairStatistics(&owner);
    QCOMPARE(dialogs, (QStringList{"安装统计", "维修统计"}));
}

void TstSummaries::statisticsReadRowsOnEveryPreview()
{
    SUMS_DATABASE();
    GrantOnly("li", ",4,");
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    // Only the first two clients fall inside the default period; client 3 was installed the
    // evening before the first of the month.
    AddClient(1, "张", "A路", "A1", 1, QDateTime(today, QTime(23, 59)));
    AddClient(2, "李", "B路", "A1", 1, QDateTime(first, QTime(0, 0)));
    AddClient(3, "王", "C路", "A1", 1, QDateTime(first.addDays(-1), QTime(23, 59)));
    TRepFixFrm dialog;
    QCOMPARE(dialog.windowTitle(), QString("安装统计"));
    QCOMPARE(dialog.ReportNumber(), 104);
    QStringList seen;
    SetModalHook([&](QDialog*) {
        // The hook runs while the preview is open, when the dialog's record set is its child.
        // "none" would mean there was no such set.
        TRecordSet* rows = dialog.findChild<TRecordSet*>();
        seen << (rows ? Column(rows->DataSet(), "Fixman").join(",") : QString("none"));
        return int(QDialog::Rejected);
    });
    dialog.findChild<QPushButton*>("Button1")->click();
    // Adding a client between previews checks that the rows are read again each time: two rows
    // first, then three.
    AddClient(4, "艾", "D路", "A1", 1, QDateTime(today, QTime(0, 0)));
    dialog.PreviewClick();
    QCOMPARE(seen.size(), 2);
    // Sorted by installer, whatever order the server returns.
    QStringList one = seen[0].split(','), two = seen[1].split(',');
    QCOMPARE(one.size(), 2);
    QCOMPARE(two.size(), 3);
    QVERIFY(std::is_sorted(one.begin(), one.end(), ChineseCollator()));
    QVERIFY(std::is_sorted(two.begin(), two.end(), ChineseCollator()));
    // No record set remains once a preview has closed.
    QVERIFY(!dialog.findChild<TRecordSet*>()); // discarded after each report

    // A start after the end: a report without rows.
    dialog.SetPeriod(QDateTime(today, QTime(0, 0)), QDateTime(first.addDays(-1), QTime(0, 0)));
    dialog.PreviewClick();
    // A backward period still produces a record set, and its column is empty, not "none".
    QCOMPARE(seen.last(), QString());

    // The repairs by repairman, report 105.
    AddRepair(1, 1, "王", {}, QDateTime(today, QTime(10, 0)));
    AddRepair(2, 2, "李", {}, QDateTime(today, QTime(9, 0)));
    TRepRepairFrm repairs;
    QCOMPARE(repairs.ReportNumber(), 105);
    SetModalHook([&](QDialog*) {
        TRecordSet* rows = repairs.findChild<TRecordSet*>();
        seen << Column(rows->DataSet(), "Fixman").join(",");
        return int(QDialog::Rejected);
    });
    repairs.PreviewClick();
    const QStringList byRepairman = seen.last().split(',');
    QCOMPARE(byRepairman.size(), 2);
    QVERIFY(std::is_sorted(byRepairman.begin(), byRepairman.end(), ChineseCollator()));
    QCOMPARE(messages.texts, QStringList());
}

void TstSummaries::statisticsDialogKeys()
{
    // No database is used here; the test checks only the default dates and the keyboard order.
    TRepFixFrm dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* start = dialog.findChild<QDateTimeEdit*>("DateTimePicker1");
    auto* end = dialog.findChild<QDateTimeEdit*>("DateTimePicker2");
    QCOMPARE(dialog.focusWidget(), start);
    QCOMPARE(start->dateTime().time(), QTime(0, 0));
    QCOMPARE(start->date().day(), 1);
    QCOMPARE(end->date(), QDate::currentDate());
    QWidget* w = start;
    QStringList order;
    for (int i = 0; i < 5; ++i) {
        order << w->objectName();
        w = w->nextInFocusChain();
        // Widgets that cannot take focus, hidden ones and ones that are not direct children of the
        // dialog are skipped, so only the five controls are listed.
        while (w->focusPolicy() == Qt::NoFocus || !w->isVisible() || w->parentWidget() != &dialog)
            w = w->nextInFocusChain();
    }
    QCOMPARE(order, (QStringList{"DateTimePicker1", "DateTimePicker2", "Button1", "Button2",
                                 "Button3"}));
}

void TstSummaries::chartBarsAndPicture()
{
    SUMS_DATABASE();
    AddClient(1, "张", "A路", "A1", 1, At("2020-01-01 00:00"));
    AddClient(2, "李", "B路", "B2", 1, At("2020-01-01 00:00"));
    AddRepair(1, 1, "张", {}, At("2024-01-20 10:00"));
    AddRepair(2, 1, "", {}, At("2024-03-05 10:00"));
    AddRepair(3, 2, "张", {}, At("2024-03-06 10:00"));
    TFrmRepairRecord window;
    window.SetPeriod(At("2024-01-15 00:00"), At("2024-04-02 00:00"));
    window.QueryClick();
    TSumChart* chart = window.Chart();
    using B = TSumChart::TBar;
    // Bars count repairs by default. Repair 2 has an empty repairman and appears as "(未填)".
    QCOMPARE(chart->Bars(), (QList<B>{{"张", 2}, {"(未填)", 1}}));
    chart->SetGrouping(TSumChart::ByModel);
    // By model, client 1 (A1) has repairs 1 and 2 and client 2 (B2) has repair 3.
    QCOMPARE(chart->Bars(), (QList<B>{{"A1", 2}, {"B2", 1}}));
    chart->SetGrouping(TSumChart::ByMonth);
    // Every month from January to April appears, including those without repairs, so February and
    // April show 0.
    QCOMPARE(chart->Bars(),
             (QList<B>{{"2024-01", 1}, {"2024-02", 0}, {"2024-03", 2}, {"2024-04", 0}}));

    // The summaries add up their quantities and have no months.
    AddClient(3, "张", "A路", "A1", 4, At("2024-03-05 10:00"));
    TFrmFixSum sums;
    sums.SetPeriod(At("2024-03-01 00:00"), At("2024-03-31 00:00"));
    sums.QueryClick();
    QVERIFY(!sums.Chart()->CanGroupByMonth());
    // Summaries cannot group by month, so the request is ignored and the grouping stays by person.
    sums.Chart()->SetGrouping(TSumChart::ByMonth);
    QCOMPARE(sums.Chart()->Grouping(), TSumChart::ByPerson);
    QCOMPARE(sums.Chart()->Bars(), (QList<B>{{"张", 4}}));

    // The picture from the chart's menu; a name without extension gets ".png".
    SetSaveFileHook([&](const QString&) { return home.filePath("chart"); });
    chart->findChild<QAction*>("ExportPng")->trigger();
    QImage picture(home.filePath("chart.png"));
    QVERIFY(!picture.isNull());
    // A folder that does not exist: said, not passed over.
    SetSaveFileHook([&](const QString&) { return home.filePath("missing/chart.png"); });
    // Saving into a folder that does not exist has to produce a message naming the path.
    chart->ExportClick();
    QVERIFY(messages.texts.last().contains("missing/chart.png"));
}

int main(int argc, char* argv[])
{
    // The application object is built before the test object so that widgets can be created in the
    // test slots.
    TTestApplication app(argc, argv);
    TstSummaries t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_summaries.moc"
