#pragma once

#include "data/connectionstring.h"
#include "data/dbparam.h"
#include "data/sqldialect.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <memory>

struct sqlite3;
struct pg_conn;

// The one connection of a workstation. Every insert, update and delete of the system runs through
// Execute; record sets read through it. Statements are written in the system's own dialect and
// rewritten for the server in use.
//
// Threads: a TDatabase is used by the thread that opened it. Instance() is the GUI thread's; a
// record set reading in the background opens a TDatabase of its own on its reader thread.
class TDatabase
{
public:
    TDatabase();
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    // The process-wide connection, created on first use and released when the application object
    // goes away.
    static TDatabase& Instance();

    // Closes the connection, takes the new connection string and opens it. A failure is shown
    // ("连接时失败,提示如下:") and answered with false; nothing is raised.
    bool Connect(const QString& connectionString);
    bool IsConnected() const;
    // false closes the connection; the next statement opens it again with the same string.
    void SetConnected(bool connected);

    // Runs a statement that returns no rows. A failure raises EDatabaseError with the server's
    // message, a line break and the statement.
    void Execute(const QString& sql, const TDBParameters& params = {},
                 const TxDBParameters& blobs = {});
    // The same, prepared first; returns the number of rows affected.
    int ExecuteQuery(const QString& sql, const TDBParameters& params = {},
                     const TxDBParameters& blobs = {});
    // Runs `work` in one transaction: committed when it returns, rolled back when it raises.
    void InTransaction(const std::function<void()>& work);

    // Runs a statement that returns rows, positioned before the first one (forward only).
    QSqlQuery Select(const QString& sql, const TDBParameters& params);

    QString ConnectionString() const { return m_connectionString; }
    QString ConnectionValue(const QString& key) const;
    QString DataSourceName() const { return ConnectionValue(QStringLiteral("Data Source")); }
    QString ProviderName() const { return ConnectionValue(QStringLiteral("Provider")); }
    TDriverKind Driver() const { return m_driver; }
    const TSqlDialect& Dialect() const { return *m_dialect; }

    // A day in SQL text: #yyyy-mm-dd# for an Access connection, otherwise the literal of the
    // server in use. The time of day is dropped.
    QString DateLiteral(const QDate& date) const;
    QString DateLiteral(const QDateTime& value) const { return DateLiteral(value.date()); }

    // Opens the connection when it is closed, or lost; raises EDatabaseError when that fails.
    void EnsureOpen();
    // Whether the server connection is gone (the server stopped or restarted, the network
    // dropped): statements cannot run on it until it is opened again.
    bool ConnectionLost() const;
    // When the connection is lost, closes it and opens it again; true when it is open again.
    // Only reads are run again after this: a write that failed with the connection may or may
    // not have reached the server, so it is reported rather than repeated.
    bool ReopenIfLost();
    // How long a SQLite statement waits for a lock held by another workstation before it fails,
    // in milliseconds; used from the next opening of the connection.
    void SetBusyTimeout(int milliseconds) { m_busyTimeoutMs = milliseconds; }
    // The SQLite handle of an open SQLite connection, else nullptr.
    sqlite3* SQLiteHandle() const;
    // The libpq connection of an open PostgreSQL connection, else nullptr.
    pg_conn* PostgresHandle() const;
    // Whether record sets read SQLite and PostgreSQL through those libraries directly (the
    // default). Off, they read through Qt's driver, as they read every other server; the tests
    // turn it off to try that path on the servers they have.
    bool DirectReads() const { return m_directReads; }
    void SetDirectReads(bool direct) { m_directReads = direct; }
    // Names of the tables the connected database holds.
    QStringList Tables();
    QSqlDatabase& Connection() { return m_db; }

    // The options given to libpq for a PostgreSQL connection string: the connect timeout, and
    // the "SSL Mode" and "SSL Root Certificate" of the string as sslmode and sslrootcert.
    static QString PostgresConnectOptions(const QString& connectionString);
    // The ODBC connection text for a SQL Server connection string (FreeTDS's driver).
    static QString SqlServerConnectText(const QString& connectionString);

    // Opens `connectionString` without the message box; a SQLite file is created when
    // `createFile` is set. Returns the server's message on failure, an empty text on success.
    QString OpenQuietly(const QString& connectionString, bool createFile);

private:
    void Configure(const QString& connectionString);
    QString OpenConfigured(bool createFile);
    // Runs a statement without parameters at once (`prepared` false); prepares and binds one
    // with parameters, leaving it to the caller to run (`prepared` true).
    QSqlQuery PrepareAndBind(const QString& sql, const TDBParameters& params,
                             const TxDBParameters& blobs, bool& prepared);
    [[noreturn]] void Fail(const QSqlError& error, const QString& sql);
    // Whether a failed statement's error says that the connection is gone.
    bool LostBy(const QSqlError& error) const;
    // What the user can do about a SQLite failure of the file itself; empty for other errors.
    QString SQLiteHint(const QSqlError& error) const;

    QString m_name;
    QSqlDatabase m_db;
    QString m_connectionString;
    TDriverKind m_driver = TDriverKind::Unknown;
    std::unique_ptr<TSqlDialect> m_dialect;
    bool m_directReads = true;
    // Inside InTransaction: a lost connection is not opened again there, or the rest of the
    // work would run outside the transaction that died with it.
    int m_transactionDepth = 0;
    int m_busyTimeoutMs = 120 * 1000;
};

// Connection options that cannot go into a connection string.
namespace ConnectionTimeouts {
constexpr int ConnectSeconds = 60;
constexpr int CommandSeconds = 120;
} // namespace ConnectionTimeouts
