#include "app/application.h"
#include "config/product.h"
#include "app/startup.h"
#include "widgets/readwaitbox.h"
#include "widgets/widgetmessages.h"
#include "data/errors.h"
#include "config/homefolder.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QStringList>
#include <QTextStream>
#include <cstring>

namespace {

int Usage(QTextStream& out)
{
    out << Product::Title << ' ' << Product::Edition << ' ' << Product::Build << Qt::endl
        << Qt::endl
        << "tesoral [--home DIR]              启动程序" << Qt::endl
        << "tesoral --version                 版本信息" << Qt::endl
        << "tesoral --create-database TARGET  创建新的系统数据库" << Qt::endl
        << "    TARGET: SQLite 数据库文件路径,或连接字符串,例如" << Qt::endl
        << "    Provider=PostgreSQL;Data Source=host;Port=5432;Initial Catalog=crm;User ID=u;Password=p"
        << Qt::endl
        << "    Provider=SQLOLEDB.1;Data Source=host,1433;Initial Catalog=crm;User ID=u;Password=p"
        << Qt::endl;
    return 0;
}

bool HasArgument(int argc, char* argv[], const char* name)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

// The command-line tools: no window system needed.
int RunTool(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.contains(QLatin1String("--version"))) {
        out << Product::Title << ' ' << Product::Edition << ' ' << Product::Build << Qt::endl;
        return 0;
    }
    const qsizetype create = args.indexOf(QLatin1String("--create-database"));
    if (create >= 0) {
        if (create + 1 >= args.size()) {
            err << "--create-database 需要一个目标: SQLite 数据库文件路径或连接字符串" << Qt::endl;
            return 2;
        }
        try {
            TSchema::CreateDatabase(args.at(create + 1));
        } catch (const EError& e) {
            err << e.Message() << Qt::endl;
            return 1;
        }
        out << "数据库已创建。" << Qt::endl;
        return 0;
    }
    return Usage(out);
}

} // namespace

int main(int argc, char* argv[])
{
    if (HasArgument(argc, argv, "--version") || HasArgument(argc, argv, "--create-database") ||
        HasArgument(argc, argv, "--help"))
        return RunTool(argc, argv);

    TApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tesoral"));
    const QStringList args = app.arguments();
    const qsizetype home = args.indexOf(QLatin1String("--home"));
    if (home >= 0 && home + 1 < args.size())
        HomeFolder::SetOverride(args.at(home + 1));
    // Qt's own buttons and dialogs in the system's language.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    // Without a desktop session Qt knows no icon theme; the set-up installs Adwaita.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    TWidgetMessages messages;
    SetMessageService(&messages);
    TReadWaitBox readWait;
    SetReadWaitService(&readWait);
    int code = 0;
    try {
        code = TStartup().Run();
    } catch (const EAbort&) {
    } catch (const EError& e) {
        TApplication::ReportError(e.Message());
        code = 1;
    } catch (const std::exception& e) {
        // Whatever fails while the program starts is shown, never a silent end.
        TApplication::ReportError(QString::fromLocal8Bit(e.what()), TApplication::ErrorClass(e));
        code = 1;
    } catch (...) {
        TApplication::ReportError(QStringLiteral("程序启动时发生未知错误。"), QStringLiteral("unknown"));
        code = 1;
    }
    SetReadWaitService(nullptr);
    SetMessageService(nullptr);
    return code;
}
