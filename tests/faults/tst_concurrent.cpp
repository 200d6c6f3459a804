// Two workstations on the same rows: each test holds "this" workstation's record set open while
// "the other" one, on a connection of its own, changes the rows underneath.
#include "faults.h"

#include "admin/company.h"
#include "admin/link.h"
#include "admin/options.h"
#include "callin/callinset.h"
#include "clients/clientset.h"
#include "clients/servicing.h"
#include "data/rowcheck.h"
#include "operators/operator.h"
#include "operators/operatorset.h"
#include "testdb.h"

#include <QTest>
#include <functional>

namespace {

// Every row of `table` as text, in key order: what a refused write must leave alone.
QStringList Dump(TDatabase& db, const QString& table, const QString& key = QStringLiteral("Id"))
{
    TRecordSet rs(&db);
    // The key goes in brackets as an identifier and the table goes in unquoted, so both must be
    // plain names taken from the tests themselves.
    rs.Open(QStringLiteral("select * from %1 order by [%2]").arg(table, key));
    QStringList rows;
    TDataSet* ds = rs.DataSet();
    // Visible record r maps to its stored row through PhysicalRow; a null cell is written as
    // <null>, so a null and an empty text give different rows.
    for (int r = 0; r < ds->RecordCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < ds->FieldCount(); ++f)
            cells << (ds->RowIsNull(ds->PhysicalRow(r), f) ? QStringLiteral("<null>")
                                                            : ds->RowText(ds->PhysicalRow(r), f));
        // One string per row with cells joined by '|', so comparing two dumps compares every cell
        // of every row in key order.
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

void RunAll(TDatabase& db, const QString& statements)
{
    // Splits at every semicolon and drops the empty piece after a trailing one; a semicolon inside
    // a quoted literal would cut a statement in two, and none of the statements here have one.
    for (const QString& sql : statements.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        db.Execute(sql.trimmed());
}

void Seed(TDatabase& db)
{
    // Client 1 gets one servicing and one visit row, which clientRows checks stay unchanged when a
    // write is refused; client 2 is the row other workstations may change without affecting client
    // 1.
    RunAll(db, "insert into client(Id, LookId, Name, Tel, BuyDate, Qty) values "
               "(1, '0000000001', '北方仪器', '010-1', '2024-03-01 09:30:00', 2);"
               "insert into client(Id, LookId, Name, Tel, Qty) values (2, '0000000002', '南方仪器', '020-2', 1);"
               "insert into servicing(Id, ClientId, Fixman, Reason) values (1, 1, '王工', '不开机');"
               "insert into visit(Id, ClientId, Vizman, VizStuff) values (1, 1, '李', '回访');"
               "insert into callin(Id, ClientName, Caller, Question) values (1, '北方仪器', '赵', '报修')");
}

bool Refused(const std::function<void()>& write)
{
    // True only for an EStaleRow carrying exactly the standard text; a write that goes through
    // gives false, and any other exception propagates and fails the test.
    try {
        write();
    } catch (const EStaleRow& e) {
        return e.Message() == EStaleRow::Text();
    }
    return false;
}

} // namespace

void TstConcurrentEdits::initTestCase_data()
{
    // Every test of this class runs once for each global row added here.
    AddBackendRows();
}

void TstConcurrentEdits::clientRows_data()
{
    QTest::addColumn<QString>("other");   // what the other workstation does first
    QTest::addColumn<bool>("deleting");   // this workstation deletes client 1 (else edits it)
    QTest::addColumn<bool>("refused");
    // Every row that touches client 1 expects a refusal, whether it edits a plain field, a date, a
    // field that was null, or removes the row.
    QTest::newRow("edit after edit") << "update client set Name = '北方仪器公司' where Id = 1" << false << true;
    QTest::newRow("edit after a date changed")
        << "update client set BuyDate = '2024-03-02 09:30:00' where Id = 1" << false << true;
    QTest::newRow("edit after a null filled") << "update client set Zip = '100000' where Id = 1" << false << true;
    QTest::newRow("edit after delete") << "delete from client where Id = 1" << false << true;
    QTest::newRow("delete after edit") << "update client set Qty = 3 where Id = 1" << true << true;
    QTest::newRow("delete after delete") << "delete from client where Id = 1" << true << true;
    // Client 1 is deleted and inserted again with the same Id and the same values except the name,
    // so the key alone cannot tell the held row from the new one; the write must still be refused.
    const QString reuse = "delete from client where Id = 1;"
                          "insert into client(Id, LookId, Name, Tel, BuyDate, Qty) values "
                          "(1, '0000000001', '新客户', '010-1', '2024-03-01 09:30:00', 2)";
    QTest::newRow("reused number, edit") << reuse << false << true;
    QTest::newRow("reused number, delete") << reuse << true << true;
    // The record set holds only client 1, so changes to client 2 are no reason to refuse, and the
    // delete of client 1 goes through.
    QTest::newRow("another client edited") << "update client set Name = '南方' where Id = 2" << false << false;
    QTest::newRow("another client deleted") << "delete from client where Id = 2" << true << false;
}

void TstConcurrentEdits::clientRows()
{
    QFETCH(QString, other);
    QFETCH(bool, deleting);
    QFETCH(bool, refused);
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    // mine holds this workstation's record set; theirs plays the other workstation on a connection
    // of its own to the same database.
    TDatabase mine, theirs;
    QVERIFY(mine.OpenQuietly(db.ConnectionString(), false).isEmpty());
    QVERIFY(theirs.OpenQuietly(db.ConnectionString(), false).isEmpty());
    Seed(theirs);
    TClientSet clients(&mine);
    QCOMPARE(clients.Open("select * from client where Id = 1"), 1);

    // The other change comes after this workstation read the row and before it writes, which is
    // the window the check must cover.
    RunAll(theirs, other);
    // Snapshots taken after the other change: a refusal must leave exactly these rows, and the
    // history tables must not lose rows through the client write.
    const QStringList before = Dump(theirs, "client");
    const QStringList history = Dump(theirs, "servicing") + Dump(theirs, "visit");
    if (deleting) {
        QCOMPARE(Refused([&] { clients.DeleteRecord(); }), refused);
        // A refused delete keeps the row in the set; a delete that goes through removes it,
        // leaving 0 records.
        QCOMPARE(clients.DataSet()->RecordCount(), refused ? 1 : 0);
    } else {
        clients.DataSet()->Edit();
        clients.TelFld->SetValue("010-9999");
        QCOMPARE(Refused([&] { clients.Save(); }), refused);
        if (refused) {
            // The entry stays for the user; the row held is still the one read.
            QCOMPARE(clients.DataSet()->State(), TDataSet::dsEdit);
            QCOMPARE(clients.TelFld->AsString(), QString("010-9999"));
            clients.DataSet()->Cancel();
            // Cancel brings back the value as read, 010-1 from Seed, not the other workstation's
            // value.
            QCOMPARE(clients.TelFld->AsString(), QString("010-1"));
        }
    }
    if (refused) {
        QCOMPARE(Dump(theirs, "client"), before);
        QCOMPARE(Dump(theirs, "servicing") + Dump(theirs, "visit"), history);
    } else {
        QVERIFY(Dump(theirs, "client") != before);
    }
    // Read again, the row can be written: the connection is fine after the refusal.
    if (clients.Open("select * from client where Id = 1") == 1) {
        clients.DataSet()->Edit();
        clients.TelFld->SetValue("010-7777");
        clients.Save();
        // Client 1 has the smallest Id, so it is the first row of the dump.
        QVERIFY(Dump(theirs, "client").first().contains("010-7777"));
    }
    // No message was shown along the way: refusals reach the caller only as exceptions.
    QCOMPARE(messages.texts, QStringList());
}

void TstConcurrentEdits::historyRows_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("deleting");
    // Three rows per table, all expected to be refused; the edited column differs by table, for
    // visit giving update visit set Vizman = '另一工作站' where Id = 1.
    for (const char* table : {"servicing", "visit", "callin"}) {
        const QString t = QString::fromLatin1(table);
        const QString edit = QStringLiteral("update %1 set %2 = '另一工作站' where Id = 1")
                                 .arg(t, t == "servicing" ? "Fixman" : t == "visit" ? "Vizman" : "Caller");
        const QString drop = QStringLiteral("delete from %1 where Id = 1").arg(t);
        QTest::newRow(qPrintable(t + ": edit after edit")) << t << edit << false;
        QTest::newRow(qPrintable(t + ": edit after delete")) << t << drop << false;
        QTest::newRow(qPrintable(t + ": delete after edit")) << t << edit << true;
    }
}

void TstConcurrentEdits::historyRows()
{
    QFETCH(QString, table);
    QFETCH(QString, other);
    QFETCH(bool, deleting);
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase mine, theirs;
    QVERIFY(mine.OpenQuietly(db.ConnectionString(), false).isEmpty());
    QVERIFY(theirs.OpenQuietly(db.ConnectionString(), false).isEmpty());
    Seed(theirs);

    // rs owns the concrete set, while save and memo reach members of its concrete type through raw
    // pointers that live as long as rs does.
    std::unique_ptr<TRecordSet> rs;
    std::function<void()> save;
    TField* memo = nullptr;
    if (table == "servicing") {
        auto* s = new TServicing(&mine);
        rs.reset(s);
        save = [s] { s->Save(); };
        memo = s->SolutionFld;
    } else if (table == "visit") {
        auto* v = new TVisit(&mine);
        rs.reset(v);
        save = [v] { v->Save(); };
        memo = v->VizSolutionFld;
    } else {
        auto* c = new TCallinSet(&mine);
        rs.reset(c);
        save = [c] { c->Save(); };
        memo = c->DealsFld;
    }
    QCOMPARE(rs->Open(QStringLiteral("select * from %1 where Id = 1").arg(table)), 1);
    RunAll(theirs, other);
    const QStringList before = Dump(theirs, table);
    if (deleting) {
        QVERIFY(Refused([&] { rs->DeleteRecord(); }));
        QCOMPARE(rs->DataSet()->RecordCount(), 1);
    } else {
        rs->DataSet()->Edit();
        memo->SetValue("已处理");
        QVERIFY(Refused(save));
        // The user's entry stays in the memo field after the refusal, so it is not lost.
        QCOMPARE(memo->AsString(), QString("已处理"));
    }
    QCOMPARE(Dump(theirs, table), before);
    QCOMPARE(messages.texts, QStringList());
}

void TstConcurrentEdits::ownWritesAreNotRefused()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase mine, theirs;
    QVERIFY(mine.OpenQuietly(db.ConnectionString(), false).isEmpty());
    QVERIFY(theirs.OpenQuietly(db.ConnectionString(), false).isEmpty());
    Seed(theirs);
    // SQLite stores dates as text, so only there can another program leave dates in other forms or
    // text that is no date.
    const bool lite = mine.Driver() == TDriverKind::SQLite;
    // Values as other programs leave them: an empty text beside a null, finer fractions of a
    // second than the rows hold, and on SQLite dates in other forms and one that is no date.
    RunAll(theirs, QStringLiteral("update client set Linkman = '', Addr = null, Note = 'x' where Id = 1;") +
                       (lite ? "update client set FixDate = '2024-03-01T10:00:00Z', "
                               "FixedDate = 'not a date', BuyDate = '2024-3-1' where Id = 1"
                             : "update client set FixDate = '2024-03-01 10:00:00.123456', "
                               "FixedDate = '2024-03-01 11:00:00.5' where Id = 1"));
    TClientSet clients(&mine);
    QCOMPARE(clients.Open("select * from client where Id = 1"), 1);
    // Saved twice in a row, with values the row did not hold before (milliseconds, an empty
    // text where a null was): the second save compares with what the first one wrote.
    for (const char* tel : {"010-2", "010-3"}) {
        clients.DataSet()->Edit();
        clients.TelFld->SetValue(QString::fromLatin1(tel));
        clients.AddrFld->SetValue(QString());
        clients.ZipFld->SetValue(QString::fromLatin1(tel).right(1));
        // tel[4] is the fifth character, '2' in the first pass, so only the first save writes
        // milliseconds and the second compares against them.
        if (tel[4] == '2') // the second save compares with the milliseconds the first wrote
            clients.BuyDateFld->SetValue(QDateTime(QDate(2024, 3, 5), QTime(8, 1, 2, 345)));
        clients.Save();
        // Browse state means the save went through rather than being refused as stale.
        QCOMPARE(clients.DataSet()->State(), TDataSet::dsBrowse);
    }
    QVERIFY(Dump(theirs, "client").first().contains("010-3"));
    // And deleted as read.
    clients.DeleteRecord();
    QCOMPARE(Dump(theirs, "client").size(), 1);
    QCOMPARE(messages.texts, QStringList());
}

