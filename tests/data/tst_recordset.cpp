/*
 * Tests TRecordSet and the TDataSet it holds, on each backend that AddBackendRows supplies.
 * OPEN_CLIENTS creates a fresh database, records message boxes, connects TDatabase::Instance() and
 * inserts seven client rows. Most tests then open them through TTestClientSet, whose fields are
 * declared up front, or through a plain TRecordSet that takes every column of the statement.
 * Sorts, filters and master links change only which rows the data set shows and in what order,
 * read here through Ids. Edits and deletes stay in memory and never reach the table, and further
 * checks cover failed reads, odd stored dates, notifications, bookmarks and calculated fields.
 */
#include "tests.h"

#include "data/database.h"
#include "data/errors.h"
#include "data/recordset.h"
#include "testdb.h"
#include "grid/gridexport.h"

#include <QSignalSpy>
#include <memory>
#include <sqlite3.h>
#include <QTest>

namespace {

// A small client table: names in Chinese and Latin letters, an empty and a missing name, dates
// and quantities.
struct TSeedRow {
    int id;
    const char* lookId;
    const char* name; // nullptr: no value
    // Parsed with the format yyyy-MM-dd HH:mm:ss, so every entry needs a time part.
    const char* buyDate;
    int qty;
};
// Seven rows chosen for the sort and filter checks: an empty name (Id 5) beside a missing one (Id
// 6), an apostrophe in Id 7, Qty 5 on three rows to show ties, and three dates on one day at
// midnight, in the morning and a second before its end.
const TSeedRow Seed[] = {
    {1, "A120", "张三", "2006-12-25 09:00:00", 5},
    {2, "B121", "李四", "2006-12-24 00:00:00", 2},
    {3, "C300", "王五", "2007-01-02 18:30:00", 10},
    {4, "D412", "alice", "2006-12-25 00:00:00", 5},
    {5, "E500", "", "2005-06-01 00:00:00", 0},
    {6, "F612", nullptr, "2006-12-26 00:00:00", 7},
    {7, "G700", "O'Brien", "2006-12-25 23:59:59", 5},
};

// Each Note is a fixed text followed by the Id, so every note differs; a null name binds a default
// QVariant, so the column is stored as null.
void SeedClients(TDatabase& db)
{
    for (const TSeedRow& r : Seed)
        db.Execute("insert into client(Id, LookId, Name, BuyDate, Qty, [Note]) "
                   "values (:Id, :LookId, :Name, :BuyDate, :Qty, :Note)",
                   {MakeParam("Id", r.id), MakeParam("LookId", QString(r.lookId)),
                    MakeParam("Name", r.name ? QVariant(QString::fromUtf8(r.name)) : QVariant()),
                    MakeParam("BuyDate",
                              QDateTime::fromString(r.buyDate, "yyyy-MM-dd HH:mm:ss")),
                    MakeParam("Qty", r.qty), MakeParam("Note", QString("备注%1").arg(r.id))});
}

// Declares six fields in a fixed order; after Open, FieldNames holds exactly these whatever the
// statement selects, and a declared column the statement lacks fails the open. The fourth AddField
// argument sets visibility, as IdFld's Visible() being false shows, and the fifth sets the size.
class TTestClientSet : public TRecordSet
{
public:
    TTestClientSet()
    {
        IdFld = AddField(TFieldKind::Integer, "Id", "用户编码", false);
        LookIdFld = AddField(TFieldKind::String, "LookId", "编号", true);
        NameFld = AddField(TFieldKind::String, "Name", "用户名称", true, 50);
        BuyDateFld = AddField(TFieldKind::DateTime, "BuyDate", "购买日期", true);
        QtyFld = AddField(TFieldKind::Integer, "Qty", "数量", true);
        NoteFld = AddField(TFieldKind::Memo, "Note", "备注", false);
    }
    // Kept so the tests read values without looking fields up by name; they always read the
    // current row of DataSet().
    TField* IdFld;
    TField* LookIdFld;
    TField* NameFld;
    TField* BuyDateFld;
    TField* QtyFld;
    TField* NoteFld;
};

// Lists the Id of each row in view order, so the result reflects the current sort and filter;
// PhysicalRow maps a view position to the stored row that RowValue expects.
QList<int> Ids(TRecordSet& rs)
{
    QList<int> ids;
    TDataSet* ds = rs.DataSet();
    const int idField = ds->FieldByName("Id")->Index();
    for (int i = 0; i < ds->RecordCount(); ++i)
        ids << ds->RowValue(ds->PhysicalRow(i), idField).toInt();
    return ids;
}

// Declares db and messages in the calling test's scope, so the test can check messages afterwards;
// the QVERIFY inside means it belongs in a test function returning void.
#define OPEN_CLIENTS(db)                                                                           \
    TEST_DATABASE(db, true);                                                                       \
    TFakeMessages messages;                                                                        \
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()));                                 \
    SeedClients(TDatabase::Instance())

} // namespace

