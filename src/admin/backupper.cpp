#include "admin/backupper.h"

#include "admin/backupplan.h"
#include "data/connectionstring.h"
#include "data/database.h"
#include "data/errors.h"
#include "data/schema.h"

#include <QCollator>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <sqlite3.h>

namespace {

QString QuoteName(QString name)
{
    return QLatin1Char('[') + name.replace(QLatin1Char(']'), QStringLiteral("]]")) + QLatin1Char(']');
}

QString QuoteText(QString text)
{
    return QStringLiteral("N'") + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

[[noreturn]] void Unsupported()
{
    throw EError(QStringLiteral("当前使用的数据库不支持备份和恢复。"));
}

// --- SQLite ------------------------------------------------------------------------------------

// Copies the whole of `from` into `to` page by page; the connections stay open and usable.
void SQLiteCopy(sqlite3* from, sqlite3* to)
{
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        throw EError(QString::fromUtf8(sqlite3_errmsg(to)));
    int rc;
    int waits = 0;
    do {
        rc = sqlite3_backup_step(backup, -1);
        // Another workstation writing: wait for it, but not for ever (about 30 seconds).
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++waits > 600)
                break;
            sqlite3_sleep(50);
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw EError(QString::fromUtf8(sqlite3_errstr(rc)));
}

struct TSQLiteFile
{
    sqlite3* handle = nullptr;
    ~TSQLiteFile() { sqlite3_close(handle); }
};

sqlite3* Handle(TDatabase& database)
{
    database.EnsureOpen();
    sqlite3* handle = database.SQLiteHandle();
    if (!handle)
        Unsupported();
    return handle;
}

void SQLiteBackup(TDatabase& database, const QString& target)
{
    sqlite3* source = Handle(database);
    TSQLiteFile file;
    if (sqlite3_open_v2(QFile::encodeName(target).constData(), &file.handle,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        throw EError(QStringLiteral("无法创建备份文件 %1:%2")
                         .arg(target, QString::fromUtf8(sqlite3_errmsg(file.handle))));
    SQLiteCopy(source, file.handle);
    // The copy takes the database's write-ahead logging with its pages; a backup is one file that
    // holds everything, to be copied, mailed or put on a read-only medium, so it goes back to a
    // plain journal (which also folds anything still in a -wal file into it).
    char* error = nullptr;
    if (sqlite3_exec(file.handle, "pragma journal_mode=delete", nullptr, nullptr, &error) != SQLITE_OK) {
        const QString text = QString::fromUtf8(error ? error : sqlite3_errmsg(file.handle));
        sqlite3_free(error);
        throw EError(QStringLiteral("无法写入备份文件 %1:%2").arg(target, text));
    }
}

// The tables a SQLite file holds; raises when it is not a SQLite database at all.
QSet<QString> SQLiteTables(sqlite3* handle)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, "select name from sqlite_master where type='table'", -1, &stmt,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw EError(QStringLiteral("所选文件不是数据库文件,不能用来恢复。"));
    }
    QSet<QString> tables;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))).toLower();
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw EError(QStringLiteral("所选文件不是数据库文件,不能用来恢复。"));
    return tables;
}

void SQLiteRestore(TDatabase& database, const QString& file)
{
    sqlite3* target = Handle(database);
    if (!QFileInfo(file).isFile())
        throw EError(QStringLiteral("找不到备份文件 %1。").arg(file));
    TSQLiteFile source;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &source.handle, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK)
        throw EError(QStringLiteral("无法打开备份文件 %1:%2")
                         .arg(file, QString::fromUtf8(sqlite3_errmsg(source.handle))));
    const QSet<QString> tables = SQLiteTables(source.handle);
    for (const QString& table : TSchema::SystemTables()) {
        if (!tables.contains(table.toLower()))
            throw EError(QStringLiteral("所选文件不是本系统的数据库备份(缺少表 %1),不能用来恢复。").arg(table));
    }
    SQLiteCopy(source.handle, target);
}

// --- PostgreSQL --------------------------------------------------------------------------------

