// Copying a whole database: round trips through each server, refusal of a target that holds
// the tables, interrupted copies, and the statement texts and formats that need no server.
#include "testdb.h"

#include "data/connectionstring.h"
#include "data/errors.h"
#include "data/schema.h"
#include "transfer/copycommand.h"
#include "transfer/copyformat.h"
#include "transfer/databasecopier.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <sys/wait.h>
#include <unistd.h>

using namespace CopyFormat;

namespace {

// Prepares, then binds the values positionally in order. A failed QVERIFY2 returns from this
// helper only, so the calling test records the failure but carries on.
void Exec(TDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db.Connection());
    QVERIFY2(q.prepare(sql), qPrintable(q.lastError().text() + " " + sql));
    for (const QVariant& v : values)
        q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text() + " " + sql));
}

// A SQLite database of the system holding every kind of value the tables can store, and
// `clients` plain clients besides, so that a copy has something to be stopped in.
QString MakeSource(const QTemporaryDir& dir, int clients)
{
    // Builds the system's schema in a fresh file. An empty return means the database could not be
    // opened, and callers check for it.
    const QString file = dir.filePath(QStringLiteral("source.db"));
    TSchema::CreateDatabase(file);
    const QString cs = TConnectionString::ForSQLiteFile(file);
    TDatabase db;
    if (!db.OpenQuietly(cs, false).isEmpty())
        return QString();
    // A default QVariant binds SQL NULL, which keeps NULL apart from the empty strings bound
    // elsewhere.
    const QVariant null;
    // The first client packs hard cases together: quotes, an apostrophe, backslashes, an empty Tel
    // next to a NULL Zip, milliseconds in FixedDate, a four-byte emoji, and a note with CRLF, a
    // tab and a literal backslash-N, which COPY's text format would read as NULL unless it is
    // escaped.
    Exec(db, QStringLiteral("insert into client (Id, LookId, Name, Linkman, Addr, Tel, Zip, BuyDate, FixDate, "
                            "FixedDate, Qty, Shop, [Note]) values (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
         {1, QStringLiteral("A-1"), QStringLiteral("澄岚仪器 \"总部\""), QStringLiteral("O'Brien"),
          QStringLiteral("C:\\仪器\\路径"), QString(""), null, QStringLiteral("2024-03-01 00:00:00"),
          QStringLiteral("2024-03-01 13:45:10"), QStringLiteral("2024-03-02 08:00:00.250"), 3,
          QStringLiteral("😀 emoji"), QStringLiteral("第一行\r\n第二行\t制表\\N 反斜杠")});
    // The second client has empty strings, a zero quantity and the 1899-12-30 date, the day a date
    // value of zero falls on.
    Exec(db, QStringLiteral("insert into client (Id, Name, BuyDate, Qty, [Note]) values (?,?,?,?,?)"),
         {2, QString(""), QStringLiteral("1899-12-30 00:00:00"), 0, QString("")});
    Exec(db, QStringLiteral("insert into servicing (Id, ClientId, RepDate, Reason, Solution) values (?,?,?,?,?)"),
         {1, 1, QStringLiteral("2024-04-01 00:00:00"), QStringLiteral("无法开机"), null});
    Exec(db, QStringLiteral("insert into visit (Id, ClientId, VizDate, Vizman, VizStuff) values (?,?,?,?,?)"),
         {1, 1, QStringLiteral("2024-05-06 23:59:59"), QStringLiteral("张三"), QStringLiteral("回访")});
    // The question reads like SQL, so it survives only if every hop passes it as a bound value.
    Exec(db, QStringLiteral("insert into callin (Id, ClientName, PhoneNo, CallDate, Question) values (?,?,?,?,?)"),
         {1, QStringLiteral("李四"), QStringLiteral("010-12345678"), QStringLiteral("2024-06-01 09:30:00"),
          QStringLiteral("'; drop table client; --")});
    // The sa operator row comes with the schema, so it is updated rather than inserted.
    Exec(db, QStringLiteral("update operator set [Password] = ?, Rights = ? where LoginId = 'sa'"),
         {QStringLiteral("$2b$10$abcdefghijklmnopqrstuv"), QStringLiteral("1,2,3")});
    Exec(db, QStringLiteral("insert into syscols (F02, F06) values (?,?)"),
         {7, QStringLiteral("Id=编号;Name=名称")});
    // The blob holds all 256 byte values once each. Report 201 has an empty blob, which must stay
    // apart from the NULL of report 200's group.
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary += char(i);
    Exec(db, QStringLiteral("insert into report (Id, GrpId, Title, Fr3File) values (?,?,?,?)"),
         {200, null, QStringLiteral("自定义报表"), binary});
    Exec(db, QStringLiteral("insert into report (Id, GrpId, Title, Fr3File) values (?,?,?,?)"),
         {201, 1, QStringLiteral("空模板"), QByteArray("")});
    Exec(db, QStringLiteral("insert into Company (Id, CompanyName, Profile, Updated) values (?,?,?,?)"),
         {1, QStringLiteral("澄岚"), QStringLiteral("简介"), 1});
    // The second company has a NULL name and Updated 0, so both boolean values are copied.
    Exec(db, QStringLiteral("insert into Company (Id, CompanyName, Updated) values (?,?,?)"), {2, null, 0});
    Exec(db, QStringLiteral("insert into link (Id, GroupId, Title, lpFile) values (?,?,?,?)"),
         {5, 1, QStringLiteral("说明书"), QStringLiteral("/srv/手册.pdf")});
    // The generated clients go in one transaction. Ids run from 1000, and BuyDate cycles through
    // days 01 to 28, so i = 29 gives 29 % 28 + 1 = 2 and the date "2023-01-02". The result of each
    // exec is not checked.
    db.Connection().transaction();
    QSqlQuery q(db.Connection());
    q.prepare(QStringLiteral("insert into client (Id, Name, BuyDate, Qty) values (?,?,?,?)"));
    for (int i = 0; i < clients; ++i) {
        q.addBindValue(1000 + i);
        q.addBindValue(QStringLiteral("客户%1").arg(i));
        q.addBindValue(QStringLiteral("2023-01-%1 00:00:00").arg(i % 28 + 1, 2, 10, QLatin1Char('0')));
        q.addBindValue(i);
        q.exec();
    }
    db.Connection().commit();
    return cs;
}

// Every row of every table of the system, each value with its storage type, in key order.
QStringList Dump(const QString& cs)
{
    // A NULL is written as "null". Any other value is its type name, a colon, then its text, or
    // hex for byte arrays, so a value that comes back as another type changes the dump even when
    // its text is the same.
    QStringList out;
    TDatabase db;
    if (!db.OpenQuietly(cs, false).isEmpty())
        return {QStringLiteral("cannot open")};
    for (const QString& table : TSchema::SystemTables()) {
        QSqlQuery q(db.Connection());
        // Ordering by every column position, 1 to n, makes the row order fixed whatever keys the
        // tables have. Two dumps can then be compared as lists.
        const int columns = db.Connection().record(table).count();
        QStringList order;
        for (int i = 1; i <= columns; ++i)
            order << QString::number(i);
        q.exec(QStringLiteral("select * from \"%1\" order by %2").arg(table, order.join(',')));
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < columns; ++i) {
                const QVariant v = q.value(i);
                row << (v.isNull() ? QStringLiteral("null")
                                   : QString::fromLatin1(v.typeName()) + QLatin1Char(':') +
                                         (v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                              : v.toString()));
            }
            out << table + QStringLiteral(": ") + row.join(QStringLiteral(" | "));
        }
    }
    return out;
}

