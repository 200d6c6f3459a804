#include "admin/companyinfofrm.h"
#include "admin/tooleditorfrm.h"
#include "widgets/afrm.h"
#include "app/mainfrm.h"
#include "clients/remindersfrm.h"
#include "data/keyvalue.h"
#include "operators/loginfrm.h"
#include "operators/operator.h"
#include "operators/operatorset.h"
#include "support/feedbackfrm.h"
#include "support/tipsfrm.h"
#include "testhome.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QPushButton>
#include "app/application.h"
#include "app/commandline.h"
#include "config/dbconfigfrm.h"
#include "widgets/helpbrowser.h"
#include "widgets/modal.h"
#include "config/product.h"
#include "app/startup.h"
#include "app/splashfrm.h"
#include "data/database.h"
#include "config/dbconfiger.h"
#include "data/errors.h"
#include "config/homefolder.h"
#include "config/inifile.h"
#include "data/schema.h"
#include "testdb.h"
#include "admin/optioneditorfrm.h"
#include "admin/options.h"
#include "widgets/inputmethod.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QVBoxLayout>
#include "httpstub.h"
#include "support/buggerfrm.h"
#include <QPlainTextEdit>
#include "clients/clienteditorfrm.h"
#include "clients/clientfinderfrm.h"
#include "clients/historyeditorfrm.h"
#include "operators/operatoreditorfrm.h"
#include "operators/passwordchangerfrm.h"
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <vector>

#include <QFileInfo>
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

