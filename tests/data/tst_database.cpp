/*
 * Runs TDatabase against each backend that AddBackendRows supplies, so every test below executes
 * once per backend row. Each test builds a fresh database through TEST_DATABASE, records any
 * message box in a TFakeMessages, and connects either the process-wide TDatabase::Instance() or a
 * local TDatabase. It then checks the outcome by reading back through TRecordSet. The checks cover
 * named-parameter binding, errors raised by Execute, bracketed names and top in statements, date
 * literal bounds, reconnecting, failed connects, database creation, and id allocation through
 * NextId and InsertWithNewId under contention. Most tests end by requiring that no message was
 * shown.
 */
#include "tests.h"

#include "data/database.h"
#include "data/errors.h"
#include "data/newid.h"
#include "data/recordset.h"
#include "data/schema.h"
#include "testdb.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>

// The global data rows carry a backend column that connectFailureIsShown reads with QFETCH_GLOBAL;
// QtTest repeats every test function once for each row.
void TstDatabase::initTestCase_data()
{
    AddBackendRows();
}

// Values bound by name must come back unchanged: quotes, a semicolon and comment dashes stay data,
// a null QVariant stays null, a 5000-character text keeps its length, and CRLF line ends survive.
void TstDatabase::parametersRoundTrip()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase& dbase = TDatabase::Instance();
    QVERIFY(dbase.Connect(db.ConnectionString()));
    // Seconds are part of the value, so the comparison after the read fails if the column or the
    // binding drops them.
    const QDateTime when(QDate(2006, 12, 25), QTime(14, 30, 5));
    dbase.Execute("insert into callin(Id, ClientName, PhoneNo, CallDate, Question, Deals) "
                  "values (:Id, :ClientName, :PhoneNo, :CallDate, :Question, :Deals)",
                  {MakeParam("Id", 1), MakeParam("ClientName", "澄岚仪器 'Lab' ; --"),
                   MakeParam("PhoneNo", QVariant()), MakeParam("CallDate", when),
                   MakeParam("Question", QString(5000, QChar(0x4E2D))),
                   MakeParam("Deals", "line1\r\nline2")});
    // The length is given explicitly because the bytes start with a zero: 3 escape bytes plus 13
    // characters make 16, whereas construction from the bare pointer would stop at the first byte
    // and give an empty array.
    const QByteArray blob("\x00\x01\xFF<TfrxReport/>", 16);
    // The binary value travels in the separate TxDBParameter list rather than through MakeParam.
    dbase.Execute("insert into report(Id, Title, Fr3File) values (:Id, :Title, :Fr3File)",
                  {MakeParam("Id", 901), MakeParam("Title", "来电记录")},
                  {TxDBParameter{"Fr3File", blob}});
    TRecordSet rs;
    // Open returns the number of rows read, here the single inserted row.
    QCOMPARE(rs.Open("select * from callin where Id=:Id", {MakeParam("Id", 1)}), 1);
    QCOMPARE(rs.FieldByName("ClientName")->AsString(), QString("澄岚仪器 'Lab' ; --"));
    QVERIFY(rs.FieldByName("PhoneNo")->IsNull());
    QCOMPARE(rs.FieldByName("CallDate")->AsDateTime(), when);
    QCOMPARE(rs.FieldByName("Question")->AsString(), QString(5000, QChar(0x4E2D)));
    QCOMPARE(rs.FieldByName("Deals")->AsString(), QString("line1\r\nline2"));
    QCOMPARE(rs.Open("select Fr3File from report where Id=901"), 1);
    QCOMPARE(rs.FieldByName("Fr3File")->Value().toByteArray(), blob);

    // Rows affected, counted.
    QCOMPARE(dbase.ExecuteQuery("update callin set Caller=:C where Id>=:Id",
                                {MakeParam("C", "王"), MakeParam("Id", 0)}),
             1);
    // TFakeMessages collected nothing, so none of these statements showed a message.
    QCOMPARE(messages.texts, QStringList());
}

