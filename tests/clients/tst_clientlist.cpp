/*
 * Tests the client list from search to editors against a seeded test database: criteria become
 * statements, the frame filters and counts rows, commands add, copy, edit and delete clients and
 * their histories, and rows arrive in batches while the grid is shown. Each test builds a fresh
 * TTestHome and usually a TFakeMessages, whose texts collect every message shown and whose answers
 * queue the replies to confirmations. Dialogs never block: SetModalHook gets each modal dialog,
 * can fill it in, and returns the result it would have given. Several tests log in as "sa" first,
 * because the commands check the current operator's rights.
 */
#include "testapp.h"
#include "widgets/modal.h"
#include "admin/optioneditorfrm.h"
#include "admin/options.h"
#include "clients/clientcommands.h"
#include "clients/clienteditorfrm.h"
#include "clients/clientfinderfrm.h"
#include "clients/clientmgr.h"
#include "clients/historyeditorfrm.h"
#include "operators/operatorset.h"
#include "clients/clientsearch.h"
#include "clients/myclientframe.h"
#include "data/errors.h"
#include "callin/callinlistfrm.h"
#include "grid/dbgrid.h"
#include "grid/filterfrm.h"
#include "reports/frmsum.h"
#include "reports/repfixbymanfrm.h"
#include <QPushButton>
#include "testdb.h"
#include "testhome.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDateEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimeEdit>
#include <QLineEdit>
#include <QCheckBox>
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace {
// Writes three clients with Ids 1 to 3 and three repairs, all of client 1. The third name holds a
// quote, a percent sign and an underscore for the escaping checks. The buy dates sit on the first
// and last minute of December 2006 and the first minute of 2007, so the checks can test the edges
// of a date range. Every repair reason contains 电源, so a search on it matches three repairs but
// only one client.
void SeedClients()
{
    // The texts are UTF-8 literals, so the Chinese columns go through QString::fromUtf8 before
    // they are bound.
    struct {
        const char* look; const char* name; const char* tel; const char* shop; const char* addr; const char* buy;
    } rows[] = {
        {"K0012", "北京仪器厂", "010-1", "华东仪器经销部", "北京海淀", "2006-12-01 10:00"},
        {"K0120", "上海仪器所", "021-2", "北方科仪", "上海徐汇", "2006-12-31 23:59"},
        {"K0300", "O'Brien 50%_lab", "0755-3", "华东科技", "深圳南山", "2007-01-01 00:00"},
    };
    // Ids are numbered from 1 in row order, so the rows with K0012, K0120 and K0300 become clients
    // 1, 2 and 3.
    int id = 0;
    for (const auto& r : rows)
        TDatabase::Instance().Execute("insert into client(Id, LookId, Name, Tel, Shop, Addr, BuyDate) values (:Id, :L, :N, :T, :S, :A, :B)",
                                      {MakeParam("Id", ++id), MakeParam("L", r.look), MakeParam("N", QString::fromUtf8(r.name)),
                                       MakeParam("T", r.tel), MakeParam("S", QString::fromUtf8(r.shop)),
                                       MakeParam("A", QString::fromUtf8(r.addr)),
                                       MakeParam("B", QDateTime::fromString(r.buy, "yyyy-MM-dd HH:mm"))});
    // Repair 2 has the reason 电源 exactly and repairs 1 and 3 have the longer 电源模块, so a search on
    // the shorter text still matches all three.
    for (int i = 1; i <= 3; ++i)
        TDatabase::Instance().Execute("insert into servicing(Id, ClientId, Fixman, Reason) values (:Id, 1, '王', :R)",
                                      {MakeParam("Id", i), MakeParam("R", i == 2 ? "电源" : "电源模块")});
}

// Runs the search and returns how many client rows the manager's dataset then holds.
int Found(TClientMgr& mgr, const TClientCriteria& c)
{
    mgr.Search(c);
    return mgr.DataSet()->RecordCount();
}
} // namespace

