#include "data/database.h"

#include "data/errors.h"
#include "data/messages.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <atomic>
#include <libpq-fe.h>

namespace {

std::atomic<int> g_connectionSerial{0};
TDatabase* g_instance = nullptr;

void ReleaseInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

QString QtDriverFor(TDriverKind kind)
{
    switch (kind) {
    case TDriverKind::SQLite:
        return QStringLiteral("QSQLITE");
    case TDriverKind::PostgreSQL:
        return QStringLiteral("QPSQL");
    case TDriverKind::SqlServer:
        return QStringLiteral("QODBC");
    default:
        return QString();
    }
}

// The FreeTDS ODBC driver, named by its file so that no odbcinst.ini entry is needed.
QString FreeTdsDriver()
{
    static const char* const candidates[] = {
        "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so",
        "/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so",
        "/usr/lib/odbc/libtdsodbc.so",
        "/usr/local/lib/libtdsodbc.so",
    };
    for (const char* path : candidates)
        if (QFileInfo::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    return QStringLiteral("FreeTDS");
}

// An ODBC attribute value in braces, so that ";" and "}" inside it stay data.
QString OdbcValue(const QString& value)
{
    QString v = value;
    v.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

// A value in libpq's connection text: quoted, with backslash escapes, so a path with blanks stays
// one value.
QString ConnInfoValue(const QString& value)
{
    QString v = value;
    v.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    v.replace(QLatin1String("'"), QLatin1String("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

} // namespace

QString TDatabase::PostgresConnectOptions(const QString& connectionString)
{
    const TConnectionString cs(connectionString);
    // libpq reads these itself; an option left out keeps libpq's default (sslmode "prefer").
    // Qt joins the options with blanks in place of ";", so no value may hold one.
    QStringList options{QStringLiteral("connect_timeout=%1").arg(ConnectionTimeouts::ConnectSeconds)};
    const QString mode = cs.Value(QStringLiteral("SSL Mode")).trimmed();
    if (!mode.isEmpty())
        options << QStringLiteral("sslmode=") + ConnInfoValue(mode);
    const QString root = cs.Value(QStringLiteral("SSL Root Certificate")).trimmed();
    if (!root.isEmpty())
        options << QStringLiteral("sslrootcert=") + ConnInfoValue(root);
    return options.join(QLatin1Char(';'));
}

namespace {

QString OdbcConnectString(const TConnectionString& cs)
{
    // "server,port" names a host and port; a plain name may be an alias in freetds.conf, which
    // FreeTDS falls back to reading as a host name.
    QString server = cs.DataSource();
    QString hostPart;
    const qsizetype comma = server.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        hostPart = QStringLiteral("Server=%1;Port=%2;")
                       .arg(OdbcValue(server.left(comma).trimmed()),
                            OdbcValue(server.mid(comma + 1).trimmed()));
    } else if (cs.Has(QStringLiteral("Port"))) {
        hostPart = QStringLiteral("Server=%1;Port=%2;")
                       .arg(OdbcValue(server), QString::number(cs.Port(1433)));
    } else {
        hostPart = QStringLiteral("Servername=%1;").arg(OdbcValue(server));
    }
    QString text = QStringLiteral("Driver=%1;%2Database=%3;UID=%4;PWD=%5;TDS_Version=7.4;"
                                  "ClientCharset=UTF-8;")
                       .arg(OdbcValue(FreeTdsDriver()), hostPart, OdbcValue(cs.Catalog()),
                            OdbcValue(cs.User()), OdbcValue(cs.Password()));
    // FreeTDS's own setting: off, request or require (which also checks nothing of the
    // certificate unless freetds.conf names a CA file).
    const QString encryption = cs.Value(QStringLiteral("Encryption")).trimmed();
    if (!encryption.isEmpty())
        text += QStringLiteral("Encryption=%1;").arg(OdbcValue(encryption));
    return text;
}

} // namespace

QString TDatabase::SqlServerConnectText(const QString& connectionString)
{
    return OdbcConnectString(TConnectionString(connectionString));
}

TDatabase::TDatabase()
    : m_name(QStringLiteral("tesoral-%1").arg(++g_connectionSerial)),
      m_dialect(TSqlDialect::For(TDriverKind::Unknown))
{
}

TDatabase::~TDatabase()
{
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
}

TDatabase& TDatabase::Instance()
{
    if (!g_instance) {
        g_instance = new TDatabase;
        if (QCoreApplication::instance())
            qAddPostRoutine(ReleaseInstance);
    }
    return *g_instance;
}

void TDatabase::Configure(const QString& connectionString)
{
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    m_connectionString = connectionString;
    const TConnectionString cs(connectionString);
    m_driver = cs.Driver();
    m_dialect = TSqlDialect::For(m_driver);
    const QString qtDriver = QtDriverFor(m_driver);
    if (qtDriver.isEmpty())
        return;
    m_db = QSqlDatabase::addDatabase(qtDriver, m_name);
    switch (m_driver) {
    case TDriverKind::SQLite:
        m_db.setDatabaseName(cs.DataSource());
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeoutMs));
        break;
    case TDriverKind::PostgreSQL:
        m_db.setHostName(cs.DataSource());
        m_db.setPort(cs.Port(5432));
        m_db.setDatabaseName(cs.Catalog());
        m_db.setUserName(cs.User());
        m_db.setPassword(cs.Password());
        m_db.setConnectOptions(PostgresConnectOptions(connectionString));
        break;
    case TDriverKind::SqlServer:
        m_db.setDatabaseName(OdbcConnectString(cs));
        m_db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                                   .arg(ConnectionTimeouts::ConnectSeconds));
        break;
    default:
        break;
    }
}

QString TDatabase::OpenConfigured(bool createFile)
{
    switch (m_driver) {
    case TDriverKind::Jet:
        return QStringLiteral("本系统不支持 Access 数据库格式(%1),请改用 SQLite 数据库文件或数据库服务器。")
            .arg(ProviderNames::Jet);
    case TDriverKind::Unknown:
        if (m_connectionString.trimmed().isEmpty())
            return QStringLiteral("还没有设置数据库连接参数。");
        return QStringLiteral("未知的数据提供者: \"%1\"").arg(TConnectionString(m_connectionString).Provider());
    default:
        break;
    }
    if (!m_db.isValid())
        return QStringLiteral("找不到数据库驱动程序 %1").arg(QtDriverFor(m_driver));
    if (m_driver == TDriverKind::SQLite) {
        const QString file = m_db.databaseName();
        if (file.isEmpty())
            return QStringLiteral("没有指定数据库文件。");
        if (!createFile && !QFileInfo::exists(file))
            return QStringLiteral("数据库文件不存在: %1").arg(file);
    }
    if (!m_db.open()) {
        const QSqlError e = m_db.lastError();
        return e.databaseText().isEmpty() ? e.text() : e.databaseText();
    }
    if (m_driver == TDriverKind::SQLite) {
        // Write-ahead logging: a long read on one connection (a list read in the background,
        // another program of this machine) never makes a save on another wait, nor the other way
        // round. The mode stays with the file; a file that cannot take it (on a read-only medium)
        // keeps its journal.
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("pragma journal_mode=wal"));
    }
    if (m_driver == TDriverKind::PostgreSQL) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("set statement_timeout = %1").arg(ConnectionTimeouts::CommandSeconds * 1000));
    }
    return QString();
}