// The client programs come with the server; they need not be on the path.
QString PgTool(const QString& name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (!path.isEmpty())
        return path;
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(),
              [&](const QString& a, const QString& b) { return numeric.compare(a, b) > 0; });
    for (const QString& version : versions) {
        path = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(version, name);
        if (QFileInfo(path).isExecutable())
            return path;
    }
    throw EError(QStringLiteral("没有找到 %1 程序,请先安装 PostgreSQL 客户端(postgresql-client)。").arg(name));
}

// The connection's parameters go through the environment so that the password never shows in
// the process list.
QByteArray RunPgTool(TDatabase& database, const QString& tool, const QStringList& arguments)
{
    const TConnectionString cs(database.ConnectionString());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys()) {
        if (key.startsWith(QLatin1String("PG")))
            env.remove(key);
    }
    if (!cs.DataSource().isEmpty())
        env.insert(QStringLiteral("PGHOST"), cs.DataSource());
    env.insert(QStringLiteral("PGPORT"), QString::number(cs.Port(5432)));
    env.insert(QStringLiteral("PGUSER"), cs.User());
    env.insert(QStringLiteral("PGPASSWORD"), cs.Password());
    env.insert(QStringLiteral("PGDATABASE"), cs.Catalog());
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QString::number(ConnectionTimeouts::ConnectSeconds));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProgram(PgTool(tool));
    process.setArguments(arguments);
    process.start();
    if (!process.waitForStarted())
        throw EError(QStringLiteral("无法启动 %1:%2").arg(tool, process.errorString()));
    process.closeWriteChannel();
    // A lock held elsewhere must not hang the workstation: an hour is more than any dump takes.
    if (!process.waitForFinished(60 * 60 * 1000)) {
        process.kill();
        process.waitForFinished();
        throw EError(QStringLiteral("%1 在一小时内没有完成,已停止。").arg(tool));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QString text = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        if (text.isEmpty())
            text = QStringLiteral("%1 执行失败(退出码 %2)。").arg(tool).arg(process.exitCode());
        throw EError(text);
    }
    return process.readAllStandardOutput();
}

// --- SQL Server --------------------------------------------------------------------------------

QString CurrentSqlServerDatabase(TDatabase& database)
{
    QSqlQuery q = database.Select(QStringLiteral("select db_name() as Name"), {});
    return q.next() ? q.value(0).toString() : database.ConnectionValue(QStringLiteral("Initial Catalog"));
}

} // namespace

