/*
 * Gives each data test a throwaway system database, either an SQLite file in a temporary folder or
 * a uniquely named database on the PostgreSQL server whose admin connection string comes from
 * TESORAL_TEST_PG. The constructor only records whether the backend can be reached. Create must
 * then build the database, which the TEST_DATABASE macro does after checking Unavailable(). The
 * destructor drops a PostgreSQL database through a separate admin connection.
 */
#include "testdb.h"

#include "data/connectionstring.h"
#include "data/errors.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <atomic>

namespace {
// Shared by every TTestDatabase in the process. Together with the process id it keeps names apart,
// e.g. the second database of pid 4711 is tesoral_test_4711_2.
std::atomic<int> g_serial{0};

// Matches key names case-insensitively, replaces the value of each match, appends the key if none
// matches, drops empty segments and ends with ';'. For example "Host=h;initial catalog=postgres"
// with "Initial Catalog"/"x" gives "Host=h;Initial Catalog=x;".
QString Replace(QString connectionString, const QString& key, const QString& value)
{
    QStringList parts;
    bool found = false;
    for (const QString& part : connectionString.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (part.section(QLatin1Char('='), 0, 0).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            parts << key + QLatin1Char('=') + value;
            found = true;
        } else {
            parts << part;
        }
    }
    if (!found)
        parts << key + QLatin1Char('=') + value;
    return parts.join(QLatin1Char(';')) + QLatin1Char(';');
}

// Runs one statement on the admin database of the test server.
QString AdminExec(const QString& sql)
{
    QString error;
    {
        TDatabase admin;
        // An empty result means the connection opened, so the statement's error text is the only
        // one left to report.
        error = admin.OpenQuietly(TTestDatabase::PostgresAdmin(), false);
        if (error.isEmpty()) {
            QSqlQuery q(admin.Connection());
            if (!q.exec(sql))
                error = q.lastError().text();
        }
    }
    return error;
}
} // namespace

void AddBackendRows()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

QString TTestDatabase::PostgresAdmin()
{
    return qEnvironmentVariable("TESORAL_TEST_PG");
}

bool TTestDatabase::UnderCI()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

TTestDatabase::TTestDatabase(const QString& backend) : m_backend(backend)
{
    // Create must not be called while this text is set; the macro skips or fails first.
    if (backend == QLatin1String("postgresql") && PostgresAdmin().isEmpty())
        m_unavailable = QStringLiteral("no PostgreSQL test server (TESORAL_TEST_PG is not set)");
}

void TTestDatabase::Create(bool withSchema)
{
    if (m_backend == QLatin1String("sqlite")) {
        // The folder and the SQLite file inside it live as long as this object.
        m_dir = std::make_unique<QTemporaryDir>();
        const QString file = m_dir->filePath(QStringLiteral("test.db"));
        m_connectionString = TConnectionString::ForSQLiteFile(file);
        if (withSchema) {
            try {
                TSchema::CreateDatabase(file);
            } catch (const EError& e) {
                QFAIL(qPrintable(e.Message()));
            }
        } else {
            TDatabase db;
            QVERIFY2(db.OpenQuietly(m_connectionString, true).isEmpty(), "cannot create SQLite file");
        }
        return;
    }
    m_pgName = QStringLiteral("tesoral_test_%1_%2")
                   .arg(QCoreApplication::applicationPid())
                   .arg(++g_serial);
    const QString error = AdminExec(QStringLiteral("create database ") + m_pgName);
    if (!error.isEmpty())
        QFAIL(qPrintable(QStringLiteral("cannot create test database: ") + error));
    // The admin string, with its catalog pointed at the new database.
    m_connectionString = Replace(PostgresAdmin(), QStringLiteral("Initial Catalog"), m_pgName);
    if (withSchema) {
        try {
            TSchema::CreateDatabase(m_connectionString);
        } catch (const EError& e) {
            QFAIL(qPrintable(e.Message()));
        }
    }
}

TTestDatabase::~TTestDatabase()
{
    // Only PostgreSQL databases need dropping; an SQLite file goes with m_dir.
    if (!m_pgName.isEmpty()) {
        // Connections of the process-wide database may still point here.
        TDatabase::Instance().SetConnected(false);
        // "with (force)" ends sessions still open on the database. Any error here is ignored.
        AdminExec(QStringLiteral("drop database if exists %1 with (force)").arg(m_pgName));
    }
}
