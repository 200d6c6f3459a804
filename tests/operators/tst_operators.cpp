/*
 * Tests operator rights, password hashing, login, password change and operator administration
 * against a test database and a captured message service. The two helpers read a stored password
 * back and drive the login dialog without showing it. Tests that open dialogs install a modal
 * hook: it fills the fields, calls accept, and returns the result the real dialog would have
 * given. TTestHome and TFakeMessages are created at the start of most tests, before anything that
 * touches the database or shows a message.
 */
#include "testapp.h"
#include "widgets/modal.h"
#include "data/errors.h"
#include "config/inifile.h"
#include "data/recordset.h"
#include "operators/loginfrm.h"
#include "operators/operator.h"
#include "operators/operatoreditorfrm.h"
#include "operators/operatorcommands.h"
#include "operators/operatorset.h"
#include "operators/operatorsfrm.h"
#include "operators/passwordchangerfrm.h"
#include "operators/passwordhash.h"
#include "operators/rights.h"
#include "testdb.h"
#include "testhome.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace {

// Reads the raw Password column, so a test can tell a plain password from a hash and check that a
// failed attempt leaves it unchanged.
QString StoredPassword(const QString& loginId)
{
    TRecordSet rs;
    rs.Open("select [Password] from operator where LoginId=:L", {MakeParam("L", loginId)});
    return rs.DataSet()->Field(0)->AsString();
}

// Runs the login dialog with the given entries; returns whether it closed with OK.
bool TryLogin(const QString& id, const QString& password)
{
    // Calling accept() directly runs the dialog's check without an event loop. The result is
    // Accepted only when the check let it close.
    TLoginFrm dialog;
    dialog.LoginIdBox()->setEditText(id);
    dialog.PasswordEdit()->setText(password);
    dialog.accept();
    return dialog.result() == QDialog::Accepted;
}

} // namespace

class TstOperators : public QObject
{
    Q_OBJECT
private slots:
    void rightsText_data();
    void rightsText();
    void requireRight();
    void passwordHash();
    void login();
    void legacyPlainPasswordIsRehashed();
    void changePassword();
    void administration();
    void editorNeverShowsPasswords();
    void doubleClickTogglesARightOnce();
    void newOperatorNeedsAPassword();
};

void TstOperators::rightsText_data()
{
    // Each row pairs a login and a Rights string with one right number and whether HasRight should
    // grant it.
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<int>("right");
    QTest::addColumn<bool>("granted");
    // Rights are stored with a comma on each side of every number, so ",1," cannot match inside
    // ",10,". Rows 1, 10, 11, 10001 and 100001 check that only whole numbers match.
    QTest::newRow("1 is not inside 10") << "wang" << ",10,,11," << 1 << false;
    QTest::newRow("10") << "wang" << ",10,,11," << 10 << true;
    QTest::newRow("11") << "wang" << ",10,,11," << 11 << true;
    QTest::newRow("100001 as stored") << "wang" << ",100001," << 100001 << true;
    QTest::newRow("10001 is not 100001") << "wang" << ",100001," << 10001 << false;
    // The login "sa" is granted every right even with an empty Rights string. The check is
    // case-sensitive, so "SA" gets none, and an empty login gets none.
    QTest::newRow("sa holds every right") << "sa" << "" << 15 << true;
    QTest::newRow("SA is not sa") << "SA" << "" << 15 << false;
    QTest::newRow("nobody logged in") << "" << "" << 1 << false;
}

void TstOperators::rightsText()
{
    QFETCH(QString, login);
    QFETCH(QString, rights);
    QFETCH(int, right);
    QFETCH(bool, granted);
    TOperator op;
    op.LoginId = login;
    op.Rights = rights;
    QCOMPARE(op.HasRight(right), granted);
    // Rights::Text writes the same comma-wrapped form HasRight reads: {10, 11} gives ",10,,11,".
    QCOMPARE(Rights::Text({10, 11}), QString(",10,,11,"));
    // The rights table has 24 entries, and entry 16 carries the six-digit number 100001.
    QCOMPARE(Rights::All().size(), 24);
    QCOMPARE(Rights::All().at(16).Number, 100001);
}