// Every test function runs once per backend row added here.
void TstRecordSet::initTestCase_data()
{
    AddBackendRows();
}

// With declared fields, select * still yields only the six declared ones. FindField returns null
// for an undeclared name, whereas FieldByName throws EError. LookId, declared without a size,
// reports 20.
void TstRecordSet::declaredFields()
{
    OPEN_CLIENTS(db);
    TTestClientSet rs;
    QCOMPARE(rs.Open("select * from client order by Id"), 7);
    QCOMPARE(rs.SqlText(), QString("select * from client order by Id"));
    TDataSet* ds = rs.DataSet();
    // Only the declared fields, in declaration order, with their captions and widths.
    QCOMPARE(ds->FieldNames(), QStringList({"Id", "LookId", "Name", "BuyDate", "Qty", "Note"}));
    QCOMPARE(rs.NameFld->DisplayLabel(), QString("用户名称"));
    QCOMPARE(rs.NameFld->Size(), 50);
    QCOMPARE(rs.LookIdFld->Size(), 20);
    QVERIFY(!rs.IdFld->Visible());
    QVERIFY(ds->FindField("TEL") == nullptr);
    QVERIFY_THROWS_EXCEPTION(EError, ds->FieldByName("Tel"));

    ds->First();
    QCOMPARE(rs.IdFld->Value(), QVariant(1));
    QCOMPARE(rs.NameFld->AsString(), QString("张三"));
    QCOMPARE(rs.BuyDateFld->AsDateTime(), QDateTime(QDate(2006, 12, 25), QTime(9, 0)));
    QCOMPARE(rs.BuyDateFld->AsString(), QString("2006-12-25 09:00:00"));
    QCOMPARE(rs.QtyFld->AsInteger(), 5);
    QCOMPARE(rs.NoteFld->AsString(), QString("备注1"));
    // SetRecNo counts from zero: position 1 is Id 2, whose midnight time makes AsString print only
    // the date, and position 5 is Id 6 with its missing name.
    ds->SetRecNo(1);
    QCOMPARE(rs.BuyDateFld->AsString(), QString("2006-12-24"));
    ds->SetRecNo(5);
    QVERIFY(rs.NameFld->IsNull());
    QCOMPARE(messages.texts, QStringList());
}

// A declared field the statement does not select makes Open throw and show one message quoting the
// statement, and the data set stays inactive.
void TstRecordSet::missingDeclaredColumnFailsTheOpen()
{
    OPEN_CLIENTS(db);
    TTestClientSet rs;
    // The statement lacks Qty and Note: the open fails, the box says why, the count raises.
    QVERIFY_THROWS_EXCEPTION(EError, rs.Open("select Id, LookId, Name, BuyDate from client"));
    QCOMPARE(messages.texts.size(), 1);
    QVERIFY(messages.texts[0].startsWith(
        "\r\nSQL语句错误,原文如下:\r\nselect Id, LookId, Name, BuyDate from client\r\n\r\n错误提示:\r\n"));
    QVERIFY(!rs.DataSet()->Active());

    // A statement the server refuses goes the same way; the next good open works.
    QVERIFY_THROWS_EXCEPTION(EError, rs.Open("select * from no_such_table"));
    QCOMPARE(messages.texts.size(), 2);
    // A failed open does not spoil the record set: the next valid statement reads all seven rows.
    QCOMPARE(rs.Open("select * from client"), 7);
}

void TstRecordSet::undeclaredFieldsTakeEveryColumn()
{
    OPEN_CLIENTS(db);
    TRecordSet rs;
    QCOMPARE(rs.Open("select Id, Name, BuyDate, Qty from client where Id=:Id",
                     {MakeParam("Id", 3)}),
             1);
    QCOMPARE(rs.DataSet()->FieldCount(), 4);
    // Names are found without regard to case (PostgreSQL folds them).
    QCOMPARE(rs.FieldByName("name")->AsString(), QString("王五"));
    QCOMPARE(rs.FieldByName("BUYDATE")->AsDateTime(), QDateTime(QDate(2007, 1, 2), QTime(18, 30)));
    QCOMPARE(rs.FieldByName("Qty")->Kind(), TFieldKind::Integer);

    QCOMPARE(rs.Open("select max(Id) as MaxId from client"), 1);
    QCOMPARE(rs.FieldByName("MaxId")->AsInteger(), 7);
    // An aggregate over the empty servicing table still returns one row, whose null value reads as
    // 0 through AsInteger.
    QCOMPARE(rs.Open("select max(Id) as MaxId from servicing"), 1);
    QVERIFY(rs.FieldByName("MaxId")->IsNull());
    QCOMPARE(rs.FieldByName("MaxId")->AsInteger(), 0);
}

