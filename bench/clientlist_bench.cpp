// Client list figures, on SQLite or PostgreSQL, each beside what it is measured against:
//   - opening the client list (with the first client's histories), against the sqlite3 shell
//     reading the same statement (SQLite only);
//   - one keystroke of the live filter;
//   - moving the current client one row down, the two history queries included;
//   - a search by name on the finder's client page and one on its repair page.
//
//   clientlist_bench TARGET       (a SQLite file or a connection string)
#include "clients/clientmgr.h"
#include "benchutil.h"
#include "data/database.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: clientlist_bench TARGET" << Qt::endl;
        return 2;
    }
    const QString target = QString::fromLocal8Bit(argv[1]);
    const QString cs = TSchema::TargetConnectionString(target);
    TDatabase& db = TDatabase::Instance();
    if (!db.Connect(cs))
        return 1;
    const bool lite = db.Driver() == TDriverKind::SQLite;
    BenchOut() << "database: " << (lite ? QStringLiteral("SQLite ") + QFileInfo(db.DataSourceName()).fileName() : QStringLiteral("PostgreSQL ") + TConnectionString(cs).Catalog()) << Qt::endl;

    TClientMgr mgr;
    double open = 1e9;
    for (int i = 0; i < 2; ++i)
        open = qMin(open, Seconds([&] { mgr.OpenAll(); }));
    const int rows = mgr.DataSet()->RecordCount();
    QString reference = QStringLiteral("%1 clients").arg(rows);
    if (lite) {
        double shell = 1e9;
        for (int i = 0; i < 2; ++i)
            shell = qMin(shell, Seconds([&] {
                QProcess p;
                p.setStandardOutputFile(QProcess::nullDevice());
                p.start("sqlite3", {db.DataSourceName(), "select * from client order by buydate desc"});
                p.waitForFinished(-1);
            }));
        reference += QStringLiteral("; sqlite3 shell %1 s, ratio %2 (goal <= 2)").arg(shell, 0, 'f', 2).arg(open / shell, 0, 'f', 2);
    } else {
        // The psql shell reading the same statement, as the reference on PostgreSQL.
        const TConnectionString c(cs);
        double shell = 1e9;
        for (int i = 0; i < 2; ++i)
            shell = qMin(shell, Seconds([&] {
                QProcess p;
                p.setStandardOutputFile(QProcess::nullDevice());
                p.start("psql", {"-h", c.DataSource(), "-p", QString::number(c.Port(5432)), "-U", c.User(), "-d",
                                 c.Catalog(), "-c", "select * from client order by buydate desc"});
                p.waitForFinished(-1);
            }));
        reference += QStringLiteral("; psql %1 s, ratio %2").arg(shell, 0, 'f', 2).arg(open / shell, 0, 'f', 2);
    }
    Line("open_client_list", open, "s", reference);

    const QStringList keys = {"1", "12", "123", "1234"};
    double worstKey = 0;
    for (const QString& typed : keys)
        worstKey = qMax(worstKey, Seconds([&] { mgr.DataSet()->SetFilter(QStringLiteral("LookId like '%%1%'").arg(typed)); }));
    mgr.DataSet()->SetFilter(QString());
    Line("live_filter_keystroke", worstKey * 1000, "ms", QStringLiteral("worst of %1 keystrokes, goal < 50 ms").arg(keys.size()));

    const int moves = 200;
    mgr.DataSet()->First();
    const double move = Seconds([&] {
        for (int i = 0; i < moves; ++i)
            mgr.DataSet()->Next();
    }) / moves;
    Line("move_one_row_down", move * 1000, "ms", QStringLiteral("with both history queries, mean of %1, goal < 5 ms").arg(moves));

    TClientCriteria byName;
    byName.ClientName = QStringLiteral("北京");
    const double nameSearch = Seconds([&] { mgr.Search(byName); });
    Line("search_client_page_name", nameSearch, "s", QStringLiteral("%1 found, goal < 1 s").arg(mgr.DataSet()->RecordCount()));

    TClientCriteria byReason;
    byReason.ByTable = 1;
    byReason.Repairman = QStringLiteral("张伟");
    const double repairSearch = Seconds([&] { mgr.Search(byReason); });
    Line("search_repair_page_repairman", repairSearch, "s", QStringLiteral("%1 found, goal < 1 s").arg(mgr.DataSet()->RecordCount()));
    return 0;
}