// Execute reports failure by throwing EDatabaseError and leaves showing it to the caller. For a
// missing table the message ends with CRLF and the statement text, the server's own text is kept
// separately, and the error is not classed as a duplicate key.
void TstDatabase::failingStatementRaises()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase& dbase = TDatabase::Instance();
    QVERIFY(dbase.Connect(db.ConnectionString()));
    const QString bad = "insert into nowhere(Id) values (1)";
    try {
        dbase.Execute(bad);
        QFAIL("no error raised");
    } catch (const EDatabaseError& e) {
        QVERIFY(e.Message().endsWith("\r\n" + bad));
        QVERIFY(!e.ServerText().isEmpty());
        QVERIFY(!e.IsDuplicateKey());
    }
    dbase.Execute("insert into client(Id, Name) values (1, 'a')");
    try {
        // Inserting Id 1 again breaks the client key, the one case IsDuplicateKey must recognise;
        // onlyDuplicateKeysAreRetried depends on this distinction.
        dbase.Execute("insert into client(Id, Name) values (1, 'b')");
        QFAIL("no error raised");
    } catch (const EDatabaseError& e) {
        QVERIFY(e.IsDuplicateKey());
    }
    QCOMPARE(messages.texts, QStringList()); // Execute shows nothing itself
}

// Statements written with square-bracketed names such as [Note], [Key], [Password] and [backup],
// and with select top, must run as given on every backend row and return the rows checked below.
void TstDatabase::systemDialectRunsUnchanged()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase& dbase = TDatabase::Instance();
    QVERIFY(dbase.Connect(db.ConnectionString()));
    // Three clients numbered 1 to 3, all with note n, feed the top, max, like and note checks.
    for (int i = 1; i <= 3; ++i)
        dbase.Execute("insert into client(Id, Name, [Note]) values (:Id, :Name, :Note)",
                      {MakeParam("Id", i), MakeParam("Name", QString("Beijing Lab %1").arg(i)),
                       MakeParam("Note", "n")});
    dbase.Execute("update options set List=:List where [Key]=:Key",
                  {MakeParam("List", "甲\r\n乙"), MakeParam("Key", 2)});
    dbase.Execute("update operator set [Password]=:P, [Note]=:N where LoginId='sa'",
                  {MakeParam("P", "x"), MakeParam("N", "super")});
    // The trailing backslash must be stored as a character, which the read of BackDir below
    // checks.
    dbase.Execute("update [backup] set BackDir=:D", {MakeParam("D", "d:\\bak\\")});
    dbase.Execute("insert into link(GroupId, Title, lpFile, lpParameters, [Note]) "
                  "values (0, 'Home', 'IEXPLORE.EXE', 'https://example.com', 'n')");
    dbase.Execute("insert into link(GroupId, Title, lpFile, lpParameters, [Note]) "
                  "values (0, 'Doc', '/tmp/a.txt', '', '')");

    TRecordSet rs;
    // Descending order with top 1 gives the highest Id, 3.
    QCOMPARE(rs.Open("select top 1 * from client order by Id desc"), 1);
    QCOMPARE(rs.FieldByName("Id")->AsInteger(), 3);
    QCOMPARE(rs.Open("select max(Id) from client"), 1);
    QCOMPARE(rs.DataSet()->Field(0)->AsInteger(), 3);
    // The pattern is upper case while the names are mixed case, so one match means like ignores
    // Latin case here; only the name ending in 2 qualifies.
    QCOMPARE(rs.Open("select * from client where Name like :N", {MakeParam("N", "%LAB 2")}), 1);
    QCOMPARE(rs.Open("select [Note] from client where [Note]='n'"), 3);
    QCOMPARE(rs.Open("select List from options where [Key]=2"), 1);
    QCOMPARE(rs.FieldByName("List")->AsString(), QString("甲\r\n乙"));
    QCOMPARE(rs.Open("select [Password] from operator where LoginId='sa'"), 1);
    QCOMPARE(rs.Open("select TypeId, BackDir from [backup]"), 1);
    QCOMPARE(rs.FieldByName("BackDir")->AsString(), QString("d:\\bak\\"));
    // The database numbers the links itself.
    QCOMPARE(rs.Open("select Id from link order by Id"), 2);
    QCOMPARE(rs.Open("select Id from link where Id=2"), 1);
    QCOMPARE(messages.texts, QStringList());
}