void TstOperators::requireRight()
{
    // Created first so that the refusal message below is captured and not shown.
    TFakeMessages messages;
    TOperator op;
    op.LoginId = "wang";
    op.Rights = ",10,";
    QVERIFY(op.RequireRight(10));
    // With false, a missing right shows a message ending in the right number in brackets and
    // returns false. With true, it throws EAbort instead.
    QVERIFY(!op.RequireRight(15, false));
    QCOMPARE(messages.texts.last(), QString("\r\n对不起,您没有该功能的操作权限,请与管理员联系(15).\t"));
    QVERIFY_THROWS_EXCEPTION(EAbort, op.RequireRight(15, true));
}

void TstOperators::passwordHash()
{
    // The input mixes non-ASCII text and a space, so the test covers hashing of the UTF-8 form.
    // The check that the hash does not contain the text shows the password is not embedded in
    // readable form.
    const QString hash = PasswordHash::Make("秘密 pw");
    QVERIFY(PasswordHash::IsHash(hash));
    QVERIFY(!hash.contains("秘密"));
    QVERIFY(PasswordHash::Verify("秘密 pw", hash));
    QVERIFY(!PasswordHash::Verify("秘密 PW", hash));
    // Two hashes of the same input differ, so each hash carries its own random salt.
    QVERIFY(PasswordHash::Make("x") != PasswordHash::Make("x")); // salted
    QVERIFY(!PasswordHash::IsHash("plain"));
    // A plain string is not a hash, so Verify fails even when it equals the password.
    QVERIFY(!PasswordHash::Verify("plain", "plain"));

    // A stored iteration count out of the sane range is damaged: it matches no password, not
    // even the one it was made from, and is no plain password either.
    const QStringList parts = hash.split('$');
    // The hash has the form scheme$count$salt$key. The salt is reused so that only the count
    // differs from a real hash.
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    for (const int count : {0, 1, 999, 2000000000}) {
        // Deriving with 0 or 2000000000 iterations cannot be done, so those keys are made with 1
        // iteration. Counts 1 and 999 are real PBKDF2 keys of "pw" for their stated count, yet
        // Verify must still refuse them.
        const int made = count == 1 || count == 999 ? count : 1; // what deriving it took
        const QByteArray key =
            QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "pw", salt, made, 32);
        const QString damaged = QString("pbkdf2-sha256$%1$%2$%3")
                                    .arg(count)
                                    .arg(parts[2], QString::fromLatin1(key.toBase64()));
        QVERIFY(PasswordHash::IsHash(damaged));
        QVERIFY(!PasswordHash::Verify("pw", damaged));
        TOperator op;
        op.LoginId = "wang";
        op.Password = damaged;
        // The damaged hash is stored as the password and then also typed in as the password. It
        // must not match as a hash, and it must not fall back to a plain-text comparison either.
        QVERIFY(!op.CheckPassword(damaged));
    }
    // A count with more digits than fits in an int must be refused, not wrapped round into a
    // usable number.
    QVERIFY(!PasswordHash::Verify("pw", "pbkdf2-sha256$99999999999$" + parts[2] + "$x"));
}

void TstOperators::login()
{
    // Gives the test a fresh home directory with its own cfg.ini and database. The test checks
    // that home.ok is true before going on.
    TTestHome home;
    QVERIFY(home.ok);
    TFakeMessages messages;
    TOperatorSet ops;
    // AddOperator takes the login, the password, a display name, two empty values and the rights
    // string.
    ops.AddOperator("wang", "w1", "王", "", "", ",10,");
    {
        TLoginFrm dialog;
        QCOMPARE(dialog.LoginIdBox()->currentText(), QString("sa")); // no LastLoginId yet
        QCOMPARE(dialog.LoginIdBox()->count(), 1);                    // sa is not listed
    }
    QVERIFY(!TryLogin("nobody", "x"));
    // The password check is case-sensitive: "W1" is refused for "w1".
    QVERIFY(!TryLogin("wang", "W1"));
    QVERIFY(CurrentOperator().LoginId.isEmpty());
    // The default "none" comes back, so failed attempts write no LastLoginId to cfg.ini.
    QCOMPARE(TIniFile(home.File("cfg.ini")).ReadString("Login", "LastLoginId", "none"), QString("none"));
    QVERIFY(TryLogin("wang", "w1"));
    QCOMPARE(CurrentOperator().LoginId, QString("wang"));
    QVERIFY(CurrentOperator().HasRight(10));
    // A successful login sets the current operator and stores LastLoginId. The next dialog
    // preselects that value.
    QCOMPARE(TIniFile(home.File("cfg.ini")).ReadString("Login", "LastLoginId", "none"), QString("wang"));
    {
        TLoginFrm dialog;
        QCOMPARE(dialog.LoginIdBox()->currentText(), QString("wang"));
        // A failed attempt keeps the dialog open with the password selected.
        dialog.show();
        dialog.PasswordEdit()->setText("bad");
        // The dialog is shown here, so a refused accept leaves it visible, unlike the hidden
        // dialog inside TryLogin.
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.PasswordEdit()->selectedText(), QString("bad"));
    }
    // None of the refused logins above went through the message service.
    QCOMPARE(messages.texts, QStringList());
}

