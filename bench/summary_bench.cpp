// The summary record sets, the repair query (with its repair times) and the call-in list's
// record set over a generated database, a whole year as the period (a month for the calls), each
// beside the statement it ran, run by the database's own shell (sqlite3, or psql for a PostgreSQL
// connection string; its password, if any, through PGPASSWORD).
//
//   summary_bench DATABASE [YEAR]
#include "benchutil.h"
#include "data/database.h"
#include "data/recordset.h"
#include "data/schema.h"
#include "callin/callinset.h"
#include "reports/sumset.h"

#include <QCoreApplication>
#include <QProcess>
#include <functional>
#include <memory>

namespace {

// The server's shell reading `sql` to /dev/null, best of three.
double ShellSeconds(const TDatabase& db, const QString& sql)
{
    QString program;
    QStringList args;
    if (db.Driver() == TDriverKind::SQLite) {
        program = "sqlite3";
        args << db.DataSourceName() << sql;
    } else {
        program = "psql";
        args << "-h" << db.DataSourceName() << "-p" << db.ConnectionValue("Port") << "-U"
             << db.ConnectionValue("User ID") << "-d" << db.ConnectionValue("Initial Catalog")
             << "-q" << "-c" << sql;
    }
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        best = qMin(best, Seconds([&] {
            QProcess shell;
            shell.setStandardOutputFile(QProcess::nullDevice());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            if (!db.ConnectionValue("Password").isEmpty())
                env.insert("PGPASSWORD", db.ConnectionValue("Password"));
            shell.setProcessEnvironment(env);
            shell.start(program, args);
            shell.waitForFinished(-1);
        }));
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: summary_bench DATABASE [YEAR]" << Qt::endl;
        return 2;
    }
    TDatabase& db = TDatabase::Instance();
    if (!db.Connect(TSchema::TargetConnectionString(args[1])))
        return 1;
    const int year = args.size() > 2 ? args[2].toInt() : 2004;
    const QDateTime yearFrom(QDate(year, 1, 1), QTime(0, 0)), yearTo(QDate(year, 12, 31), QTime(0, 0));
    const QDateTime monthFrom(QDate(year, 6, 1), QTime(0, 0)), monthTo(QDate(year, 6, 30), QTime(0, 0));
    struct TCase
    {
        const char* name;
        std::function<std::unique_ptr<TRecordSet>()> make;
        std::function<void(TRecordSet&)> open;
        const char* goal;
    };
    const auto period = [](const QDateTime& from, const QDateTime& to) {
        return [from, to](TRecordSet& set) { static_cast<TSumSet&>(set).OpenPeriod(from, to); };
    };
    const QList<TCase> cases{
        {"installation summary", [] { return std::make_unique<TFixSumSet>(); }, period(yearFrom, yearTo),
         "goal <= 1.2x the shell"},
        {"repair summary", [] { return std::make_unique<TRepairSumSet>(); }, period(yearFrom, yearTo),
         "goal <= 1.2x the shell"},
        {"repair query", [] { return std::make_unique<TRepairRecordSet>(); }, period(yearFrom, yearTo),
         "goal <= 1.2x the shell"},
        {"call-in list, one month", [] { return std::make_unique<TCallinSet>(); },
         [&](TRecordSet& set) { static_cast<TCallinSet&>(set).OpenPeriod(monthFrom, monthTo); },
         "goal < 0.2 s"},
    };
    BenchOut() << "period " << year << " on " << db.ProviderName() << Qt::endl;
    for (const TCase& c : cases) {
        int rows = 0;
        double best = 1e9;
        QString sql;
        for (int i = 0; i < 3; ++i) {
            std::unique_ptr<TRecordSet> set = c.make();
            best = qMin(best, Seconds([&] {
                c.open(*set);
                rows = set->DataSet()->RecordCount();
            }));
            sql = set->SqlText();
        }
        // The very statement the record set ran, as the server received it.
        const double shell = ShellSeconds(db, db.Dialect().Rewrite(sql).Text);
        Line(c.name, best, "s",
             QString("%1 rows; shell %2 s, ratio %3 (%4)")
                 .arg(rows)
                 .arg(shell, 0, 'f', 3)
                 .arg(best / shell, 0, 'f', 2)
                 .arg(c.goal));
    }
    return 0;
}
