#include "tests.h"

#include "data/database.h"
#include "data/errors.h"
#include "data/recordset.h"
#include "testdb.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

constexpr int SeedCount = 2500; // several batches: the first is small, the next grow

void SeedManyClients(TDatabase& db)
{
    db.InTransaction([&] {
        for (int id = 1; id <= SeedCount; ++id)
            db.Execute("insert into client(Id, LookId, Name, BuyDate, Qty, Tel) "
                       "values (:Id, :LookId, :Name, :BuyDate, :Qty, :Tel)",
                       {MakeParam("Id", id), MakeParam("LookId", QString("L%1").arg(id)),
                        // a few names repeat and some are empty, so that a sort has ties
                        MakeParam("Name", id % 11 == 0 ? QVariant() : QVariant(QString("客户%1").arg(id % 97))),
                        MakeParam("BuyDate", QDateTime(QDate(2000, 1, 1).addDays(id % 400), QTime(9, 0))),
                        MakeParam("Qty", id % 7), MakeParam("Tel", QString("0%1").arg(id * 7919))});
    });
}

class TDeclaredClients : public TRecordSet
{
public:
    TDeclaredClients()
    {
        AddField(TFieldKind::Integer, "Id", "用户编码", false);
        AddField(TFieldKind::String, "Name", "用户名称", true, 50);
        AddField(TFieldKind::DateTime, "BuyDate", "购买日期", true);
        AddField(TFieldKind::Integer, "Qty", "数量", true);
        AddField(TFieldKind::String, "Tel", "电话", true);
    }
};

std::unique_ptr<TRecordSet> MakeRecordSet(bool declared)
{
    return declared ? std::make_unique<TDeclaredClients>() : std::make_unique<TRecordSet>();
}

// Every row shown, every field as text, in the order shown.
QStringList Rows(const TDataSet& ds)
{
    QStringList rows;
    for (int v = 0; v < ds.RecordCount(); ++v) {
        QStringList cells;
        for (int f = 0; f < ds.FieldCount(); ++f)
            cells << (ds.RowIsNull(ds.PhysicalRow(v), f) ? QString("<null>")
                                                         : ds.RowText(ds.PhysicalRow(v), f));
        rows << cells.join('|');
    }
    return rows;
}

// Waits on the event loop, as the windows do, until the reading ends.
bool WaitForEnd(TRecordSet& rs)
{
    QSignalSpy finished(&rs, &TRecordSet::ReadFinished);
    return !rs.Reading() || finished.wait(60000);
}

// A wait service that gives up at once, as an operator pressing cancel.
class TGiveUp : public TReadWaitService
{
public:
    TGiveUp() { SetReadWaitService(this); }
    ~TGiveUp() override { SetReadWaitService(nullptr); }
    void Begin() override {}
    bool Progress(int) override { return ++asked, false; }
    void End() override {}
    int asked = 0;
};

bool IsPostgres()
{
    return TDatabase::Instance().Driver() == TDriverKind::PostgreSQL;
}

// Statements that go on until they are stopped: one that streams rows for ever, one that gives
// no row at all while it runs.
QString Streaming()
{
    return IsPostgres() ? "select generate_series(1, 2000000000) as i"
                        : "with recursive n(i) as (select 1 union all select i + 1 from n) "
                          "select i from n";
}
QString Blocked()
{
    return IsPostgres() ? "select pg_sleep(600) as i"
                        : "with recursive n(i) as (select 1 union all select i + 1 from n) "
                          "select count(*) as i from n";
}
QString Numbers(int count)
{
    return QString("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                   "select i from n")
        .arg(count);
}

// The next statements after a reading ended however it did: a plain read, a write, and another
// reading to its end.
void CheckNextStatementsWork()
{
    TRecordSet next;
    QCOMPARE(next.Open("select Id from client where Id <= 3 order by Id"), 3);
    TDatabase::Instance().Execute("update client set Qty = Qty + 1 where Id = 1");
    next.OpenInBackground("select Id from client order by Id");
    QVERIFY(next.WaitUntilComplete());
    QCOMPARE(next.DataSet()->RecordCount(), SeedCount);
}

} // namespace

void TstProgressiveRead::initTestCase_data()
{
    AddBackendRows();
}

void TstProgressiveRead::sameRowsAsPlainOpen_data()
{
    QTest::addColumn<bool>("declared");
    QTest::addColumn<bool>("direct");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("filter");
    QTest::newRow("declared fields") << true << true << "" << "";
    QTest::newRow("fields of the statement") << false << true << "" << "";
    QTest::newRow("through Qt's driver") << true << false << "" << "";
    QTest::newRow("sorted before the open") << true << true << "Name, Qty desc" << "";
    QTest::newRow("filtered before the open") << true << true << "" << "Qty > 3 and Name like '%1%'";
}

