#include "app/application.h"
#include "app/modal.h"
#include "clients/clientmgr.h"
#include "clients/clientsearch.h"
#include "clients/myclientframe.h"
#include "data/errors.h"
#include "testdb.h"
#include "testhome.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {
void SeedClients()
{
    struct {
        const char* look; const char* name; const char* tel; const char* shop; const char* addr; const char* buy;
    } rows[] = {
        {"K0012", "北京仪器厂", "010-1", "华东仪器经销部", "北京海淀", "2006-12-01 10:00"},
        {"K0120", "上海仪器所", "021-2", "北方科仪", "上海徐汇", "2006-12-31 23:59"},
        {"K0300", "O'Brien 50%_lab", "0755-3", "华东科技", "深圳南山", "2007-01-01 00:00"},
    };
    int id = 0;
    for (const auto& r : rows)
        TDatabase::Instance().Execute("insert into client(Id, LookId, Name, Tel, Shop, Addr, BuyDate) values (:Id, :L, :N, :T, :S, :A, :B)",
                                      {MakeParam("Id", ++id), MakeParam("L", r.look), MakeParam("N", QString::fromUtf8(r.name)),
                                       MakeParam("T", r.tel), MakeParam("S", QString::fromUtf8(r.shop)),
                                       MakeParam("A", QString::fromUtf8(r.addr)),
                                       MakeParam("B", QDateTime::fromString(r.buy, "yyyy-MM-dd HH:mm"))});
    for (int i = 1; i <= 3; ++i)
        TDatabase::Instance().Execute("insert into servicing(Id, ClientId, Fixman, Reason) values (:Id, 1, '王', :R)",
                                      {MakeParam("Id", i), MakeParam("R", i == 2 ? "电源" : "电源模块")});
}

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
};

void TstClientList::searchStatements()
{
    TTestHome home;
    TFakeMessages messages;
    SeedClients();
    TClientMgr mgr;
    TClientCriteria c;
    QCOMPARE(Found(mgr, c), 3); // nothing entered: every client
    c.ClientName = "仪器";
    c.Shop = "华东";
    const TClientSearch s = BuildClientSearch(c, TDatabase::Instance());
    QCOMPARE(s.Sql, QString("select * from client where 1=1  and Name like :p0 escape '!' and Shop like :p1 escape '!'"));
    QCOMPARE(Found(mgr, c), 1);
    // Quotes, percent signs and underscores are looked for as typed.
    TClientCriteria odd;
    odd.ClientName = "O'Brien 50%_";
    QCOMPARE(Found(mgr, odd), 1);
    odd.ClientName = "%";
    QCOMPARE(Found(mgr, odd), 1);
    // The last day of a range is included.
    TClientCriteria dates;
    dates.BuyDate = true;
    dates.BuyDate1 = QDateTime(QDate(2006, 12, 1), QTime(0, 0));
    dates.BuyDate2 = QDateTime(QDate(2006, 12, 31), QTime(0, 0));
    QCOMPARE(Found(mgr, dates), 2);
    // The repair page finds each client once.
    TClientCriteria repairs;
    repairs.ByTable = 1;
    repairs.Reason = "电源";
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
    QCOMPARE(frame.CountText(), QString("共 3 条记录"));
    TDataSet* ds = frame.Manager()->DataSet();
    frame.LookIdBox()->setText("12");
    QCOMPARE(ds->RecordCount(), 2);
    QCOMPARE(frame.CountText(), QString("共 3 条记录")); // the count is of the rows held
    frame.TelBox()->setText("021");
    QCOMPARE(ds->RecordCount(), 1); // the telephone filter replaced the code filter
    frame.TelBox()->clear();
    QCOMPARE(ds->RecordCount(), 3); // all again, though the code box holds text
    frame.SearchItem()->setCurrentIndex(7); // 地址
    frame.SearchValue()->setText("南山");
    QCOMPARE(ds->RecordCount(), 1);
    frame.SearchItem()->setCurrentIndex(0);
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
    CurrentOperator().LoadByLoginId("sa");
    frame.Manager()->DataSet()->First();
    const QString name = frame.Manager()->NameFld->AsString();
    messages.answers << TMessageService::Cancel;
    frame.DropClientClick();
    QCOMPARE(frame.Manager()->DataSet()->RecordCount(), 3);
    QCOMPARE(messages.texts.last(), QString("\r您确定要删除 %1 吗?\t\t").arg(name));
    messages.answers << TMessageService::Ok;
    frame.DropClientClick();
    QCOMPARE(frame.Manager()->DataSet()->RecordCount(), 2);
    TRecordSet check;
    QCOMPARE(check.Open("select * from client"), 2);
    // Export opens the wizard over the client rows.
    int shown = 0;
    SetModalHook([&](QDialog*) { return ++shown, int(QDialog::Rejected); });
    frame.ExportClients();
    QCOMPARE(shown, 1);
    CurrentOperator().Clear();
    QVERIFY_THROWS_EXCEPTION(EAbort, frame.ExportClients());
}

int main(int argc, char* argv[])
{
    TApplication app(argc, argv);
    TstClientList t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_clientlist.moc"
