/*
 * Tests the client, repair and visit record sets directly against a test database, with no
 * windows. It covers the hours between installation and completion, new Ids and codes, refused
 * saves, deleting with histories, date ranges and values that do not fit their columns. Each
 * database test connects with TEST_DATABASE and TFakeMessages first, and initTestCase_data runs
 * every test once for each backend row.
 */
#include "clients/clientset.h"
#include "clients/servicing.h"
#include "data/errors.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QTest>

namespace {
// Parses "yyyy-MM-dd HH:mm" into a QDateTime.
QDateTime At(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd HH:mm");
}

// Opens the statement and returns the row count that Open gives back.
int Count(const QString& sql)
{
    TRecordSet rs;
    return rs.Open(sql);
}
} // namespace

class TstClients : public QObject
{
    Q_OBJECT
private slots:
    // QtTest's global data: each test function runs once per backend row that AddBackendRows adds.
    void initTestCase_data() { AddBackendRows(); }
    void fixedTime_data();
    void fixedTime();
    void newIdsAndLookIds();
    void emptyNameWritesNothing();
    void deleteCascades();
    void openByFixDate();
    void histories();
    void textsLongerThanTheirColumns();
    void unreadableDatesAreKept();
};

void TstClients::fixedTime_data()
{
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<QString>("hours");
    // Hours are the absolute difference rounded to one decimal, with no trailing zeros. 90 minutes
    // gives 1.5 and 120 minutes gives "2".
    QTest::newRow("90 minutes") << At("2006-12-25 10:00") << At("2006-12-25 11:30") << "1.5";
    // Swapping the two times gives the same positive 1.5.
    QTest::newRow("swapped") << At("2006-12-25 11:30") << At("2006-12-25 10:00") << "1.5";
    QTest::newRow("120 minutes") << At("2006-12-25 10:00") << At("2006-12-25 12:00") << "2";
    // 100 minutes is 1.666 hours, which rounds to 1.7.
    QTest::newRow("100 minutes") << At("2006-12-25 10:00") << At("2006-12-25 11:40") << "1.7";
    QTest::newRow("equal") << At("2006-12-25 10:00") << At("2006-12-25 10:00") << "0";
    QTest::newRow("20 minutes") << At("2006-12-25 10:00") << At("2006-12-25 10:20") << "0.3";
    // 2 minutes is 0.033 hours, which rounds to "0".
    QTest::newRow("2 minutes") << At("2006-12-25 10:00") << At("2006-12-25 10:02") << "0";
    QTest::newRow("two days") << At("2006-12-24 10:00") << At("2006-12-26 10:00") << "48";
}

void TstClients::fixedTime()
{
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(QString, hours);
    QCOMPARE(TClientSet::FixedTime(from, to), hours);
}

void TstClients::newIdsAndLookIds()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()));
    TClientSet clients;
    clients.OpenAll();
    clients.DataSet()->Append();
    clients.NameFld->SetValue("澄岚");
    clients.FixDateFld->SetValue(At("2006-12-25 10:00"));
    clients.FixedDateFld->SetValue(At("2006-12-25 11:30"));
    clients.Save();
    // The first client in an empty table gets Id 1 and the code 0000000001, its Id padded to ten
    // digits.
    QCOMPARE(clients.IdFld->AsInteger(), 1);
    QCOMPARE(clients.LookIdFld->AsString(), QString("0000000001"));
    // The calculated field applies FixedTime to FixDate 10:00 and FixedDate 11:30, giving 1.5.
    QCOMPARE(clients.FixedTimeCalcFld->AsString(), QString("1.5"));
    TDatabase::Instance().Execute("insert into client(Id, Name) values (36, 'x')");
    clients.DataSet()->Append();
    clients.NameFld->SetValue("next");
    clients.Save();
    // After a row with Id 36 is written directly, the next new client gets 37, one past the
    // highest Id stored, and its code follows the Id.
    QCOMPARE(clients.IdFld->AsInteger(), 37);
    QCOMPARE(clients.LookIdFld->AsString(), QString("0000000037"));
    clients.DataSet()->Append();
    clients.NameFld->SetValue("own code");
    clients.LookIdFld->SetValue("A-7");
    clients.Save();
    // A code entered by hand is kept instead of the generated one.
    QCOMPARE(clients.LookIdFld->AsString(), QString("A-7"));
    // An existing client with an empty code keeps it empty.
    clients.OpenAll();
    // Steps through the reopened rows to the one with Id 36.
    for (clients.DataSet()->First(); clients.IdFld->AsInteger() != 36; clients.DataSet()->Next()) {}
    clients.DataSet()->Edit();
    clients.TelFld->SetValue("010");
    clients.Save();
    TRecordSet check;
    check.Open("select LookId, Tel from client where Id=36");
    // Editing a client whose code is empty leaves it empty. Codes are filled in only for new rows.
    QCOMPARE(check.FieldByName("LookId")->AsString(), QString());
    QCOMPARE(check.FieldByName("Tel")->AsString(), QString("010"));
    QCOMPARE(messages.texts, QStringList());
}

