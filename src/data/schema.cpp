#include "data/schema.h"

#include "data/database.h"
#include "data/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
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
        try {
            InsertSuppliedReport(database, r);
        } catch (const EDatabaseError& e) {
            // Another workstation printing the same page on the same old database got there
            // first: the template is there, which is all that was wanted.
            if (!e.IsDuplicateKey())
                throw;
            return false;
        }
        return true;
    }
    return false;
}

QList<TIndexDef> ReminderIndexes()
{
    return {{QStringLiteral("visit_ClientId_VizDate"), QStringLiteral("visit"), QStringLiteral("ClientId, VizDate")},
            {QStringLiteral("visit_VizDate"), QStringLiteral("visit"), QStringLiteral("VizDate, ClientId")},
            {QStringLiteral("client_FixedDate"), QStringLiteral("client"), QStringLiteral("FixedDate")}};
}

QString CreateIndexIfMissingSql(TDriverKind kind, const TIndexDef& index)
{
    switch (kind) {
    case TDriverKind::PostgreSQL:
        return QStringLiteral("create index concurrently if not exists %1 on %2 (%3)")
            .arg(index.Name, index.Table, index.Columns);
    case TDriverKind::SqlServer:
        return QStringLiteral("if not exists (select 1 from sys.indexes where name=N'%1' and object_id=object_id(N'%2')) "
                              "create index %1 on %2 (%3)")
            .arg(index.Name, index.Table, index.Columns);
    default:
        return QStringLiteral("create index if not exists %1 on %2 (%3)").arg(index.Name, index.Table, index.Columns);
    }
}