namespace {

// Shows `dialog` as the active window and answers the control that has the focus.
QWidget* FocusOnShow(QDialog& dialog)
{
    dialog.show();
    if (!QTest::qWaitForWindowActive(&dialog))
        return nullptr;
    return dialog.focusWidget();
}

// True when `focus` is `control` or inside it (a drop-down's line edit).
bool Within(const QWidget* focus, const QString& control)
{
    for (const QWidget* w = focus; w; w = w->parentWidget())
        if (w->objectName() == control)
            return true;
    return false;
}

// The controls Tab walks through from the focus, up to and including the OK button. Tab steps
// through a date picker's parts (year, month, day) before it leaves the picker.
QStringList TabWalk(QDialog& dialog, int limit = 60)
{
    QStringList walked;
    for (int i = 0; i < limit; ++i) {
        QWidget* at = dialog.focusWidget();
        while (at && at->objectName().isEmpty() && at->parentWidget())
            at = at->parentWidget(); // the line edit inside a drop-down or a picker
        const QString name = at ? at->objectName() : QString();
        if (walked.isEmpty() || walked.last() != name)
            walked << name;
        if (walked.last() == "OkBtn1")
            break;
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
    }
    return walked;
}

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
    void tlsSettingsInTheDialog();
    void uncaughtErrorsAreShown();
    void startupErrorsAreShown();
    void dialogKeys();
    void helpPages();
    void toolWindowFreesItself();
    void mainWindowStatusAndRelogin();
    void mainWindowReminders();
    void remindersWindowAcrossLogins();
    void editMenuAndViewToggles();
    void reportMenus();
    void toolsMenuAfterConfiguring();
    void backupPlanCarriedOutOnLeaving();
    void guardedCommands();
    void closeProcessing();
    void firstPrompts();
    void dialogsOpenOnTheirFirstField();
    void clientEditorTabOrder();
    void loginWithTheKeyboardOnly();
    void helpWhileADialogIsModal();
    void readableErrorClass();
    void inputMethodSwitch();
    void errorReportDialog();
    void commandLine_data();
    void commandLine();
    void shippedFilesFound();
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
    // The splash steps aside while the box and the dialog ask: on top, it would hide them.
    TSplashFrm splash;
    splash.show();
    bool splashInTheWay = false;
    int shown = 0;
    SetModalHook([&](QDialog* dialog) {
        ++shown;
        splashInTheWay = splashInTheWay || splash.isVisible();
        auto* config = qobject_cast<TDBConfigFrm*>(dialog);
        if (!config)
            return int(QDialog::Rejected);
        if (shown == 1) { // OK with the same wrong settings
            config->OkClick();
            return dialog->result();
        }
        return int(QDialog::Rejected);
    });
    QVERIFY(!TStartup::ConnectLoop(&splash));
    QCOMPARE(shown, 2);
    QCOMPARE(messages.texts.size(), 2);
    for (const QString& text : messages.texts)
        QVERIFY(text.startsWith("\r\n连接时失败,提示如下:\r\n"));
    QVERIFY(!TDatabase::Instance().IsConnected());
    QVERIFY(!splashInTheWay);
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

void TstApp::tlsSettingsInTheDialog()
{
    THome home;
    TFakeMessages messages;
    TDBConfigFrm dialog;
    dialog.findChild<QComboBox*>("ComboBox1")->setCurrentIndex(TDBConfiger::PostgreSQL);
    QVERIFY(FocusOnShow(dialog));
    // The page's fields in order, then the buttons.
    const QStringList walk = TabWalk(dialog, 12);
    QCOMPARE(walk.mid(0, 11), QStringList({"ComboBox1", "pgServerEdit1", "pgPortEdit1", "pgDbEdit1",
                                           "pgUserEdit1", "pgPwEdit1", "pgSslModeBox1",
                                           "pgSslRootCertEdit1", "btnCopy", "Button1", "Button2"}));
    auto* mode = dialog.findChild<QComboBox*>("pgSslModeBox1");
    mode->setCurrentIndex(mode->findData("verify-full"));
    dialog.findChild<QLineEdit*>("pgServerEdit1")->setText("db.example");
    dialog.findChild<QLineEdit*>("pgSslRootCertEdit1")->setText("/etc/tesoral/root.crt");
    auto* encryption = dialog.findChild<QComboBox*>("mssqlEncryptionBox1");
    encryption->setCurrentIndex(encryption->findData("require"));
    dialog.OkClick();
    const TDBConfiger stored;
    QCOMPARE(stored.pgSslMode, QString("verify-full"));
    QCOMPARE(stored.pgSslRootCert, QString("/etc/tesoral/root.crt"));
    QCOMPARE(stored.mssqlEncryption, QString("require"));
    QCOMPARE(TDatabase::PostgresConnectOptions(stored.GetConnectionString()),
             QString("connect_timeout=60;sslmode='verify-full';sslrootcert='/etc/tesoral/root.crt'"));
    // Opened again, the dialog shows what is stored.
    TDBConfigFrm again;
    QCOMPARE(again.findChild<QComboBox*>("pgSslModeBox1")->currentData().toString(), QString("verify-full"));
    QCOMPARE(again.findChild<QComboBox*>("mssqlEncryptionBox1")->currentData().toString(), QString("require"));
    QCOMPARE(messages.texts, QStringList());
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

void TstApp::startupErrorsAreShown()
{
    // Whatever the start-up throws ends in a message box and a failing exit code, never in a
    // silent end; an abort the user chose ends quietly.
    struct TNotStd {};
    const std::vector<std::tuple<const char*, std::function<int()>, QString>> cases = {
        {"EError", [] () -> int { throw EError("配置文件损坏"); }, "配置文件损坏"},
        {"EDatabaseError", [] () -> int { throw EDatabaseError("连接中断", "server closed the connection", false); }, "连接中断"},
        {"std::exception", [] () -> int { throw std::runtime_error("bad thing"); }, "bad thing"},
        {"not an exception class", [] () -> int { throw TNotStd(); }, "未知错误"},
    };
    for (const auto& [kind, step, shown] : cases) {
        TFakeMessages messages;
        QVERIFY2(TStartup::RunGuarded(step) != 0, kind);
        QCOMPARE(int(messages.texts.size()), 1);
        QVERIFY2(messages.texts.first().contains(shown), qPrintable(kind + (": " + messages.texts.first())));
    }
    TFakeMessages messages;
    QCOMPARE(TStartup::RunGuarded([] () -> int { throw EAbort(); }), 0);
    QCOMPARE(TStartup::RunGuarded([] { return 3; }), 3);
    QCOMPARE(messages.texts, QStringList());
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
    {
        // Enter walks on from a drop-down, a date picker and a check box, and confirms in the last.
        TADlgFrm dialog;
        auto* layout = new QVBoxLayout(dialog.Body());
        auto* combo = new QComboBox(dialog.Body());
        combo->setEditable(true);
        auto* date = new QDateEdit(dialog.Body());
        auto* check = new QCheckBox("x", dialog.Body());
        auto* last = new QLineEdit(dialog.Body());
        for (QWidget* w : std::initializer_list<QWidget*>{combo, date, check, last})
            layout->addWidget(w);
        QVERIFY(FocusOnShow(dialog));
        QVERIFY(combo->isAncestorOf(dialog.focusWidget()) || dialog.focusWidget() == combo);
        for (QWidget* expected : std::initializer_list<QWidget*>{date, check, last}) {
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
            QVERIFY(dialog.focusWidget() == expected || expected->isAncestorOf(dialog.focusWidget()));
        }
        QTest::keyClick(last, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    {
        // A dialog opened for reading only: Ctrl+Enter does not do what its disabled OK would.
        TADlgFrm dialog;
        new QLineEdit(dialog.Body());
        dialog.OkButton()->setEnabled(false);
        QVERIFY(FocusOnShow(dialog));
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(dialog.isVisible());
        dialog.reject();
    }
    {
        // The connection dialog has the keys of every window.
        THome home;
        TFakeMessages messages;
        TDBConfigFrm config;
        QVERIFY(FocusOnShow(config));
        QTest::keyClick(config.focusWidget(), Qt::Key_F1);
        QVERIFY(THelpBrowser::ShowTopic("connection")->Text().contains("数据库连接设置"));
        QTest::keyClick(config.focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(config.result(), int(QDialog::Accepted));
    }
}

void TstApp::helpPages()
{
    TADlgFrm login;
    login.setObjectName("LoginFrm");
    login.show();
    QVERIFY(QTest::qWaitForWindowActive(&login));
    QTest::keyClick(&login, Qt::Key_F1);
    THelpBrowser* help = THelpBrowser::ShowTopic("Login"); // the window F1 opened
    QVERIFY(help->CurrentPage().endsWith("/help/Login.htm"));
    help = THelpBrowser::ShowTopic("main");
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

// The business reminders at login: the counts in status panel 3, a click there opens the
// window; with this workstation's setting the window opens instead.
void TstApp::mainWindowReminders()
{
    TTestHome home;
    TFakeMessages messages;
    TOperatorSet().AddOperator("wang", "w1", "", "", "", ",13,14,");
    TOperatorSet().AddOperator("li", "l1", "", "", "", "");
    const QDate today = QDate::currentDate();
    TDatabase& db = TDatabase::Instance();
    db.Execute("insert into client(Id, Name, FixedDate) values (1, '甲', :F)",
               {MakeParam("F", QDateTime(today.addYears(-1), QTime(10, 0)))});
    db.Execute("insert into client(Id, Name, BuyDate) values (2, '乙', :B)",
               {MakeParam("B", QDateTime(today.addMonths(-12).addDays(5), QTime(0, 0)))});
    db.Execute("insert into servicing(Id, ClientId, RepDate) values (1, 1, :R)",
               {MakeParam("R", QDateTime(today.addDays(-10), QTime(9, 0)))});
    TmainFrm main;
    QAction* item = main.Action("N42");
    QVERIFY(item && item->isVisible());
    SetModalHook(LoginAs("wang", "w1"));
    QVERIFY(main.Login());
    QCOMPARE(main.StatusPanel(3)->text(), QString("回访到期 1 · 维修未完 1 · 保修将到期 1"));
    QVERIFY(main.StatusPanel(3)->width() >= 200);
    QVERIFY(!main.findChild<TRemindersFrm*>());
    QTest::mouseClick(main.StatusPanel(3), Qt::LeftButton);
    auto* window = main.findChild<TRemindersFrm*>();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->PageCount(), 3);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!main.findChild<TRemindersFrm*>());
    // Another operator without rights 13 and 14 sees only the warranties.
    SetModalHook(LoginAs("li", "l1"));
    main.ReloginClick();
    QCOMPARE(main.StatusPanel(3)->text(), QString("保修将到期 1"));
    // This workstation opens the window at login instead.
    ReminderCommands::SetOpenAtLogin(true);
    QCOMPARE(TIniFile(HomeFolder::ConfigFile()).ReadString("Reminders", "OpenAtLogin", ""), QString("1"));
    SetModalHook(LoginAs("wang", "w1"));
    main.ReloginClick();
    QCOMPARE(main.StatusPanel(3)->text(), QString());
    window = main.findChild<TRemindersFrm*>();
    QVERIFY(window && window->isVisible());
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Nothing to remind of: no text, no window.
    db.Execute("delete from client");
    db.Execute("delete from servicing");
    main.ReloginClick();
    QCOMPARE(main.StatusPanel(3)->text(), QString());
    QVERIFY(!main.findChild<TRemindersFrm*>());
    // The menu item opens the window whatever the counts.
    item->trigger();
    window = main.findChild<TRemindersFrm*>();
    QVERIFY(window);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    THelpBrowser* help = THelpBrowser::ShowTopic("Reminders");
    QVERIFY(help->Text().contains("回访到期"));
    help->close();
    QCOMPARE(messages.texts, QStringList());
}

// One reminders window at a time, and only for the operator logged in; the counts at login do
// not depend on the reminders' indexes being there.
void TstApp::remindersWindowAcrossLogins()
{
    TTestHome home;
    TFakeMessages messages;
    TOperatorSet().AddOperator("wang", "w1", "", "", "", ",13,14,");
    TOperatorSet().AddOperator("li", "l1", "", "", "", "");
    const QDate today = QDate::currentDate();
    TDatabase& db = TDatabase::Instance();
    db.Execute("insert into client(Id, Name, BuyDate) values (2, '乙', :B)",
               {MakeParam("B", QDateTime(today.addMonths(-12).addDays(5), QTime(0, 0)))});
    TmainFrm main;
    const auto windows = [&main] {
        QList<TRemindersFrm*> shown = main.findChildren<TRemindersFrm*>();
        shown.removeIf([](TRemindersFrm* w) { return !w->isVisible(); });
        return shown;
    };
    SetModalHook(LoginAs("wang", "w1"));
    QVERIFY(main.Login());
    main.Action("N42")->trigger();
    QTest::mouseClick(main.StatusPanel(3), Qt::LeftButton);
    main.Action("N42")->trigger();
    QCOMPARE(windows().size(), 1);
    QCOMPARE(windows().first()->PageCount(), 3);
    // Another operator: the window with wang's pages goes.
    SetModalHook(LoginAs("li", "l1"));
    main.ReloginClick();
    QCOMPARE(CurrentOperator().LoginId, QString("li"));
    QVERIFY(main.findChildren<TRemindersFrm*>().isEmpty());
    // Opened at login: one window, with the pages of the one logged in.
    ReminderCommands::SetOpenAtLogin(true);
    main.Action("N42")->trigger();
    SetModalHook(LoginAs("wang", "w1"));
    main.ReloginClick();
    QCOMPARE(windows().size(), 1);
    QCOMPARE(windows().first()->PageCount(), 3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(main.findChildren<TRemindersFrm*>().size(), 1);
    // An index that cannot be built (its name taken) is reported to the administrator; the
    // counts at the next login are there all the same.
    ReminderCommands::SetOpenAtLogin(false);
    db.Execute("drop index client_FixedDate");
    db.Execute("create table client_FixedDate (Id integer)");
    QVERIFY(!ReminderCommands::BuildMissingIndexes(&main));
    QCOMPARE(messages.texts.size(), 1);
    QVERIFY(messages.texts.first().contains("client_FixedDate"));
    main.ReloginClick();
    QCOMPARE(main.StatusPanel(3)->text(), QString("保修将到期 1"));
    QVERIFY(main.findChildren<TRemindersFrm*>().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(messages.texts.size(), 1);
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
    // The copied "修改" shows its key, as the list's own item does.
    QAction* edit = nullptr;
    for (QAction* a : main.EditMenu()->actions())
        if (a->text() == "修改")
            edit = a;
    QVERIFY(edit);
    QCOMPARE(edit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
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
    QVERIFY(main.Action("N42")->isVisible()); // "业务提醒", made visible by the business reminders
    // F1 opens the main window's help page, as in every other window; Ctrl+F1 still does.
    const QList<QKeySequence> helpKeys = main.Action("N11")->shortcuts();
    QCOMPARE(main.Action("N11")->text(), QString("帮助文件"));
    QVERIFY(helpKeys.contains(QKeySequence(Qt::Key_F1)));
    QVERIFY(helpKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_F1)));
    main.hide();
}

void TstApp::reportMenus()
{
    TTestHome home;
    TFakeMessages messages;
    TDatabase::Instance().Execute("insert into report(Id, GrpId, Title) values (106, 1, 'A&B 保修卡')");
    TDatabase::Instance().Execute("insert into report(Id, GrpId, Title) values (107, 2, '别的组')");
    TmainFrm main;
    // The client reports in title order, in the output menu after its three fixed items and in
    // the print button's menu; an "&" in a title shows as typed.
    const QStringList expected{"A&&B 保修卡", "客户档案", "客户清单"};
    for (QMenu* menu : {main.OutputMenu(), main.PrintMenu()}) {
        QStringList titles;
        QList<int> ids;
        const QList<QAction*> items = menu->actions();
        for (qsizetype i = menu == main.OutputMenu() ? 3 : 0; i < items.size(); ++i) {
            titles << items[i]->text();
            ids << items[i]->data().toInt();
        }
        QCOMPARE(titles, expected);
        QCOMPARE(ids, (QList<int>{106, 3, 2}));
    }
    // Choosing one previews that template over the listed clients.
    QStringList shown;
    SetModalHook([&](QDialog* d) { return shown << d->windowTitle(), int(QDialog::Rejected); });
    main.PrintMenu()->actions().at(2)->trigger();
    QCOMPARE(shown, QStringList{"预览 - 客户清单"});
    main.Action("N14")->trigger();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1], QString("报表管理器"));

    // The statistics are modal dialogs behind right 15; the lists open further windows.
    shown.clear();
    CurrentOperator().LoadByLoginId("sa");
    main.Action("N6")->trigger();
    main.Action("N12")->trigger();
    QCOMPARE(shown, (QStringList{"安装统计", "维修统计"}));
    const auto windows = [] {
        QStringList names;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() != "mainFrm")
                names << w->objectName();
        names.sort();
        return names;
    };
    const QStringList before = windows();
    main.Action("N35")->trigger();
    main.Action("N35")->trigger();
    main.Action("N5")->trigger();
    main.Action("N48")->trigger();
    main.Action("N2")->trigger();
    QCOMPARE(windows().size(), before.size() + 5);
    QVERIFY(!main.Action("N48")->isVisible() && !main.Action("N2")->isVisible());
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &main && w->isVisible())
            w->close();
    // Without right 15: the rights message, nothing opens.
    TOperatorSet().AddOperator("li", "l", "", "", "", ",16,");
    CurrentOperator().LoadByLoginId("li");
    shown.clear();
    messages.texts.clear();
    main.Action("N6")->trigger();
    main.Action("N5")->trigger();
    QVERIFY(shown.isEmpty());
    QCOMPARE(windows(), before);
    QCOMPARE(messages.texts.size(), 2);
    QVERIFY(messages.texts[0].contains("(15)"));
    CurrentOperator().Clear();
}

void TstApp::toolsMenuAfterConfiguring()
{
    TTestHome home;
    TFakeMessages messages;
    CurrentOperator().LoadByLoginId("sa");
    TmainFrm main;
    auto* tools = qobject_cast<QMenu*>(main.Action("N19")->parent());
    QVERIFY(tools);
    const int fixed = int(tools->actions().size());
    // An entry added while the settings dialog is open shows once it closes.
    QStringList shown;
    SetModalHook([&](QDialog* d) {
        shown << d->objectName();
        TDatabase::Instance().Execute(
            "insert into link(Id, Title, lpFile, lpParameters, [Note]) values (1, '计算器', 'gnome-calculator', '', '算数')");
        return int(QDialog::Rejected);
    });
    main.Action("N19")->trigger();
    QCOMPARE(shown, QStringList{"ToolsFrm"});
    QCOMPARE(tools->actions().size(), fixed + 1);
    QCOMPARE(tools->actions().last()->text(), QString("计算器"));
    CurrentOperator().Clear();
}

void TstApp::backupPlanCarriedOutOnLeaving()
{
    TTestHome home;
    TFakeMessages messages;
    QTemporaryDir backups;
    TDatabase::Instance().Execute("update [backup] set TypeId=1, BackDir=:D",
                                  {MakeParam("D", backups.path() + "/")});
    CurrentOperator().LoadByLoginId("sa");
    {
        TmainFrm main;
        QStringList shown;
        SetModalHook([&](QDialog* d) { return shown << d->objectName(), int(QDialog::Rejected); });
        main.Action("N3")->trigger();
        QCOMPARE(shown, QStringList{"FrmBackup"});
        main.show();
        main.close(); // plan 1: a backup each time the program is left
    }
    const QStringList files = QDir(backups.path()).entryList({"tesoral-*.bak"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(QFileInfo(backups.filePath(files[0])).size() > 0);
    QCOMPARE(messages.texts, QStringList());
    TDatabase::Instance().SetConnected(true);
    CurrentOperator().Clear();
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
    // sa has no password yet: cancelling the change ends the session before anything else.
    QVERIFY(!TStartup::RunFirstPrompts(&main));
    QCOMPARE(shown, QStringList({"PasswordChangerFrm"}));

    // An empty new password is refused; a real one lets the session go on: company, then tip.
    QString typed;
    SetModalHook([&](QDialog* d) {
        shown << d->objectName();
        if (d->objectName() != "PasswordChangerFrm")
            return int(QDialog::Rejected);
        d->setResult(QDialog::Rejected);
        // Nothing to type as the current password: the dialog starts on the new one.
        [&] {
            QVERIFY(!d->findChild<QLineEdit*>("edtPassword1")->isEnabled());
            QWidget* focus = FocusOnShow(*d);
            QVERIFY(focus);
            QCOMPARE(focus->objectName(), QString("edtNewPassword1"));
            d->hide();
        }();
        d->findChild<QLineEdit*>("edtNewPassword1")->setText(typed);
        d->findChild<QLineEdit*>("edtNewPassword2")->setText(typed);
        d->accept();
        return d->result();
    });
    shown.clear();
    typed.clear();
    QVERIFY(!TStartup::RunFirstPrompts(&main));
    QVERIFY(messages.texts.join("|").contains("新密码不能为空"));
    shown.clear();
    typed = "s3cret";
    QVERIFY(TStartup::RunFirstPrompts(&main));
    QCOMPARE(shown, QStringList({"PasswordChangerFrm", "CompanyInfoFrm", "TipsFrm"}));
    TOperator sa;
    sa.LoadByLoginId("sa");
    QVERIFY(sa.CheckPassword("s3cret"));
}


void TstApp::dialogsOpenOnTheirFirstField()
{
    TTestHome home;
    TFakeMessages messages;
    const std::vector<std::pair<std::function<QDialog*()>, QString>> cases = {
        {[] { return new TLoginFrm; }, "edtLoginId1"},
        {[] { return new TPasswordChangerFrm; }, "edtPassword1"},
        {[] { return new TCompanyInfoFrm; }, "EdtCompany1"},
        {[] { return new TOperatorEditorFrm; }, "edtUserId1"},
        {[] { return new TClientEditorFrm; }, "edtName1"},
        {[] { return new TFrmServicingEditor; }, "dtpRepDate1"},
        {[] { return new TFrmVisitEditor; }, "dtpVizDate1"},
        {[] { return new TClientFinderFrm; }, "edtClientName1"},
        {[] { return new TDBConfigFrm; }, "ComboBox1"},
        {[] { return new TToolEditorFrm; }, "edtTitle"},
    };
    for (const auto& [make, first] : cases) {
        std::unique_ptr<QDialog> dialog(make());
        QWidget* focus = FocusOnShow(*dialog);
        QVERIFY2(Within(focus, first), qPrintable(dialog->objectName() + " opens on " +
                                                   (focus ? focus->objectName() : QString("nothing"))));
        // Every label names a field: its key reaches it and a screen reader reads it.
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            const QString text = label->text();
            // Headings, notes and pictures name no field.
            if (text.isEmpty() || text.size() > 8 || !label->pixmap().isNull() || text.startsWith('<') ||
                text.startsWith('(') || text == "=" || text == "至")
                continue;
            QVERIFY2(label->buddy() || !label->isVisibleTo(dialog.get()),
                     qPrintable(dialog->objectName() + ": label " + text + " names no field"));
        }
        // A button names itself: a label linked to one took another control's name. And every
        // text field is named, by a label or, where the window has none for it, for a reader.
        QHash<QWidget*, QString> named;
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (!label->buddy())
                continue;
            QVERIFY2(!qobject_cast<QAbstractButton*>(label->buddy()),
                     qPrintable(dialog->objectName() + ": label " + label->text() + " names the button " +
                                label->buddy()->objectName()));
            named[label->buddy()] = label->text();
        }
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
            if (!edit->isVisibleTo(dialog.get()) || qobject_cast<QComboBox*>(edit->parentWidget()) ||
                qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
                continue; // a drop-down's or a picker's own edit goes by the control's label
            QVERIFY2(named.contains(edit) || !edit->accessibleName().isEmpty(),
                     qPrintable(dialog->objectName() + ": " + edit->objectName() + " has no name"));
        }
        dialog->hide();
    }
}

void TstApp::clientEditorTabOrder()
{
    TTestHome home;
    {
        TClientEditorFrm editor;
        QVERIFY(FocusOnShow(editor));
        QCOMPARE(TabWalk(editor),
                 QStringList({"edtName1", "edtLinkman1", "edtTel1", "edtAddr1", "edtZip1", "edtMachineNo1",
                              "edtOuterNo1", "edtQty1", "dtpBuyDate1", "edtInvoiceNo1", "edtSaleman1",
                              "dtpFixDate1", "dtpFixTime1", "edtFixman1", "dtpFixedDate1", "dtpFixedTime1",
                              "cmbShop1", "edtNote1", "btnVisit1", "btnServicing1", "OkBtn1"}));
        // One Tab leaves a date picker, and Shift+Tab comes back: it never walks the date's parts,
        // where typing on would change the date.
        editor.findChild<QWidget*>("dtpBuyDate1")->setFocus();
        QTest::keyClick(editor.focusWidget(), Qt::Key_Tab);
        QVERIFY(Within(editor.focusWidget(), "edtInvoiceNo1"));
        QTest::keyClick(editor.focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(Within(editor.focusWidget(), "dtpBuyDate1"));
        // A check that fails brings the dialog back on the field at fault.
        editor.hide();
        editor.FocusColumn("Qty");
        QVERIFY(Within(FocusOnShow(editor), "edtQty1"));
    }
    {
        TFrmServicingEditor editor;
        QVERIFY(FocusOnShow(editor));
        QCOMPARE(TabWalk(editor), QStringList({"dtpRepDate1", "dtpRepTime1", "dtpGoDate1", "dtpGoTime1",
                                               "dtpFixedDate1", "dtpFixedTime1", "edtFixman1", "edtReason1",
                                               "edtSolution1", "OkBtn1"}));
    }
    {
        // Enter walks on from every kind of control and confirms in the last field.
        TPasswordChangerFrm dialog;
        dialog.SetUser("sa");
        QVERIFY(FocusOnShow(dialog));
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
        QCOMPARE(dialog.focusWidget()->objectName(), QString("edtNewPassword1"));
        QTest::keyClicks(dialog.focusWidget(), "pw");
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
        QTest::keyClicks(dialog.focusWidget(), "pw");
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.NewPassword(), QString("pw"));
    }
}

void TstApp::loginWithTheKeyboardOnly()
{
    TTestHome home;
    TFakeMessages messages;
    TOperatorSet().AddOperator("wang", "w1", "", "", "", ",10,");
    TLoginFrm login;
    QVERIFY(Within(FocusOnShow(login), "edtLoginId1"));
    QTest::keyClicks(login.focusWidget(), "wang"); // replaces the name offered
    QTest::keyClick(login.focusWidget(), Qt::Key_Return);
    QCOMPARE(login.focusWidget()->objectName(), QString("edtPassword1"));
    QTest::keyClicks(login.focusWidget(), "w1");
    QTest::keyClick(login.focusWidget(), Qt::Key_Return); // one Enter and in
    QCOMPARE(login.result(), int(QDialog::Accepted));
    QCOMPARE(CurrentOperator().LoginId, QString("wang"));
}

void TstApp::helpWhileADialogIsModal()
{
    TADlgFrm dialog;
    dialog.setObjectName("LoginFrm");
    QPointer<THelpBrowser> help;
    QTimer::singleShot(0, &dialog, [&] {
        help = THelpBrowser::ShowTopic("Login");
        // The help belongs to the dialog, so the dialog's modality does not block it.
        QVERIFY(help);
        QCOMPARE(help->parentWidget(), &dialog);
        QVERIFY(!QApplication::activeModalWidget() || !help->isModal());
        QVERIFY(!help->testAttribute(Qt::WA_Disabled) && help->isEnabled());
        dialog.reject();
    });
    dialog.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Outside a dialog the help is a window of its own again.
    THelpBrowser* free = THelpBrowser::ShowTopic("main");
    QCOMPARE(free->parentWidget(), nullptr);
    free->close();
}

void TstApp::inputMethodSwitch()
{
    TTestHome home;
    TOptions options;
    options.SetList(TOptions::ImeName, "rime");
    options.SaveLists();
    // Without a framework the option page says so, and nothing is switched.
    InputMethod::SetRunningForTest(InputMethod::TFramework::None);
    {
        TOptionEditorFrm dialog;
        QVERIFY(dialog.findChild<QLabel*>("lblImeStatus1")->text().contains("没有发现正在运行的输入法框架"));
        TClientEditorFrm editor;
        QVERIFY(FocusOnShow(editor));
        QCOMPARE(InputMethod::LastCommandForTest(), QStringList());
        // The code asks for Latin input.
        QVERIFY(editor.findChild<QLineEdit*>("edtLookId1")->inputMethodHints() & Qt::ImhLatinOnly);
    }
    // With one, the client editor switches to the chosen input method through it.
    for (const auto& [framework, command] :
         {std::pair{InputMethod::TFramework::Fcitx5, QStringList({"fcitx5-remote", "-s", "rime"})},
          std::pair{InputMethod::TFramework::IBus, QStringList({"ibus", "engine", "rime"})}}) {
        InputMethod::SetRunningForTest(framework);
        TClientEditorFrm editor;
        QVERIFY(FocusOnShow(editor));
        QCOMPARE(InputMethod::LastCommandForTest(), command);
    }
    InputMethod::SetRunningForTest(InputMethod::TFramework::None);
}

void TstApp::readableErrorClass()
{
    QCOMPARE(TApplication::ErrorClass(std::runtime_error("x")), QString("std::runtime_error"));
    QCOMPARE(TApplication::ErrorClass(EError("x")), QString("EError"));
}

void TstApp::errorReportDialog()
{
    TTestHome home;
    TFakeMessages messages;
    THttpStub server;
    server.Reply("ok");
    TIniFile(HomeFolder::ConfigFile()).WriteString("maker", "ReportUrl", server.Url("/back.asp"));
    // The error box's Yes opens the report; OK sends it.
    TApplication::SetErrorReports(true);
    messages.answers << TMessageService::Yes;
    QString memo;
    SetModalHook([&](QDialog* d) {
        auto* report = static_cast<TBuggerFrm*>(d);
        memo = report->Memo()->toPlainText();
        report->accept();
        return report->result();
    });
    TApplication::ReportError("磁盘已满", "EError");
    TApplication::SetErrorReports(false);
    QVERIFY(memo.contains("ExceptionClass：   EError"));
    QVERIFY(memo.contains("ExceptionDescribe：磁盘已满"));
    QCOMPARE(messages.texts.last(), QString("\r\n报告成功！我们会尽快处理并与您联系，谢谢！\t"));
    QVERIFY(server.requests.last().contains("Data=%D4%CB%D0%D0")); // GBK bytes of 运行
}

void TstApp::commandLine_data()
{
    using A = TCommandLine::Action;
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("qtOptions");
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("home");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("error"); // a word the message must hold

    const auto row = [](const char* name, QStringList args, bool qt, A action, QStringList values = {},
                        QString home = {}, bool replace = false, QString error = {}) {
        QTest::newRow(name) << args << qt << int(action) << values << home << replace << error;
    };
    row("nothing starts the program", {}, false, A::Run);
    row("home", {"--home", "/tmp/h"}, false, A::Run, {}, "/tmp/h");
    row("home goes with a tool", {"--home", "/tmp/h", "--paths"}, false, A::Paths, {}, "/tmp/h");
    row("version", {"--version"}, false, A::Version);
    row("short help", {"-h"}, false, A::Help);
    row("help wins over --replace", {"--replace", "--help"}, false, A::Help, {}, {}, true);
    row("create", {"--create-database", "x.db"}, false, A::CreateDatabase, {"x.db"});
    row("copy with replace", {"--copy-database", "a.db", "b.db", "--replace"}, false, A::CopyDatabase,
        {"a.db", "b.db"}, {}, true);
    row("Qt's options before the start", {"-platform", "offscreen", "-reverse", "--home", "h"}, true,
        A::Run, {}, "h");
    row("Qt's options left over", {"-platform", "offscreen"}, false, A::Error, {}, {}, false, "-platform");
    row("Qt's option with its value joined", {"-style=fusion", "--version"}, true, A::Version);
    row("unknown option", {"--hme", "h"}, true, A::Error, {}, {}, false, "--hme");
    row("unknown single-dash option", {"-x"}, true, A::Error, {}, {}, false, "-x");
    row("stray word", {"hello"}, true, A::Error, {}, {}, false, "hello");
    row("missing target", {"--create-database"}, false, A::Error, {}, {}, false, "TARGET");
    row("an option is no value", {"--copy-database", "a.db", "--replace"}, false, A::Error, {}, {}, false,
        "SOURCE TARGET");
    row("two actions", {"--version", "--create-database", "x.db"}, false, A::Error, {}, {}, false,
        "--create-database");
    row("replace alone", {"--replace"}, false, A::Error, {}, {}, false, "--copy-database");
}

void TstApp::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(bool, qtOptions);
    QFETCH(int, action);
    const TCommandLine line = TCommandLine::Parse(args, qtOptions);
    QCOMPARE(int(line.action), action);
    if (line.action == TCommandLine::Action::Error) {
        QFETCH(QString, error);
        QVERIFY2(line.error.contains(error), qPrintable(line.error));
        return;
    }
    QTEST(line.values, "values");
    QTEST(line.home, "home");
    QTEST(line.replace, "replace");
}

void TstApp::shippedFilesFound()
{
    // Every picture and page the windows ask for by name is where the lookup says.
    for (const char* file : {"splash.jpg", "pictures/dbconfig.png", "help/index.htm", "help/main.htm",
                             "readme.txt", "whatsnew.txt"})
        QVERIFY2(QFileInfo::exists(HomeFolder::ShareFile(file)), file);
    // The program's icon travels inside it.
    QVERIFY(!QApplication::windowIcon().isNull());
    QCOMPARE(QApplication::windowIcon().availableSizes().size(), 6);
}

int main(int argc, char* argv[])
{
    TApplication app(argc, argv);
    TstApp t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_app.moc"