class TstClientList : public QObject
{
    Q_OBJECT
private slots:
    void searchStatements();
    void liveFilterAndCount();
    void dropAndExport();
    void editorValues();
    void addCopyEdit();
    void editorsKeepToWhatTheColumnsHold();
    void historiesThroughTheWindows();
    void finderPages();
    void pickLists();
    void countFollowsAddAndDelete();
    void blankNameComesBackOnTheName();
    void historiesNeedAClient();
    void ctrlEEditsTheCurrentClient();
    void listArrivesWhileShown();
};

void TstClientList::searchStatements()
{
    TTestHome home;
    TFakeMessages messages;
    SeedClients();
    TClientMgr mgr;
    TClientCriteria c;
    // Empty criteria add no condition, so all three seeded clients come back.
    QCOMPARE(Found(mgr, c), 3); // nothing entered: every client
    c.ClientName = "仪器";
    c.Shop = "华东";
    const TClientSearch s = BuildClientSearch(c, TDatabase::Instance());
    // Conditions are ANDed after "1=1". Each typed text becomes a numbered parameter inside a like
    // with '!' as the escape character, and is never pasted into the statement.
    QCOMPARE(s.Sql, QString("select * from client where 1=1  and Name like :p0 escape '!' and Shop like :p1 escape '!'"));
    // Name 仪器 matches clients 1 and 2, and shop 华东 matches clients 1 and 3. Only client 1 meets
    // both.
    QCOMPARE(Found(mgr, c), 1);
    // Quotes, percent signs and underscores are looked for as typed.
    TClientCriteria odd;
    odd.ClientName = "O'Brien 50%_";
    // Found only if the quote, % and _ are matched as literal characters. Only client 3's name
    // contains them.
    QCOMPARE(Found(mgr, odd), 1);
    odd.ClientName = "%";
    // A lone % would match all three names as a wildcard. Escaped, it matches only client 3.
    QCOMPARE(Found(mgr, odd), 1);
    // The last day of a range is included.
    TClientCriteria dates;
    dates.BuyDate = true;
    dates.BuyDate1 = QDateTime(QDate(2006, 12, 1), QTime(0, 0));
    dates.BuyDate2 = QDateTime(QDate(2006, 12, 31), QTime(0, 0));
    // The range ends at midnight on 31 December, yet client 2, bought at 23:59 that day, counts.
    // Client 3, bought on 1 January, does not, so 2 is expected.
    QCOMPARE(Found(mgr, dates), 2);
    // The repair page finds each client once.
    TClientCriteria repairs;
    repairs.ByTable = 1;
    repairs.Reason = "电源";
    // ByTable 1 searches through the repairs. Three repairs match, and all belong to client 1,
    // which must appear once and not three times.
    QCOMPARE(Found(mgr, repairs), 1);
    QCOMPARE(mgr.Servicings()->DataSet()->RecordCount(), 3); // the histories follow
    QCOMPARE(messages.texts, QStringList());
}

void TstClientList::liveFilterAndCount()
{
    TTestHome home;
    TFakeMessages messages;
    SeedClients();
    TMyClientFrame frame;
    frame.OpenClients();
    QVERIFY(frame.Manager()->WaitUntilComplete());
    // OpenClients reads in the background, so the count is checked only after WaitUntilComplete.
    QCOMPARE(frame.CountText(), QString("共 3 条记录"));
    TDataSet* ds = frame.Manager()->DataSet();
    // "12" is found inside K0012 and K0120 but not K0300, which gives 2.
    frame.LookIdBox()->setText("12");
    QCOMPARE(ds->RecordCount(), 2);
    QCOMPARE(frame.CountText(), QString("共 3 条记录")); // the count is of the rows held
    frame.TelBox()->setText("021");
    // Only client 2's telephone starts 021. With both filters active the result would be the same,
    // so the next step is what shows that the code filter was dropped.
    QCOMPARE(ds->RecordCount(), 1); // the telephone filter replaced the code filter
    frame.TelBox()->clear();
    // Clearing the telephone box removes its filter without bringing back the code box's text, so
    // all 3 rows show.
    QCOMPARE(ds->RecordCount(), 3); // all again, though the code box holds text
    frame.SearchItem()->setCurrentIndex(7); // 地址
    frame.SearchValue()->setText("南山");
    QCOMPARE(ds->RecordCount(), 1);
    frame.SearchItem()->setCurrentIndex(0);
    // The text holds a quote. Finding client 3 shows it is compared as text and does not break the
    // filter.
    frame.SearchValue()->setText("O'B"); // a quote is data
    QCOMPARE(ds->RecordCount(), 1);
    QCOMPARE(messages.texts, QStringList());
}