// The rows straddle a two-day period: Id 1 a second before it, Id 3 at the last millisecond of its
// last day, Id 4 exactly at midnight after it and Id 5 one second later.
void TstDatabase::periodIncludesTheWholeLastDay()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase& dbase = TDatabase::Instance();
    QVERIFY(dbase.Connect(db.ConnectionString()));
    const struct {
        int id;
        QDateTime at;
    } rows[] = {
        {1, QDateTime(QDate(2006, 12, 24), QTime(23, 59, 59))},
        {2, QDateTime(QDate(2006, 12, 25), QTime(0, 0))},
        {3, QDateTime(QDate(2006, 12, 26), QTime(23, 59, 59, 999))},
        {4, QDateTime(QDate(2006, 12, 27), QTime(0, 0))},
        {5, QDateTime(QDate(2006, 12, 27), QTime(0, 0, 1))},
    };
    for (const auto& r : rows)
        dbase.Execute("insert into client(Id, FixDate) values (:Id, :FixDate)",
                      {MakeParam("Id", r.id), MakeParam("FixDate", r.at)});
    // From the 25th to the 26th: compared with the next day's literal.
    const QString sql =
        QString("select Id from client where FixDate>=%1 and FixDate<=%2 order by Id")
            .arg(dbase.DateLiteral(QDate(2006, 12, 25)),
                 dbase.DateLiteral(QDateTime(QDate(2006, 12, 27), QTime(16, 45))));
    TRecordSet rs;
    // Three rows, Ids 2 to 4: the upper bound acts as the following day's midnight, so Id 4
    // stamped exactly then matches <= while Id 5 a second later does not, even though the literal
    // was built from a 16:45 date-time; Id 1 falls before the lower bound.
    QCOMPARE(rs.Open(sql), 3);
    QCOMPARE(rs.JoinValues(rs.FieldByName("Id"), ","), QString("2,3,4"));
    // Date parameters compare the same way.
    QCOMPARE(rs.Open("select Id from client where FixDate>=:A and FixDate<:B",
                     {MakeParam("A", QDate(2006, 12, 25)), MakeParam("B", QDate(2006, 12, 27))}),
             2);
}

// SetConnected(false) drops the link, and the next Open or Execute connects again with the
// remembered connection string without showing anything; a created database starts with two
// keyvalue rows.
void TstDatabase::reconnectsAfterDisconnect()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase& dbase = TDatabase::Instance();
    QVERIFY(dbase.Connect(db.ConnectionString()));
    dbase.SetConnected(false);
    QVERIFY(!dbase.IsConnected());
    TRecordSet rs;
    QCOMPARE(rs.Open("select * from keyvalue"), 2);
    QVERIFY(dbase.IsConnected());
    dbase.SetConnected(false);
    dbase.Execute("insert into client(Id) values (1)");
    QVERIFY(dbase.IsConnected());
    QCOMPARE(dbase.ConnectionString(), db.ConnectionString());
    QCOMPARE(messages.texts, QStringList());
}

// A local TDatabase tries a target that cannot connect: a file in a folder that does not exist for
// SQLite, port 1 on the local host for PostgreSQL.
void TstDatabase::connectFailureIsShown()
{
    QFETCH_GLOBAL(QString, backend);
    TFakeMessages messages;
    TDatabase dbase;
    const QString target =
        backend == "sqlite"
            ? QString("Provider=SQLite;Data Source=/nonexistent/folder/crm.db;")
            : QString("Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;Initial Catalog=x;"
                      "User ID=nobody;Password=secret;");
    // Connect returns false and shows exactly one message with a fixed lead-in; the password from
    // the connection string must not appear in it.
    QVERIFY(!dbase.Connect(target));
    QCOMPARE(messages.texts.size(), 1);
    QVERIFY(messages.texts[0].startsWith("\r\n连接时失败,提示如下:\r\n"));
    QVERIFY(!messages.texts[0].contains("secret"));
    // The failed SQLite attempt must not leave a database file behind.
    QVERIFY(!QFile::exists("/nonexistent/folder/crm.db"));
    // Statements then raise instead of running on nothing.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, dbase.Execute("delete from client"));
}