// Edits live only in the data set: changes need Edit or Append first, Post keeps them, Cancel
// drops them, and a fresh read shows the table untouched.
void TstRecordSet::editingLeavesTheDatabaseAlone()
{
    OPEN_CLIENTS(db);
    TTestClientSet rs;
    rs.Open("select * from client order by Id");
    TDataSet* ds = rs.DataSet();
    QVERIFY_THROWS_EXCEPTION(EError, rs.NameFld->SetValue("x")); // not editing
    ds->Edit();
    QCOMPARE(ds->State(), TDataSet::dsEdit);
    rs.NameFld->SetValue("改过的名字");
    // A numeric text converts for an integer field; a non-numeric one throws and the posted value
    // stays 12.
    rs.QtyFld->SetValue("12");
    QVERIFY_THROWS_EXCEPTION(EError, rs.QtyFld->SetValue("twelve"));
    ds->Post();
    QCOMPARE(rs.NameFld->AsString(), QString("改过的名字"));
    QCOMPARE(rs.QtyFld->AsInteger(), 12);

    ds->Append();
    rs.IdFld->SetValue(99);
    rs.NameFld->SetValue("新客户");
    ds->Cancel();
    // Cancel discards the appended row, so the count stays 7; the next Append with Post makes 8.
    QCOMPARE(ds->RecordCount(), 7);
    ds->Append();
    rs.IdFld->SetValue(99);
    ds->Post();
    QCOMPARE(ds->RecordCount(), 8);

    TRecordSet check;
    check.Open("select Name from client where Id=1");
    QCOMPARE(check.FieldByName("Name")->AsString(), QString("张三"));
    QCOMPARE(check.Open("select Id from client"), 7);
}

void TstRecordSet::deleting()
{
    OPEN_CLIENTS(db);
    TTestClientSet rs;
    rs.Open("select * from client where Id > 100");
    rs.DeleteRecord(); // nothing held: nothing happens
    QCOMPARE(rs.DataSet()->RecordCount(), 0);

    rs.Open("select * from client order by Id");
    // Position 2 is Id 3, so deleting it leaves 1, 2 and 4 to 7, with Id 4 current.
    rs.DataSet()->SetRecNo(2);
    rs.DeleteRecord();
    QCOMPARE(Ids(rs), QList<int>({1, 2, 4, 5, 6, 7}));
    QCOMPARE(rs.IdFld->AsInteger(), 4); // the next row becomes current
    // DeleteAll empties the data set only; the check below still finds seven rows in the table.
    rs.DeleteAll();
    QCOMPARE(rs.DataSet()->RecordCount(), 0);
    TRecordSet check;
    QCOMPARE(check.Open("select Id from client"), 7);
}

void TstRecordSet::joinValues()
{
    OPEN_CLIENTS(db);
    TTestClientSet rs;
    rs.Open("select * from client where Id <= 3 order by Id");
    // JoinValues walks the rows to collect the values and leaves the cursor at Eof; with no rows
    // it returns an empty text.
    QCOMPARE(rs.JoinValues(rs.LookIdFld, "\r\n"), QString("A120\r\nB121\r\nC300"));
    QVERIFY(rs.DataSet()->Eof());
    rs.Open("select * from client where Id < 0");
    QCOMPARE(rs.JoinValues(rs.LookIdFld, ","), QString());
}

void TstRecordSet::sorting()
{
    OPEN_CLIENTS(db);
    TTestClientSet rs;
    rs.Open("select * from client order by Id");
    // Pinyin order (li, wang, zhang), Chinese before Latin letters as the Chinese collation has
    // it; empty and missing names first.
    rs.SetSort("Name");
    // Both empty names, Ids 5 and 6, keep statement order; in the descending sort they come last,
    // still in that order.
    QCOMPARE(Ids(rs), QList<int>({5, 6, 2, 3, 1, 4, 7}));
    rs.SetSort("Name DESC");
    QCOMPARE(Ids(rs), QList<int>({7, 4, 1, 3, 2, 5, 6}));
    // Numbers as numbers, stable within equal values, a second key breaking ties.
    rs.SetSort("Qty");
    // Ties keep statement order: Qty 0 and 2, then the three fives as Ids 1, 4 and 7, then Qty 7
    // and 10.
    QCOMPARE(Ids(rs), QList<int>({5, 2, 1, 4, 7, 6, 3}));
    rs.SetSort("Qty desc, BuyDate asc");
    // Among the Qty 5 rows BuyDate breaks the tie: Id 4 at midnight, Id 1 in the morning, Id 7 a
    // second before the day's end.
    QCOMPARE(Ids(rs), QList<int>({3, 6, 4, 1, 7, 2, 5}));
    rs.SetSort("[BuyDate]");
    QCOMPARE(Ids(rs), QList<int>({5, 2, 4, 1, 7, 6, 3}));
    // An unknown field throws and the previous sort text stays, brackets included as written.
    QVERIFY_THROWS_EXCEPTION(EError, rs.SetSort("Nope"));
    QCOMPARE(rs.DataSet()->Sort(), QString("[BuyDate]"));
    rs.SetSort(QString());
    QCOMPARE(Ids(rs), QList<int>({1, 2, 3, 4, 5, 6, 7}));
}