void TstProgressiveRead::sameRowsAsPlainOpen()
{
    QFETCH(bool, declared);
    QFETCH(bool, direct);
    QFETCH(QString, sort);
    QFETCH(QString, filter);
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase& dbase = TDatabase::Instance();
    QVERIFY(dbase.Connect(db.ConnectionString()));
    dbase.SetDirectReads(direct);
    const std::unique_ptr<TDatabase, void (*)(TDatabase*)> restore(
        &dbase, [](TDatabase* d) { d->SetDirectReads(true); });
    SeedManyClients(dbase);
    const QString sql = "select Id, Name, BuyDate, Qty, Tel from client order by BuyDate desc";

    const auto plain = MakeRecordSet(declared);
    plain->DataSet()->SetSort(sort);
    plain->DataSet()->SetFilter(filter);
    plain->Open(sql);
    const QStringList expected = Rows(*plain->DataSet());
    QVERIFY(expected.size() > 100);

    const auto rs = MakeRecordSet(declared);
    TDataSet* ds = rs->DataSet();
    ds->SetSort(sort);
    ds->SetFilter(filter);
    // The rows arrive as ranges at the end of the view, each starting where the last ended.
    int shown = 0;
    int ranges = 0;
    bool contiguous = true;
    connect(ds, &TDataSet::Opened, [&] { shown = ds->RecordCount(); });
    connect(ds, &TDataSet::RowsInserted, [&](int first, int last) {
        contiguous = contiguous && first == shown && last >= first;
        shown = last + 1;
        ++ranges;
    });
    QSignalSpy progress(rs.get(), &TRecordSet::ReadProgress);
    QSignalSpy finished(rs.get(), &TRecordSet::ReadFinished);
    rs->OpenInBackground(sql);
    QVERIFY(rs->Reading());
    QVERIFY(WaitForEnd(*rs));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(contiguous);
    QVERIFY(ranges > 0);
    if (sort.isEmpty())
        QCOMPARE(shown, expected.size());
    QCOMPARE(Rows(*ds), expected);
    QCOMPARE(ds->FieldNames(), plain->DataSet()->FieldNames());
    QCOMPARE(ds->HeldCount(), plain->DataSet()->HeldCount());
    // The running counts only grow.
    for (int i = 1; i < progress.size(); ++i)
        QVERIFY(progress.at(i).first().toInt() > progress.at(i - 1).first().toInt());
    QCOMPARE(messages.texts, QStringList());
}

void TstProgressiveRead::stoppingMidRead_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("streaming");
    for (const char* how : {"open", "open in background", "stop", "destroy"}) {
        QTest::addRow("%s while rows stream", how) << QString(how) << true;
        QTest::addRow("%s while the statement runs", how) << QString(how) << false;
    }
}

void TstProgressiveRead::stoppingMidRead()
{
    QFETCH(QString, how);
    QFETCH(bool, streaming);
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase& dbase = TDatabase::Instance();
    QVERIFY(dbase.Connect(db.ConnectionString()));
    SeedManyClients(dbase);
    const QString sql = streaming ? Streaming() : Blocked();

    auto rs = std::make_unique<TRecordSet>();
    QSignalSpy finished(rs.get(), &TRecordSet::ReadFinished);
    rs->OpenInBackground(sql);
    if (streaming) {
        QSignalSpy opened(rs->DataSet(), &TDataSet::Opened);
        QVERIFY(opened.wait(30000));
        QVERIFY(rs->DataSet()->RecordCount() > 0);
    } else {
        QTest::qWait(300); // the statement is under way on the reader's connection
    }
    QVERIFY(rs->Reading());
    // Each returns only once the reader has let go: without the interrupt, never.
    if (how == "open") {
        QCOMPARE(rs->Open("select Id from client where Id <= 5"), 5);
    } else if (how == "open in background") {
        rs->OpenInBackground("select Id from client where Id <= 5");
        QVERIFY(WaitForEnd(*rs));
        QCOMPARE(rs->DataSet()->RecordCount(), 5);
    } else if (how == "stop") {
        const int held = rs->DataSet()->Active() ? rs->DataSet()->HeldCount() : 0;
        rs->StopReading();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        // The rows that arrived stay, and no more come.
        QCOMPARE(rs->DataSet()->Active(), streaming);
        if (streaming)
            QVERIFY(rs->DataSet()->HeldCount() >= held);
        const int after = rs->DataSet()->Active() ? rs->DataSet()->HeldCount() : 0;
        QTest::qWait(100);
        QCOMPARE(rs->DataSet()->Active() ? rs->DataSet()->HeldCount() : 0, after);
    } else {
        rs.reset();
    }
    if (rs)
        QVERIFY(!rs->Reading());
    QCOMPARE(messages.texts, QStringList()); // a reading stopped on purpose is no error
    if (IsPostgres()) {
        // The server is not left running the statement for nobody.
        TRecordSet activity;
        QTRY_COMPARE(activity.Open("select pid from pg_stat_activity where state = 'active' "
                                   "and pid <> pg_backend_pid() and datname = current_database()"),
                     0);
    }
    CheckNextStatementsWork();
}