QString TDatabase::OpenQuietly(const QString& connectionString, bool createFile)
{
    Configure(connectionString);
    return OpenConfigured(createFile);
}

bool TDatabase::Connect(const QString& connectionString)
{
    const QString error = OpenQuietly(connectionString, false);
    if (!error.isEmpty())
        ShowInfo(QStringLiteral("连接时失败,提示如下:\r\n%1").arg(error));
    return IsConnected();
}

bool TDatabase::IsConnected() const
{
    return m_db.isValid() && m_db.isOpen();
}

void TDatabase::SetConnected(bool connected)
{
    if (connected)
        EnsureOpen();
    else if (m_db.isValid())
        m_db.close();
}

void TDatabase::EnsureOpen()
{
    if (IsConnected() && !ConnectionLost())
        return;
    if (m_transactionDepth > 0)
        throw EDatabaseError(QStringLiteral("与数据库的连接已断开,本次操作没有保存,请重试。"),
                             QStringLiteral("connection lost inside a transaction"), false);
    if (IsConnected())
        m_db.close();
    if (!m_db.isValid())
        Configure(m_connectionString);
    const QString error = OpenConfigured(false);
    if (!error.isEmpty())
        throw EDatabaseError(error, error, false);
}

QString TDatabase::ConnectionValue(const QString& key) const
{
    return ConnectionValueOf(m_connectionString, key);
}

QString TDatabase::DateLiteral(const QDate& date) const
{
    if (ProviderName() == ProviderNames::Jet)
        return QLatin1Char('#') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('#');
    return m_dialect->DateLiteral(date);
}

void TDatabase::Fail(const QSqlError& error, const QString& sql)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    const QString hint = SQLiteHint(error);
    if (!hint.isEmpty())
        text += QStringLiteral("\r\n") + hint;
    if (LostBy(error)) {
        // Closed, so that the next command opens it again instead of failing the same way.
        m_db.close();
        text += QStringLiteral("\r\n与数据库服务器的连接已断开。本次操作是否已写入数据库无法确定,"
                               "连接恢复后请重新打开列表核对。");
    }
    throw EDatabaseError(text + QStringLiteral("\r\n") + sql, text, m_dialect->IsDuplicateKey(error));
}

QString TDatabase::SQLiteHint(const QSqlError& error) const
{
    if (m_driver != TDriverKind::SQLite)
        return QString();
    // SQLite's own words name the cause but not what an office can do about it.
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
    if (!numeric)
        return QString();
    switch (code) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return QStringLiteral("数据库文件正被其他工作站占用,请稍后再试。");
    case 8: // SQLITE_READONLY
        return QStringLiteral("数据库文件是只读的,请检查文件及其所在文件夹的写入权限。");
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return QStringLiteral("数据库文件已损坏,请不要再写入,并用备份恢复。");
    case 13: // SQLITE_FULL
        return QStringLiteral("磁盘空间已满(或数据库已达到大小上限),本次内容没有保存。");
    default:
        return QString();
    }
}