void TstRecordSet::filtering_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("like") << "LookId like '%12%'" << QList<int>{1, 2, 4, 6};
    QTest::newRow("not like") << "LookId not like '%12%'" << QList<int>{3, 5, 7};
    QTest::newRow("latin case") << "Name like 'ALI%'" << QList<int>{4};
    QTest::newRow("number") << "Qty >= 5" << QList<int>{1, 3, 4, 6, 7};
    // A bare date compares as its midnight, so Id 4, stamped exactly then, is not after it, while
    // Ids 1 and 7 later that day are.
    QTest::newRow("date after a day") << "BuyDate > '2006-12-25'" << QList<int>{1, 3, 6, 7};
    QTest::newRow("and or brackets")
        << "(Qty = 5 or Qty = 2) and BuyDate < '2006-12-25 12:00'" << QList<int>{1, 2, 4};
    QTest::newRow("quote inside text") << "Name = 'O''Brien'" << QList<int>{7};
    QTest::newRow("text equal ignores latin case") << "Name = 'ALICE'" << QList<int>{4};
    QTest::newRow("chinese") << "Name like '%四'" << QList<int>{2};
    QTest::newRow("contains chinese") << "Name like '%三%'" << QList<int>{1};
    QTest::newRow("contains ignores latin case") << "Name like '%bRIEN%'" << QList<int>{7};
    // Id 4 holds an a; the empty name of Id 5 matches not like, while the null name of Id 6 does
    // not.
    QTest::newRow("contains not, empty text") << "Name not like '%a%'" << QList<int>{1, 2, 3, 5, 7};
    // An empty name counts as null here, so Ids 5 and 6 both match.
    QTest::newRow("is null takes empty text") << "Name is null" << QList<int>{5, 6};
    QTest::newRow("not") << "not (Qty < 5)" << QList<int>{1, 3, 4, 6, 7};
    // and binds tighter than or: Ids 4 and 7 have Qty above 1 and an e in the name, and Id 3 comes
    // in through or.
    QTest::newRow("keywords any case") << "qty > 1 AND name LIKE '%e%' OR Id = 3"
                                       << QList<int>{3, 4, 7};
}

void TstRecordSet::filtering()
{
    QFETCH(QString, filter);
    QFETCH(QList<int>, ids);
    OPEN_CLIENTS(db);
    TTestClientSet rs;
    rs.Open("select * from client order by Id");
    rs.DataSet()->SetFilter(filter);
    QCOMPARE(Ids(rs), ids);
    // Clearing the filter brings back all seven rows.
    rs.DataSet()->SetFilter(QString());
    QCOMPARE(rs.DataSet()->RecordCount(), 7);
}

// Each malformed filter throws EError and leaves the previous filter and its rows in place. The
// cases are an open pattern, an unknown field, a text compared to a number, an open bracket, a
// stray word, an unreadable date and text after the condition.
void TstRecordSet::badFilterKeepsRows()
{
    OPEN_CLIENTS(db);
    TTestClientSet rs;
    rs.Open("select * from client order by Id");
    rs.DataSet()->SetFilter("Qty > 4");
    const QList<int> before = Ids(rs);
    const char* const bad[] = {"Name like '%x", "Nope = 1", "Qty > 'many'", "(Qty > 1",
                               "Qty > 1 Qty", "BuyDate > 'someday'", "Name = 'a'; drop table client"};
    for (const char* text : bad) {
        QVERIFY_THROWS_EXCEPTION(EError, rs.DataSet()->SetFilter(QString::fromUtf8(text)));
        QCOMPARE(Ids(rs), before);
        QCOMPARE(rs.DataSet()->Filter(), QString("Qty > 4"));
    }
}

