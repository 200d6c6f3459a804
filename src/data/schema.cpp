#include "data/schema.h"

#include "data/database.h"
#include "data/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

// The scripts are compiled into the core library; a static library must register them itself.
static void RegisterSchemaScripts()
{
    Q_INIT_RESOURCE(schema);
}

namespace TSchema {

namespace {

QString ReadResource(const QString& name)
{
    RegisterSchemaScripts();
    QFile file(QStringLiteral(":/db/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw EError(QStringLiteral("程序缺少数据库结构文件 %1").arg(name));
    return QString::fromUtf8(file.readAll());
}

// Statements of a script: comment lines dropped, each statement ending with ";" at a line end.
QStringList Statements(const QString& script)
{
    QStringList statements;
    QString current;
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--")))
            continue;
        current += line + QLatin1Char('\n');
        if (trimmed.endsWith(QLatin1Char(';'))) {
            current = current.trimmed();
            current.chop(1);
            statements << current;
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

QString ScriptFor(TDriverKind kind)
{
    switch (kind) {
    case TDriverKind::SQLite:
        return QStringLiteral("sqlite.sql");
    case TDriverKind::PostgreSQL:
        return QStringLiteral("postgresql.sql");
    case TDriverKind::SqlServer:
        return QStringLiteral("sqlserver.sql");
    default:
        throw EError(QStringLiteral("这种数据库不能由本系统创建。"));
    }
}

// The report templates a new database comes with: the fixed numbers of the list windows, and the
// client reports of group 1 that the main window's print menu lists. Numbers 2 and 3, and 5 to 7
// of the business reminders' pages, lie below 101 and keep the first report a user adds at 106,
// after the fixed ones (a new number is the largest plus one).
struct TSuppliedReport {
    int id;
    int group; // 0: none
    const char* title;
};
constexpr TSuppliedReport SuppliedReports[] = {
    {1, 0, "来电记录"},     {101, 0, "安装汇总表"}, {102, 0, "维修汇总表"}, {103, 0, "维修查询"},
    {104, 0, "安装统计表"}, {105, 0, "维修统计表"}, {2, 1, "客户清单"},     {3, 1, "客户档案"},
    {5, 0, "回访到期"},     {6, 0, "维修未完"},     {7, 0, "保修将到期"},
};

void InsertSuppliedReport(TDatabase& database, const TSuppliedReport& r)
{
    QFile file(QStringLiteral(":/db/reports/%1.fr3").arg(r.id));
    if (!file.open(QIODevice::ReadOnly))
        throw EError(QStringLiteral("缺少随附的报表模板 %1").arg(r.id));
    database.Execute(QStringLiteral("insert into report(Id,GrpId,Title,Fr3File)values(:Id,:GrpId,:Title,:Fr3File)"),
                     {MakeParam(QStringLiteral("Id"), r.id),
                      MakeParam(QStringLiteral("GrpId"), r.group ? QVariant(r.group) : QVariant()),
                      MakeParam(QStringLiteral("Title"), QString::fromUtf8(r.title))},
                     {TxDBParameter{QStringLiteral("Fr3File"), file.readAll()}});
}

void InsertSuppliedReports(TDatabase& database)
{
    for (const TSuppliedReport& r : SuppliedReports)
        InsertSuppliedReport(database, r);
}

} // namespace

QStringList SystemTables()
{
    return {QStringLiteral("keyvalue"), QStringLiteral("operator"), QStringLiteral("client"),
            QStringLiteral("servicing"), QStringLiteral("visit"),    QStringLiteral("callin"),
            QStringLiteral("syscols"),  QStringLiteral("report"),   QStringLiteral("Company"),
            QStringLiteral("options"),  QStringLiteral("backup"),   QStringLiteral("link")};
}

QString TargetConnectionString(const QString& target)
{
    if (target.contains(QLatin1Char('=')) &&
        target.contains(QLatin1String("Provider"), Qt::CaseInsensitive))
        return target;
    return TConnectionString::ForSQLiteFile(QFileInfo(target).absoluteFilePath());
}

QStringList PresentSystemTables(TDatabase& database)
{
    QStringList present;
    const QStringList existing = database.Tables();
    for (const QString& table : SystemTables())
        for (const QString& name : existing)
            if (name.compare(table, Qt::CaseInsensitive) == 0)
                present << name;
    return present;
}

void CreateTablesIn(TDatabase& database, QStringList* indexes,
                    const std::function<QString(const QString&)>& rewrite)
{
    for (QString statement : Statements(ReadResource(ScriptFor(database.Driver())))) {
        if (rewrite)
            statement = rewrite(statement);
        if (indexes && statement.startsWith(QLatin1String("create index"), Qt::CaseInsensitive))
            *indexes << statement;
        else
            database.Execute(statement);
    }
}

void CreateIn(TDatabase& database)
{
    const QStringList present = PresentSystemTables(database);
    if (!present.isEmpty())
        throw EError(QStringLiteral("数据库中已有本系统的表(%1),没有做任何改动。")
                         .arg(present.join(QStringLiteral(", "))));

    const QStringList statements = Statements(ReadResource(ScriptFor(database.Driver()))) +
                                   Statements(ReadResource(QStringLiteral("rows.sql")));
    QSqlDatabase& connection = database.Connection();
    const bool inTransaction = connection.transaction();
    try {
        for (const QString& statement : statements)
            database.Execute(statement);
        InsertSuppliedReports(database);
    } catch (...) {
        if (inTransaction)
            connection.rollback();
        throw;
    }
    if (inTransaction && !connection.commit())
        throw EError(QStringLiteral("提交时失败: %1").arg(connection.lastError().text()));
}

void CreateDatabase(const QString& target)
{
    const QString connectionString = TargetConnectionString(target);
    const TConnectionString cs(connectionString);
    const bool isFile = cs.Driver() == TDriverKind::SQLite;
    const QString file = cs.DataSource();
    const bool existed = isFile && QFileInfo::exists(file);
    if (isFile && !existed) {
        const QDir folder = QFileInfo(file).absoluteDir();
        if (!folder.exists() && !QDir().mkpath(folder.absolutePath()))
            throw EError(QStringLiteral("无法创建文件夹 %1").arg(folder.absolutePath()));
    }
    {
        TDatabase database;
        const QString error = database.OpenQuietly(connectionString, isFile);
        if (!error.isEmpty())
            throw EError(QStringLiteral("无法连接到数据库: %1").arg(error));
        try {
            CreateIn(database);
        } catch (...) {
            database.SetConnected(false);
            if (isFile && !existed)
                QFile::remove(file);
            throw;
        }
    }
}

} // namespace TSchema

namespace TSchema {

bool EnsureSuppliedReport(TDatabase& database, int number)
{
    for (const TSuppliedReport& r : SuppliedReports) {
        if (r.id != number)
            continue;
        if (database.Select(QStringLiteral("select 1 from report where Id=:Id"), {MakeParam(QStringLiteral("Id"), number)}).next())
            return false;
        InsertSuppliedReport(database, r);
        return true;
    }
    return false;
}

bool EnsureReminderIndexes(TDatabase& database)
{
    // SQL Server has no "if not exists" for an index; its databases get the indexes when created.
    const bool sqlite = database.Driver() == TDriverKind::SQLite;
    if (!sqlite && database.Driver() != TDriverKind::PostgreSQL)
        return false;
    const QString present = sqlite ? QStringLiteral("select 1 from sqlite_master where type='index' and name=:Name")
                                   : QStringLiteral("select 1 from pg_indexes where indexname=:Name");
    const std::pair<const char*, const char*> indexes[] = {
        {"visit_ClientId_VizDate", "visit (ClientId, VizDate)"},
        {"client_FixedDate", "client (FixedDate)"},
    };
    for (const auto& [name, columns] : indexes) {
        // Looked up first: PostgreSQL would answer "if not exists" with a notice at every login.
        const QString indexName = QString::fromLatin1(name);
        if (database.Select(present, {MakeParam(QStringLiteral("Name"), sqlite ? indexName : indexName.toLower())}).next())
            continue;
        database.Execute(QStringLiteral("create index if not exists %1 on %2").arg(indexName, QLatin1String(columns)));
    }
    return true;
}

} // namespace TSchema
