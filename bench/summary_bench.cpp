// The summary statements, the repair query and the call-in list's statement over a generated
// database, a whole year as the period (a month for the calls), each beside the same statement
// run by the database's own shell (sqlite3, or psql for a PostgreSQL connection string).
//
//   summary_bench DATABASE [YEAR]
#include "benchutil.h"
#include "data/database.h"
#include "data/recordset.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUrl>

namespace {

struct TStatement
{
    const char* name;
    QString sql;
    const char* goal;
};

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
    const QString from = db.DateLiteral(QDate(year, 1, 1));
    const QString to = db.DateLiteral(QDate(year, 12, 31).addDays(1));
    const QString monthFrom = db.DateLiteral(QDate(year, 6, 1));
    const QString monthTo = db.DateLiteral(QDate(year, 6, 30).addDays(1));
    const QList<TStatement> statements{
        {"installation summary",
         QString("select Fixman, Addr, MachineNo, sum(Qty) as tQty from client where FixDate>=%1 and "
                 "FixDate<=%2 group by Fixman, Addr, MachineNo").arg(from, to),
         "goal <= 1.2x the shell"},
        {"repair summary",
         QString("select servicing.Fixman, client.Addr, client.MachineNo, count(*) as tQty from client, "
                 "servicing where client.Id=servicing.ClientId and servicing.FixedDate>=%1 and "
                 "servicing.FixedDate<=%2 group by servicing.Fixman, client.Addr, client.MachineNo")
             .arg(from, to),
         "goal <= 1.2x the shell"},
        {"repair query",
         QString("select client.Name as ClientName, client.Addr as ClientAddr, client.MachineNo, "
                 "servicing.* from client, servicing where client.Id=servicing.ClientId and "
                 "servicing.FixedDate>=%1 and servicing.FixedDate<=%2 order by servicing.FixedDate")
             .arg(from, to),
         "goal <= 1.2x the shell"},
        {"call-in list, one month",
         QString("select * from callin where CallDate>=%1 and CallDate<=%2 order by CallDate")
             .arg(monthFrom, monthTo),
         "goal < 0.2 s"},
    };
    BenchOut() << "period " << year << " on " << db.ProviderName() << Qt::endl;
    for (const TStatement& s : statements) {
        const QString serverSql = db.Dialect().Rewrite(s.sql).Text;
        const double shell = ShellSeconds(db, serverSql);
        int rows = 0;
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            TRecordSet set;
            best = qMin(best, Seconds([&] { rows = set.Open(s.sql); }));
        }
        Line(s.name, best, "s",
             QString("%1 rows; shell %2 s, ratio %3 (%4)")
                 .arg(rows)
                 .arg(shell, 0, 'f', 3)
                 .arg(best / shell, 0, 'f', 2)
                 .arg(s.goal));
    }
    return 0;
}