void TstRecordSet::deepFilters()
{
    OPEN_CLIENTS(db);
    TTestClientSet rs;
    rs.Open("select * from client order by Id");
    const QList<int> atLeastFive{1, 3, 4, 6, 7};
    // A long chain of conditions is no nesting: it filters as one of them would.
    rs.DataSet()->SetFilter(QStringList(200000, "Qty >= 5").join(" and "));
    QCOMPARE(Ids(rs), atLeastFive);
    rs.DataSet()->SetFilter(QString(40, '(') + "Qty >= 5" + QString(40, ')'));
    QCOMPARE(Ids(rs), atLeastFive);
    // Nested without end, it is a filter error, not a process out of stack.
    const int deep = 100000;
    // A hundred thousand levels of brackets or of not must be refused instead of followed.
    for (const QString& text : {QString(deep, '(') + "Qty > 1" + QString(deep, ')'),
                                QString("not ").repeated(deep) + "Qty > 1"}) {
        try {
            rs.DataSet()->SetFilter(text);
            QFAIL("no error raised");
        } catch (const EError& e) {
            QVERIFY(e.Message().startsWith("过滤条件有误: 括号或 not 嵌套超过"));
        }
        // The rejected filter leaves the earlier filter's view in place.
        QCOMPARE(Ids(rs), atLeastFive);
    }
}

// One row reads through the server's own library, the other through Qt's driver; SetDirectReads
// switches between them.
void TstRecordSet::failedReadLeavesConnectionReady_data()
{
    QTest::addColumn<bool>("direct");
    QTest::newRow("through the server's library") << true;
    QTest::newRow("through Qt's driver") << false;
}

namespace {
// Prepared statements the SQLite connection still holds.
int OpenStatements(sqlite3* db)
{
    int n = 0;
    // sqlite3_next_stmt with nullptr gives the connection's first prepared statement, then each
    // following one, and null after the last.
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        ++n;
    return n;
}
} // namespace

void TstRecordSet::failedReadLeavesConnectionReady()
{
    QFETCH(bool, direct);
    OPEN_CLIENTS(db);
    TDatabase& dbase = TDatabase::Instance();
    dbase.SetDirectReads(direct);
    // The deleter turns direct reads back on when the test leaves, including through a failed
    // QVERIFY, so later tests start with direct reads on.
    const std::unique_ptr<TDatabase, void (*)(TDatabase*)> restore(
        &dbase, [](TDatabase* d) { d->SetDirectReads(true); });
    const bool pg = dbase.Driver() == TDriverKind::PostgreSQL;
    // The raw handle is only taken on SQLite; on PostgreSQL the statement-count checks are
    // skipped.
    sqlite3* const lite = pg ? nullptr : dbase.SQLiteHandle();

    struct TCase {
        QString sql;
        TDBParameters params;
    };
    QList<TCase> failing{{"select * from nowhere", {}}};
    if (pg) {
        // The PostgreSQL cases fail at different stages: a text bound to an integer Id, a division
        // by zero once Id 3 is reached, and two sleeps the server cancels after the 300 ms timeout
        // set just before them.
        failing << TCase{"select * from client where Id = :Id", {MakeParam("Id", "x")}}
                << TCase{"select Id, 10 / (Id - 3) as q from client order by Id", {}}
                << TCase{"set statement_timeout = 300", {}} // the server cancels the next two
                << TCase{"select pg_sleep(3)", {}}
                << TCase{"select Id, pg_sleep(case when Id = 3 then 3 else 0 end) from client "
                         "order by Id",
                         {}};
    } else {
        // On SQLite, abs of the smallest 64-bit integer raises an error at Id 3 after earlier rows
        // were read, and a 200-character text fails to bind under the lowered length limit.
        failing << TCase{"select Id, case when Id = 3 then abs(-9223372036854775807 - 1) end "
                         "from client order by Id",
                         {}}
                << TCase{"select * from client where Name = :N",
                         {MakeParam("N", QString(200, 'x'))}};
    }
    TRecordSet rs;
    for (const TCase& c : failing) {
        // The set statement changes the session and is expected to succeed, so it runs through
        // Execute and is not one of the failures checked.
        if (c.sql.startsWith("set ")) {
            dbase.Execute(c.sql);
            continue;
        }
        // A text longer than SQLite allows makes the bind fail.
        const bool limit = lite && !c.params.isEmpty();
        // sqlite3_limit returns the previous limit, which is restored right after the open so
        // later statements are not held to 100.
        const int lengthLimit = limit ? sqlite3_limit(lite, SQLITE_LIMIT_LENGTH, 100) : 0;
        const int statements = lite ? OpenStatements(lite) : 0;
        messages.texts.clear();
        QVERIFY_THROWS_EXCEPTION(EError, rs.Open(c.sql, c.params)); // the count of no rows
        if (limit)
            sqlite3_limit(lite, SQLITE_LIMIT_LENGTH, lengthLimit);
        if (lite)
            QCOMPARE(OpenStatements(lite), statements);
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts.first().contains("SQL语句错误"), qPrintable(c.sql));
        QVERIFY(!rs.DataSet()->Active());
        // The next statements run: a read and a write.
        QCOMPARE(rs.Open("select Id from client order by Id"), 7);
        // Each checked case adds one to the Qty of Id 1, which the final comparison counts on.
        dbase.Execute("update client set Qty = Qty + 1 where Id = :Id", {MakeParam("Id", 1)});
    }
    // Raises the timeout to 120000 ms so the closing read is not cancelled.
    if (pg)
        dbase.Execute("set statement_timeout = 120000");
    QCOMPARE(rs.Open("select Qty from client where Id = 1"), 1);
    // The Qty of Id 1 starts at 5 and grows once per case except the set statement: 5 cases on
    // PostgreSQL give 10, and 3 on SQLite give 8.
    QCOMPARE(rs.DataSet()->Field(0)->AsInteger(), 5 + failing.size() - (pg ? 1 : 0));
}