void TstClientList::dropAndExport()
{
    TTestHome home;
    TFakeMessages messages;
    SeedClients();
    TMyClientFrame frame;
    frame.OpenClients();
    QVERIFY(frame.Manager()->WaitUntilComplete());
    // Deleting and exporting check the operator's rights, hence the login.
    CurrentOperator().LoadByLoginId("sa");
    frame.Manager()->DataSet()->First();
    const QString name = frame.Manager()->NameFld->AsString();
    // The queued Cancel answers the delete confirmation, so the row count stays at 3.
    messages.answers << TMessageService::Cancel;
    frame.DropClientClick();
    QCOMPARE(frame.Manager()->DataSet()->RecordCount(), 3);
    // The confirmation quotes the name of the current client, the first row read here.
    QCOMPARE(messages.texts.last(), QString("\r您确定要删除 %1 吗?\t\t").arg(name));
    messages.answers << TMessageService::Ok;
    frame.DropClientClick();
    QCOMPARE(frame.Manager()->DataSet()->RecordCount(), 2);
    TRecordSet check;
    // Open returns the row count, so this shows the delete reached the database and not only the
    // dataset.
    QCOMPARE(check.Open("select * from client"), 2);
    // Export opens the wizard over the client rows.
    int shown = 0;
    // Counts the dialogs shown and rejects each one, so the export wizard opens once and does
    // nothing.
    SetModalHook([&](QDialog*) { return ++shown, int(QDialog::Rejected); });
    frame.ExportClients();
    QCOMPARE(shown, 1);
    CurrentOperator().Clear();
    // With no operator loaded, export stops with EAbort before any dialog.
    QVERIFY_THROWS_EXCEPTION(EAbort, frame.ExportClients());
}

void TstClientList::editorValues()
{
    TTestHome home;
    TClientEditorFrm d;
    QLineEdit* qty = d.findChild<QLineEdit*>("edtQty1");
    // A leading space is accepted: " 5" reads as 5.
    qty->setText(" 5");
    QCOMPARE(d.Qty(), 5);
    // A decimal, letters and an empty box are all refused with EError rather than read as 0.
    for (const char* bad : {"5.0", "abc", ""}) {
        qty->setText(bad);
        QVERIFY_THROWS_EXCEPTION(EError, d.Qty());
    }
    d.findChild<QDateEdit*>("dtpFixDate1")->setDate(QDate(2006, 12, 25));
    d.findChild<QTimeEdit*>("dtpFixTime1")->setTime(QTime(9, 30, 47));
    // FixTime joins the date box and the time box and drops the seconds: 09:30:47 becomes 09:30.
    QCOMPARE(d.FixTime(), QDateTime(QDate(2006, 12, 25), QTime(9, 30)));
    d.SetFixedTime(QDateTime(QDate(2006, 12, 26), QTime(17, 5)));
    QCOMPARE(d.FixedTime(), QDateTime(QDate(2006, 12, 26), QTime(17, 5)));
    TFrmVisitEditor v;
    v.SetVizDate(QDateTime(QDate(2006, 12, 25), QTime(14, 10)));
    // A visit keeps only its date: 14:10 on the way in comes back as midnight.
    QCOMPARE(v.VizDate(), QDateTime(QDate(2006, 12, 25), QTime(0, 0)));
}

