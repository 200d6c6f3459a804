#include "app/startup.h"
#include "admin/backupcommands.h"

#include "admin/company.h"
#include "admin/companyinfofrm.h"
#include "app/application.h"
#include "config/dbconfigfrm.h"
#include "app/mainfrm.h"
#include "clients/myclientframe.h"
#include "widgets/modal.h"
#include "config/product.h"
#include "app/splashfrm.h"
#include "data/database.h"
#include "data/errors.h"
#include "config/homefolder.h"
#include "config/inifile.h"
#include "data/keyvalue.h"
#include "data/messages.h"
#include "operators/operator.h"
#include "operators/rights.h"

#include <QApplication>
#include <memory>

int TStartup::RunGuarded(const std::function<int()>& step)
{
    try {
        return step();
    } catch (const EAbort&) {
        return 0;
    } catch (const EDatabaseError& e) {
        TApplication::ReportError(e.Message(), QStringLiteral("EDatabaseError"));
    } catch (const EError& e) {
        TApplication::ReportError(e.Message());
    } catch (const std::exception& e) {
        TApplication::ReportError(QString::fromLocal8Bit(e.what()), TApplication::ErrorClass(e));
    } catch (...) {
        TApplication::ReportError(QStringLiteral("程序启动时发生未知错误。"), QStringLiteral("unknown"));
    }
    return 1;
}

void TStartup::ReadPublisherSettings()
{
    const TIniFile ini(HomeFolder::ConfigFile());
    const bool exists = ini.Exists();
    QString suffix;
    if (exists) {
        Product::SetPublisherA(ini.ReadString(QStringLiteral("publish"), QStringLiteral("a"), QString()));
        suffix = ini.ReadString(QStringLiteral("publish"), QStringLiteral("b"), QString());
    }
    Product::SetCurrentBuild(Product::MakeBuildString(exists, suffix));
}

namespace {

// The splash stays on top of every window: while a box or the connection dialog asks the user
// something, it steps aside, or they would sit under it and the start would look hung.
class TSplashAside : public TMessageService
{
public:
    TSplashAside(TMessageService& inner, TSplashFrm* splash) : m_inner(inner), m_splash(splash) {}
    Button Ask(Icon icon, const QString& title, const QString& text, int buttons, Button defaultButton) override
    {
        Hide();
        return m_inner.Ask(icon, title, text, buttons, defaultButton);
    }
    bool InputText(const QString& title, const QString& prompt, QString& value, bool password) override
    {
        Hide();
        return m_inner.InputText(title, prompt, value, password);
    }
    void Hide()
    {
        if (m_splash)
            m_splash->hide();
    }

private:
    TMessageService& m_inner;
    TSplashFrm* m_splash;
};

} // namespace

bool TStartup::ConnectLoop(TSplashFrm* splash)
{
    if (splash)
        splash->ShowProgress(QStringLiteral("正在连接数据库,请稍候..."));
    auto dialog = std::make_unique<TDBConfigFrm>();
    TDatabase& db = TDatabase::Instance();
    TMessageService& shown = Messages();
    TSplashAside aside(shown, splash);
    SetMessageService(&aside);
    const std::unique_ptr<TMessageService, void (*)(TMessageService*)> restore(&shown, [](TMessageService* s) {
        SetMessageService(s);
    });
    for (;;) {
        const QString connection = dialog->GetConnectionString();
        if (db.Connect(connection))
            break;
        aside.Hide();
        if (ExecModal(dialog.get()) != QDialog::Accepted)
            return false;
        if (splash)
            splash->show();
        QApplication::processEvents();
    }
    if (splash && !splash->isVisible())
        splash->show();
    return true;
}

TmainFrm* TStartup::CreateMainWindow(TSplashFrm* splash)
{
    if (splash)
        splash->ShowProgress(QStringLiteral("数据库连接成功,请稍候..."));
    CurrentCompany().Load();
    // From here on, errors that nobody handles are offered as error reports.
    TApplication::SetErrorReports(true);
    if (splash)
        splash->ShowProgress(QStringLiteral("正在创建主程序,请稍候..."));
    return new TmainFrm;
}

bool TStartup::RunFirstPrompts(TmainFrm* main)
{
    if (!main->AskForPasswordIfEmpty())
        return false;
    if (CurrentOperator().HasRight(Rights::CompanyEdit) && !CurrentCompany().IsFilled())
        main->CompanyClick();
    if (KeyValues().GetBool(TKeyValue::DailyTipPrompt))
        main->TipsClick();
    return true;
}

int TStartup::Run()
{
    QApplication::setApplicationDisplayName(Product::Title);
    SetMessageTitle(Product::Title);
    QApplication::processEvents();
    ReadPublisherSettings();
    HomeFolder::ExportFreeTdsConfig();

    auto splash = std::make_unique<TSplashFrm>();
    splash->show();
    QApplication::processEvents();
    std::unique_ptr<TmainFrm> main;
    {
        // Any box raised while the splash stands (connecting, building the main window) comes
        // out from under it.
        TMessageService& shown = Messages();
        TSplashAside aside(shown, splash.get());
        SetMessageService(&aside);
        const std::unique_ptr<TMessageService, void (*)(TMessageService*)> restore(
            &shown, [](TMessageService* s) { SetMessageService(s); });
        if (!ConnectLoop(splash.get()))
            return 0;
        main.reset(CreateMainWindow(splash.get()));
    }
    splash.reset();
    if (!main->Login()) {
        main->close(); // the close processing runs as on every close
        return 0;
    }
    // Only now: the login must not wait for a million clients, and the first screen of them
    // arrives while the window is being shown.
    main->ClientFrame()->OpenClients();
    main->showMaximized();
    if (!RunFirstPrompts(main.get())) {
        main->close();
        return 0;
    }
    BackupCommands::RunDueBackup(false); // the stored plan's backup of the day, if one is due
    const int code = QApplication::exec();
    TDatabase::Instance().SetConnected(false);
    return code;
}