bool TDatabase::LostBy(const QSqlError& error) const
{
    switch (m_driver) {
    case TDriverKind::PostgreSQL: {
        // A server shutting down says so (57P01..57P03) before libpq notices the closed socket.
        const QString code = error.nativeErrorCode();
        return ConnectionLost() || code.startsWith(QLatin1String("08")) ||
               code == QLatin1String("57P01") || code == QLatin1String("57P02") ||
               code == QLatin1String("57P03");
    }
    case TDriverKind::SqlServer: {
        // ODBC's connection classes: 08S01 link failure, 08003 not open, 08001 cannot connect.
        const QString code = error.nativeErrorCode();
        return code.contains(QLatin1String("08S01")) || code.contains(QLatin1String("08003")) ||
               code.contains(QLatin1String("08001"));
    }
    default:
        return false; // an embedded file has no connection to lose
    }
}

bool TDatabase::ConnectionLost() const
{
    pg_conn* pg = PostgresHandle();
    return pg && PQstatus(pg) == CONNECTION_BAD;
}

bool TDatabase::ReopenIfLost()
{
    if (!m_db.isValid() || (IsConnected() && !ConnectionLost()) || m_transactionDepth > 0)
        return false;
    if (m_db.isOpen())
        m_db.close();
    return OpenConfigured(false).isEmpty();
}

QSqlQuery TDatabase::PrepareAndBind(const QString& sql, const TDBParameters& params,
                                    const TxDBParameters& blobs, bool& prepared)
{
    EnsureOpen();
    const TPreparedSql rewritten = m_dialect->Rewrite(sql);
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // A statement without parameters runs as it is: some servers cannot prepare every statement
    // (PostgreSQL refuses to prepare "create table").
    prepared = !rewritten.ParamOrder.isEmpty();
    if (!prepared) {
        if (!query.exec(rewritten.Text))
            Fail(query.lastError(), sql);
        return query;
    }
    if (!query.prepare(rewritten.Text))
        Fail(query.lastError(), sql);
    for (int i = 0; i < rewritten.ParamOrder.size(); ++i) {
        const QString& name = rewritten.ParamOrder.at(i);
        bool bound = false;
        for (const TxDBParameter& blob : blobs) {
            if (blob.Name.compare(name, Qt::CaseInsensitive) == 0) {
                query.bindValue(i, blob.Stream, QSql::In | QSql::Binary);
                bound = true;
                break;
            }
        }
        if (bound)
            continue;
        query.bindValue(i, m_dialect->BindValue(ParamValue(params, name)));
    }
    return query;
}

void TDatabase::Execute(const QString& sql, const TDBParameters& params, const TxDBParameters& blobs)
{
    ExecuteQuery(sql, params, blobs);
}

int TDatabase::ExecuteQuery(const QString& sql, const TDBParameters& params,
                            const TxDBParameters& blobs)
{
    bool prepared = false;
    QSqlQuery query = PrepareAndBind(sql, params, blobs, prepared);
    if (prepared && !query.exec())
        Fail(query.lastError(), sql);
    const int affected = query.numRowsAffected();
    query.finish();
    return affected;
}

QSqlQuery TDatabase::Select(const QString& sql, const TDBParameters& params)
{
    const auto run = [&] {
        bool prepared = false;
        QSqlQuery query = PrepareAndBind(sql, params, {}, prepared);
        if (prepared && !query.exec())
            Fail(query.lastError(), sql);
        return query;
    };
    try {
        return run();
    } catch (const EDatabaseError&) {
        // A read changes nothing, so it may run again once the lost connection is back.
        if (!ReopenIfLost())
            throw;
    }
    return run();
}

sqlite3* TDatabase::SQLiteHandle() const
{
    if (m_driver != TDriverKind::SQLite || !IsConnected())
        return nullptr;
    const QVariant handle = m_db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

QStringList TDatabase::Tables()
{
    EnsureOpen();
    return m_db.tables(QSql::Tables);
}

void TDatabase::InTransaction(const std::function<void()>& work)
{
    EnsureOpen();
    if (!m_db.transaction())
        throw EDatabaseError(QStringLiteral("无法开始事务: ") + m_db.lastError().text(), m_db.lastError().text(), false);
    ++m_transactionDepth;
    try {
        work();
    } catch (...) {
        --m_transactionDepth;
        m_db.rollback();
        throw;
    }
    --m_transactionDepth;
    if (!m_db.commit()) {
        const QString text = m_db.lastError().text();
        m_db.rollback();
        throw EDatabaseError(QStringLiteral("无法提交事务: ") + text, text, false);
    }
}

pg_conn* TDatabase::PostgresHandle() const
{
    if (m_driver != TDriverKind::PostgreSQL || !IsConnected())
        return nullptr;
    // Qt names the type by its struct: PGconn is a typedef of pg_conn.
    const QVariant handle = m_db.driver()->handle();
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "pg_conn*") != 0 &&
                              qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<pg_conn* const*>(handle.constData());
}