void TstClientList::addCopyEdit()
{
    TTestHome home;
    TFakeMessages messages;
    SeedClients();
    TClientMgr mgr;
    mgr.OpenAll();
    CurrentOperator().LoadByLoginId("sa");
    // Add: first an empty quantity, then an empty name, then a good one; the entries stay.
    int round = 0;
    // Holds the telephone seen on the third show, to prove that what was typed in round 1 survived
    // two refusals.
    QString nameOnThirdShow;
    SetModalHook([&](QDialog* dlg) {
        auto* d = static_cast<TClientEditorFrm*>(dlg);
        ++round;
        if (round == 1) {
            d->SetTel("0571-1");
        } else if (round == 2) {
            d->SetQty(2);
        } else {
            nameOnThirdShow = d->Tel();
            d->SetClientName("新客户");
        }
        return int(QDialog::Accepted);
    });
    // Round 1 leaves the quantity empty, so the quantity message comes first. Round 2 fixes it but
    // leaves the name empty. Round 3 supplies the name and the client is saved.
    ClientCommands::AddClient(mgr, nullptr);
    QCOMPARE(round, 3);
    QCOMPARE(messages.texts.at(0), QString("数量必须为整数."));
    QCOMPARE(messages.texts.at(1), QString("用户名称不能为空."));
    QCOMPARE(nameOnThirdShow, QString("0571-1"));
    QCOMPARE(mgr.NameFld->AsString(), QString("新客户"));
    // The new client takes Id 4 after the three seeded ones, and its code is that Id padded with
    // zeros to ten digits.
    QCOMPARE(mgr.LookIdFld->AsString(), QString("0000000004"));
    // Copy: a new number and code, the same values.
    SetModalHook([](QDialog*) { return int(QDialog::Accepted); });
    ClientCommands::CopyClient(mgr, nullptr);
    // The copy gets the next Id, 5, and a code derived from it, while the other fields, such as
    // the telephone, come from the client it copies.
    QCOMPARE(mgr.IdFld->AsInteger(), 5);
    QCOMPARE(mgr.LookIdFld->AsString(), QString("0000000005"));
    QCOMPARE(mgr.TelFld->AsString(), QString("0571-1"));
    // Edit without right 11: the rights message, the dialog again, the client unchanged.
    TOperatorSet().AddOperator("wang", "w", "", "", "", ",10,");
    CurrentOperator().LoadByLoginId("wang");
    round = 0;
    SetModalHook([&](QDialog* dlg) {
        auto* d = static_cast<TClientEditorFrm*>(dlg);
        d->SetClientName("改名");
        // Accepting once triggers the rights message and shows the dialog again. The second show
        // rejects, which ends the edit.
        return ++round == 1 ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    ClientCommands::EditClient(mgr, nullptr);
    QCOMPARE(round, 2);
    QVERIFY(messages.texts.last().contains("(11)"));
    // The name typed in both rounds was never written, because the operator lacked the right.
    QCOMPARE(mgr.NameFld->AsString(), QString("新客户"));
    CurrentOperator().Clear();
}

void TstClientList::editorsKeepToWhatTheColumnsHold()
{
    TTestHome home;
    TFakeMessages messages;
    {
        TClientEditorFrm d;
        auto* zip = d.findChild<QLineEdit*>("edtZip1");
        // The keystrokes past six characters are refused, so the box holds "100080".
        QTest::keyClicks(zip, "100080-12");
        QCOMPARE(zip->text(), QString("100080"));
        QCOMPARE(d.findChild<QComboBox*>("edtMachineNo1")->lineEdit()->maxLength(), 50);
        TFrmVisitEditor v;
        QCOMPARE(v.findChild<QComboBox*>("edtVizman1")->lineEdit()->maxLength(), 50);
    }
    {
        // Every date picker offers only the dates every server stores (SQL Server's datetime
        // starts in 1753): the editors' dates go into records, the periods and the filter's
        // value into server statements.
        TClientMgr mgr;
        // Opening the manager gives TFilterFrm a dataset to filter.
        mgr.OpenAll();
        // Pairs a factory for each window with the names of the date pickers that window must
        // bound.
        const std::vector<std::pair<std::function<QWidget*()>, QStringList>> windows = {
            {[] { return new TClientEditorFrm; }, {"dtpBuyDate1", "dtpFixDate1", "dtpFixedDate1"}},
            {[] { return new TFrmServicingEditor; }, {"dtpRepDate1", "dtpGoDate1", "dtpFixedDate1"}},
            {[] { return new TFrmFixSum; }, {"DateTimePicker1", "DateTimePicker2"}},
            {[] { return new TRepFixFrm; }, {"DateTimePicker1", "DateTimePicker2"}},
            {[] { return new TCallinListFrm; }, {"DateTimePicker1", "DateTimePicker2"}},
            {[&mgr] { return new TFilterFrm(mgr.DataSet(), TFilterFrm::FilterMode); }, {"ValDatePicker"}},
        };
        for (const auto& [make, pickers] : windows) {
            // unique_ptr deletes each window before the next one is made.
            std::unique_ptr<QWidget> window(make());
            for (const QString& name : pickers) {
                auto* picker = window->findChild<QDateTimeEdit*>(name);
                // A missing picker fails with the window's object name and the picker's name,
                // rather than crashing on a null pointer.
                QVERIFY2(picker, qPrintable(window->objectName() + ": no " + name));
                QCOMPARE(picker->minimumDate(), QDate(1753, 1, 1));
                QCOMPARE(picker->maximumDate(), QDate(9999, 12, 31));
            }
        }
    }
    // Rows another program wrote: a code too long for the column, a date that is no date.
    TDatabase::Instance().Execute("insert into client(Id, Name, Zip, BuyDate, FixDate) "
                                  "values (1, 'a', '100080-12', 'someday', '2024-1-5 9:30')");
    // Opens after the raw insert, so the manager reads the nine-character zip and the text
    // "someday" in a date column.
    TClientMgr mgr;
    mgr.OpenAll();
    CurrentOperator().LoadByLoginId("sa");
    // The long code shows whole (not cut unseen) and saving names the field; shortened, the
    // client saves, and the unreadable date, left alone, goes back as it was.
    int round = 0;
    QString zipShown;
    // Round 1 reads the zip as shown and accepts unchanged, so the save fails on the length. Round
    // 2 shortens it and the save goes through.
    SetModalHook([&](QDialog* dlg) {
        auto* d = static_cast<TClientEditorFrm*>(dlg);
        if (++round == 1)
            zipShown = d->Zip();
        else
            d->SetZip("100080");
        return int(QDialog::Accepted);
    });
    ClientCommands::EditClient(mgr, nullptr);
    QCOMPARE(round, 2);
    QCOMPARE(zipShown, QString("100080-12"));
    // The only message names the field, its limit of 6 and the current length of 9.
    QCOMPARE(messages.texts, QStringList("\r\n邮编最多只能有 6 个字符,现在是 9 个,请改短后再保存.\t"));
    TRecordSet check;
    check.Open("select Zip, BuyDate, FixDate from client where Id=1");
    QCOMPARE(check.FieldByName("Zip")->AsString(), QString("100080"));
    // The date column left untouched in the editor is written back as the same text, not cleared
    // or replaced.
    QCOMPARE(check.FieldByName("BuyDate")->AsString(), QString("someday"));
    QCOMPARE(check.FieldByName("FixDate")->AsDateTime(), QDateTime(QDate(2024, 1, 5), QTime(9, 30)));
    // A date the operator picks replaces it.
    SetModalHook([](QDialog* dlg) {
        // Picking a buy date in the editor does overwrite the unreadable value.
        dlg->findChild<QDateEdit*>("dtpBuyDate1")->setDate(QDate(2024, 2, 1));
        return int(QDialog::Accepted);
    });
    ClientCommands::EditClient(mgr, nullptr);
    check.Open("select BuyDate from client where Id=1");
    QCOMPARE(check.FieldByName("BuyDate")->AsDateTime().date(), QDate(2024, 2, 1));
}

void TstClientList::historiesThroughTheWindows()
{
    TTestHome home;
    TFakeMessages messages;
    SeedClients();
    TClientMgr mgr;
    // Only client 2 is read, so the new histories belong to it.
    mgr.Open("select * from client where Id=2");
    CurrentOperator().LoadByLoginId("sa");
    // The hook fills in only the repair editor. Other dialogs, such as the visit editor later, are
    // simply accepted.
    SetModalHook([](QDialog* dlg) {
        if (auto* d = qobject_cast<TFrmServicingEditor*>(dlg)) {
            d->SetFixman("李师傅");
            // The reason has a CRLF inside it, which must be stored as is.
            d->SetReason("保险丝\r\n烧断");
        }
        return int(QDialog::Accepted);
    });
    ClientCommands::AddServicing(mgr, nullptr);
    QCOMPARE(mgr.Servicings()->DataSet()->RecordCount(), 1);
    QCOMPARE(mgr.Servicings()->ClientIdFld->AsInteger(), 2);
    QCOMPARE(mgr.Servicings()->ReasonFld->AsString(), QString("保险丝\r\n烧断"));
    ClientCommands::AddVisit(mgr, nullptr);
    QCOMPARE(mgr.Visits()->DataSet()->RecordCount(), 1);
    messages.answers << TMessageService::Ok;
    // The queued Ok confirms the delete, and the confirmation names the row generically as 该记录.
    ClientCommands::DropVisit(mgr);
    QCOMPARE(messages.texts.last(), QString("\r您确定要删除 该记录 吗?\t\t"));
    QCOMPARE(mgr.Visits()->DataSet()->RecordCount(), 0);
    CurrentOperator().Clear();
    // With no operator, adding a repair stops with EAbort, and the message cites right 13.
    QVERIFY_THROWS_EXCEPTION(EAbort, ClientCommands::AddServicing(mgr, nullptr));
    QVERIFY(messages.texts.last().contains("(13)"));
}

void TstClientList::finderPages()
{
    TTestHome home;
    TClientFinderFrm finder;
    finder.findChild<QLineEdit*>("edtReason1")->setText("电源");
    finder.findChild<QLineEdit*>("edtClientName1")->setText("仪器");
    TClientCriteria c = finder.Criteria();
    // Text in the repair page's boxes is ignored while the client page is current.
    QCOMPARE(c.ByTable, 0); // the client page is shown: the repair entry does not count
    QCOMPARE(c.ClientName, QString("仪器"));
    QVERIFY(!c.BuyDate);
    // The buy date picker stays disabled until its checkbox is ticked, and then starts at today's
    // date.
    QVERIFY(!finder.findChild<QDateEdit*>("dtpBuyDate1")->isEnabled());
    finder.findChild<QCheckBox*>("cbBuyDate1")->setChecked(true);
    QVERIFY(finder.findChild<QDateEdit*>("dtpBuyDate1")->isEnabled());
    QCOMPARE(finder.findChild<QDateEdit*>("dtpBuyDate1")->date(), QDate::currentDate());
    finder.Pages()->setCurrentIndex(1);
    QCOMPARE(finder.Criteria().ByTable, 1);
}

void TstClientList::pickLists()
{
    TTestHome home;
    TFakeMessages messages;
    // Items splits on CRLF and keeps the empty line between entries, but yields nothing for the
    // trailing CRLF.
    QCOMPARE(TOptions::Items("a\r\n\r\nb\r\n"), QStringList({"a", "", "b"}));
    TDatabase::Instance().Execute("delete from options where [Key]=4");
    TOptionEditorFrm dialog;
    TPickListFra* page = dialog.PickLists();
    page->Memo()->setPlainText("CL-2000\nGC-7890\n");
    // Switching lists stores the memo's text for the list that was shown, so typing in list 0 is
    // not lost.
    page->Lists()->setCurrentRow(4); // keeps what was typed in list 0
    page->Memo()->setPlainText("王\n李");
    // Accepting the dialog writes every list to the options table.
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    TOptions stored;
    // Lines typed with \n are stored joined by CRLF, and the trailing newline is kept as a
    // trailing CRLF.
    QCOMPARE(stored.GetList(TOptions::MachineNo), QString("CL-2000\r\nGC-7890\r\n"));
    QCOMPARE(stored.GetList(TOptions::Visitman), QString("王\r\n李")); // the missing row was added
    QCOMPARE(TOptions::Items(stored.GetList(TOptions::MachineNo)), QStringList({"CL-2000", "GC-7890"}));
    // The editors offer the lists.
    TFrmVisitEditor visit;
    // The visit editor's combo offers the two names stored for the visitors' list.
    QCOMPARE(visit.findChild<QComboBox*>("edtVizman1")->count(), 2);
}

void TstClientList::countFollowsAddAndDelete()
{
    TTestHome home;
    TFakeMessages messages;
    CurrentOperator().LoadByLoginId("sa");
    // No SeedClients here, so the list starts with zero rows.
    TMyClientFrame frame; // an empty list
    frame.OpenClients();
    QVERIFY(frame.Manager()->WaitUntilComplete());
    QCOMPARE(frame.CountText(), QString("共 0 条记录"));
    SetModalHook([](QDialog* dlg) {
        auto* d = static_cast<TClientEditorFrm*>(dlg);
        d->SetClientName("新客户");
        d->SetQty(1);
        return int(QDialog::Accepted);
    });
    // The hook accepts with a name and a quantity, so both the add and the copy succeed. Each
    // should change the count text without reopening the list.
    frame.AddClientClick();
    QCOMPARE(frame.CountText(), QString("共 1 条记录"));
    frame.CopyClientClick();
    QCOMPARE(frame.CountText(), QString("共 2 条记录"));
    // Confirms the delete that follows.
    messages.answers << TMessageService::Ok;
    frame.DropClientClick();
    QCOMPARE(frame.CountText(), QString("共 1 条记录"));
}

void TstClientList::blankNameComesBackOnTheName()
{
    TTestHome home;
    TFakeMessages messages;
    CurrentOperator().LoadByLoginId("sa");
    TClientMgr mgr;
    mgr.OpenAll();
    int round = 0;
    QString focusOnSecond;
    SetModalHook([&](QDialog* dlg) {
        auto* d = static_cast<TClientEditorFrm*>(dlg);
        if (++round == 1) {
            // A name of only spaces counts as empty, so the first round is refused.
            d->SetClientName("   "); // blanks name nobody
            d->SetQty(1);
            return int(QDialog::Accepted);
        }
        // The dialog is shown briefly because only a visible window has a focus widget to read.
        d->show();
        focusOnSecond = d->focusWidget() ? d->focusWidget()->objectName() : QString();
        d->hide();
        return int(QDialog::Rejected);
    });
    ClientCommands::AddClient(mgr, nullptr);
    QCOMPARE(messages.texts.last(), QString("用户名称不能为空."));
    // After the refusal the dialog shows again with the focus on the name box.
    QCOMPARE(focusOnSecond, QString("edtName1"));
    TRecordSet check;
    // The second round rejected, so nothing was inserted.
    QCOMPARE(check.Open("select * from client"), 0);
}

void TstClientList::historiesNeedAClient()
{
    TTestHome home;
    TFakeMessages messages;
    CurrentOperator().LoadByLoginId("sa");
    TClientMgr mgr;
    mgr.OpenAll(); // no client at all
    QStringList shown;
    bool historyButtons = true;
    SetModalHook([&](QDialog* dlg) {
        shown << dlg->objectName();
        if (auto* e = qobject_cast<TClientEditorFrm*>(dlg))
            historyButtons = e->ServicingButton()->isEnabled() || e->VisitButton()->isEnabled();
        return int(QDialog::Rejected);
    });
    ClientCommands::AddServicing(mgr, nullptr);
    ClientCommands::AddVisit(mgr, nullptr);
    // With no repair selected, the edit turns into an add, which also needs a client.
    ClientCommands::EditServicing(mgr, nullptr); // nothing to edit: an add, which needs a client too
    // None of the three commands showed a dialog. Each was stopped with a message asking to choose
    // a client first.
    QCOMPARE(shown, QStringList());
    QVERIFY(messages.texts.last().contains("请先在用户列表中选择一个用户"));
    ClientCommands::EditClient(mgr, nullptr);
    // Editing with no client still shows the client editor. Its repair and visit buttons are
    // disabled there because there is no saved client to attach a history to.
    QCOMPARE(shown, QStringList({"ClientEditorFrm"}));
    QVERIFY(!historyButtons);
    TRecordSet check;
    QCOMPARE(check.Open("select * from servicing"), 0);
    QCOMPARE(check.Open("select * from visit"), 0);
}

void TstClientList::ctrlEEditsTheCurrentClient()
{
    TTestHome home;
    TFakeMessages messages;
    SeedClients();
    TMyClientFrame frame;
    frame.OpenClients();
    QVERIFY(frame.Manager()->WaitUntilComplete());
    frame.show();
    // Ctrl+E is sent as a key event, which reaches the grid only once the window is shown and
    // active.
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    frame.Grid()->setFocus();
    QStringList shown;
    SetModalHook([&](QDialog* d) { return shown << d->objectName(), int(QDialog::Rejected); });
    // The shortcut opens the client editor, whose object name the hook records.
    QTest::keyClick(frame.Grid(), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(shown, QStringList({"ClientEditorFrm"}));
}

void TstClientList::listArrivesWhileShown()
{
    TTestHome home;
    TFakeMessages messages;
    SeedClients();
    // The 3000 rows start at Id 10, clear of the seeded Ids 1 to 3. With the seeded three that
    // makes 3003 rows.
    constexpr int More = 3000; // beyond the first batch, so that rows arrive in several
    TDatabase& db = TDatabase::Instance();
    // One transaction for all the inserts keeps the setup fast.
    db.InTransaction([&] {
        for (int id = 10; id < 10 + More; ++id)
            db.Execute("insert into client(Id, LookId, Name, BuyDate) values (:Id, :L, :N, :B)",
                       {MakeParam("Id", id), MakeParam("L", QString("M%1").arg(id)),
                        MakeParam("N", QString("客户%1").arg(id)),
                        MakeParam("B", QDateTime(QDate(2001, 1, 1).addDays(id % 300), QTime(8, 0)))});
    });
    CurrentOperator().LoadByLoginId("sa");
    TMyClientFrame frame;
    // Building the frame reads nothing. Rows come only from OpenClients.
    QCOMPARE(frame.CountText(), QString("共 0 条记录")); // nothing read before it is asked
    QAbstractItemModel* model = frame.Grid()->model();
    // QAbstractItemModelTester checks the grid model's consistency on every change while rows
    // arrive, and reports through QtTest.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QStringList counts;
    // Records the count text each time a batch of rows is inserted, so the test can see the count
    // grow.
    connect(frame.Manager()->DataSet(), &TDataSet::RowsInserted, &frame,
            [&] { counts << frame.CountText(); });
    QSignalSpy finished(frame.Manager(), &TRecordSet::ReadFinished);
    frame.OpenClients();
    // Waits up to 60 seconds for the read to finish. Its first argument, true, reports a complete
    // read.
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().first().toBool(), true);
    // The first rows come with the open (one reset), the others as inserted ranges.
    QVERIFY(inserted.size() > 0);
    QCOMPARE(model->rowCount(), More + 3);
    // At most two resets: the empty list closing and the open. Later batches arrive as
    // rowsInserted, not as resets.
    QVERIFY(resets.size() <= 2); // the close of the empty list, and the open
    // The count runs with the rows and settles on the whole list.
    QVERIFY(!counts.isEmpty());
    // The first recorded count is short of 3003, so the count was shown while rows were still
    // coming.
    QVERIFY(counts.first() != QString("共 %1 条记录").arg(More + 3));
    QCOMPARE(frame.CountText(), QString("共 %1 条记录").arg(More + 3));

    // Exporting while the rows come: the wizard opens over all of them.
    frame.OpenClients();
    int heldAtExport = -1;
    SetModalHook([&](QDialog*) {
        // Records the held row count only if the reading has stopped by the time the wizard shows.
        // While still reading it records -1.
        heldAtExport = frame.Manager()->Reading() ? -1 : frame.Manager()->DataSet()->HeldCount();
        return int(QDialog::Rejected);
    });
    frame.ExportClients();
    // Clears the hook so the later reopenings run with no dialog handler.
    SetModalHook(nullptr);
    // 3003 means the export waited for every row before opening the wizard.
    QCOMPARE(heldAtExport, More + 3);
    // Reopening while the rows come and closing the window stop the reading.
    frame.OpenClients();
    frame.OpenClients();
    QCOMPARE(messages.texts, QStringList());
}

int main(int argc, char* argv[])
{
    // TTestApplication is used because these tests create widgets and dialogs.
    TTestApplication app(argc, argv);
    TstClientList t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_clientlist.moc"