void TstClients::emptyNameWritesNothing()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()));
    TClientSet clients;
    clients.OpenAll();
    clients.DataSet()->Append();
    clients.TelFld->SetValue("010");
    try {
        clients.Save();
        QFAIL("no error");
    } catch (const EError& e) {
        QCOMPARE(e.Message(), QString("用户名称不能为空."));
    }
    // The failed save leaves the row in insert mode, so the name can be entered and saved again.
    QCOMPARE(clients.DataSet()->State(), TDataSet::dsInsert);
    QCOMPARE(Count("select * from client"), 0);
    // Blanks and a tab count as no name, so this save also fails.
    clients.NameFld->SetValue(" \t "); // blanks name nobody either
    QVERIFY_THROWS_EXCEPTION(EError, clients.Save());
    QCOMPARE(Count("select * from client"), 0);
    // A name with blanks around it is accepted.
    clients.NameFld->SetValue(" 北京仪器厂 ");
    clients.Save();
    QCOMPARE(Count("select * from client"), 1);
}

void TstClients::deleteCascades()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase& d = TDatabase::Instance();
    QVERIFY(d.Connect(db.ConnectionString()));
    d.Execute("insert into client(Id, Name) values (1, 'a')");
    d.Execute("insert into client(Id, Name) values (2, 'b')");
    for (int i = 1; i <= 3; ++i) {
        // Client 1 gets repairs and visits 1 and 2, and client 2 gets Id 3 of each.
        d.Execute("insert into servicing(Id, ClientId) values (:Id, :C)", {MakeParam("Id", i), MakeParam("C", i == 3 ? 2 : 1)});
        d.Execute("insert into visit(Id, ClientId) values (:Id, :C)", {MakeParam("Id", i), MakeParam("C", i == 3 ? 2 : 1)});
    }
    TClientSet clients;
    clients.Open("select * from client order by Id");
    // Deletes the current row, client 1 in Id order, together with its two repairs and two visits.
    // One client, one repair and one visit remain.
    clients.DeleteRecord();
    QCOMPARE(clients.DataSet()->RecordCount(), 1);
    QCOMPARE(Count("select * from servicing"), 1);
    QCOMPARE(Count("select * from visit"), 1);
    QCOMPARE(Count("select * from client"), 1);
    clients.Open("select * from client where Id < 0");
    // On an empty set the current Id reads as 0, so the delete removes no client.
    clients.DeleteRecord(); // no rows: Id 0, nothing removed
    QCOMPARE(Count("select * from client"), 1);
}

void TstClients::openByFixDate()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase& d = TDatabase::Instance();
    QVERIFY(d.Connect(db.ConnectionString()));
    const char* moments[] = {"2006-11-30 23:59", "2006-12-01 00:00", "2006-12-01 18:30", "2006-12-02 00:00", "2006-12-02 00:01"};
    for (int i = 0; i < 5; ++i)
        d.Execute("insert into client(Id, Name, FixDate) values (:Id, 'x', :F)", {MakeParam("Id", i + 1), MakeParam("F", At(moments[i]))});
    TClientSet clients;
    // A range of one day, given with a 09:00 time, matches the rows at 00:00 and 18:30 on 1
    // December and at exactly midnight on 2 December, for 3 rows. The rows at 23:59 the day before
    // and 00:01 on 2 December fall outside.
    clients.OpenByFixDate(At("2006-12-01 09:00"), At("2006-12-01 09:00"));
    QCOMPARE(clients.DataSet()->RecordCount(), 3);
}