void TstOperators::legacyPlainPasswordIsRehashed()
{
    TTestHome home;
    TFakeMessages messages;
    // Inserted straight into the table, so the password sits as plain text, the way older rows
    // hold it.
    TDatabase::Instance().Execute("insert into operator(LoginId,[Password],Rights) values ('li','old',',1,')");
    QVERIFY(!TryLogin("li", "wrong"));
    // A wrong attempt leaves the plain value as it is. Only a successful check replaces it with a
    // hash.
    QCOMPARE(StoredPassword("li"), QString("old"));
    QVERIFY(TryLogin("li", "old"));
    QVERIFY(PasswordHash::IsHash(StoredPassword("li")));
    QVERIFY(TryLogin("li", "old")); // and again, now against the hash
    // The supplied sa has an empty password, stored hashed after its first login.
    QVERIFY(TryLogin("sa", ""));
    QVERIFY(PasswordHash::Verify("", StoredPassword("sa")));
}

void TstOperators::changePassword()
{
    TTestHome home;
    TFakeMessages messages;
    TOperatorSet().AddOperator("wang", "w1", "", "", "", "");
    CurrentOperator().LoadByLoginId("wang");
    int round = 0;
    // The hook runs each time the password dialog would be shown modally, and its return value
    // stands in for exec(). Round 1 gives a wrong current password and two different new ones.
    // Round 2 gives the right current password.
    SetModalHook([&](QDialog* d) {
        auto* dialog = static_cast<TPasswordChangerFrm*>(d);
        ++round;
        dialog->findChild<QLineEdit*>("edtPassword1")->setText(round == 1 ? "wrong" : "w1");
        dialog->findChild<QLineEdit*>("edtNewPassword1")->setText("n2");
        dialog->findChild<QLineEdit*>("edtNewPassword2")->setText(round == 1 ? "n3" : "n2");
        dialog->accept();
        if (round == 1) { // the new passwords differ: both emptied, the dialog stays
            // QCOMPARE returns from the function it is in when it fails. Wrapping it in a void
            // lambda lets it be used inside a hook that must return an int.
            [&] {
                QCOMPARE(dialog->result(), int(QDialog::Rejected));
                QCOMPARE(dialog->findChild<QLineEdit*>("edtNewPassword1")->text(), QString());
                QCOMPARE(dialog->findChild<QLineEdit*>("edtNewPassword2")->text(), QString());
            }();
            dialog->findChild<QLineEdit*>("edtNewPassword1")->setText("n2");
            dialog->findChild<QLineEdit*>("edtNewPassword2")->setText("n2");
            // This second accept passes the match check but fails on the current password.
            // ChangePassword then reopens the dialog, which is round 2.
            dialog->accept();
        }
        return dialog->result();
    });
    OperatorCommands::ChangePassword(CurrentOperator());
    QCOMPARE(round, 2);
    // The messages come in the order of the checks: the new passwords differ, then the current
    // password is wrong, then the change succeeds. Only the first message lacks the CRLF and tab
    // wrapping.
    QCOMPARE(messages.texts.at(0), QString("两次输入的新密码不一样,请确认并重新输入."));
    QCOMPARE(messages.texts.at(1), QString("\r\n当前密码验证失败,请确认并重新输入.\t"));
    QCOMPARE(messages.texts.at(2), QString("\r\n密码更改成功! 下次登陆时请使用新密码.\t"));
    QVERIFY(PasswordHash::Verify("n2", StoredPassword("wang")));
    // No operator sets an empty password; the stored one stays.
    try {
        // Called directly, without the dialog, to show that the empty-password rule holds below
        // the UI as an EError.
        CurrentOperator().UpdatePassword(QString());
        QFAIL("no error raised");
    } catch (const EError& e) {
        QCOMPARE(e.Message(), QString("新密码不能为空,请输入新密码."));
    }
    QVERIFY(PasswordHash::Verify("n2", StoredPassword("wang")));
}

