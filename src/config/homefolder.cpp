#include "config/homefolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace HomeFolder {

namespace {

QString g_override;

QString Ensure(const QString& dir)
{
    QDir().mkpath(dir);
    return dir;
}

QString Xdg(QStandardPaths::StandardLocation kind)
{
    // Named after the program whatever the application object says, so tools and tests agree.
    const QString base = QStandardPaths::writableLocation(kind == QStandardPaths::AppConfigLocation
                                                              ? QStandardPaths::GenericConfigLocation
                                                              : QStandardPaths::GenericDataLocation);
    return base + QStringLiteral("/tesoral");
}

QString Override()
{
    if (!g_override.isEmpty())
        return g_override;
    return qEnvironmentVariable("TESORAL_HOME");
}

bool Portable()
{
    return QFileInfo::exists(ExecutableDir() + QStringLiteral("/cfg.ini"));
}

} // namespace

void SetOverride(const QString& dir)
{
    g_override = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
}

QString ExecutableDir()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

QString ConfigDir()
{
    if (!Override().isEmpty())
        return Ensure(Override());
    if (Portable())
        return ExecutableDir();
    return Ensure(Xdg(QStandardPaths::AppConfigLocation));
}

QString DataDir()
{
    if (!Override().isEmpty())
        return Ensure(Override());
    if (Portable())
        return ExecutableDir();
    return Ensure(Xdg(QStandardPaths::AppDataLocation));
}

QString ConfigFile()
{
    return ConfigDir() + QStringLiteral("/cfg.ini");
}

QString FreeTdsConfig()
{
    return ConfigDir() + QStringLiteral("/freetds.conf");
}

QString DefaultDatabase()
{
    return DataDir() + QStringLiteral("/tesoral.db");
}

QString ShareDir()
{
    const QString exe = ExecutableDir();
    for (const QString& candidate :
         {exe + QStringLiteral("/share"), exe + QStringLiteral("/../share/tesoral"),
          exe + QStringLiteral("/../share"), exe + QStringLiteral("/../../share")}) {
        if (QFileInfo::exists(candidate + QStringLiteral("/help")))
            return QDir(candidate).absolutePath();
    }
    return QDir(exe + QStringLiteral("/share")).absolutePath();
}

void ExportFreeTdsConfig()
{
    qputenv("FREETDSCONF", QFile::encodeName(FreeTdsConfig()));
}

} // namespace HomeFolder
