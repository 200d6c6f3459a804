#include "app/startup.h"

#include "admin/company.h"
#include "admin/companyinfofrm.h"
#include "app/application.h"
#include "app/dbconfigfrm.h"
#include "app/mainfrm.h"
#include "app/modal.h"
#include "app/product.h"
#include "app/splashfrm.h"
#include "data/database.h"
#include "data/homefolder.h"
#include "data/inifile.h"
#include "data/keyvalue.h"
#include "data/messages.h"
#include "operators/operator.h"
#include "operators/rights.h"

#include <QApplication>
#include <memory>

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

bool TStartup::ConnectLoop(TSplashFrm* splash)
{
    if (splash)
        splash->ShowProgress(QStringLiteral("正在连接数据库,请稍候..."));
    auto dialog = std::make_unique<TDBConfigFrm>();
    TDatabase& db = TDatabase::Instance();
    for (;;) {
        const QString connection = dialog->GetConnectionString();
        if (db.Connect(connection))
            return true;
        if (ExecModal(dialog.get()) != QDialog::Accepted)
            return false;
        QApplication::processEvents();
    }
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

void TStartup::RunFirstPrompts(TmainFrm* main)
{
    main->AskForPasswordIfEmpty();
    if (CurrentOperator().HasRight(Rights::CompanyEdit) && !CurrentCompany().IsFilled())
        main->CompanyClick();
    if (KeyValues().GetBool(TKeyValue::DailyTipPrompt))
        main->TipsClick();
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
    const bool connected = ConnectLoop(splash.get());
    if (!connected)
        return 0;
    std::unique_ptr<TmainFrm> main(CreateMainWindow(splash.get()));
    splash.reset();
    if (!main->Login()) {
        main->close(); // the close processing runs as on every close
        return 0;
    }
    main->showMaximized();
    RunFirstPrompts(main.get());
    const int code = QApplication::exec();
    TDatabase::Instance().SetConnected(false);
    return code;
}