void TstClients::histories()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()));
    TServicing repairs;
    // No client has Id 0, so the set opens empty and can still take appended rows.
    repairs.OpenByClient(0);
    QCOMPARE(repairs.DataSet()->RecordCount(), 0);
    repairs.DataSet()->Append();
    repairs.ClientIdFld->SetValue(5);
    // A repair with only its client set saves and takes Id 1.
    repairs.Save(); // everything else empty
    QCOMPARE(repairs.IdFld->AsInteger(), 1);
    TVisit visits;
    visits.OpenByClient(5);
    visits.DataSet()->Append();
    visits.ClientIdFld->SetValue(5);
    visits.VizDateFld->SetValue(QDateTime(QDate(2006, 12, 25), QTime(0, 0)));
    visits.Save();
    // Visits are numbered on their own, so the first visit is also Id 1.
    QCOMPARE(visits.IdFld->AsInteger(), 1);
    repairs.DataSet()->Edit();
    repairs.FixmanFld->SetValue("王师傅");
    repairs.Save();
    repairs.OpenByClient(5);
    QCOMPARE(repairs.DataSet()->RecordCount(), 1);
    // Editing the repair updates the same row, still Id 1.
    QCOMPARE(repairs.IdFld->AsInteger(), 1);
    QCOMPARE(repairs.FixmanFld->AsString(), QString("王师傅"));
    // DeleteByClient removes every repair of client 5 in the database.
    repairs.DeleteByClient(5);
    QCOMPARE(Count("select * from servicing"), 0);
    visits.DeleteRecord();
    QCOMPARE(visits.DataSet()->RecordCount(), 0);
    QCOMPARE(Count("select * from visit"), 0);
}

void TstClients::textsLongerThanTheirColumns()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()));
    TClientSet clients;
    clients.OpenAll();
    clients.DataSet()->Append();
    // Fifty characters of U+6F84 are stored and read back whole.
    clients.NameFld->SetValue(QString(50, QChar(0x6F84))); // fifty Chinese characters fit
    clients.ZipFld->SetValue("100080-12");
    try {
        clients.Save();
        QFAIL("no error");
    } catch (const EError& e) {
        // The message gives the zip's limit of 6 and its length of 9. The name that fits is not
        // saved either, because the row is refused as a whole.
        QCOMPARE(e.Message(), QString("邮编最多只能有 6 个字符,现在是 9 个,请改短后再保存."));
    }
    QCOMPARE(Count("select * from client"), 0);
    clients.ZipFld->SetValue("100080");
    clients.Save();
    TRecordSet check;
    QCOMPARE(check.Open("select Name, Zip from client"), 1);
    QCOMPARE(check.FieldByName("Name")->AsString(), QString(50, QChar(0x6F84)));

    TServicing repairs;
    repairs.OpenByClient(1);
    repairs.DataSet()->Append();
    repairs.ClientIdFld->SetValue(1);
    repairs.FixmanFld->SetValue(QString(51, 'x'));
    // Fifty-one characters are refused for Fixman, and fifty are accepted.
    QVERIFY_THROWS_EXCEPTION(EError, repairs.Save());
    QCOMPARE(Count("select * from servicing"), 0);
    repairs.FixmanFld->SetValue(QString(50, 'x'));
    repairs.Save();
    QCOMPARE(Count("select * from servicing"), 1);
}

void TstClients::unreadableDatesAreKept()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase& d = TDatabase::Instance();
    QVERIFY(d.Connect(db.ConnectionString()));
    // On PostgreSQL the stored value is the text "infinity", elsewhere "someday". The check at the
    // end compares the column with the same string.
    const QString unreadable = d.Driver() == TDriverKind::PostgreSQL ? "infinity" : "someday";
    d.Execute("insert into client(Id, Name, FixDate, FixedDate) values (1, 'a', :F, :T)",
              {MakeParam("F", unreadable), MakeParam("T", At("2006-12-25 10:00"))});
    TClientSet clients;
    clients.OpenAll();
    // It counts as no date in the installation time.
    QCOMPARE(clients.FixedTimeCalcFld->AsString(),
             TClientSet::FixedTime(QVariant(), At("2006-12-25 10:00")));
    clients.DataSet()->Edit();
    clients.TelFld->SetValue("010");
    // The save after changing only the telephone must leave FixDate's original text in place.
    clients.Save();
    TRecordSet check;
    QCOMPARE(check.Open("select FixDate, Tel from client"), 1);
    QCOMPARE(check.FieldByName("FixDate")->AsString(), unreadable);
    QCOMPARE(check.FieldByName("Tel")->AsString(), QString("010"));
}

int main(int argc, char* argv[])
{
    // A QCoreApplication is enough, since these tests create no widgets.
    QCoreApplication app(argc, argv);
    TstClients t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_clients.moc"