// Date columns may hold text that another program wrote. Readable forms become date-times and a
// null stays null. Anything unreadable is no date, yet keeps its stored text through display,
// export, an edit of another field and a write back.
void TstRecordSet::datesInOtherForms()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase& dbase = TDatabase::Instance();
    QVERIFY(dbase.Connect(db.ConnectionString()));
    // What other programs leave in a date column (PostgreSQL turns the forms it reads into its
    // own on the way in, but keeps "infinity", which is no date here).
    const QString unreadable = dbase.Driver() == TDriverKind::PostgreSQL ? "infinity" : "someday";
    // Only the first two are readable dates; the third is null and the fourth stays text.
    const QVariant stored[] = {"2024-01-05T10:00:00Z", "2024-1-5", QVariant(), unreadable};
    for (int i = 0; i < 4; ++i)
        dbase.Execute("insert into client(Id, BuyDate) values (:Id, :B)",
                      {MakeParam("Id", i + 1), MakeParam("B", stored[i])});
    TTestClientSet rs;
    QCOMPARE(rs.Open("select * from client order by Id"), 4);
    TDataSet* ds = rs.DataSet();
    QCOMPARE(rs.BuyDateFld->AsDateTime(), QDateTime(QDate(2024, 1, 5), QTime(10, 0)));
    ds->Next();
    // A date without leading zeros reads as that day at midnight.
    QCOMPARE(rs.BuyDateFld->AsDateTime(), QDateTime(QDate(2024, 1, 5), QTime(0, 0)));
    ds->Next();
    QVERIFY(rs.BuyDateFld->IsNull());
    // Unreadable: no date, but shown as stored, and kept through an edit of another field.
    ds->Next();
    QVERIFY(!rs.BuyDateFld->AsDateTime().isValid());
    QCOMPARE(rs.BuyDateFld->AsString(), unreadable);
    QCOMPARE(ds->RowText(ds->PhysicalRow(3), rs.BuyDateFld->Index()), unreadable);
    // The list and its exports show it as stored too; an empty date stays empty.
    QCOMPARE(GridExport::CellText(*ds, ds->PhysicalRow(3), rs.BuyDateFld->Index()), unreadable);
    // CellText gives an empty text for the null date of the third row.
    QCOMPARE(GridExport::CellText(*ds, ds->PhysicalRow(2), rs.BuyDateFld->Index()), QString());
    ds->Edit();
    rs.QtyFld->SetValue(3);
    ds->Post();
    // After editing Qty and posting, the value is still the stored text, so binding it writes the
    // same text back.
    QCOMPARE(rs.BuyDateFld->Value(), QVariant(unreadable));
    dbase.Execute("update client set BuyDate = :B, Qty = 3 where Id = 4",
                  {MakeParam("B", rs.BuyDateFld->Value())});
    TRecordSet check;
    QCOMPARE(check.Open("select BuyDate from client where Id = 4"), 1);
    QCOMPARE(check.DataSet()->Field(0)->AsString(), unreadable);
    QCOMPARE(messages.texts, QStringList());
}