void TstOperators::administration()
{
    TTestHome home;
    TFakeMessages messages;
    TOperatorsFrm list;
    // The test fills the editor's rights list itself from Rights::All, one row per right.
    for (const TRight& r : Rights::All())
        list.EditorFrm()->AddRight(r.Name, r.Number);
    TOperatorEditorFrm* editor = list.EditorFrm();
    QCOMPARE(editor->RightsList()->count(), 24);
    // The list starts empty, so no operator other than sa exists yet.
    QCOMPARE(list.Icons()->count(), 0); // sa is never listed

    // Add: an empty login is refused, then a good entry goes in.
    int step = 0;
    SetModalHook([&](QDialog*) {
        ++step;
        if (step == 1) {
            // Accepting with an empty login shows the message and leaves the editor open. The same
            // hook call then fills the fields and accepts again.
            editor->accept(); // empty login name
            [&] { QCOMPARE(messages.texts.last(), QString("\r\n必须填写登陆名.\t")); }();
        }
        editor->findChild<QLineEdit*>("edtUserId1")->setText("zhao");
        editor->SetPasswd("p1");
        editor->SetEmpName("赵");
        editor->SetRights(",10,,11,");
        editor->accept();
        return editor->result();
    });
    // A single AddClick covers both accepts above, because the refused one does not close the
    // editor.
    list.AddClick();
    QCOMPARE(list.Icons()->count(), 1);
    TOperator zhao;
    zhao.LoadByLoginId("zhao");
    QCOMPARE(zhao.Rights, QString(",10,,11,"));
    QVERIFY(zhao.CheckPassword("p1"));

    // Properties: the login name locked, the rights shown, the password kept when left empty.
    list.Icons()->setCurrentRow(0);
    list.Icons()->item(0)->setSelected(true);
    SetModalHook([&](QDialog*) {
        [&] {
            QVERIFY(!editor->findChild<QLineEdit*>("edtUserId1")->isEnabled());
            QCOMPARE(editor->Rights(), QString(",10,,11,"));
            // The stored hash is never loaded into the editor. Leaving the field empty on accept
            // keeps the old password, as CheckPassword("p1") shows below.
            QCOMPARE(editor->Passwd(), QString());
        }();
        editor->SetEmpName("赵六");
        editor->SetRights(",15,");
        editor->accept();
        return editor->result();
    });
    list.PropertiesClick();
    zhao.LoadByLoginId("zhao");
    QCOMPARE(zhao.Name, QString("赵六"));
    QCOMPARE(zhao.Rights, QString(",15,"));
    QVERIFY(zhao.CheckPassword("p1"));

    // After an edit, add starts from a clean editor.
    SetModalHook([&](QDialog*) {
        [&] {
            QVERIFY(editor->findChild<QLineEdit*>("edtUserId1")->isEnabled());
            QCOMPARE(editor->UserId(), QString());
            QCOMPARE(editor->EmpName(), QString());
            QCOMPARE(editor->Rights(), QString());
        }();
        // Returning Rejected cancels the add, so only the cleared state of the editor is checked.
        return int(QDialog::Rejected);
    });
    list.AddClick();

    // A duplicate login name is refused by the table, shown, and the editor opens again.
    step = 0;
    SetModalHook([&](QDialog*) {
        // The first call tries the existing login "zhao". The database refuses it, and the failure
        // message includes the insert statement. The editor then reopens, and the second call
        // cancels.
        if (++step > 1)
            return int(QDialog::Rejected);
        editor->findChild<QLineEdit*>("edtUserId1")->setText("zhao");
        editor->accept();
        return editor->result();
    });
    list.AddClick();
    QCOMPARE(step, 2);
    QVERIFY(messages.texts.last().contains("insert into operator"));

    // Delete asks first.
    list.Icons()->setCurrentRow(0);
    list.Icons()->item(0)->setSelected(true);
    // Queued answer for the delete confirmation. Ok lets the delete go ahead.
    messages.answers << TMessageService::Ok;
    list.DeleteClick();
    QCOMPARE(list.Icons()->count(), 0);
    zhao.LoadByLoginId("zhao");
    QVERIFY(zhao.LoginId.isEmpty());
    // The last hook is still installed, so a dialog opened here would be cancelled. The call only
    // shows that nothing selected is handled without error.
    list.PropertiesClick(); // nothing selected: nothing happens
}

