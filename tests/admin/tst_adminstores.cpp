#include "admin/company.h"
#include "admin/options.h"
#include "data/errors.h"
#include "operators/operator.h"
#include "operators/operatorset.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QTest>

// What the administration windows store, on SQLite and on PostgreSQL: operators with their
// hashed passwords, the company profile and the pick lists. A refused statement leaves the
// connection ready for the next one.
class TstAdminStores : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { AddBackendRows(); }
    void operators();
    void legacyPasswordIsHashedOnLogin();
    void companyProfile();
    void pickLists();
};

void TstAdminStores::operators()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()));
    TOperatorSet set;
    set.OpenOperators();
    set.AddOperator("zhao", "p1", "赵", "010", "备注 O'Neil", ",10,,11,");
    // The same login twice: the server's key refuses it, and the connection goes on.
    try {
        set.AddOperator("zhao", "p2", "", "", "", "");
        QFAIL("a second zhao was stored");
    } catch (const EDatabaseError& e) {
        QVERIFY(e.IsDuplicateKey());
    }
    set.UpdateOperator("zhao", QString(), "赵六", "021", "", ",10,");
    TOperator zhao;
    zhao.LoadByLoginId("zhao");
    QCOMPARE(zhao.Name, QString("赵六"));
    QCOMPARE(zhao.Rights, QString(",10,"));
    QVERIFY(zhao.CheckPassword("p1")); // an empty password in the editor keeps the stored one
    QVERIFY(zhao.Password != "p1"); // stored hashed
    zhao.UpdatePassword("新密码");
    TOperator again;
    again.LoadByLoginId("zhao");
    QVERIFY(again.CheckPassword("新密码"));
    QVERIFY(!again.CheckPassword("p1"));
    set.DeleteOperator("zhao");
    TRecordSet check;
    QCOMPARE(check.Open("select * from operator where LoginId='zhao'"), 0);
}

void TstAdminStores::legacyPasswordIsHashedOnLogin()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()));
    TDatabase::Instance().Execute("insert into operator(LoginId, [Password], Rights) values ('old', 'plain', '')");
    TOperator old;
    old.LoadByLoginId("old");
    QVERIFY(old.CheckPassword("plain"));
    TRecordSet check;
    check.Open("select [Password] from operator where LoginId='old'");
    QVERIFY(check.FieldByName("Password")->AsString() != "plain");
    TOperator reread;
    reread.LoadByLoginId("old");
    QVERIFY(reread.CheckPassword("plain"));
}

void TstAdminStores::companyProfile()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()));
    TCompany company;
    company.CompanyName = "澄岚仪器有限公司";
    company.Tel = "010-8888";
    company.Profile = "第一行\r\n第二行 'quoted'";
    company.Save(); // inserted or updated, whichever the table needs
    company.Manager = "张三";
    company.Save(); // and again: one row
    TCompany loaded;
    loaded.Load();
    QCOMPARE(loaded.CompanyName, company.CompanyName);
    QCOMPARE(loaded.Manager, QString("张三"));
    QCOMPARE(loaded.Profile, company.Profile);
    QVERIFY(loaded.IsFilled());
    TRecordSet check;
    QCOMPARE(check.Open("select * from Company"), 1);
}

void TstAdminStores::pickLists()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()));
    TDatabase::Instance().Execute("delete from options where [Key]=4"); // a row missing is added
    {
        TOptions options;
        options.SetList(TOptions::MachineNo, "CL-2000\r\nGC-7890");
        options.SetList(TOptions::Visitman, "王\r\n李");
        options.SaveLists();
    }
    TOptions stored;
    QCOMPARE(TOptions::Items(stored.GetList(TOptions::MachineNo)), QStringList({"CL-2000", "GC-7890"}));
    QCOMPARE(stored.GetList(TOptions::Visitman), QString("王\r\n李"));
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    TstAdminStores t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_adminstores.moc"
