#pragma once

#include <QString>

// Where the system keeps its files. The home folder holds cfg.ini, freetds.conf and the default
// database: the executable's folder when a cfg.ini already stands there (a portable install),
// otherwise the user's XDG config folder (cfg.ini, freetds.conf) and data folder (database).
// "--home DIR" or TESORAL_HOME points everything at DIR. Shipped files (pictures, help pages,
// readme) are found relative to the executable: <prefix>/share/tesoral for an installed program,
// "share" beside it for a portable one, else the source tree the build folder was made from.
namespace HomeFolder {

// Makes every path below point into `dir` (empty: back to the rules above).
void SetOverride(const QString& dir);
QString ConfigDir();
QString DataDir();
QString ConfigFile();      // cfg.ini
QString FreeTdsConfig();   // freetds.conf, the SQL Server client aliases
QString DefaultDatabase(); // the SQLite database used with "使用默认连接"
QString ExecutableDir();
// The shipped files' folder, by the rules above.
QString ShareDir();
// A shipped file, by its path inside that folder ("help/index.htm", "splash.jpg").
QString ShareFile(const QString& relative);
// Hands the alias file to FreeTDS; done once at start-up, before any connection.
void ExportFreeTdsConfig();

} // namespace HomeFolder