namespace {

enum class TIndexState { Missing, Valid, Invalid };

TIndexState StateOf(TDatabase& database, const TIndexDef& index)
{
    const TDBParameters byName{MakeParam(QStringLiteral("Name"), index.Name)};
    switch (database.Driver()) {
    case TDriverKind::SQLite:
        return database.Select(QStringLiteral("select 1 from sqlite_master where type='index' and name=:Name"), byName).next()
                   ? TIndexState::Valid
                   : TIndexState::Missing;
    case TDriverKind::PostgreSQL: {
        // In the schema the tables are found in, not in whichever schema has an index of that
        // name; a concurrent build that failed leaves an index that is there but never used.
        QSqlQuery q = database.Select(
            QStringLiteral("select i.indisvalid from pg_index i join pg_class x on x.oid=i.indexrelid "
                           "join pg_namespace n on n.oid=x.relnamespace where n.nspname=current_schema() and x.relname=:Name"),
            {MakeParam(QStringLiteral("Name"), index.Name.toLower())});
        if (!q.next())
            return TIndexState::Missing;
        return q.value(0).toBool() ? TIndexState::Valid : TIndexState::Invalid;
    }
    case TDriverKind::SqlServer:
        return database.Select(QStringLiteral("select 1 from sys.indexes where name=:Name and object_id=object_id(:Tbl)"),
                               {MakeParam(QStringLiteral("Name"), index.Name), MakeParam(QStringLiteral("Tbl"), index.Table)})
                       .next()
                   ? TIndexState::Valid
                   : TIndexState::Missing;
    default:
        return TIndexState::Valid; // nothing this system can build there
    }
}

struct TRefusal {
    QString Code;
    QString Text;
};

// Runs `sql` as it stands, outside any transaction and without the rewriting of Execute, and
// keeps the server's own error code, which says whether to try again later.
bool RunRaw(TDatabase& database, const QString& sql, TRefusal& refusal)
{
    database.EnsureOpen();
    QSqlQuery q(database.Connection());
    if (q.exec(sql))
        return true;
    refusal.Code = q.lastError().nativeErrorCode();
    refusal.Text = q.lastError().databaseText().trimmed();
    if (refusal.Text.isEmpty())
        refusal.Text = q.lastError().text().trimmed();
    return false;
}

// A build still running elsewhere holds this lock on the table (autovacuum does too: then too it
// is better to try later than to drop what may be another workstation's unfinished index).
bool BuildRunningElsewhere(TDatabase& database, const TIndexDef& index)
{
    return database
        .Select(QStringLiteral("select 1 from pg_locks l join pg_class t on t.oid=l.relation "
                               "join pg_namespace n on n.oid=t.relnamespace where n.nspname=current_schema() "
                               "and t.relname=:Tbl and l.mode='ShareUpdateExclusiveLock' and l.pid<>pg_backend_pid()"),
                {MakeParam(QStringLiteral("Tbl"), index.Table.toLower())})
        .next();
}

QString LaterText(const QString& name)
{
    return QStringLiteral("另一台工作站正在建立索引 %1,请稍后再保存一次\"业务提醒\"选项。").arg(name);
}

QString RefusalText(TDriverKind kind, const TIndexDef& index, const TRefusal& refusal)
{
    if (kind == TDriverKind::PostgreSQL) {
        if (refusal.Code == QLatin1String("42P07") || refusal.Code == QLatin1String("23505"))
            return LaterText(index.Name);
        if (refusal.Code == QLatin1String("42501"))
            return QStringLiteral("当前的数据库登录不是表 %1 的所有者,不能建立索引 %2。"
                                  "请用该表的所有者(或数据库管理员)的登录连接后,再保存一次\"业务提醒\"选项。")
                .arg(index.Table, index.Name);
    }
    if (kind == TDriverKind::SQLite) {
        // SQLITE_BUSY and SQLITE_LOCKED, with their extended codes: another workstation holds
        // the shared file longer than the busy timeout.
        const int code = refusal.Code.toInt() & 0xff;
        if (code == 5 || code == 6)
            return QStringLiteral("数据库文件正被其他工作站使用,索引 %1 暂未建立,请稍后再保存一次\"业务提醒\"选项。")
                .arg(index.Name);
    }
    return QStringLiteral("建立索引 %1 时失败: %2").arg(index.Name, refusal.Text);
}

// Builds one index; an empty answer when it is there and usable afterwards.
QString Build(TDatabase& database, const TIndexDef& index, bool& built)
{
    const TDriverKind kind = database.Driver();
    const QString sql = CreateIndexIfMissingSql(kind, index);
    for (int attempt = 0; attempt < 2; ++attempt) {
        TIndexState state = StateOf(database, index);
        if (state == TIndexState::Valid)
            return QString();
        TRefusal refusal;
        if (state == TIndexState::Invalid) {
            if (BuildRunningElsewhere(database, index))
                return LaterText(index.Name);
            if (!RunRaw(database, QStringLiteral("drop index concurrently if exists %1").arg(index.Name), refusal))
                return RefusalText(kind, index, refusal);
        }
        if (!RunRaw(database, sql, refusal))
            return RefusalText(kind, index, refusal);
        state = StateOf(database, index);
        if (state == TIndexState::Valid) {
            built = true;
            return QString();
        }
        if (state == TIndexState::Missing)
            return QStringLiteral("索引 %1 没有建成:数据库中已有同名的其他对象。").arg(index.Name);
        // Invalid: either another workstation's build is still running (skipped by "if not
        // exists"), or ours failed; the loop drops and builds once more.
        if (BuildRunningElsewhere(database, index))
            return LaterText(index.Name);
    }
    return QStringLiteral("索引 %1 两次都没有建成(留下的无效索引已删除),请稍后再试,或请数据库管理员检查。").arg(index.Name);
}

} // namespace

QStringList MissingReminderIndexes(TDatabase& database)
{
    QStringList missing;
    for (const TIndexDef& index : ReminderIndexes())
        if (StateOf(database, index) != TIndexState::Valid)
            missing << index.Name;
    return missing;
}

TIndexBuild EnsureReminderIndexes(TDatabase& database, const std::function<void(const QString&)>& starting)
{
    TIndexBuild result;
    const QStringList missing = MissingReminderIndexes(database);
    for (const TIndexDef& index : ReminderIndexes()) {
        if (!missing.contains(index.Name))
            continue;
        if (starting)
            starting(index.Name);
        bool built = false;
        const QString problem = Build(database, index, built);
        if (built)
            result.Built << index.Name;
        if (!problem.isEmpty()) {
            result.Problem = problem;
            break;
        }
    }
    return result;
}

} // namespace TSchema