void TstProgressiveRead::readerErrorIsShown_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("declared");
    QTest::newRow("no such table") << "select * from nowhere" << false;
    QTest::newRow("a declared field missing") << "select Id, Name from client" << true;
    // Past the first batch: the rows already shown go with the failure.
    QTest::newRow("failing after rows were shown")
        << "select Id, Name, BuyDate, Qty, Tel, 10 / (Id - 2000) as q from client order by Id"
        << false;
}

void TstProgressiveRead::readerErrorIsShown()
{
    QFETCH(QString, sql);
    QFETCH(bool, declared);
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase& dbase = TDatabase::Instance();
    QVERIFY(dbase.Connect(db.ConnectionString()));
    SeedManyClients(dbase);
    if (!IsPostgres() && sql.contains("10 /")) // SQLite divides by zero without a word
        sql.replace("10 / (Id - 2000)",
                    "case when Id = 2000 then abs(-9223372036854775807 - 1) end");

    const auto rs = MakeRecordSet(declared);
    QSignalSpy finished(rs.get(), &TRecordSet::ReadFinished);
    rs->OpenInBackground(sql);
    QVERIFY(WaitForEnd(*rs));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(messages.texts.size(), 1);
    QVERIFY2(messages.texts.first().contains("SQL语句错误"), qPrintable(messages.texts.first()));
    QVERIFY(messages.texts.first().contains(sql));
    QVERIFY(!rs->DataSet()->Active());
    CheckNextStatementsWork();
}

void TstProgressiveRead::completingDuringRead()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase& dbase = TDatabase::Instance();
    QVERIFY(dbase.Connect(db.ConnectionString()));
    constexpr int Count = 200000;

    TRecordSet rs;
    TDataSet* ds = rs.DataSet();
    rs.OpenInBackground(Numbers(Count));
    QSignalSpy opened(ds, &TDataSet::Opened);
    QVERIFY(opened.wait(30000));
    {
        // Giving up the wait leaves the operation undone and the reading going on.
        TGiveUp giveUp;
        if (rs.Reading()) {
            QVERIFY(!ds->EnsureComplete());
            QVERIFY(giveUp.asked > 0);
        }
    }
    // Sorting, finding and a full walk see every row, not only those arrived.
    QVERIFY(ds->EnsureComplete());
    QVERIFY(!rs.Reading());
    QCOMPARE(ds->RecordCount(), Count);
    ds->SetSort("i desc");
    ds->First();
    QCOMPARE(ds->Field(0)->AsInteger(), Count);
    QCOMPARE(ds->FindRow("i = 1", 0, 1), Count - 1);
    QCOMPARE(messages.texts, QStringList());

    // A sort set while the rows come covers them all once the last has arrived.
    TRecordSet sorted;
    sorted.OpenInBackground(Numbers(Count));
    QSignalSpy sortedOpened(sorted.DataSet(), &TDataSet::Opened);
    QVERIFY(sortedOpened.wait(30000));
    sorted.DataSet()->SetSort("i desc");
    QVERIFY(WaitForEnd(sorted));
    QCOMPARE(sorted.DataSet()->RecordCount(), Count);
    QCOMPARE(sorted.DataSet()->RowValue(sorted.DataSet()->PhysicalRow(0), 0).toInt(), Count);
    QCOMPARE(sorted.DataSet()->RowValue(sorted.DataSet()->PhysicalRow(Count - 1), 0).toInt(), 1);
}

void TstProgressiveRead::savesGoOnBesideARead()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase& dbase = TDatabase::Instance();
    QVERIFY(dbase.Connect(db.ConnectionString()));
    SeedManyClients(dbase);
    if (!IsPostgres()) {
        TRecordSet mode;
        mode.Open("pragma journal_mode");
        QCOMPARE(mode.DataSet()->Field(0)->AsString(), QString("wal"));
    }
    TRecordSet rs;
    rs.OpenInBackground(Streaming());
    QSignalSpy opened(rs.DataSet(), &TDataSet::Opened);
    QVERIFY(opened.wait(30000));
    QVERIFY(rs.Reading());
    // With the reader's statement open, saves on the process connection commit at once (in a
    // rollback journal the commit would wait for the read to end).
    dbase.Execute("update client set Qty = 99 where Id = 1");
    dbase.InTransaction([&] { dbase.Execute("delete from client where Id = 2"); });
    TRecordSet check;
    QCOMPARE(check.Open("select Qty from client where Id = 1"), 1);
    QCOMPARE(check.DataSet()->Field(0)->AsInteger(), 99);
    QVERIFY(rs.Reading());
    rs.StopReading();
    QCOMPARE(messages.texts, QStringList());
}