// A newly created database already holds its supplied rows: two key values, option keys 0 to 6,
// one backup row of type 0 and an operator sa with an empty password, while Company is empty.
void TstDatabase::createdDatabaseHoldsSuppliedRows()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()));
    TRecordSet rs;
    QCOMPARE(rs.Open("select KeyId, [Value] from keyvalue order by KeyId"), 2);
    QCOMPARE(rs.Open("select [Key], List from options order by [Key]"), 7);
    QCOMPARE(rs.JoinValues(rs.FieldByName("Key"), ","), QString("0,1,2,3,4,5,6"));
    QCOMPARE(rs.Open("select * from [backup]"), 1);
    QCOMPARE(rs.FieldByName("TypeId")->AsInteger(), 0);
    QCOMPARE(rs.Open("select * from operator"), 1);
    QCOMPARE(rs.FieldByName("LoginId")->AsString(), QString("sa"));
    QCOMPARE(rs.FieldByName("Password")->AsString(), QString());
    QCOMPARE(rs.Open("select * from Company"), 0);
    // Every table TSchema lists must be selectable; Open throws on failure, so the >= 0 check
    // passes whenever the read succeeds, and backup is bracketed as elsewhere in this file.
    for (const QString& table : TSchema::SystemTables())
        QVERIFY2(rs.Open("select * from " + (table == "backup" ? "[backup]" : table)) >= 0,
                 qPrintable(table));
    QCOMPARE(messages.texts, QStringList());
}

// CreateDatabase must throw on a database that already has the system's tables and leave the
// existing rows in place.
void TstDatabase::createRefusesExistingDatabase()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase& dbase = TDatabase::Instance();
    QVERIFY(dbase.Connect(db.ConnectionString()));
    dbase.Execute("insert into client(Id, Name) values (1, 'kept')");
    // The connection is dropped before the refusal checks; the later Open calls reconnect.
    dbase.SetConnected(false);

    QVERIFY_THROWS_EXCEPTION(EError, TSchema::CreateDatabase(db.ConnectionString()));
    // The command line says so and fails.
    QProcess tool;
    // The command-line tool must likewise exit with a nonzero code and give its reason on standard
    // error; the wait allows up to 60 seconds.
    tool.start(TESORAL_PATH, {"--create-database", db.ConnectionString()});
    QVERIFY(tool.waitForFinished(60000));
    QVERIFY(tool.exitCode() != 0);
    QVERIFY(QString::fromUtf8(tool.readAllStandardError()).contains("已有本系统的表"));

    TRecordSet rs;
    QCOMPARE(rs.Open("select Name from client"), 1);
    QCOMPARE(rs.FieldByName("Name")->AsString(), QString("kept"));
    QCOMPARE(rs.Open("select * from keyvalue"), 2);

    // One table of the system is enough to refuse.
    TTestDatabase partial(db.ConnectionString().contains("SQLite") ? "sqlite" : "postgresql");
    // Create(false) leaves the database without tables, as the count of one table after adding
    // callin confirms.
    partial.Create(false);
    {
        TDatabase other;
        // OpenQuietly returns an empty text on success; each TDatabase lives in its own block, so
        // it is destroyed before the next step.
        QVERIFY(other.OpenQuietly(partial.ConnectionString(), false).isEmpty());
        other.Execute("create table callin (Id integer)");
    }
    QVERIFY_THROWS_EXCEPTION(EError, TSchema::CreateDatabase(partial.ConnectionString()));
    {
        TDatabase other;
        QVERIFY(other.OpenQuietly(partial.ConnectionString(), false).isEmpty());
        // The refusal added nothing: only the hand-made callin table exists.
        QCOMPARE(other.Tables().size(), 1);
    }
}

