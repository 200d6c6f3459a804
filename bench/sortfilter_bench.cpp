// Sorting, filtering and memory of the client list at full size, on SQLite or PostgreSQL, each
// figure beside its goal:
//   - the memory the opened list holds and the peak of this process, against the client table's
//     size on disk;
//   - sorting by name (pinyin) the first time, when the collation keys are made, and again;
//     by a date, by a number, descending and by two keys;
//   - one keystroke of the live filter, as the client list types it, unsorted and sorted;
//   - a client edited, one appended and one deleted while sorted, and the sort after them.
// Every figure is the best of a few runs, as other work on the machine makes single runs noisy.
//
//   sortfilter_bench TARGET       (a SQLite file or a connection string)
#include "benchutil.h"
#include "clients/clientset.h"
#include "data/database.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <ctime>

namespace {

qint64 StatusKb(const char* field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return 0;
}

double TableMb(TDatabase& db)
{
    if (db.Driver() == TDriverKind::SQLite) {
        QProcess shell;
        shell.start("sqlite3", {db.DataSourceName(), "select sum(pgsize) from dbstat where name='client'"});
        shell.waitForFinished(-1);
        const qint64 bytes = shell.readAllStandardOutput().trimmed().toLongLong();
        return (bytes > 0 ? bytes : QFileInfo(db.DataSourceName()).size()) / 1048576.0;
    }
    QSqlQuery q = db.Select("select pg_table_size('client')", {});
    return q.next() ? q.value(0).toLongLong() / 1048576.0 : 0;
}

// The processor time of every thread of this process: beside the elapsed time it shows how much
// of a figure was waiting for a core that other work on the machine held.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double g_cpu = 0; // processor time of the run that gave the last Best

template <typename F> double Best(int runs, F&& f)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const double cpu = CpuSeconds();
        const double t = Seconds(f);
        if (t < best) {
            best = t;
            g_cpu = CpuSeconds() - cpu;
        }
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: sortfilter_bench TARGET" << Qt::endl;
        return 2;
    }
    const QString cs = TSchema::TargetConnectionString(QString::fromLocal8Bit(argv[1]));
    TDatabase& db = TDatabase::Instance();
    if (!db.Connect(cs))
        return 1;
    const bool lite = db.Driver() == TDriverKind::SQLite;
    BenchOut() << "database: " << (lite ? "SQLite " + QFileInfo(db.DataSourceName()).fileName() : "PostgreSQL")
               << Qt::endl;

    const double tableMb = TableMb(db);
    const qint64 baseKb = StatusKb("VmRSS:");
    TClientSet clients;
    TDataSet* ds = clients.DataSet();
    const double open = Seconds([&] { clients.OpenAll(); });
    const int rows = ds->RecordCount();
    const double heldMb = ds->MemoryUsage() / 1048576.0;
    Line("open_client_list", open, "s", QString("%1 clients").arg(rows));
    Line("memory_held_by_list", heldMb, "MB",
         QString("client table on disk %1 MB, ratio %2 (goal <= 1.0)").arg(tableMb, 0, 'f', 1).arg(heldMb / tableMb, 0, 'f', 2));
    const double rssMb = (StatusKb("VmRSS:") - baseKb) / 1024.0;
    const double peakMb = (StatusKb("VmHWM:") - baseKb) / 1024.0;
    Line("process_growth_after_open", rssMb, "MB",
         QString("ratio %1 to the table (goal <= 1.0); peak growth %2 MB, ratio %3")
             .arg(rssMb / tableMb, 0, 'f', 2).arg(peakMb, 0, 'f', 1).arg(peakMb / tableMb, 0, 'f', 2));

    const auto sortFigure = [&](const char* name, const QString& sort, const QString& goal, int runs) {
        double t = 1e9, cpu = 0;
        for (int i = 0; i < runs; ++i) {
            ds->SetSort(QString());
            const double c = CpuSeconds();
            const double s = Seconds([&] { ds->SetSort(sort); });
            if (s < t) {
                t = s;
                cpu = CpuSeconds() - c;
            }
        }
        Line(name, t, "s", goal + QString("; processor %1 s").arg(cpu, 0, 'f', 3));
    };
    const double firstName = Best(1, [&] { ds->SetSort("Name"); });
    Line("sort_by_name_first", firstName, "s",
         QString("%1 rows, collation keys made; before this work 5.17 s, goal < 0.5 s; processor %2 s")
             .arg(rows).arg(g_cpu, 0, 'f', 3));
    ds->SetSort(QString());
    sortFigure("sort_by_name_again", "Name", "keys kept; goal < 0.1 s", 3);
    ds->SetSort(QString());
    sortFigure("sort_by_buydate", "BuyDate", "goal < 0.2 s", 3);
    ds->SetSort(QString());
    sortFigure("sort_by_qty", "Qty", "goal < 0.2 s", 3);
    ds->SetSort(QString());
    sortFigure("sort_by_name_desc", "Name DESC", "goal < 0.1 s (keys kept)", 3);
    ds->SetSort(QString());
    sortFigure("sort_by_shop_then_buydate", "Shop, BuyDate DESC", "first sort on Shop, keys made", 1);
    ds->SetSort(QString());

    // The client list filters on the column the user types in: "LookId like '%typed%'".
    const auto keystrokes = [&](const QString& column, const QStringList& typed) {
        double worst = 0, cpu = 0;
        for (const QString& t : typed) {
            const double best = Best(3, [&] { ds->SetFilter(QString("%1 like '%%2%'").arg(column, t)); });
            if (best > worst) {
                worst = best;
                cpu = g_cpu;
            }
        }
        ds->SetFilter(QString());
        g_cpu = cpu;
        return worst * 1000;
    };
    const auto keyLine = [&](const char* name, const QString& column, const QStringList& typed, const QString& note) {
        const double ms = keystrokes(column, typed);
        Line(name, ms, "ms", note + QString("; processor %1 ms").arg(g_cpu * 1000, 0, 'f', 1));
    };
    const QStringList digits = {"1", "12", "123", "1234"};
    keyLine("live_filter_keystroke", "LookId", digits,
            "worst of 1/12/123/1234 on LookId, best of 3 each; before this work 74.8 ms at load 9, goal < 30 ms");
    keyLine("live_filter_keystroke_letters", "LookId", {"k", "k0", "k00"}, "worst of k/k0/k00 (case folded), goal < 30 ms");
    keyLine("live_filter_keystroke_chinese", "Name", {"北", "北京", "北京仪"}, "worst of 北/北京/北京仪 on Name, goal < 30 ms");
    ds->SetSort("Name");
    keyLine("live_filter_keystroke_sorted", "LookId", digits, "sorted by Name, worst of 1/12/123/1234, goal < 30 ms");

    // Changes while sorted: the order follows them; the keys of the other rows are kept.
    ds->SetRecNo(rows / 2);
    const double edit = Seconds([&] {
        ds->Edit();
        ds->FieldByName("Name")->SetValue(QStringLiteral("阿尔法仪器"));
        ds->Post();
        ds->SetSort(QString());
        ds->SetSort("Name");
    });
    Line("edit_name_then_sort", edit, "s", "one name changed, sorted again, goal < 0.1 s");
    const double append = Seconds([&] {
        ds->Append();
        ds->FieldByName("Name")->SetValue(QStringLiteral("新客户"));
        ds->Post();
    });
    Line("append_while_sorted", append, "s", "placed at its sorted position");
    ds->SetRecNo(10);
    const double remove = Seconds([&] { ds->Delete(); });
    Line("delete_while_sorted", remove, "s", "");
    BenchOut() << "memory with the name keys: " << ds->MemoryUsage() / 1048576.0 << " MB" << Qt::endl;
    return 0;
}