// Open emits Opened once and leaves the cursor on the first row; the walk to Eof visits all seven,
// after which RecNo reports 6, the last zero-based position.
void TstRecordSet::navigationAndNotifications()
{
    OPEN_CLIENTS(db);
    TTestClientSet rs;
    TDataSet* ds = rs.DataSet();
    QSignalSpy opened(ds, &TDataSet::Opened);
    QSignalSpy scrolled(ds, &TDataSet::Scrolled);
    rs.Open("select * from client order by Id");
    QCOMPARE(opened.size(), 1);
    QVERIFY(ds->Bof());
    int visited = 0;
    for (ds->First(); !ds->Eof(); ds->Next())
        ++visited;
    QCOMPARE(visited, 7);
    QCOMPARE(ds->RecNo(), 6);
    ds->Prior();
    QCOMPARE(ds->RecNo(), 5);
    const int before = int(scrolled.size());
    // Suspended display updates: no notification until resumed, then one.
    QSignalSpy reset(ds, &TDataSet::Reset);
    // DisableControls holds back Scrolled and Reset while the cursor moves and the sort changes;
    // EnableControls then emits exactly one of each.
    ds->DisableControls();
    ds->First();
    ds->Next();
    ds->SetSort("Name");
    QCOMPARE(int(scrolled.size()), before);
    QCOMPARE(reset.size(), 0);
    ds->EnableControls();
    QCOMPARE(int(scrolled.size()), before + 1);
    QCOMPARE(reset.size(), 1);
}

// A bookmark follows a row rather than a position. It survives a new sort, cannot be reached while
// a filter hides its row and works again once the filter is cleared. It becomes invalid when the
// row is deleted.
void TstRecordSet::bookmarks()
{
    OPEN_CLIENTS(db);
    TTestClientSet rs;
    TDataSet* ds = rs.DataSet();
    rs.Open("select * from client order by Id");
    // Position 3 is Id 4, whose Qty of 5 is what the later filter hides.
    ds->SetRecNo(3);
    const TDataSet::TBookmark mark = ds->GetBookmark();
    rs.SetSort("Name DESC"); // the current row stays current
    QCOMPARE(rs.IdFld->AsInteger(), 4);
    ds->First();
    QVERIFY(ds->GotoBookmark(mark));
    QCOMPARE(rs.IdFld->AsInteger(), 4);
    ds->SetFilter("Qty < 5"); // the bookmarked row is filtered out
    QVERIFY(!ds->GotoBookmark(mark));
    ds->SetFilter(QString());
    QVERIFY(ds->GotoBookmark(mark));
    rs.DeleteRecord();
    QVERIFY(!ds->BookmarkValid(mark));
    QVERIFY(!ds->GotoBookmark(mark));
}

void TstRecordSet::calculatedFields()
{
    OPEN_CLIENTS(db);
    TTestClientSet rs;
    TField* label = rs.AddField(TFieldKind::String, "Label", "标签", true, 30);
    // The calculator gets the data set and a stored row and builds LookId, a slash and twice Qty,
    // so Id 1 with A120 and Qty 5 yields A120/10; filters and sorts use the computed text like a
    // stored column.
    label->SetCalculator([&rs](const TDataSet& ds, int row) {
        return ds.RowText(row, rs.LookIdFld->Index()) + "/" +
               QString::number(ds.RowValue(row, rs.QtyFld->Index()).toInt() * 2);
    });
    rs.Open("select * from client order by Id");
    QCOMPARE(label->AsString(), QString("A120/10"));
    rs.DataSet()->SetFilter("Label like '%/10'");
    // Twice Qty is 10 only for the three Qty 5 rows.
    QCOMPARE(Ids(rs), QList<int>({1, 4, 7}));
    rs.DataSet()->SetFilter(QString());
    rs.SetSort("Label desc");
    // Sorted as text descending, G700/10 of Id 7 comes first.
    QCOMPARE(Ids(rs).first(), 7);
}

// SetMasterLink narrows the detail view to rows whose ClientId equals the master's current Id and
// follows the master's cursor; unlinking with a null master shows every row again.
void TstRecordSet::masterDetail()
{
    OPEN_CLIENTS(db);
    TDatabase& dbase = TDatabase::Instance();
    // Repairs 1 to 3 belong to client 1 and repairs 4 and 5 to client 2; client 3 has none.
    for (int i = 1; i <= 5; ++i)
        dbase.Execute("insert into servicing(Id, ClientId, Fixman) values (:Id, :ClientId, :F)",
                      {MakeParam("Id", i), MakeParam("ClientId", i <= 3 ? 1 : 2),
                       MakeParam("F", QString("维修工%1").arg(i))});
    TTestClientSet clients;
    clients.Open("select * from client where Id <= 3 order by Id");
    TRecordSet repairs;
    repairs.Open("select * from servicing order by Id");
    repairs.DataSet()->SetMasterLink(clients.DataSet(), "Id", "ClientId");
    QCOMPARE(repairs.DataSet()->RecordCount(), 3);
    clients.DataSet()->Next();
    QCOMPARE(repairs.DataSet()->RecordCount(), 2);
    // After the master moves, the detail's current row is its first match, repair 4.
    QCOMPARE(repairs.FieldByName("Fixman")->AsString(), QString("维修工4"));
    clients.DataSet()->Next();
    QCOMPARE(repairs.DataSet()->RecordCount(), 0);
    repairs.DataSet()->SetMasterLink(nullptr, QString(), QString());
    QCOMPARE(repairs.DataSet()->RecordCount(), 5);
}

