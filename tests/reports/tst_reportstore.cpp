/*
 * Checks ReportStore's static functions on every backend row that AddBackendRows adds in
 * initTestCase_data, so each slot runs once per database. Each slot makes a test database with
 * TEST_DATABASE and connects the TDatabase singleton to it. Results are read back either through
 * ReportStore itself, through TRepSet in Group, or through plain TRecordSet queries. The slots
 * cover the supplied templates, number allocation, insert-then-update saving of binary data, and
 * the connection staying usable after failed statements.
 */
#include "data/errors.h"
#include "data/recordset.h"
#include "reports/reportstore.h"
#include "reports/repset.h"
#include "testdb.h"

#include <QTest>
#include <functional>

// The report table on SQLite and on PostgreSQL: templates stored whole as binary values, report
// numbers given out as the largest plus one, titles stored as typed, the supplied templates.
class TstReportStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { AddBackendRows(); }
    void suppliedTemplates();
    void addReportNumbers();
    void saveTemplateInsertsThenUpdates();
    void refusedStatementLeavesConnectionReady();
};

namespace {
// Opens one group through TRepSet and walks its data set from First until Eof, collecting (Id,
// Title) pairs in the order the set returns them.
QList<QPair<int, QString>> Group(int groupId)
{
    TRepSet set;
    set.OpenGroup(groupId);
    QList<QPair<int, QString>> rows;
    for (set.DataSet()->First(); !set.DataSet()->Eof(); set.DataSet()->Next())
        rows << qMakePair(int(set.IdFld->AsInteger()), set.TitleFld->AsString());
    return rows;
}
} // namespace

void TstReportStore::suppliedTemplates()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()));
    // The client reports, in title order, as the print menu lists them.
    const QList<QPair<int, QString>> expected{{3, QString("客户档案")}, {2, QString("客户清单")}};
    QCOMPARE(Group(1), expected);
    // Every supplied number holds an XML template with a report page.
    for (int number : {1, 2, 3, 5, 6, 7, 101, 102, 103, 104, 105}) {
        const QByteArray bytes = ReportStore::LoadTemplate(TDatabase::Instance(), number);
        QVERIFY2(bytes.startsWith("<?xml"), qPrintable(QString::number(number)));
        QVERIFY(bytes.contains("TfrxReportPage"));
    }
    // A number without a row gives an empty array and not an exception.
    QVERIFY(ReportStore::LoadTemplate(TDatabase::Instance(), 99).isEmpty());
}

void TstReportStore::addReportNumbers()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase& database = TDatabase::Instance();
    QVERIFY(database.Connect(db.ConnectionString()));
    // The table is emptied, so the first AddReport allocates 1, the largest number plus one
    // counting an empty table as 0.
    database.Execute("delete from report");
    QCOMPARE(ReportStore::AddReport(database, "第一张", 1), 1);
    // Rows 101 to 105 are inserted directly, so the next numbers are 106 and then 107; an empty
    // title also gets a number.
    for (int n : {101, 102, 103, 104, 105})
        database.Execute("insert into report(Id,Title) values (:Id,'')", {MakeParam("Id", n)});
    // Titles travel as parameters: blanks, quotes and percent signs are stored as typed.
    const QString odd = QStringLiteral(" O'Neil 的 100% 报表 ");
    QCOMPARE(ReportStore::AddReport(database, odd, 1), 106);
    QCOMPARE(ReportStore::AddReport(database, QString(), 1), 107);
    ReportStore::RenameReport(database, 1, "改名 'x'");
    const QList<QPair<int, QString>> expected{{107, QString()}, {106, odd}, {1, QString("改名 'x'")}};
    auto rows = Group(1);
    // Group returns rows in title order, so the rows are sorted by number, descending, to make the
    // comparison independent of where an empty title sorts.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QCOMPARE(rows, expected);
    ReportStore::DeleteReport(database, 106);
    // Deleting 106 leaves 107 and 1.
    QCOMPARE(Group(1).size(), 2);
}

void TstReportStore::saveTemplateInsertsThenUpdates()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase& database = TDatabase::Instance();
    QVERIFY(database.Connect(db.ConnectionString()));
    // The row is removed, so the first SaveTemplate below must insert it.
    database.Execute("delete from report where Id=104");
    // Binary values come back byte for byte, zero bytes and invalid UTF-8 included.
    QByteArray bytes("<?xml version=\"1.0\"?>\0\xff\xfe 模板", 30);
    ReportStore::SaveTemplate(database, 104, bytes);
    QCOMPARE(ReportStore::LoadTemplate(database, 104), bytes);
    TRecordSet row;
    row.Open("select GrpId, Title from report where Id=104");
    QCOMPARE(row.DataSet()->RecordCount(), 1);
    // A row created by SaveTemplate has a null group and a null title.
    QVERIFY(row.FieldByName("GrpId")->IsNull());
    QVERIFY(row.FieldByName("Title")->IsNull());
    QVERIFY(Group(1).size() == 2); // not one of the client reports

    // A second, much larger value for the same number updates the row in place: the count stays at
    // 1.
    const QByteArray second = QByteArray(200000, 'x') + "末尾";
    ReportStore::SaveTemplate(database, 104, second);
    QCOMPARE(ReportStore::LoadTemplate(database, 104), second);
    TRecordSet count;
    count.Open("select count(*) as n from report where Id=104");
    QCOMPARE(count.FieldByName("n")->AsInteger(), 1);
}

void TstReportStore::refusedStatementLeavesConnectionReady()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase& database = TDatabase::Instance();
    QVERIFY(database.Connect(db.ConnectionString()));
    // Id 1 already exists, so the duplicate insert is refused. The SaveTemplate that follows shows
    // the connection still works.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                             database.Execute("insert into report(Id,Title) values (1,'dup')"));
    ReportStore::SaveTemplate(database, 1, "next");
    QCOMPARE(ReportStore::LoadTemplate(database, 1), QByteArray("next"));

    // Without the table every command fails with the server's message and its statement, and
    // the connection goes on.
    database.Execute("drop table report");
    // Expects an EDatabaseError whose message contains the statement, matched without regard to
    // case, and carries the server's own text. A fresh query on another table must then still
    // open, proving that the failure left the connection usable.
    const auto fails = [&](const std::function<void()>& command, const QString& statement) {
        try {
            command();
            QFAIL("no error");
        } catch (const EDatabaseError& e) {
            QVERIFY2(e.Message().contains(statement, Qt::CaseInsensitive), qPrintable(e.Message()));
            QVERIFY(!e.ServerText().isEmpty());
        }
        TRecordSet next;
        QCOMPARE(next.Open("select count(*) as n from client"), 1);
    };
    fails([&] { ReportStore::SaveTemplate(database, 1, "x"); }, "from report");
    fails([&] { ReportStore::AddReport(database, "t", 1); }, "report");
    fails([&] { ReportStore::RenameReport(database, 1, "t"); }, "update report set Title");
    fails([&] { ReportStore::DeleteReport(database, 1); }, "delete from report");
    fails([&] { ReportStore::LoadTemplate(database, 1); }, "select * from report");
}

QTEST_GUILESS_MAIN(TstReportStore)
#include "tst_reportstore.moc"
