/*
 * Tests the company profile and its information dialog. IsFilled's length threshold comes from
 * table rows. EditInfo is driven through a modal hook that inspects TCompanyInfoFrm, fills its
 * fields and accepts or rejects instead of running a modal loop. What EditInfo stored is then
 * checked through a fresh TCompany::Load or a direct query on the Company table, and error boxes
 * are counted through TFakeMessages.
 */
#include "admin/company.h"
#include "admin/companyinfofrm.h"
#include "testapp.h"
#include "widgets/modal.h"
#include "data/recordset.h"
#include "testdb.h"
#include "testhome.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class TstAdmin : public QObject
{
    Q_OBJECT
private slots:
    void isFilled_data();
    void isFilled();
    void firstSaveInsertsTheRow();
    void readOnlyStoresNothing();
    void failedSaveShowsAndKeepsEntries();
};

void TstAdmin::isFilled_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("filled");
    // The rows place the threshold at 8 bytes, with each Chinese character counting as two. Seven
    // Latin letters, or 3 Chinese plus 1 Latin, make 7 and are not filled; eight Latin letters, or
    // 4 Chinese, make 8 and are.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("7 latin bytes") << "Chengla" << false;
    QTest::newRow("8 latin bytes") << "Chenglan" << true;
    QTest::newRow("3 chinese + 1 latin = 7 bytes") << "澄岚仪A" << false;
    QTest::newRow("4 chinese = 8 bytes") << "澄岚仪器" << true;
}

void TstAdmin::isFilled()
{
    QFETCH(QString, name);
    QFETCH(bool, filled);
    TCompany c;
    c.CompanyName = name;
    QCOMPARE(c.IsFilled(), filled);
}

void TstAdmin::firstSaveInsertsTheRow()
{
    TTestHome home;
    TFakeMessages messages;
    TCompany company;
    company.Load(); // no row: stays empty
    QCOMPARE(company.CompanyName, QString());
    QVERIFY(!company.Exists());
    // The hook returns result() after accept(), which is QDialog::Accepted, and EditInfo takes
    // that as the dialog's answer.
    SetModalHook([](QDialog* d) {
        auto* dialog = static_cast<TCompanyInfoFrm*>(d);
        dialog->CompanyEdit()->setText("澄岚仪器有限公司");
        dialog->findChild<QLineEdit*>("EdtLawMan1")->setText("张经理");
        dialog->accept();
        return dialog->result();
    });
    EditInfo(company, false);
    TCompany stored;
    stored.Load();
    QCOMPARE(stored.CompanyName, QString("澄岚仪器有限公司"));
    QCOMPARE(stored.Manager, QString("张经理"));
    QCOMPARE(stored.Updated, false);
    TRecordSet rs;
    QCOMPARE(rs.Open("select Id from Company"), 1);
    // One row with Id 0 exists. The second EditInfo below must update it, not add another row.
    QCOMPARE(rs.DataSet()->Field(0)->AsInteger(), 0);
    // A second save updates the same row.
    EditInfo(company, false);
    QCOMPARE(rs.Open("select Id from Company"), 1);
}

void TstAdmin::readOnlyStoresNothing()
{
    TTestHome home;
    TFakeMessages messages;
    TCompany company;
    bool okEnabled = true;
    SetModalHook([&](QDialog* d) {
        auto* dialog = static_cast<TCompanyInfoFrm*>(d);
        // The enabled state is read inside the hook because the dialog lives only while EditInfo
        // runs.
        okEnabled = dialog->OkButton()->isEnabled();
        dialog->CompanyEdit()->setText("changed");
        dialog->accept(); // Ctrl+Enter still closes, and nothing is stored
        return dialog->result();
    });
    EditInfo(company, true);
    QVERIFY(!okEnabled);
    QVERIFY(!company.Exists());
    QCOMPARE(company.CompanyName, QString());
}

void TstAdmin::failedSaveShowsAndKeepsEntries()
{
    TTestHome home;
    TFakeMessages messages;
    TDatabase::Instance().Execute("drop table Company");
    // The table is recreated with a check limiting CompanyName to four characters, so inserting a
    // longer name fails in the database.
    TDatabase::Instance().Execute("create table Company (Id integer primary key, CompanyName varchar(4) check (length(CompanyName) <= 4), "
                                  "Manager text, Tel text, Fax text, Address text, Zip text, Profile text, Updated boolean)");
    TCompany company;
    int shown = 0;
    QString entryOnSecondShow;
    SetModalHook([&](QDialog* d) {
        auto* dialog = static_cast<TCompanyInfoFrm*>(d);
        // The first show enters a name that is too long and accepts, and the failed save shows the
        // dialog again. The second show records what the edit holds and rejects, which ends the
        // loop.
        if (++shown == 2) {
            entryOnSecondShow = dialog->CompanyEdit()->text();
            return int(QDialog::Rejected);
        }
        dialog->CompanyEdit()->setText("much too long a name");
        dialog->accept();
        return dialog->result();
    });
    EditInfo(company, false);
    QCOMPARE(shown, 2);
    QCOMPARE(entryOnSecondShow, QString("much too long a name"));
    // Exactly one error box, and its text carries the failed insert statement.
    QCOMPARE(messages.texts.size(), 1);
    QVERIFY(messages.texts[0].contains("insert into Company"));
    QCOMPARE(company.CompanyName, QString()); // still what is stored
}

int main(int argc, char* argv[])
{
    TTestApplication app(argc, argv);
    TstAdmin t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_admin.moc"
