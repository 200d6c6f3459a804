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

    // A text longer than its column is refused before the server sees it, alike on every
    // server, with a message naming the field; the stored row stays as it was.
    const struct {
        QString TCompany::*member;
        int width;
        const char* caption;
        const char* column;
    } tooLong[] = {{&TCompany::CompanyName, 100, "企业名称", "CompanyName"},
                   {&TCompany::Manager, 50, "负责人", "Manager"},
                   {&TCompany::Tel, 50, "联系电话", "Tel"},
                   {&TCompany::Fax, 50, "传真号码", "Fax"},
                   {&TCompany::Address, 100, "地址", "Address"},
                   {&TCompany::Zip, 10, "邮编", "Zip"}};
    for (const auto& field : tooLong) {
        TCompany edited = loaded;
        edited.*field.member = QString(field.width, QChar(u'模')); // the full width still fits
        edited.Save();
        edited.*field.member += "1";
        try {
            edited.Save();
            QFAIL(qPrintable(QString(field.column) + ": a text longer than its column was written"));
        } catch (const EDatabaseError& e) {
            QFAIL(qPrintable(QString(field.column) + ": the server refused it: " + e.Message()));
        } catch (const EError& e) {
            QVERIFY2(e.Message().contains(QString::fromUtf8(field.caption)), qPrintable(e.Message()));
            QCOMPARE(e.Field(), QString(field.column));
        }
        TCompany stored;
        stored.Load();
        QCOMPARE(stored.*field.member, QString(field.width, QChar(u'模')));
        edited.*field.member = loaded.*field.member;
        edited.Save();
    }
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
