#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

class TDatabase;

// Backups of the connected database and the restore from one, each in the server's own way:
// SQLite through its online backup, PostgreSQL through pg_dump and pg_restore, SQL Server through
// its BACKUP and RESTORE statements. Failures raise EError; the connection stays open and on
// the database it used before.
namespace Backupper {

// The name of a backup made at `now`: tesoral-YYYYMMDD-HHMMSS.bak.
QString BackupFileName(const QDateTime& now);

// Makes a backup into `dir` (a directory as the plan stores it) and returns its full path. The
// file appears under its name only once complete.
QString MakeBackup(TDatabase& database, const QString& dir, const QDateTime& now);

// Whether `dir` already holds a backup made on `day`.
bool BackupExists(TDatabase& database, const QString& dir, const QDate& day);

// Replaces the connected database by the backup in `file`. A file that is not a backup of this
// system is refused and nothing changes.
void RestoreDatabase(TDatabase& database, const QString& file);

// Carries out the stored plan at start-up (`atExit` false) or at exit, as of `now`. Returns the
// backup made, or an empty text when none was due.
// `starting`, when given, is called just before a due backup begins (to put a note on screen).
QString RunDuePlan(TDatabase& database, bool atExit, const QDateTime& now,
                   const std::function<void()>& starting = {});

// The SQL Server statements, names and file quoted as the server reads them.
QString SqlServerRestoreStatement(const QString& database, const QString& file);
QString SqlServerBackupStatement(const QString& database, const QString& file);

} // namespace Backupper
