#include "app/application.h"
#include "app/commandline.h"
#include "config/product.h"
#include "app/startup.h"
#include "widgets/readwaitbox.h"
#include "widgets/widgetmessages.h"
#include "data/errors.h"
#include "config/homefolder.h"
#include "data/schema.h"
#include "transfer/copycommand.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QStringList>
#include <QTextStream>

namespace {

QStringList RawArguments(int argc, char* argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

int BadCommandLine(const TCommandLine& line)
{
    QTextStream err(stderr);
    err << "tesoral: " << line.error << Qt::endl
        << "用 tesoral --help 查看全部选项。/ See tesoral --help for the options." << Qt::endl;
    return 2;
}

// The command-line tools: no window system needed.
int RunTool(int argc, char* argv[], const TCommandLine& line)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tesoral"));
    if (!line.home.isEmpty())
        HomeFolder::SetOverride(line.home);
    QTextStream out(stdout);
    QTextStream err(stderr);
    switch (line.action) {
    case TCommandLine::Action::Help:
        out << TCommandLine::Usage();
        return 0;
    case TCommandLine::Action::Version:
        out << Product::Title << ' ' << Product::Edition << ' ' << Product::Build << Qt::endl;
        return 0;
    case TCommandLine::Action::Paths:
        out << "cfg.ini: " << HomeFolder::ConfigFile() << Qt::endl
            << "database: " << HomeFolder::DefaultDatabase() << Qt::endl
            << "share: " << HomeFolder::ShareDir() << Qt::endl;
        return 0;
    case TCommandLine::Action::CreateDatabase:
        try {
            TSchema::CreateDatabase(line.values.constFirst());
        } catch (const EError& e) {
            err << e.Message() << Qt::endl;
            return 1;
        }
        out << "数据库已创建。" << Qt::endl;
        return 0;
    case TCommandLine::Action::CopyDatabase:
        return RunCopyDatabaseCommand(line.values.at(0), line.values.at(1), line.replace, out, err);
    case TCommandLine::Action::Run:
    case TCommandLine::Action::Error:
        break;
    }
    return BadCommandLine(line);
}

} // namespace

int main(int argc, char* argv[])
{
    // Judged before any application object, so that a mistyped option is told without a display.
    const TCommandLine given = TCommandLine::Parse(RawArguments(argc, argv), true);
    if (given.action == TCommandLine::Action::Error)
        return BadCommandLine(given);
    if (given.IsTool())
        return RunTool(argc, argv, given);

    TApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tesoral"));
    // Qt has taken its own options out by now: whatever is left must be ours.
    const TCommandLine line = TCommandLine::Parse(app.arguments().mid(1), false);
    if (line.action == TCommandLine::Action::Error)
        return BadCommandLine(line);
    if (!line.home.isEmpty())
        HomeFolder::SetOverride(line.home);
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
    // Whatever fails while the program starts is shown, never a silent end.
    const int code = TStartup::RunGuarded([] { return TStartup().Run(); });
    SetReadWaitService(nullptr);
    SetMessageService(nullptr);
    return code;
}