void TstOperators::editorNeverShowsPasswords()
{
    TTestHome home;
    TFakeMessages messages;
    TOperatorSet().AddOperator("qian", "secret", "", "", "", "");
    TOperatorsFrm list;
    list.Icons()->setCurrentRow(0);
    list.Icons()->item(0)->setSelected(true);
    // Starts as "x" so the comparison fails if the hook never runs.
    QString shown = "x";
    SetModalHook([&](QDialog*) {
        shown = list.EditorFrm()->findChild<QLineEdit*>("edtPassword1")->text();
        return int(QDialog::Rejected);
    });
    list.PropertiesClick();
    QCOMPARE(shown, QString());
}

void TstOperators::doubleClickTogglesARightOnce()
{
    TOperatorEditorFrm editor;
    editor.AddRight("打印导出", 4);
    editor.show();
    // A real window is needed so that double clicks reach the list viewport.
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    auto* list = editor.findChild<QListWidget*>("CheckListBox1");
    // The last row is the one added just above, after any rows the editor adds on its own.
    QListWidgetItem* item = list->item(list->count() - 1);
    const QRect rect = list->visualItemRect(item);
    // On the caption and on the check box alike: one double click, one change.
    for (const QPoint at : {QPoint(rect.left() + 60, rect.center().y()), QPoint(rect.left() + 8, rect.center().y())}) {
        const Qt::CheckState before = item->checkState();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QVERIFY2(item->checkState() != before, qPrintable(QString("at x=%1").arg(at.x())));
    }
}

void TstOperators::newOperatorNeedsAPassword()
{
    TTestHome home;
    TFakeMessages messages;
    TOperatorsFrm list;
    TOperatorEditorFrm* editor = list.EditorFrm();
    // Each add starts at the login name, even after the last one ended elsewhere; an empty
    // password is refused with the focus on it.
    QStringList focusOnShow;
    int step = 0;
    SetModalHook([&](QDialog*) {
        // Showing the editor briefly makes focusWidget report where the focus starts on each add.
        editor->show();
        focusOnShow << (editor->focusWidget() ? editor->focusWidget()->objectName() : QString());
        editor->hide();
        if (++step == 1) {
            editor->findChild<QLineEdit*>("edtUserId1")->setText("qian");
            editor->accept(); // no password
            focusOnShow << editor->focusWidget()->objectName();
            // Focus is moved away to the rights list so that the next add must put it back on the
            // login field itself.
            editor->RightsList()->setFocus();
            return int(QDialog::Rejected);
        }
        return int(QDialog::Rejected);
    });
    list.AddClick();
    list.AddClick();
    // The expected order is: the login field on the first show, the password field after the
    // refused accept, and the login field again on the second show.
    QCOMPARE(focusOnShow, QStringList({"edtUserId1", "edtPassword1", "edtUserId1"}));
    QVERIFY(messages.texts.join("|").contains("密码不能为空."));
    TRecordSet check;
    // Open returns 0 here, so the refused add wrote no row for "qian".
    QCOMPARE(check.Open("select * from operator where LoginId='qian'"), 0);
}

int main(int argc, char* argv[])
{
    // The test application object must exist before qExec creates any widgets.
    TTestApplication app(argc, argv);
    TstOperators t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_operators.moc"