void TstConcurrentEdits::otherStores()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    // The shared instance is used here, not a connection of the test's own.
    TDatabase& mine = TDatabase::Instance();
    TDatabase theirs;
    QVERIFY(mine.Connect(db.ConnectionString()));
    QVERIFY(theirs.OpenQuietly(db.ConnectionString(), false).isEmpty());
    // The link row gets no group, so that column stays null, and the options row with key 1 is
    // removed.
    RunAll(theirs, "insert into operator(LoginId, Name, Rights) values ('wang', '王', '1,2');"
                   "insert into operator(LoginId, Name, Rights) values ('li', '李', '1');"
                   "insert into link(Title, lpFile) values ('主页', 'a.txt');" // no group: null
                   "insert into Company(Id, CompanyName, Tel) values (0, '澄岚仪器', '0755-0');"
                   "delete from options where [Key] = 1");

    // Operators: rights changed, or the operator deleted, by another administrator.
    TOperatorSet operators(&mine);
    // The operator set was built before the rights changed, so both the update and the delete of
    // wang are refused.
    RunAll(theirs, "update operator set Rights = '1,2,3' where LoginId = 'wang'");
    QVERIFY(Refused([&] { operators.UpdateOperator("wang", QString(), "王", "", "", "1"); }));
    QVERIFY(Refused([&] { operators.DeleteOperator("wang"); }));
    TOperator li;
    li.LoadByLoginId("li");
    RunAll(theirs, "delete from operator where LoginId = 'li'");
    QVERIFY(Refused([&] { operators.UpdateOperator("li", "secret", "李", "", "", "1"); }));
    // Changing one's own password after being deleted elsewhere is no success either.
    QVERIFY(Refused([&] { li.UpdatePassword("新密码"); }));
    // The rights written by the other workstation appear exactly once: no refused write overwrote
    // them.
    QCOMPARE(Dump(theirs, "operator", "LoginId").join('\n').count("1,2,3"), 1);
    // Both operators remain in the set after the refusals.
    QCOMPARE(operators.DataSet()->RecordCount(), 2);

    // The company profile.
    TCompany company;
    company.Load();
    RunAll(theirs, "update Company set Tel = '0755-1' where Id = 0");
    company.Manager = "张三";
    const QStringList profile = Dump(theirs, "Company");
    QVERIFY(Refused([&] { company.Save(); }));
    QCOMPARE(Dump(theirs, "Company"), profile);
    // Loaded again, the profile carries the other workstation's phone, so the same change now
    // saves.
    company.Load();
    company.Manager = "张三";
    company.Save();

    // A tools entry.
    TLink link;
    TRecordSet ids(&theirs);
    QCOMPARE(ids.Open("select Id from link where Title = '主页'"), 1);
    // The link's Id is looked up through the other connection, since link rows here are inserted
    // without one.
    QVERIFY(link.Load(int(ids.DataSet()->Field(0)->AsInteger())));
    RunAll(theirs, "update link set lpFile = 'b.txt' where Title = '主页'");
    link.Title = "公司主页";
    QVERIFY(Refused([&] { link.Update(); }));
    QVERIFY(Refused([&] { link.Delete(); }));
    // The other workstation's file name is still there, written exactly once.
    QCOMPARE(Dump(theirs, "link").join('\n').count("b.txt"), 1);

    // Pick lists: a list changed elsewhere refuses the save, and writes none of the others;
    // one this workstation left alone is not written back at all.
    TOptions options(&mine);
    RunAll(theirs, "update options set List = '甲' where [Key] = 3");
    options.SetList(TOptions::Engineer, "王工"); // a row the table lacks: added, then undone
    options.SetList(TOptions::Shop, "乙");
    // The Shop list was changed elsewhere after this TOptions read it, so the whole save is
    // refused.
    QVERIFY(Refused([&] { options.SaveLists(); }));
    TOptions fresh(&theirs);
    // Neither list was written by the refused save.
    QCOMPARE(fresh.GetList(TOptions::Shop), QString("甲"));
    QCOMPARE(fresh.GetList(TOptions::Engineer), QString());
    TOptions again(&mine);
    again.SetList(TOptions::Engineer, "王工");
    RunAll(theirs, "update options set List = '丙' where [Key] = 2");
    // again never set the Saleman list, so the value 丙 written elsewhere is not overwritten, while
    // the Engineer list is saved.
    again.SaveLists();
    TOptions last(&theirs);
    QCOMPARE(last.GetList(TOptions::Engineer), QString("王工"));
    QCOMPARE(last.GetList(TOptions::Saleman), QString("丙"));
    QCOMPARE(messages.texts, QStringList());
}