// NextId only reads the next free number, so two connections asking before either inserts get the
// same value; the retry in InsertWithNewId and two inserting processes must still end with
// distinct Ids.
void TstDatabase::concurrentNewIds()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    // Two connections of this process take turns reading the same next number.
    TDatabase first, second;
    QVERIFY(first.Connect(db.ConnectionString()));
    QVERIFY(second.Connect(db.ConnectionString()));
    const QString insert = "insert into callin(Id, ClientName) values (:Id, :Name)";
    const int a = NextId(first, "callin");
    const int b = NextId(second, "callin");
    QCOMPARE(a, b);
    first.Execute(insert, {MakeParam("Id", a), MakeParam("Name", "first")});
    // The second one's number is taken: the helper retries with a fresh one.
    const int c = InsertWithNewId(second, "callin", insert, {MakeParam("Name", "second")});
    // After first takes a, the retry on second ends on a + 1.
    QCOMPARE(c, a + 1);

    // Two processes inserting at once.
    const int perProcess = 150;
    QProcess p1, p2;
    // Each inserter process gets the connection string, a row count and a name it writes as
    // ClientName; each is allowed five minutes.
    p1.start(INSERTER_PATH, {db.ConnectionString(), QString::number(perProcess), "p1"});
    p2.start(INSERTER_PATH, {db.ConnectionString(), QString::number(perProcess), "p2"});
    QVERIFY(p1.waitForFinished(300000));
    QVERIFY(p2.waitForFinished(300000));
    QVERIFY2(p1.exitCode() == 0, p1.readAllStandardError().constData());
    QVERIFY2(p2.exitCode() == 0, p2.readAllStandardError().constData());

    TRecordSet rs(&first);
    // Two rows from the connections plus 150 from each process give 302 rows, and the set of Ids
    // must have the same size, so no Id was given twice.
    QCOMPARE(rs.Open("select Id, ClientName from callin"), 2 + 2 * perProcess);
    QSet<int> ids;
    for (rs.DataSet()->First(); !rs.DataSet()->Eof(); rs.DataSet()->Next())
        ids.insert(int(rs.FieldByName("Id")->AsInteger()));
    QCOMPARE(ids.size(), 2 + 2 * perProcess);
    QCOMPARE(rs.Open("select Id from callin where ClientName='p1'"), perProcess);
    QCOMPARE(messages.texts, QStringList());
}

// InsertWithNewId calls its last argument before each attempt with the candidate Id and the
// parameters, which lets the test count attempts and act between them.
void TstDatabase::onlyDuplicateKeysAreRetried()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase& dbase = TDatabase::Instance();
    QVERIFY(dbase.Connect(db.ConnectionString()));
    dbase.Execute("create table tally (Id integer not null primary key, "
                  "Name varchar(20) not null)");
    const QString insert = "insert into tally(Id, Name) values (:Id, :Name)";
    // A missing name is no taken key: reported after one attempt.
    int attempts = 0;
    try {
        // The null Name breaks the not-null rule of tally; that error is no duplicate key, so it
        // propagates after one attempt.
        InsertWithNewId(dbase, "tally", insert, {MakeParam("Name", QVariant())}, {},
                        [&](int, TDBParameters&) { ++attempts; });
        QFAIL("no error raised");
    } catch (const EDatabaseError& e) {
        QVERIFY(!e.IsDuplicateKey());
    }
    QCOMPARE(attempts, 1);
    // A number another workstation takes first: tried again with the next one.
    attempts = 0;
    // On the first attempt the callback itself inserts a row with the candidate Id, so the
    // helper's insert collides and must retry.
    const auto takeFirst = [&](int next, TDBParameters&) {
        if (++attempts == 1)
            dbase.Execute("insert into tally(Id, Name) values (:Id, 'theirs')",
                          {MakeParam("Id", next)});
    };
    const int id =
        InsertWithNewId(dbase, "tally", insert, {MakeParam("Name", "mine")}, {}, takeFirst);
    QCOMPARE(attempts, 2);
    // tally starts empty, so the first candidate is 1 and the other row takes it, and the retry
    // gets 2; reading by Id gives their row, then ours.
    QCOMPARE(id, 2);
    TRecordSet rs;
    QCOMPARE(rs.Open("select Name from tally order by Id"), 2);
    QCOMPARE(rs.JoinValues(rs.DataSet()->Field(0), ","), QString("theirs,mine"));
    QCOMPARE(messages.texts, QStringList());
}