// A column name longer than PostgreSQL keeps (63 bytes).
const QString LongColumn = QStringLiteral("OldColumnWithANameFarLongerThanAnyServerShouldReallyBeAskedToKeep");

// If the database cannot be opened, the one-entry "cannot open" list fails both an empty-list and
// a full-count comparison.
QStringList SystemTablesIn(const QString& cs)
{
    TDatabase db;
    if (!db.OpenQuietly(cs, false).isEmpty())
        return {QStringLiteral("cannot open")};
    return TSchema::PresentSystemTables(db);
}

} // namespace

// initTestCase_data adds a global backend column, so every slot runs once per backend row, and
// slots read that row through QFETCH_GLOBAL or the backend name. With false, TEST_DATABASE gives
// an empty database, as oneTableIsEnoughToRefuse shows. With true it gives one that already holds
// the system tables, as targetWithTablesIsRefusedUnlessReplaced shows.
class TstTransfer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { AddBackendRows(); }

    // SQLite -> the backend -> SQLite gives back every row as it was stored.
    void roundTripGivesBackIdenticalRows()
    {
        // Going through the backend and back to SQLite makes the dumps comparable, because both
        // ends are read through the same driver.
        TEST_DATABASE(middle, false);
        QTemporaryDir dir;
        const QString source = MakeSource(dir, 10);
        QVERIFY(!source.isEmpty());
        {
            TDatabase db;
            QVERIFY(db.OpenQuietly(source, false).isEmpty());
            // Weight is a column the schema does not know. The value 0.1 has no exact binary form,
            // so a lossy conversion on either hop would change its text.
            Exec(db, QStringLiteral("alter table client add column Weight real"));
            Exec(db, QStringLiteral("update client set Weight = 0.1 where Id = 1"));
        }
        const QString back = TConnectionString::ForSQLiteFile(dir.filePath(QStringLiteral("back.db")));
        TCopyResult there, again;
        try {
            // Any EError from either copy becomes a test failure carrying its message, rather than
            // an unhandled exception.
            there = TDatabaseCopier(source, middle.ConnectionString()).Run();
            again = TDatabaseCopier(middle.ConnectionString(), back).Run();
        } catch (const EError& e) {
            QFAIL(qPrintable(e.Message()));
        }
        QVERIFY2(there.Verified, qPrintable(there.Report()));
        QVERIFY2(again.Verified, qPrintable(again.Report()));
        QCOMPARE(there.Rows, again.Rows);
        const QStringList before = Dump(source), after = Dump(back);
        // Requiring more than 30 rows keeps two empty dumps, or two "cannot open" dumps, from
        // passing as equal.
        QVERIFY(before.size() > 30);
        QCOMPARE(after, before);

        // The middle database read by the server itself: an error made on the way in and undone
        // on the way out would pass the comparison above.
        TDatabase db;
        QVERIFY(db.OpenQuietly(middle.ConnectionString(), false).isEmpty());
        if (db.Driver() == TDriverKind::PostgreSQL) {
            QByteArray all;
            for (int i = 0; i < 256; ++i)
                all += char(i);
            // Expected server-side texts. PostgreSQL writes .250 as .25. Shop is "😀 emoji", 4 + 1
            // + 5 = 10 bytes. The empty blob encodes to an empty string rather than 'null'.
            // Updated 1 must arrive as a real boolean true.
            const std::pair<const char*, QString> expected[] = {
                {"select CallDate::text from callin where Id = 1", QStringLiteral("2024-06-01 09:30:00")},
                {"select FixedDate::text from client where Id = 1", QStringLiteral("2024-03-02 08:00:00.25")},
                {"select BuyDate::text from client where Id = 2", QStringLiteral("1899-12-30 00:00:00")},
                {"select encode(Fr3File, 'hex') from report where Id = 200", QString::fromLatin1(all.toHex())},
                {"select coalesce(encode(Fr3File, 'hex'), 'null') from report where Id = 201", QString()},
                {"select Weight::text from client where Id = 1", QStringLiteral("0.1")},
                {"select Name || '|' || octet_length(Shop) from client where Id = 1",
                 QStringLiteral("澄岚仪器 \"总部\"|10")},
                {"select encode(convert_to(Note, 'UTF8'), 'hex') from client where Id = 1",
                 QString::fromLatin1(QStringLiteral("第一行\r\n第二行\t制表\\N 反斜杠").toUtf8().toHex())},
                {"select Updated::text || coalesce(CompanyName, 'null') from company order by Id limit 1",
                 QStringLiteral("true澄岚")},
            };
            // The SQL text doubles as the failure message, so a failed check names its query.
            for (const auto& [sql, value] : expected) {
                QSqlQuery q(db.Connection());
                QVERIFY2(q.exec(QString::fromLatin1(sql)) && q.next(), sql);
                QCOMPARE(q.value(0).toString(), value);
            }
        }

        // The identity counter of the target goes on after the copied numbers.
        db.Execute(QStringLiteral("insert into link (GroupId, Title) values (1, 'new')"));
        QSqlQuery q(db.Connection());
        QVERIFY(q.exec(QStringLiteral("select max(Id) from link")) && q.next());
        QCOMPARE(q.value(0).toInt(), 6);
    }

    // A target holding the system's tables is refused unchanged; with Replace it is replaced and
    // the copy says what it replaced and which source columns the target has no room for.
    void targetWithTablesIsRefusedUnlessReplaced()
    {
        TEST_DATABASE(target, true);
        QTemporaryDir dir;
        const QString source = MakeSource(dir, 3);
        {
            TDatabase db;
            QVERIFY(db.OpenQuietly(source, false).isEmpty());
            // These four columns are unknown to the schema. The last one has a name past
            // PostgreSQL's limit.
            Exec(db, QStringLiteral("alter table client add column OldRegion varchar(20)"));
            Exec(db, QStringLiteral("alter table client add column OldVisit datetime"));
            Exec(db, QStringLiteral("alter table client add column OldScore real"));
            Exec(db, QStringLiteral("alter table client add column %1 integer").arg(LongColumn));
            Exec(db, QStringLiteral("update client set OldRegion = '华北', OldVisit = '2020-02-29 10:00:05', "
                                    "OldScore = 2.5, %1 = 4").arg(LongColumn));
        }
        {
            TDatabase db;
            QVERIFY(db.OpenQuietly(target.ConnectionString(), false).isEmpty());
            // A marker row that must survive the refusal and disappear after the replace.
            Exec(db, QStringLiteral("insert into client (Id, Name) values (999, 'keep')"));
        }
        try {
            TDatabaseCopier(source, target.ConnectionString()).Run();
            QFAIL("a target holding the tables was accepted");
        } catch (const ECopyFailed& e) {
            QFAIL(qPrintable(e.Message()));
        } catch (const EError& e) {
            // The refusal must point the user to the --replace option.
            QVERIFY2(e.Message().contains(QStringLiteral("--replace")), qPrintable(e.Message()));
        }
        QVERIFY(Dump(target.ConnectionString()).join('\n').contains(QStringLiteral("keep")));

        TDatabaseCopier copier(source, target.ConnectionString());
        copier.SetReplace(true);
        TCopyResult result;
        try {
            result = copier.Run();
        } catch (const EError& e) {
            QFAIL(qPrintable(e.Message()));
        }
        QVERIFY2(result.Verified, qPrintable(result.Report()));
        // The target held every system table, so every one is listed as replaced.
        QCOMPARE(result.Replaced.size(), TSchema::SystemTables().size());
        QVERIFY(result.Report().contains(QStringLiteral("已替换")));
        // The columns the system does not know are added and copied; only a name the server
        // cannot hold (PostgreSQL shortens names past 63 bytes) is left behind, and said so.
        const QString notes = result.Notes.join('\n');
        QVERIFY2(!notes.contains(QStringLiteral("OldRegion")) && !notes.contains(QStringLiteral("OldVisit")) &&
                     !notes.contains(QStringLiteral("OldScore")),
                 qPrintable(notes));
        const bool pg = backend == QLatin1String("postgresql");
        QCOMPARE(notes.contains(LongColumn), pg);
        {
            TDatabase db;
            QVERIFY(db.OpenQuietly(target.ConnectionString(), false).isEmpty());
            const QSqlRecord columns = db.Connection().record(QStringLiteral("client"));
            // Counted case-insensitively because PostgreSQL folds unquoted names to lower case.
            // PostgreSQL must have dropped the column, and SQLite must have kept it.
            int longColumns = 0;
            for (int i = 0; i < columns.count(); ++i)
                longColumns += columns.fieldName(i).startsWith(QStringLiteral("oldcolumnwith"), Qt::CaseInsensitive);
            QCOMPARE(longColumns, pg ? 0 : 1);
            QSqlQuery q(db.Connection());
            // On PostgreSQL the long column is missing, so a literal 4 stands in to keep the four
            // checks the same. OldVisit is cast to text so the timestamp compares as the same
            // string on both backends.
            QVERIFY2(q.exec(pg ? QStringLiteral("select OldRegion, OldVisit::text, OldScore, 4 from client where Id = 2")
                               : QStringLiteral("select OldRegion, OldVisit, OldScore, %1 from client where Id = 2")
                                     .arg(LongColumn)),
                     qPrintable(q.lastError().text()));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("华北"));
            QCOMPARE(q.value(1).toString(), QStringLiteral("2020-02-29 10:00:05"));
            QCOMPARE(q.value(2).toDouble(), 2.5);
            QCOMPARE(q.value(3).toInt(), 4);
        }
        QVERIFY(!Dump(target.ConnectionString()).join('\n').contains(QStringLiteral("keep")));
    }

    // One table of the system is enough for a refusal, however the target spells its name; the
    // refused target is left exactly as it was, and with Replace that table is replaced.
    void oneTableIsEnoughToRefuse_data()
    {
        // Both rows use a spelling other than the system's own: "client" in capitals, and
        // "Company" in lower case.
        QTest::addColumn<QString>("name");
        QTest::newRow("as the system names it") << "client";
        QTest::newRow("in capitals") << "CLIENT";
        QTest::newRow("the one with capitals") << "company";
    }
    void oneTableIsEnoughToRefuse()
    {
        QFETCH(QString, name);
        TEST_DATABASE(target, false);
        QTemporaryDir dir;
        const QString source = MakeSource(dir, 3);
        {
            TDatabase db;
            QVERIFY(db.OpenQuietly(target.ConnectionString(), false).isEmpty());
            QSqlQuery q(db.Connection());
            // Quoting keeps the name exactly as spelt on PostgreSQL, which otherwise folds
            // unquoted names.
            QVERIFY2(q.exec(QStringLiteral("create table \"%1\" (Old integer)").arg(name)), qPrintable(q.lastError().text()));
        }
        try {
            TDatabaseCopier(source, target.ConnectionString()).Run();
            QFAIL("a target holding one of the tables was accepted");
        } catch (const ETargetHasTables& e) {
            // The exception lists the table under the target's own spelling.
            QCOMPARE(e.Tables(), QStringList{name});
        } catch (const EError& e) {
            QFAIL(qPrintable(e.Message()));
        }
        {
            TDatabase db;
            QVERIFY(db.OpenQuietly(target.ConnectionString(), false).isEmpty());
            // Only the planted table is there, so a refused copy leaves no partly created tables
            // behind.
            QCOMPARE(db.Tables(), QStringList{name});
        }
        TDatabaseCopier copier(source, target.ConnectionString());
        copier.SetReplace(true);
        try {
            const TCopyResult result = copier.Run();
            QVERIFY2(result.Verified, qPrintable(result.Report()));
            QCOMPARE(result.Replaced, QStringList{name});
        } catch (const EError& e) {
            QFAIL(qPrintable(e.Message()));
        }
        QCOMPARE(SystemTablesIn(target.ConnectionString()).size(), TSchema::SystemTables().size());
    }

    // The terminal command: what it prints, with passwords masked, and its exit codes.
    void copyCommand()
    {
        TEST_DATABASE(target, false);
        QTemporaryDir dir;
        const QString source = MakeSource(dir, 3);
        // A password the command must take from the environment and never print.
        TConnectionString cs(target.ConnectionString());
        // Every part except Password is kept, matched in any letter case, so the command has to
        // find the password in the environment.
        QString withoutPassword;
        for (const TConnectionString::TPart& part : cs.Parts())
            if (part.Key.compare(QLatin1String("Password"), Qt::CaseInsensitive) != 0)
                withoutPassword += part.Key + QLatin1Char('=') + part.Value + QLatin1Char(';');
        const bool server = cs.Driver() != TDriverKind::SQLite;
        const QString secret = server && !cs.Password().isEmpty() ? cs.Password() : QStringLiteral("s3cret-env");
        qputenv("TESORAL_TARGET_PASSWORD", secret.toUtf8());
        // A SQLite target is given as its bare file path.
        const QString to = server ? withoutPassword : cs.DataSource();
        // Captures the command's standard and error output into the two strings and returns its
        // exit code.
        const auto run = [&](const QString& from, bool replace, QString& out, QString& err) {
            QTextStream o(&out), e(&err);
            return RunCopyDatabaseCommand(from, to, replace, o, e);
        };
        // The steps run in order against one target. The first copy fills it, the second is
        // refused with exit 1, the third replaces it, and the fourth points at a source on port 1
        // with its own password.
        struct TStep {
            const char* what;
            bool brokenSource;
            bool replace;
            int exit;
            const char* says;
        } const steps[] = {
            {"into the empty target", false, false, 0, "校验一致"},
            {"again, refused", false, false, 1, "--replace"},
            {"again, replacing", false, true, 0, "已替换"},
            {"from a source that is not there", true, false, 1, "无法连接到源数据库"},
        };
        for (const TStep& step : steps) {
            QString out, err;
            const QString from = step.brokenSource
                                     ? QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;Initial Catalog=x;"
                                                      "User ID=u;Password=s3cret-source")
                                     : TConnectionString(source).DataSource();
            QCOMPARE(run(from, step.replace, out, err), step.exit);
            QVERIFY2((out + err).contains(QString::fromUtf8(step.says)), qPrintable(step.what + (": " + out + err)));
            // Neither the target's password nor the unreachable source's password may show up in
            // any output, whether the step succeeded or failed.
            QVERIFY2(!(out + err).contains(secret) && !(out + err).contains(QStringLiteral("s3cret-source")),
                     qPrintable(out + err));
        }
        // Unset so that later slots and later backend rows do not inherit the password.
        qunsetenv("TESORAL_TARGET_PASSWORD");
    }

    // Stopped part-way (cancelled, or by a value the target cannot take), the copy leaves no
    // table of the system behind, and the next copy into the same target works.
    void interruptedCopyLeavesNoTables_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled in the clients") << true;
        QTest::newRow("refused value") << false;
    }
    void interruptedCopyLeavesNoTables()
    {
        QFETCH(bool, cancel);
        TEST_DATABASE(target, false);
        QTemporaryDir dir;
        // 7000 clients make the client table long enough for the copy to be stopped partway
        // through it.
        const QString source = MakeSource(dir, 7000);
        if (!cancel) {
            TDatabase db;
            QVERIFY(db.OpenQuietly(source, false).isEmpty());
            // SQLite stores this text that is not a date in FixDate, and the target must refuse
            // it, which stops the copy in the clients.
            Exec(db, QStringLiteral("update client set FixDate = '下周' where Id = 1005"));
        }
        TDatabaseCopier copier(source, target.ConnectionString());
        bool stop = false;
        qint64 copiedWhenStopped = 0;
        // Progress sets stop once, after 2000 client rows, and records how far the copy had got.
        // The cancel callback polls that flag. In the refused-value row stop never becomes true.
        copier.SetProgress([&](const TCopyProgress& p) {
            if (cancel && p.Table == QLatin1String("client") && p.TableRows >= 2000 && !stop) {
                stop = true;
                copiedWhenStopped = p.Done;
            }
        });
        copier.SetCancel([&] { return stop; });
        try {
            copier.Run();
            QFAIL("the copy was not stopped");
        } catch (const ECopyFailed& e) {
            // Both ways of stopping must say that no table of the system is left behind. A refused
            // value must also name its column.
            QCOMPARE(e.Cancelled(), cancel);
            QVERIFY2(e.Message().contains(QStringLiteral("没有本系统的表")), qPrintable(e.Message()));
            if (!cancel)
                QVERIFY2(e.Message().contains(QStringLiteral("FixDate")), qPrintable(e.Message()));
        }
        if (cancel)
            QVERIFY(copiedWhenStopped > 0);
        QCOMPARE(SystemTablesIn(target.ConnectionString()), QStringList());

        if (!cancel) {
            TDatabase db;
            QVERIFY(db.OpenQuietly(source, false).isEmpty());
            // The bad value is cleared so that the next copy can finish.
            Exec(db, QStringLiteral("update client set FixDate = null where Id = 1005"));
        }
        TDatabaseCopier next(source, target.ConnectionString());
        try {
            const TCopyResult result = next.Run();
            QVERIFY2(result.Verified, qPrintable(result.Report()));
            // The entry at index 2 must be client: 7000 generated rows plus the two written by
            // hand give 7002.
            QCOMPARE(result.Tables.at(2).TargetRows, 7002);
        } catch (const EError& e) {
            QFAIL(qPrintable(e.Message()));
        }
    }

    // A copy whose process dies after some tables are loaded (no chance to clean up) leaves no
    // table of the system in the target; the next copy clears what it left, gives the tables
    // the names the program looks up, and is accepted without --replace.
    void killedCopyLeavesNoTables()
    {
        TEST_DATABASE(target, false);
        QTemporaryDir dir;
        const QString source = MakeSource(dir, 3000);
        // The child copies and calls _exit(7) as soon as progress reaches visit. _exit skips
        // destructors and any cleanup, as a killed process would. A copy that ended or threw would
        // exit with 0 instead, which the parent's check of 7 rules out.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            TDatabaseCopier copier(source, target.ConnectionString());
            copier.SetProgress([](const TCopyProgress& p) {
                if (p.Table == QLatin1String("visit"))
                    _exit(7); // client and servicing are loaded and committed by now
            });
            try {
                copier.Run();
            } catch (...) {
            }
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 7);
        QCOMPARE(SystemTablesIn(target.ConnectionString()), QStringList());
        // Lists names in the target that start with the staging prefix. On PostgreSQL, pg_class
        // also covers indexes and sequences, so leftover staged indexes and sequences count too.
        const auto staged = [&] {
            TDatabase db;
            if (!db.OpenQuietly(target.ConnectionString(), false).isEmpty())
                return QStringList{QStringLiteral("cannot open")};
            QStringList names;
            QSqlQuery q(db.Connection());
            q.exec(db.Driver() == TDriverKind::PostgreSQL
                       ? QStringLiteral("select relname from pg_class where relname like 'tesoral%'")
                       : QStringLiteral("select name from sqlite_master where name like 'tesoral%'"));
            while (q.next())
                names << q.value(0).toString();
            return names;
        };
        if (backend == QLatin1String("postgresql"))
            QVERIFY2(staged().contains(QStringLiteral("tesoral_copy_client")), qPrintable(staged().join(' ')));

        try {
            // Run without Replace: leftovers under staging names must not count as system tables.
            const TCopyResult result = TDatabaseCopier(source, target.ConnectionString()).Run();
            QVERIFY2(result.Verified, qPrintable(result.Report()));
        } catch (const EError& e) {
            QFAIL(qPrintable(e.Message()));
        }
        QCOMPARE(staged(), QStringList());
        QCOMPARE(SystemTablesIn(target.ConnectionString()).size(), TSchema::SystemTables().size());
        TDatabase db;
        QVERIFY(db.OpenQuietly(target.ConnectionString(), false).isEmpty());
        if (backend == QLatin1String("postgresql")) {
            QSqlQuery q(db.Connection());
            // The index names and the serial sequence name must be the program's own names, not
            // staging ones. This shows the indexes and sequences were renamed along with the
            // tables.
            QVERIFY(q.exec(QStringLiteral("select string_agg(indexname, ' ' order by indexname) from pg_indexes "
                                          "where tablename in ('client', 'link')")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("client_buydate client_fixdate client_fixeddate "
                                                           "client_pkey link_pkey"));
            QVERIFY(q.exec(QStringLiteral("select pg_get_serial_sequence('link', 'id')")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("public.link_id_seq"));
        }
        // Inserting without an Id checks that the renamed table still draws from a working
        // counter.
        db.Execute(QStringLiteral("insert into link (GroupId, Title) values (1, 'new')"));
    }

    // A new SQLite file for a copy that does not finish is removed again; a copy onto its own
    // source is refused before anything is touched.
    void sqliteTargetFileAndSameDatabase()
    {
        QFETCH_GLOBAL(QString, backend);
        if (backend != QLatin1String("sqlite"))
            QSKIP("no server involved");
        QTemporaryDir dir;
        const QString source = MakeSource(dir, 3000);
        const QString file = dir.filePath(QStringLiteral("sub/new.db"));
        TDatabaseCopier copier(source, TConnectionString::ForSQLiteFile(file));
        // Cancelled before any work, into a "sub" folder that does not exist yet. Neither the new
        // file may be left behind.
        copier.SetCancel([] { return true; });
        QVERIFY_THROWS_EXCEPTION(ECopyFailed, copier.Run());
        QVERIFY(!QFile::exists(file));

        // The same file, spelt through "./", must be recognised as the source. Replace is on, so
        // the refusal cannot be the one about existing tables.
        const QString sameFile = TConnectionString::ForSQLiteFile(dir.filePath(QStringLiteral("./source.db")));
        TDatabaseCopier self(source, sameFile);
        self.SetReplace(true);
        try {
            self.Run();
            QFAIL("a copy onto its own source was accepted");
        } catch (const EError& e) {
            QVERIFY(e.Message().contains(QStringLiteral("同一个数据库")));
        }
        QVERIFY(Dump(source).size() > 3000);
        QVERIFY(TDatabaseCopier::SameDatabase(
            QStringLiteral("Provider=PostgreSQL;Data Source=localhost;Initial Catalog=CRM;User ID=a;"),
            QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1;Port=5432;Initial Catalog=crm;User ID=b;")));
        QVERIFY(!TDatabaseCopier::SameDatabase(
            QStringLiteral("Provider=SQLOLEDB.1;Data Source=db,1433;Initial Catalog=crm;"),
            QStringLiteral("Provider=SQLOLEDB.1;Data Source=db,1434;Initial Catalog=crm;")));
    }

    // SQL Server cannot run here: its statements are checked as text. Names from a database are
    // quoted however they are spelt; a batch stays under the server's parameter limit.
    void sqlServerStatements()
    {
        QCOMPARE(SqlServerInsert(QStringLiteral("backup"), {QStringLiteral("TypeId"), QStringLiteral("BackDir")}, 2),
                 QStringLiteral("insert into [backup] ([TypeId],[BackDir]) values (?,?),(?,?)"));
        // A closing bracket inside a name is doubled, so the text after it stays part of the
        // quoted name.
        QCOMPARE(SqlServerInsert(QStringLiteral("a]b"), {QStringLiteral("x];drop table client--")}, 1),
                 QStringLiteral("insert into [a]]b] ([x]];drop table client--]) values (?)"));
        QCOMPARE(SqlServerIdentityInsert(QStringLiteral("link"), true), QStringLiteral("set identity_insert [link] on"));
        // Inside the N'...' literal, apostrophes are doubled as well as brackets. The bracketed
        // name after drop table doubles only the bracket.
        QCOMPARE(SqlServerDropIfExists(QStringLiteral("o'x]")),
                 QStringLiteral("if object_id(N'[o''x]]]', N'U') is not null drop table [o'x]]]"));
        QCOMPARE(QuoteName(TDriverKind::PostgreSQL, QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
        // Loaded under another name, then renamed in the one closing transaction.
        QCOMPARE(StagedStatement(TDriverKind::SqlServer, QStringLiteral("create table [backup] (\n TypeId integer)")),
                 QStringLiteral("create table [tesoral_copy_backup] (\n TypeId integer)"));
        QCOMPARE(StagedStatement(TDriverKind::SqlServer, QStringLiteral("create index client_BuyDate on client (BuyDate)")),
                 QStringLiteral("create index client_BuyDate on tesoral_copy_client (BuyDate)"));
        QCOMPARE(StagedStatement(TDriverKind::PostgreSQL, QStringLiteral("CREATE INDEX client_BuyDate ON client (BuyDate)")),
                 QStringLiteral("CREATE INDEX tesoral_copy_client_BuyDate ON tesoral_copy_client (BuyDate)"));
        QCOMPARE(RenameStatement(TDriverKind::SqlServer, QStringLiteral("tesoral_copy_Company"), QStringLiteral("Company")),
                 QStringLiteral("exec sp_rename N'[tesoral_copy_Company]', N'Company', N'OBJECT'"));
        QCOMPARE(RenameStatement(TDriverKind::SqlServer, QStringLiteral("tesoral_copy_o'x]"), QStringLiteral("o'x]")),
                 QStringLiteral("exec sp_rename N'[tesoral_copy_o''x]]]', N'o''x]', N'OBJECT'"));
        QCOMPARE(RenameStatement(TDriverKind::PostgreSQL, QStringLiteral("tesoral_copy_link_id_seq"),
                                 QStringLiteral("link_id_seq"), QStringLiteral("sequence")),
                 QStringLiteral("alter sequence \"tesoral_copy_link_id_seq\" rename to \"link_id_seq\""));
        // Every batch stays under the 2100 parameters of a statement; a table too wide for even
        // one row is refused (0 rows) rather than sent.
        const std::pair<int, int> batches[] = {{1, 1000}, {2, 1000}, {18, 111}, {300, 6}, {2000, 1}, {2001, 0}, {2100, 0}, {5000, 0}};
        for (const auto& [columns, rows] : batches) {
            QCOMPARE(SqlServerBatchRows(columns), rows);
            if (rows)
                QVERIFY(SqlServerInsert(QStringLiteral("t"), QStringList(columns, QStringLiteral("c")), rows).count('?') < 2100);
        }
    }

    // SQL Server's datetime would round .998 and .999 into the next second (at midnight: the next
    // day); they are bound as .997, and nothing else moves.
    void sqlServerDateTimeKeepsTheSecond_data()
    {
        QTest::addColumn<qlonglong>("ms");
        QTest::addColumn<qlonglong>("bound");
        const qint64 newYear = QDate(2025, 1, 1).toJulianDay() * 86400000;
        // newYear - 1 is 23:59:59.999 on the last day of 2024. It is bound as newYear - 3, which
        // is .997 of the same second on the same day. newYear + 5998 is 00:00:05.998 and becomes
        // 5997.
        QTest::newRow(".999 before midnight") << qlonglong(newYear - 1) << qlonglong(newYear - 3);
        QTest::newRow(".998") << qlonglong(newYear + 5998) << qlonglong(newYear + 5997);
        QTest::newRow(".997 kept") << qlonglong(newYear + 5997) << qlonglong(newYear + 5997);
        QTest::newRow("whole second kept") << qlonglong(newYear) << qlonglong(newYear);
        QTest::newRow(".250 kept") << qlonglong(newYear + 250) << qlonglong(newYear + 250);
        // The same holds before millisecond zero of the count: -1 becomes -3.
        QTest::newRow("negative .999") << qlonglong(-1) << qlonglong(-3);
    }
    void sqlServerDateTimeKeepsTheSecond()
    {
        QFETCH(qlonglong, ms);
        QFETCH(qlonglong, bound);
        QCOMPARE(qlonglong(SqlServerDateTime(ms)), bound);
    }

    // COPY's text format: each field goes out escaped and comes back as it was.
    void copyTextFormat_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("plain") << QByteArray("abc") << QByteArray("abc");
        QTest::newRow("empty") << QByteArray("") << QByteArray("");
        QTest::newRow("tab and breaks") << QByteArray("a\tb\r\nc") << QByteArray("a\\tb\\r\\nc");
        // A literal backslash-N gets its backslash doubled, so it cannot be read as the NULL
        // marker.
        QTest::newRow("backslash N is text") << QByteArray("\\N") << QByteArray("\\\\N");
        QTest::newRow("chinese and emoji") << QByteArray("仪器😀") << QByteArray("仪器😀");
    }
    void copyTextFormat()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, line);
        TValue v;
        v.SetBytes(TValue::Text, text.constData(), text.size());
        TValue null;
        QByteArray out;
        AppendCopyField(out, v);
        QCOMPARE(out, line);
        // A tab and then a NULL field follow the text, so the split must give back both fields and
        // tell the empty or escaped text apart from the NULL.
        out += '\t';
        AppendCopyField(out, null);
        std::vector<QByteArray> fields;
        std::vector<bool> nulls;
        QVERIFY(SplitCopyLine(out, fields, nulls));
        QCOMPARE(fields.size(), size_t(2));
        QCOMPARE(fields[0], text);
        QVERIFY(!nulls[0]);
        QVERIFY(nulls[1]);
    }

    // PostgreSQL's binary COPY: each type's field reads back as written, and a value too large
    // for its column is refused rather than cut.
    void copyBinaryFormat_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("tag");
        QTest::addColumn<qlonglong>("number");
        QTest::addColumn<QByteArray>("bytes");
        const qint64 midnight = QDate(1899, 12, 30).toJulianDay() * 86400000;
        const qint64 moment = QDate(2024, 2, 29).toJulianDay() * 86400000 + 13 * 3600000 + 250;
        // The integer row sits at the 32-bit minimum. The date rows use 1899-12-30 at midnight and
        // a leap-day moment, 13:00:00.250 on 2024-02-29, so milliseconds and a 29 February are
        // both round-tripped.
        QTest::newRow("integer") << "integer" << int(TValue::Integer) << qlonglong(-2147483648) << QByteArray();
        QTest::newRow("smallint") << "smallint" << int(TValue::Integer) << qlonglong(-5) << QByteArray();
        QTest::newRow("bigint") << "bigint" << int(TValue::Integer) << qlonglong(1) << QByteArray();
        QTest::newRow("boolean") << "boolean" << int(TValue::Boolean) << qlonglong(1) << QByteArray();
        QTest::newRow("empty date") << "timestamp without time zone" << int(TValue::DateTime) << qlonglong(midnight)
                                    << QByteArray();
        QTest::newRow("moment") << "timestamp without time zone" << int(TValue::DateTime) << qlonglong(moment)
                                << QByteArray();
        QTest::newRow("date") << "date" << int(TValue::DateTime) << qlonglong(midnight) << QByteArray();
        QTest::newRow("text") << "character varying" << int(TValue::Text) << qlonglong(0)
                              << QByteArray("仪器\t\n😀");
        QTest::newRow("empty text") << "text" << int(TValue::Text) << qlonglong(0) << QByteArray("");
        QTest::newRow("null") << "text" << int(TValue::Null) << qlonglong(0) << QByteArray();
    }
    void copyBinaryFormat()
    {
        QFETCH(QString, type);
        QFETCH(int, tag);
        QFETCH(qlonglong, number);
        QFETCH(QByteArray, bytes);
        TValue v;
        if (tag == TValue::Text)
            v.SetBytes(TValue::Text, bytes.constData(), bytes.size());
        else if (tag != TValue::Null)
            v.SetInt(TValue::TTag(tag), number);
        QByteArray out;
        // ReadBinaryField must take exactly the bytes written and move the pointer to the end of
        // the buffer.
        QVERIFY(AppendBinaryField(out, v, PgTypeOf(type)));
        TValue back;
        const char* at = out.constData();
        QVERIFY(ReadBinaryField(at, out.constData() + out.size(), PgTypeOf(type), back));
        QCOMPARE(at, out.constData() + out.size());
        QCOMPARE(int(back.Tag), tag);
        if (tag == TValue::Text)
            QCOMPARE(back.Bytes, bytes);
        else if (tag != TValue::Null)
            QCOMPARE(qlonglong(back.Int), number);
    }
    void binaryRangeAndTypes()
    {
        TValue big;
        big.SetInt(TValue::Integer, 40000);
        QByteArray out;
        // 40000 is past the int2 maximum of 32767. The value is refused and nothing is appended,
        // not even a length.
        QVERIFY(!AppendBinaryField(out, big, TPgType::Int2));
        QVERIFY(out.isEmpty());
        QCOMPARE(PgTypeOf("numeric"), TPgType::Other); // such a table goes in text format
        QByteArray header;
        AppendBinaryHeader(header);
        // The binary COPY header is an 11-byte signature, a 4-byte flags field and a 4-byte
        // extension length: 19 bytes. A lone signature is too short, so -1 is returned.
        QCOMPARE(BinaryHeaderLength(header), qsizetype(19));
        QCOMPARE(BinaryHeaderLength(QByteArray("PGCOPY\n")), qsizetype(-1));
    }

    // A number put into a text column is written in its shortest exact form.
    void floatIntoText_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<QByteArray>("text");
        // Shortest exact form: one third needs sixteen digits, and 1e21 is written with an
        // exponent.
        QTest::newRow("tenth") << 0.1 << QByteArray("0.1");
        QTest::newRow("third") << 1.0 / 3 << QByteArray("0.3333333333333333");
        QTest::newRow("large") << 1e21 << QByteArray("1e+21");
        QTest::newRow("negative") << -2.5 << QByteArray("-2.5");
    }
    void floatIntoText()
    {
        QFETCH(double, number);
        QFETCH(QByteArray, text);
        TValue v;
        v.SetReal(number);
        QString error;
        // Convert turns the value into text in place, so the number is set again before it goes
        // through AppendCopyField.
        QVERIFY(Convert(v, TKind::Text, error));
        QCOMPARE(v.Bytes, text);
        v.SetReal(number);
        QByteArray line;
        AppendCopyField(line, v);
        QCOMPARE(line, text);
    }

    // A server's password may come from the environment, read back exactly as it was set.
    void passwordFromEnvironment_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("password"); // what the connection then uses
        // The environment value holds a semicolon and quotes, so it only reads back whole if it is
        // quoted when spliced in. An explicitly empty Password= is kept as given, and a SQLite
        // file gets no password.
        QTest::newRow("none given") << "Provider=PostgreSQL;Data Source=h;User ID=u" << "from env;\"x\"";
        QTest::newRow("given") << "Provider=PostgreSQL;Data Source=h;Password=own;" << "own";
        QTest::newRow("given empty") << "Provider=SQLOLEDB.1;Password=;" << "";
        QTest::newRow("sqlite file") << "Provider=SQLite;Data Source=/d/a.db;" << "";
    }
    void passwordFromEnvironment()
    {
        QFETCH(QString, connection);
        QFETCH(QString, password);
        qputenv("TESORAL_TEST_COPY_PASSWORD", "from env;\"x\"");
        const QString with = WithPasswordFrom(connection, "TESORAL_TEST_COPY_PASSWORD");
        // Called again after the variable is unset, the connection string comes back unchanged.
        qunsetenv("TESORAL_TEST_COPY_PASSWORD");
        QCOMPARE(TConnectionString(with).Password(), password);
        QCOMPARE(TConnectionString(with).DataSource(), TConnectionString(connection).DataSource());
        QCOMPARE(WithPasswordFrom(connection, "TESORAL_TEST_COPY_PASSWORD"), connection);
    }

    // Passwords never reach the terminal, however they are written.
    void maskedConnectionStrings_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("shown");
        // Masked rebuilds the string. It trims blanks around keys and values, drops a trailing
        // semicolon, keeps the key's own spelling, and writes **** for every Password or pwd
        // value.
        QTest::newRow("plain") << "Provider=PostgreSQL;Data Source=h;User ID=u;Password=s3cret;"
                               << "Provider=PostgreSQL;Data Source=h;User ID=u;Password=****";
        QTest::newRow("quoted with semicolon") << "Provider=SQLOLEDB.1;Password=\"a;s3cret\";User ID=u"
                                               << "Provider=SQLOLEDB.1;Password=****;User ID=u";
        QTest::newRow("pwd and blanks") << "Provider=PostgreSQL; pwd = s3cret ;Data Source=h"
                                        << "Provider=PostgreSQL;pwd=****;Data Source=h";
        QTest::newRow("quote inside an earlier value") << "Provider=PostgreSQL;User ID=o\"neil;Password=s3cret"
                                                       << "Provider=PostgreSQL;User ID=o\"neil;Password=****";
        // An unclosed quote runs to the end of the string, so the User ID after it is masked away
        // with the password.
        QTest::newRow("quote never closed") << "Provider=PostgreSQL;Password=\"s3cret;User ID=u"
                                            << "Provider=PostgreSQL;Password=****";
        QTest::newRow("doubled quote and semicolon") << "Provider=PostgreSQL; PASSWORD = \"a\"\";s3cret\";Port=1"
                                                     << "Provider=PostgreSQL;PASSWORD=****;Port=1";
        QTest::newRow("key glued to a stray part") << "Provider=PostgreSQL;junk;Password=s3cret"
                                                   << "Provider=PostgreSQL;junk;Password=****";
        QTest::newRow("password given twice") << "Provider=PostgreSQL;Password=a;Password=s3cret"
                                              << "Provider=PostgreSQL;Password=****;Password=****";
        QTest::newRow("quoted other value kept readable") << "Provider=PostgreSQL;Data Source=\"h;x\";Password=s3cret"
                                                          << "Provider=PostgreSQL;Data Source=\"h;x\";Password=****";
        // A SQLite connection is shown as just its file path.
        QTest::newRow("sqlite file") << "Provider=SQLite;Data Source=/d/a.db;" << "/d/a.db";
    }
    void maskedConnectionStrings()
    {
        QFETCH(QString, connection);
        QFETCH(QString, shown);
        QCOMPARE(Masked(connection), shown);
        QVERIFY(!Masked(connection).contains(QStringLiteral("s3cret")));
    }
};

QTEST_GUILESS_MAIN(TstTransfer)
#include "tst_transfer.moc"
