#include "config/homefolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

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
    // The installed layout comes first, so that an installed program never picks up a source
    // tree that happens to stand on the same machine; a folder named "share" beside the program
    // is the portable layout; the source tree serves the program and the tests in a build folder.
    const QString exe = ExecutableDir();
    QStringList candidates{exe + QStringLiteral("/../share/tesoral"), exe + QStringLiteral("/share")};
#ifdef TESORAL_SOURCE_SHARE
    candidates << QStringLiteral(TESORAL_SOURCE_SHARE);
#endif
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate + QStringLiteral("/help/index.htm")))
            return QDir(candidate).absolutePath();
    }
    return QDir(candidates.constFirst()).absolutePath();
}

QString ShareFile(const QString& relative)
{
    return ShareDir() + QLatin1Char('/') + relative;
}

void ExportFreeTdsConfig()
{
    qputenv("FREETDSCONF", QFile::encodeName(FreeTdsConfig()));
}

} // namespace HomeFolder
