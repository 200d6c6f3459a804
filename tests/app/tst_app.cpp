#include "admin/companyinfofrm.h"
#include "app/afrm.h"
#include "app/mainfrm.h"
#include "data/keyvalue.h"
#include "operators/loginfrm.h"
#include "operators/operator.h"
#include "operators/operatorset.h"
#include "support/feedbackfrm.h"
#include "support/tipsfrm.h"
#include "testhome.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QPushButton>
#include "app/application.h"
#include "app/dbconfigfrm.h"
#include "app/helpbrowser.h"
#include "app/modal.h"
#include "app/product.h"
#include "app/startup.h"
#include "data/database.h"
#include "data/dbconfiger.h"
#include "data/errors.h"
#include "data/homefolder.h"
#include "data/inifile.h"
#include "data/schema.h"
#include "testdb.h"

#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

namespace {

struct THome {
    THome() { HomeFolder::SetOverride(dir.path()); }
    ~THome()
    {
        SetModalHook(nullptr);
        HomeFolder::SetOverride(QString());
    }
    QString File(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// Stored settings that point at a database file that is not there.
void StoreMissingFile(const QString& file)
{
    TDBConfiger cfg;
    cfg.providerIdx = TDBConfiger::SQLiteFile;
    cfg.defaultCon = false;
    cfg.jetfile = file;
    cfg.SaveSettings();
}

class TThrower : public QObject
{
public:
    enum Kind { Error, Abort, Std } kind = Error;
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        if (kind == Abort)
            throw EAbort();
        if (kind == Std)
            throw std::runtime_error("bad thing");
        throw EError("保存失败");
    }
};

} // namespace

class TstApp : public QObject
{
    Q_OBJECT
private slots:
    void buildString();
    void storedSettingsConnectWithoutDialog();
    void failureShowsMessageAndDialogAgain();
    void dialogFixesTheSettings();
    void portThatIsNoNumber();
    void uncaughtErrorsAreShown();
    void dialogKeys();
    void helpPages();
    void toolWindowFreesItself();
    void mainWindowStatusAndRelogin();
    void editMenuAndViewToggles();
    void guardedCommands();
    void closeProcessing();
    void firstPrompts();
};

void TstApp::buildString()
{
    QCOMPARE(Product::MakeBuildString(false, QString()), QString("Build061225"));
    THome home;
    TStartup::ReadPublisherSettings();
    QCOMPARE(Product::CurrentBuild(), QString("Build061225"));
    TIniFile ini(home.File("cfg.ini"));
    ini.WriteInteger("db", "providerIdx", 1);
    TStartup::ReadPublisherSettings();
    QCOMPARE(Product::CurrentBuild(), QString("(Build061225)"));
    ini.WriteString("publish", "b", "X1");
    ini.WriteString("publish", "a", "kept");
    TStartup::ReadPublisherSettings();
    QCOMPARE(Product::CurrentBuild(), QString("(Build061225X1)"));
    QCOMPARE(Product::PublisherA(), QString("kept"));
}

void TstApp::storedSettingsConnectWithoutDialog()
{
    THome home;
    TFakeMessages messages;
    int shown = 0;
    SetModalHook([&](QDialog*) { return ++shown, int(QDialog::Rejected); });
    // No cfg.ini at all: the default database, made on the spot.
    QVERIFY(TStartup::ConnectLoop(nullptr));
    QCOMPARE(shown, 0);
    QCOMPARE(TDatabase::Instance().DataSourceName(), HomeFolder::DefaultDatabase());
    TDatabase::Instance().SetConnected(false);
    // The second start, after a login wrote its section into a new cfg.ini: the same database.
    QVERIFY(TIniFile(home.File("cfg.ini")).WriteString("Login", "LastLoginId", "sa"));
    QVERIFY(TStartup::ConnectLoop(nullptr));
    QCOMPARE(shown, 0);
    QCOMPARE(TDatabase::Instance().DataSourceName(), HomeFolder::DefaultDatabase());
    QCOMPARE(messages.texts, QStringList());
    TDatabase::Instance().SetConnected(false);
}

void TstApp::failureShowsMessageAndDialogAgain()
{
    THome home;
    TFakeMessages messages;
    StoreMissingFile(home.File("missing.db"));
    int shown = 0;
    SetModalHook([&](QDialog* dialog) {
        ++shown;
        auto* config = qobject_cast<TDBConfigFrm*>(dialog);
        if (!config)
            return int(QDialog::Rejected);
        if (shown == 1) { // OK with the same wrong settings
            config->OkClick();
            return dialog->result();
        }
        return int(QDialog::Rejected);
    });
    QVERIFY(!TStartup::ConnectLoop(nullptr));
    QCOMPARE(shown, 2);
    QCOMPARE(messages.texts.size(), 2);
    for (const QString& text : messages.texts)
        QVERIFY(text.startsWith("\r\n连接时失败,提示如下:\r\n"));
    QVERIFY(!TDatabase::Instance().IsConnected());
}

void TstApp::dialogFixesTheSettings()
{
    THome home;
    TFakeMessages messages;
    StoreMissingFile(home.File("missing.db"));
    const QString good = home.File("good.db");
    TSchema::CreateDatabase(good);
    SetModalHook([&](QDialog* dialog) {
        auto* config = qobject_cast<TDBConfigFrm*>(dialog);
        dialog->findChild<QLineEdit*>("jetfileEdit1")->setText(good);
        config->OkClick();
        return dialog->result();
    });
    QVERIFY(TStartup::ConnectLoop(nullptr));
    QCOMPARE(TDatabase::Instance().DataSourceName(), good);
    QCOMPARE(messages.texts.size(), 1);
    // The next start finds the new settings.
    TDBConfiger stored;
    QCOMPARE(stored.jetfile, good);
    TDatabase::Instance().SetConnected(false);
}

void TstApp::portThatIsNoNumber()
{
    THome home;
    TFakeMessages messages;
    StoreMissingFile(home.File("before.db"));
    TDBConfigFrm dialog;
    QCOMPARE(dialog.findChild<QLineEdit*>("jetfileEdit1")->text(), home.File("before.db"));
    dialog.findChild<QLineEdit*>("mssqlPortEdit1")->setText("14x3");
    dialog.findChild<QLineEdit*>("jetfileEdit1")->setText(home.File("after.db"));
    dialog.OkClick();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(messages.texts, QStringList({"\"14x3\" 不是有效的整数值。"}));
    QCOMPARE(TDBConfiger().jetfile, home.File("before.db")); // nothing stored
}

void TstApp::uncaughtErrorsAreShown()
{
    TFakeMessages messages;
    int reports = 0;
    SetModalHook([&](QDialog*) { return ++reports, int(QDialog::Rejected); });
    TThrower thrower;
    QEvent event(QEvent::User);

    TApplication::SetErrorReports(false); // before the data module: a plain box
    QCoreApplication::sendEvent(&thrower, &event);
    QCOMPARE(messages.texts, QStringList({"保存失败"}));

    TApplication::SetErrorReports(true);
    QCoreApplication::sendEvent(&thrower, &event);
    QCOMPARE(messages.texts.last(),
             QString("\r\n异常:\r\n\r\n保存失败\r\n\r\n请将此问题发送到我们的网站上,谢谢!"));
    thrower.kind = TThrower::Std;
    QCoreApplication::sendEvent(&thrower, &event);
    QVERIFY(messages.texts.last().contains("bad thing"));
    thrower.kind = TThrower::Abort;
    const int before = int(messages.texts.size());
    QCoreApplication::sendEvent(&thrower, &event); // the silent abort shows nothing
    QCOMPARE(int(messages.texts.size()), before);
    // The program goes on: events still arrive.
    QTimer::singleShot(0, &thrower, [] {});
    QCoreApplication::processEvents();
    TApplication::SetErrorReports(false);
    QCOMPARE(reports, 2); // Yes (the default answer here) opened the error report each time
    SetModalHook(nullptr);
}

void TstApp::dialogKeys()
{
    {
        TADlgFrm dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }
    {
        TADlgFrm dialog;
        auto* first = new QLineEdit(dialog.Body());
        auto* second = new QLineEdit(dialog.Body());
        second->move(0, 30);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Return);
        QCOMPARE(dialog.focusWidget(), second);
        QTest::keyClick(second, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
}

void TstApp::helpPages()
{
    TADlgFrm login;
    login.setObjectName("LoginFrm");
    login.show();
    QVERIFY(QTest::qWaitForWindowActive(&login));
    QTest::keyClick(&login, Qt::Key_F1);
    THelpBrowser* help = THelpBrowser::ShowTopic("main");
    QVERIFY(help->Text().contains("主窗口"));
    login.ShowHelp();
    QVERIFY(help->CurrentPage().endsWith("/help/Login.htm"));
    QVERIFY(help->Text().contains("每次启动程序时都要登陆"));
    TADlgFrm unknown;
    unknown.setObjectName("NoSuchPageFrm");
    unknown.ShowHelp();
    QVERIFY(help->Text().contains("没有找到帮助页面"));
    help->close();
}

void TstApp::toolWindowFreesItself()
{
    QPointer<TWinFrm> window = new TWinFrm;
    window->show();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
}

namespace {
// Answers the login dialog with `id` and `password` (Cancel when `id` is empty).
TModalHook LoginAs(const QString& id, const QString& password)
{
    return [id, password](QDialog* d) {
        auto* login = qobject_cast<TLoginFrm*>(d);
        if (!login || id.isEmpty())
            return int(QDialog::Rejected);
        login->LoginIdBox()->setEditText(id);
        login->PasswordEdit()->setText(password);
        login->accept();
        return login->result();
    };
}
} // namespace

void TstApp::mainWindowStatusAndRelogin()
{
    TTestHome home;
    TFakeMessages messages;
    TOperatorSet().AddOperator("wang", "w1", "", "", "", ",10,");
    TOperatorSet().AddOperator("li", "l1", "", "", "", "");
    TmainFrm main;
    QCOMPARE(main.StatusPanel(0)->text(), HomeFolder::DefaultDatabase());
    SetModalHook(LoginAs("wang", "w1"));
    QVERIFY(main.Login());
    QCOMPARE(main.StatusPanel(1)->text(), QString("wang"));
    SetModalHook(LoginAs("", ""));
    main.ReloginClick(); // cancelled: still wang
    QCOMPARE(main.StatusPanel(1)->text(), QString("wang"));
    QCOMPARE(CurrentOperator().LoginId, QString("wang"));
    SetModalHook(LoginAs("li", "l1"));
    main.ReloginClick();
    QCOMPARE(main.StatusPanel(1)->text(), QString("li"));
    // Panel 0 takes what the other three leave, at any width.
    main.show();
    for (int width : {900, 1300}) {
        main.resize(width, 600);
        QCoreApplication::processEvents();
        QCOMPARE(main.StatusPanel(1)->width(), 50);
        QCOMPARE(main.StatusPanel(3)->width(), 200);
        QVERIFY(main.StatusPanel(0)->width() > width - 50 - 50 - 200 - 60);
    }
    QCOMPARE(main.windowTitle(), QString(" - 网络版 1.2"));
    main.hide();
}

void TstApp::editMenuAndViewToggles()
{
    TTestHome home;
    TmainFrm main;
    for (int i = 0; i < 2; ++i) {
        emit main.EditMenu()->aboutToShow();
        QCOMPARE(main.EditMenu()->actions().size(), 1 + main.ClientListMenu()->actions().size());
    }
    QCOMPARE(main.EditMenu()->actions().at(1)->text(), QString("添加"));
    main.show();
    QAction* status = main.Action("N33");
    QVERIFY(status->isChecked());
    status->trigger();
    QVERIFY(!main.statusBar()->isVisible());
    QVERIFY(!status->isChecked());
    status->trigger();
    QVERIFY(main.statusBar()->isVisible());
    QVERIFY(status->isChecked());
    // The hidden items stay hidden; commands of later windows are there, disabled.
    QVERIFY(!main.Action("N39")->isVisible());
    QVERIFY(!main.Action("N48")->isVisible());
    QVERIFY(!main.Action("N42")->isVisible());
    QVERIFY(!main.Action("N5")->isEnabled());
    main.hide();
}

void TstApp::guardedCommands()
{
    TTestHome home;
    TFakeMessages messages;
    TOperatorSet().AddOperator("wang", "w1", "", "", "", ",10,");
    CurrentOperator().LoadByLoginId("wang");
    TmainFrm main;
    int shown = 0;
    bool okEnabled = true;
    SetModalHook([&](QDialog* d) {
        ++shown;
        if (auto* company = qobject_cast<TCompanyInfoFrm*>(d))
            okEnabled = company->OkButton()->isEnabled();
        return int(QDialog::Rejected);
    });
    // Without right 2 the operator list does not open.
    QVERIFY_THROWS_EXCEPTION(EAbort, main.OperatorsClick());
    QCOMPARE(shown, 0);
    QVERIFY(messages.texts.last().contains("(2)"));
    // Without right 5 the company profile opens read-only.
    main.CompanyClick();
    QCOMPARE(shown, 1);
    QVERIFY(!okEnabled);
    CurrentOperator().LoadByLoginId("sa");
    main.CompanyClick();
    QVERIFY(okEnabled);
    main.OperatorsClick();
    QCOMPARE(shown, 3);
}

void TstApp::closeProcessing()
{
    TTestHome home;
    TFakeMessages messages;
    QStringList shown;
    SetModalHook([&](QDialog* d) { return shown << d->objectName(), int(QDialog::Rejected); });
    {
        TmainFrm main;
        main.show();
        main.close();
        QVERIFY(shown.isEmpty());
        QVERIFY(!TDatabase::Instance().IsConnected());
    }
    KeyValues().SetValue(TKeyValue::FeedbackPrompt, true); // reconnects
    {
        TmainFrm main;
        main.show();
        main.close();
        QCOMPARE(shown, QStringList({"FeedbackFrm"}));
        QVERIFY(!TDatabase::Instance().IsConnected());
    }
}

void TstApp::firstPrompts()
{
    TTestHome home;
    TFakeMessages messages;
    TOperatorSet().AddOperator("wang", "w1", "", "", "", ",10,");
    QStringList shown;
    SetModalHook([&](QDialog* d) { return shown << d->objectName(), int(QDialog::Rejected); });
    TmainFrm main;
    KeyValues().SetValue(TKeyValue::DailyTipPrompt, false);
    CurrentOperator().LoadByLoginId("wang"); // no right 5: no company dialog
    TStartup::RunFirstPrompts(&main);
    QCOMPARE(shown, QStringList());
    CurrentOperator().LoadByLoginId("sa");
    KeyValues().SetValue(TKeyValue::DailyTipPrompt, true);
    TStartup::RunFirstPrompts(&main); // sa has no password yet: that first, then company, then tip
    QCOMPARE(shown, QStringList({"PasswordChangerFrm", "CompanyInfoFrm", "TipsFrm"}));
}

int main(int argc, char* argv[])
{
    TApplication app(argc, argv);
    TstApp t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_app.moc"