// With a Qty sort active, a posted row goes to its sorted place. Qty 6 lands after the three fives
// and before Qty 7, at view position 5. RowInserted reports that position once, and the new row
// stays current.
void TstRecordSet::appendWhileSorted()
{
    OPEN_CLIENTS(db);
    TTestClientSet rs;
    QSignalSpy inserted(rs.DataSet(), &TDataSet::RowInserted);
    rs.Open("select * from client order by Id");
    rs.SetSort("Qty");
    rs.DataSet()->Append();
    rs.IdFld->SetValue(50);
    rs.QtyFld->SetValue(6);
    rs.DataSet()->Post();
    QCOMPARE(Ids(rs), QList<int>({5, 2, 1, 4, 7, 50, 6, 3}));
    QCOMPARE(rs.IdFld->AsInteger(), 50);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.first().first().toInt(), 5);
}

void TstRecordSet::sortFollowsChanges()
{
    OPEN_CLIENTS(db);
    TTestClientSet rs;
    rs.Open("select * from client order by Id");
    TDataSet* ds = rs.DataSet();
    // goTo turns an Id into its current view position; sortAgain clears the sort before setting
    // it, so the rows are sorted afresh from their current values.
    const auto goTo = [&](int id) { ds->SetRecNo(int(Ids(rs).indexOf(id))); };
    const auto change = [&](int id, TField* field, const QVariant& value) {
        goTo(id);
        ds->Edit();
        field->SetValue(value);
        ds->Post();
    };
    const auto sortAgain = [&](const QString& sort) {
        rs.SetSort(QString());
        rs.SetSort(sort);
    };
    rs.SetSort("Name");
    QCOMPARE(Ids(rs), QList<int>({5, 6, 2, 3, 1, 4, 7}));
    // A changed name takes its new place at the next sort, and in the filter's view.
    change(1, rs.NameFld, QStringLiteral("阿三"));
    ds->SetFilter("Qty >= 0");
    QCOMPARE(Ids(rs), QList<int>({5, 6, 1, 2, 3, 4, 7}));
    ds->SetFilter(QString());
    sortAgain("Name");
    QCOMPARE(Ids(rs), QList<int>({5, 6, 1, 2, 3, 4, 7}));
    // A name emptied goes among the empty ones, in the statement's order.
    change(2, rs.NameFld, QVariant());
    sortAgain("Name");
    QCOMPARE(Ids(rs), QList<int>({2, 5, 6, 1, 3, 4, 7}));
    // A new row is placed by its name, and stays there when the view is rebuilt.
    ds->Append();
    rs.IdFld->SetValue(8);
    rs.NameFld->SetValue(QStringLiteral("白八"));
    ds->Post();
    // The name of Id 8 sorts between those of Ids 1 and 3, and the row is placed there as soon as
    // it is posted.
    QCOMPARE(Ids(rs), QList<int>({2, 5, 6, 1, 8, 3, 4, 7}));
    ds->SetFilter("Id > 0");
    QCOMPARE(Ids(rs), QList<int>({2, 5, 6, 1, 8, 3, 4, 7}));
    // A deleted row leaves the others in their order.
    goTo(1);
    // Deleting Id 1 removes only that row; the refiltered view keeps the others in sorted order.
    ds->Delete();
    ds->SetFilter("Id > 0");
    QCOMPARE(Ids(rs), QList<int>({2, 5, 6, 8, 3, 4, 7}));
    // Numbers follow their changes too; descending keeps equal rows in their order, empty last.
    rs.SetSort("Qty DESC");
    // Descending Qty keeps the two fives, Ids 4 and 7, in statement order, and Id 8, appended
    // without a Qty, comes last.
    QCOMPARE(Ids(rs), QList<int>({3, 6, 4, 7, 2, 5, 8}));
    change(5, rs.QtyFld, 100);
    sortAgain("Qty DESC");
    QCOMPARE(Ids(rs), QList<int>({5, 3, 6, 4, 7, 2, 8}));
    // A reload drops whatever was kept for the earlier rows.
    rs.Open("select * from client order by Id");
    // The reload reads the table again: Id 1 is back, Id 8 is gone and Id 5 has Qty 0 again, while
    // the Qty DESC sort set earlier still applies.
    QCOMPARE(Ids(rs), QList<int>({3, 6, 1, 4, 7, 2, 5}));
    rs.SetSort("Name");
    QCOMPARE(Ids(rs), QList<int>({5, 6, 2, 3, 1, 4, 7}));
}
