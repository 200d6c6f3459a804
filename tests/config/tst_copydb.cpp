// The connection dialog's "copy the current database": the copy into what the dialog names,
// the question before replacing, cancelling from the progress window, and switching over.
#include "testdb.h"
#include "testhome.h"

#include "config/copydbfrm.h"
#include "config/dbconfiger.h"
#include "config/dbconfigfrm.h"
#include "data/connectionstring.h"
#include "data/schema.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

namespace {

// Fills the dialog's page for the test database `cs`.
void EnterTarget(TDBConfigFrm& dialog, const QString& cs)
{
    // Selects the page for the target's driver and fills its fields, so CopyClick reads the target
    // from the widgets as a user would enter it.
    const TConnectionString c(cs);
    auto edit = [&](const char* name, const QString& text) { dialog.findChild<QLineEdit*>(name)->setText(text); };
    if (c.Driver() == TDriverKind::SQLite) {
        dialog.findChild<QComboBox*>("ComboBox1")->setCurrentIndex(TDBConfiger::SQLiteFile);
        dialog.findChild<QCheckBox*>("jetDefaultCheckBox1")->setChecked(false);
        edit("jetfileEdit1", c.DataSource());
    } else {
        dialog.findChild<QComboBox*>("ComboBox1")->setCurrentIndex(TDBConfiger::PostgreSQL);
        edit("pgServerEdit1", c.DataSource());
        // 5432 is used when the connection string names no port.
        edit("pgPortEdit1", QString::number(c.Port(5432)));
        edit("pgDbEdit1", c.Catalog());
        edit("pgUserEdit1", c.User());
        edit("pgPwEdit1", c.Password());
    }
}

// Returns -1 if opening or counting fails, so a comparison with a real count fails visibly.
qint64 Clients(const QString& cs)
{
    TDatabase db;
    if (!db.OpenQuietly(cs, false).isEmpty())
        return -1;
    QSqlQuery q(db.Connection());
    return q.exec("select count(*) from client") && q.next() ? q.value(0).toLongLong() : -1;
}

// A failed open yields {"cannot open"}, which never equals the empty list the cancel test expects.
QStringList Tables(const QString& cs)
{
    TDatabase db;
    if (!db.OpenQuietly(cs, false).isEmpty())
        return {"cannot open"};
    return TSchema::PresentSystemTables(db);
}

} // namespace

class TstCopyDb : public QObject
{
    Q_OBJECT
private slots:
    // Every test runs once per backend row, sqlite and postgresql.
    void initTestCase_data() { AddBackendRows(); }
    // Clears a hook left behind by a test that failed before its own cleanup ran.
    void cleanup() { SetModalHook(nullptr); }

