// Copying the generated database between SQLite and PostgreSQL, beside pg_dump | psql moving the
// same tables between two PostgreSQL databases in the same run.
//
//   copydb_bench SQLITE_FILE POSTGRES_CONNECTION
//
// POSTGRES_CONNECTION names a server and a login that may create databases (the test cluster's
// string); the program creates and drops its own databases there. Goal: each copy within twice
// the time of pg_dump | psql.
#include "benchutil.h"

#include "data/connectionstring.h"
#include "data/database.h"
#include "data/errors.h"
#include "data/schema.h"
#include "transfer/databasecopier.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// Rebuilds the connection string with its catalog replaced. Every "key=value" part whose key is
// not Initial Catalog (case ignored) is kept in order, empty parts from doubled semicolons are
// dropped, and the new catalog goes last with a trailing semicolon. For example "Data
// Source=h;Initial Catalog=postgres" with "x" gives "Data Source=h;Initial Catalog=x;".
QString WithCatalog(const QString& cs, const QString& catalog)
{
    QStringList parts;
    for (const QString& part : cs.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (part.section(QLatin1Char('='), 0, 0).trimmed().compare(QLatin1String("Initial Catalog"),
                                                                     Qt::CaseInsensitive) != 0)
            parts << part;
    parts << QStringLiteral("Initial Catalog=") + catalog;
    return parts.join(QLatin1Char(';')) + QLatin1Char(';');
}

// Runs one statement on a connection of its own, opened on the admin string. A failure to open or
// to execute is thrown as EError, which ends the run through main's catch.
void Admin(const QString& admin, const QString& sql)
{
    TDatabase db;
    const QString error = db.OpenQuietly(admin, false);
    if (!error.isEmpty())
        throw EError(error);
    QSqlQuery q(db.Connection());
    if (!q.exec(sql))
        throw EError(q.lastError().text());
}

// Sums count(*) over the system's tables. A table whose count fails adds nothing instead of
// stopping the sum. The total is the source's row count behind both rows-per-second figures.
qint64 Rows(const QString& cs)
{
    TDatabase db;
    db.OpenQuietly(cs, false);
    qint64 rows = 0;
    for (const QString& t : TSchema::SystemTables()) {
        QSqlQuery q(db.Connection());
        if (q.exec(QStringLiteral("select count(*) from ") + t) && q.next())
            rows += q.value(0).toLongLong();
    }
    return rows;
}

// Runs one copy and returns its seconds. From the copier's progress calls it also prints where the
// time went: one lap per table, then one for the verification.
double Copy(const QString& from, const QString& to)
{
    TDatabaseCopier copier(from, to);
    TCopyResult result;
    // Where the time goes: each table's copy, and the reading back.
    QElapsedTimer clock;
    QString table;
    bool verifying = false;
    // Prints the time since the last lap under the current table's name and restarts the clock, so
    // each printed figure covers one stretch only. The first call finds table empty, prints
    // nothing and only starts the clock.
    const auto lap = [&](const QString& what) {
        if (!table.isEmpty())
            BenchOut() << "    " << what << ' ' << table << ' ' << QString::number(clock.nsecsElapsed() / 1e9, 'f', 2)
                       << " s" << Qt::endl;
        clock.start();
    };
    copier.SetProgress([&](const TCopyProgress& p) {
        // The first progress report with Verifying set closes the last table's lap. From then on
        // the time counts under "(all tables)". Setting verifying makes this branch run only once.
        if (p.Verifying != verifying) {
            lap(QStringLiteral("copied"));
            table = QStringLiteral("(all tables)");
            verifying = true;
        } else if (!p.Verifying && p.Table != table) {
            lap(QStringLiteral("copied"));
            table = p.Table;
        }
    });
    const double s = Seconds([&] { result = copier.Run(); });
    // The closing lap covers the time since the last progress switch, normally the reading back.
    lap(QStringLiteral("verified"));
    // An unverified copy throws with the copier's report, so a wrong copy never gives a figure.
    if (!result.Verified)
        throw EError(QStringLiteral("not verified:\n") + result.Report());
    return s;
}

// pg_dump of the system's tables piped into psql on another database.
double DumpAndRestore(const QString& from, const QString& to)
{
    // pg_dump is limited to the system's tables, named in lower case as PostgreSQL stores unquoted
    // names. --no-owner keeps ownership statements out of the script.
    const TConnectionString f(from), t(to);
    QStringList dumpArgs = {QStringLiteral("-h"), f.DataSource(), QStringLiteral("-p"), QString::number(f.Port(5432)),
                            QStringLiteral("-U"), f.User(), QStringLiteral("--no-owner")};
    for (const QString& table : TSchema::SystemTables())
        dumpArgs << QStringLiteral("-t") << table.toLower();
    dumpArgs << f.Catalog();
    // ON_ERROR_STOP=1 makes psql stop at the first failing statement with a nonzero exit code,
    // which the check below turns into an error.
    const QStringList psqlArgs = {QStringLiteral("-q"), QStringLiteral("-h"), t.DataSource(), QStringLiteral("-p"),
                                  QString::number(t.Port(5432)), QStringLiteral("-U"), t.User(),
                                  QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), t.Catalog()};
    QProcess dump, psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password goes through the environment, never on a command line.
    env.insert(QStringLiteral("PGPASSWORD"), f.Password());
    dump.setProcessEnvironment(env);
    psql.setProcessEnvironment(env);
    // pg_dump's output is piped into psql's input, and psql's own output is discarded.
    dump.setStandardOutputProcess(&psql);
    psql.setStandardOutputFile(QProcess::nullDevice());
    // Both processes start inside the timed call, so the figure runs from the first start until
    // both have finished.
    return Seconds([&] {
        psql.start(QStringLiteral("psql"), psqlArgs);
        dump.start(QStringLiteral("pg_dump"), dumpArgs);
        if (!dump.waitForFinished(-1) || dump.exitCode() != 0)
            throw EError(QStringLiteral("pg_dump: ") + QString::fromLocal8Bit(dump.readAllStandardError()));
        if (!psql.waitForFinished(-1) || psql.exitCode() != 0)
            throw EError(QStringLiteral("psql: ") + QString::fromLocal8Bit(psql.readAllStandardError()));
    });
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        BenchOut() << "usage: copydb_bench SQLITE_FILE POSTGRES_CONNECTION" << Qt::endl;
        return 2;
    }
    // The SQLite file is made absolute before it goes into the connection string.
    const QString source = TConnectionString::ForSQLiteFile(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
    const QString admin = QString::fromLocal8Bit(argv[2]);
    const QString copied = QStringLiteral("tesoral_bench_copy"), dumped = QStringLiteral("tesoral_bench_dump");
    QTemporaryDir dir;
    // The copy back to SQLite goes into a file in a temporary directory, which QTemporaryDir
    // removes when main returns.
    const QString back = TConnectionString::ForSQLiteFile(dir.filePath(QStringLiteral("back.db")));
    try {
        for (const QString& name : {copied, dumped}) {
            // Each target database is dropped with (force), which ends other sessions on it, and
            // then created again. A run that stopped midway therefore leaves nothing that disturbs
            // the next one.
            Admin(admin, QStringLiteral("drop database if exists %1 with (force)").arg(name));
            Admin(admin, QStringLiteral("create database %1").arg(name));
        }
        const qint64 rows = Rows(source);
        BenchOut() << "rows in the system's tables: " << rows << Qt::endl;
        // The order matters. SQLite is copied into "copied" first. pg_dump then moves "copied"
        // into "dumped", so the reference carries exactly the rows just copied. Last, "copied" is
        // copied back to SQLite.
        const double there = Copy(source, WithCatalog(admin, copied));
        const double reference = DumpAndRestore(WithCatalog(admin, copied), WithCatalog(admin, dumped));
        const double again = Copy(WithCatalog(admin, copied), back);
        const QString goal = QStringLiteral("goal <= %1 s (2 x pg_dump | psql)").arg(2 * reference, 0, 'f', 2);
        Line("pg_dump | psql, PostgreSQL to PostgreSQL", reference, "s", QStringLiteral("reference"));
        Line("copy SQLite to PostgreSQL (verified)", there, "s", goal);
        Line("copy PostgreSQL to SQLite (verified)", again, "s", goal);
        // Both rates divide the source's row count, since both copies carry the same rows.
        Line("rows per second, SQLite to PostgreSQL", rows / there, "r/s", QString());
        Line("rows per second, PostgreSQL to SQLite", rows / again, "r/s", QString());
        // The two databases are dropped only on success. After an error they stay until the next
        // run drops them first.
        for (const QString& name : {copied, dumped})
            Admin(admin, QStringLiteral("drop database if exists %1 with (force)").arg(name));
    } catch (const EError& e) {
        BenchOut() << e.Message() << Qt::endl;
        return 1;
    }
    return 0;
}