namespace Backupper {

QString BackupFileName(const QDateTime& now)
{
    return QStringLiteral("tesoral-%1.bak").arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

QString SqlServerRestoreStatement(const QString& database, const QString& file)
{
    return QStringLiteral("RESTORE DATABASE %1 FROM DISK = %2 WITH REPLACE").arg(QuoteName(database), QuoteText(file));
}

QString SqlServerBackupStatement(const QString& database, const QString& file)
{
    return QStringLiteral("BACKUP DATABASE %1 TO DISK = %2 WITH INIT").arg(QuoteName(database), QuoteText(file));
}

QString MakeBackup(TDatabase& database, const QString& dir, const QDateTime& now)
{
    if (dir.trimmed().isEmpty())
        throw EError(QStringLiteral("没有设置备份目录,请在“备份设置与恢复”中设置。"));
    const QString path = TBackupPlan::NormaliseDir(dir) + BackupFileName(now);
    if (database.Driver() == TDriverKind::SqlServer) {
        // The server writes the file on its own machine, where this program cannot rename it.
        database.Execute(SqlServerBackupStatement(CurrentSqlServerDatabase(database), path));
        return path;
    }
    if (database.Driver() != TDriverKind::SQLite && database.Driver() != TDriverKind::PostgreSQL)
        Unsupported();
    // This workstation writes the file: the folder must be one of its own, written the way this
    // system writes folders (a path kept from a Windows workstation names none here).
    const QString folder = TBackupPlan::NormaliseDir(dir);
    if (!QDir::isAbsolutePath(folder) || folder.contains(QLatin1Char('\\')))
        throw EError(QStringLiteral("备份目录 %1 不是本机的目录,请在“备份设置与恢复”中重新选择。").arg(dir));
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw EError(QStringLiteral("无法创建备份目录 %1。").arg(dir));
    // A backup cut short must never pass for a whole one: it is only renamed once complete.
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    try {
        if (database.Driver() == TDriverKind::SQLite)
            SQLiteBackup(database, partial);
        else
            RunPgTool(database, QStringLiteral("pg_dump"),
                      {QStringLiteral("--format=custom"), QStringLiteral("--file=") + partial});
        if (!QFile::rename(partial, path))
            throw EError(QStringLiteral("无法写入备份文件 %1。").arg(path));
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    return path;
}

bool BackupExists(TDatabase& database, const QString& dir, const QDate& day)
{
    if (database.Driver() == TDriverKind::SqlServer) {
        QSqlQuery q = database.Select(
            QStringLiteral("select count(*) from msdb.dbo.backupset where database_name=:Name "
                           "and backup_start_date>=:Day and backup_start_date<:Next"),
            {MakeParam(QStringLiteral("Name"), CurrentSqlServerDatabase(database)),
             MakeParam(QStringLiteral("Day"), QDateTime(day, QTime(0, 0))),
             MakeParam(QStringLiteral("Next"), QDateTime(day.addDays(1), QTime(0, 0)))});
        return q.next() && q.value(0).toInt() > 0;
    }
    if (dir.isEmpty())
        return false;
    const QString pattern = QStringLiteral("tesoral-%1-*.bak").arg(day.toString(QStringLiteral("yyyyMMdd")));
    return !QDir(dir).entryList({pattern}, QDir::Files).isEmpty();
}

void RestoreDatabase(TDatabase& database, const QString& file)
{
    switch (database.Driver()) {
    case TDriverKind::SQLite:
        SQLiteRestore(database, file);
        return;
    case TDriverKind::PostgreSQL: {
        // A dump of some other database would replace our tables with its own: its table of
        // contents must hold every table of this system first.
        const QString contents = QString::fromUtf8(
            RunPgTool(database, QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}));
        for (const QString& table : TSchema::SystemTables()) {
            const QRegularExpression entry(QStringLiteral("\\bTABLE \\S+ %1 ").arg(QRegularExpression::escape(table)),
                                           QRegularExpression::CaseInsensitiveOption);
            if (!entry.match(contents).hasMatch())
                throw EError(QStringLiteral("所选文件不是本系统的数据库备份(缺少表 %1),不能用来恢复。").arg(table));
        }
        // An empty name makes pg_restore connect, and to the database PGDATABASE names.
        RunPgTool(database, QStringLiteral("pg_restore"),
                  {QStringLiteral("--single-transaction"), QStringLiteral("--clean"),
                   QStringLiteral("--if-exists"), QStringLiteral("--no-owner"),
                   QStringLiteral("--dbname="), file});
        return;
    }
    case TDriverKind::SqlServer: {
        const QString name = CurrentSqlServerDatabase(database);
        database.Execute(QStringLiteral("use [master]"));
        try {
            database.Execute(SqlServerRestoreStatement(name, file));
        } catch (...) {
            database.Execute(QStringLiteral("use ") + QuoteName(name));
            throw;
        }
        database.Execute(QStringLiteral("use ") + QuoteName(name));
        return;
    }
    default:
        Unsupported();
    }
}

QString RunDuePlan(TDatabase& database, bool atExit, const QDateTime& now,
                   const std::function<void()>& starting)
{
    TBackupPlan plan;
    plan.Load(database);
    if (plan.TypeId == TBackupPlan::None)
        return {};
    const bool exists = plan.TypeId != TBackupPlan::AtExit && BackupExists(database, plan.BackDir, now.date());
    if (!TBackupPlan::IsDue(plan.TypeId, atExit, now.date(), exists))
        return {};
    if (starting)
        starting();
    return MakeBackup(database, plan.BackDir, now);
}

} // namespace Backupper