    // The target is created without tables, while TTestHome connects a new SQLite system database
    // as the source.
    void copiesAndSwitchesOver()
    {
        TEST_DATABASE(target, false);
        TTestHome home;
        QVERIFY(home.ok);
        TDatabase::Instance().Execute("insert into client (Id, Name) values (1, '第一个客户')");
        TFakeMessages messages;
        // Accepting every dialog lets the progress window run the copy to its end.
        SetModalHook([](QDialog*) { return int(QDialog::Accepted); });
        // First Yes confirms the copy, second Yes accepts the offer to switch over.
        messages.answers = {TMessageService::Yes, TMessageService::Yes};
        TDBConfigFrm dialog;
        EnterTarget(dialog, target.ConnectionString());
        dialog.CopyClick();
        QVERIFY2(messages.texts.size() == 2 && messages.texts.at(1).contains("校验一致"),
                 qPrintable(messages.texts.join("\n---\n")));
        // A running program keeps its database until restarted, and the offer says so.
        QVERIFY2(messages.texts.at(1).contains("重新启动"), qPrintable(messages.texts.at(1)));
        // The password never shows in the question.
        const QString password = TConnectionString(target.ConnectionString()).Password();
        if (!password.isEmpty())
            QVERIFY(!messages.texts.at(0).contains(password));
        QCOMPARE(Clients(target.ConnectionString()), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        TDBConfiger stored;
        // Switching over stores the target's provider in the configuration.
        QCOMPARE(stored.providerIdx, TConnectionString(target.ConnectionString()).Driver() == TDriverKind::SQLite
                                         ? int(TDBConfiger::SQLiteFile)
                                         : int(TDBConfiger::PostgreSQL));

        // Again: the target now holds the tables, and declining to replace them changes nothing.
        TDatabase::Instance().Execute("insert into client (Id, Name) values (2, '第二个客户')");
        messages.texts.clear();
        // Yes to copy, then No when asked to replace the tables already there.
        messages.answers = {TMessageService::Yes, TMessageService::No};
        TDBConfigFrm again;
        EnterTarget(again, target.ConnectionString());
        again.CopyClick();
        QCOMPARE(messages.texts.size(), 2);
        QVERIFY(messages.texts.at(1).contains("替换这些表吗"));
        // Still 1 although the source now holds 2 clients, so declining wrote nothing.
        QCOMPARE(Clients(target.ConnectionString()), 1);

        // Replacing them copies again.
        messages.texts.clear();
        // Copy, replace, then decline switching over; the third text reports the replacement.
        messages.answers = {TMessageService::Yes, TMessageService::Yes, TMessageService::No};
        again.CopyClick();
        QVERIFY2(messages.texts.size() == 3 && messages.texts.at(2).contains("已替换"),
                 qPrintable(messages.texts.join("\n---\n")));
        QCOMPARE(Clients(target.ConnectionString()), 2);
    }

    // 取消 in the progress window stops the copy; the target keeps none of the system's tables and
    // the workstation stays where it was.
    void cancelFromTheProgressWindow()
    {
        TEST_DATABASE(target, false);
        TTestHome home;
        QVERIFY(home.ok);
        TFakeMessages messages;
        // Rejecting the progress window stands for pressing 取消 there; every other dialog is
        // rejected too.
        SetModalHook([](QDialog* d) {
            if (auto* copy = qobject_cast<TCopyDatabaseFrm*>(d))
                copy->reject();
            return int(QDialog::Rejected);
        });
        // Only the copy question is answered; the cancellation notice takes the default.
        messages.answers = {TMessageService::Yes};
        TDBConfigFrm dialog;
        const int providerBefore = TDBConfiger().providerIdx;
        EnterTarget(dialog, target.ConnectionString());
        dialog.CopyClick();
        QCOMPARE(messages.texts.size(), 2);
        QVERIFY2(messages.texts.at(1).contains("复制已取消"), qPrintable(messages.texts.at(1)));
        QCOMPARE(Tables(target.ConnectionString()), QStringList());
        QCOMPARE(TDBConfiger().providerIdx, providerBefore);
    }

    // A port that is no number is reported and the entries stay.
    void badPortLosesNothing()
    {
        // Checking the port needs no server, so the postgresql row is skipped.
        QFETCH_GLOBAL(QString, backend);
        if (backend != "sqlite")
            QSKIP("no server involved");
        TTestHome home;
        TFakeMessages messages;
        TDBConfigFrm dialog;
        dialog.findChild<QComboBox*>("ComboBox1")->setCurrentIndex(TDBConfiger::PostgreSQL);
        dialog.findChild<QLineEdit*>("pgPortEdit1")->setText("54x2");
        dialog.CopyClick();
        // The whole message list is this one text, so no copy question was asked.
        QCOMPARE(messages.texts, QStringList({"\"54x2\" 不是有效的整数值。"}));
        QCOMPARE(dialog.findChild<QLineEdit*>("pgPortEdit1")->text(), QString("54x2"));
        QVERIFY(dialog.result() != int(QDialog::Accepted));
    }
};

QTEST_MAIN(TstCopyDb)
#include "tst_copydb.moc"
