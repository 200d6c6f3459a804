// The business reminders over a generated database: the three pages' statements (the rows read
// into the record set, as the window reads them) and the three counts the status bar shows at
// login, each the best of three, beside the goal of 1 s. Run for a day inside the generated data
// (whose dates run from 1998 to about 2008) and for the real today, when every client is long due
// a visit: the worst case of the visits page.
//
//   reminders_bench DATABASE [DAY ...]      DATABASE: a SQLite file or a connection string
//
// Also times the check for the reminders' indexes (made when the reminders' options are saved)
// and, with --rebuild-index, dropping and building them once, as an administrator does on a
// database made before them.
#include "benchutil.h"
#include "clients/reminders.h"
#include "data/database.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <ctime>
#include <functional>
#include <memory>

namespace {
// The processor time of this process over the best of three, beside the wall time: on a loaded
// machine the wall time says more about the neighbours than about the statement.
double lastCpu = 0;
double Best(const std::function<void()>& f)
{
    double best = 1e9;
    lastCpu = 1e9;
    for (int i = 0; i < 3; ++i) {
        const std::clock_t c0 = std::clock();
        best = qMin(best, Seconds(f));
        lastCpu = qMin(lastCpu, double(std::clock() - c0) / CLOCKS_PER_SEC);
    }
    return best;
}

QString Goal(double seconds, const QString& what)
{
    return QString("%1; cpu %2 s (goal < 1 s: %3)")
        .arg(what)
        .arg(lastCpu, 0, 'f', 3)
        .arg(seconds < 1 ? "met" : "MISSED");
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool rebuild = args.removeAll("--rebuild-index") > 0;
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: reminders_bench DATABASE [--rebuild-index] [yyyy-MM-dd ...]" << Qt::endl;
        return 2;
    }
    TDatabase& db = TDatabase::Instance();
    if (!db.Connect(TSchema::TargetConnectionString(args[1])))
        return 1;
    QList<QDate> days;
    for (int i = 2; i < args.size(); ++i)
        days << QDate::fromString(args[i], "yyyy-MM-dd");
    if (days.isEmpty())
        days << QDate(2007, 1, 15) << QDate::currentDate();

    const auto count = [&](const char* table) {
        QSqlQuery q = db.Select(QString("select count(*) from %1").arg(table), {});
        return q.next() ? q.value(0).toLongLong() : 0;
    };
    BenchOut() << db.ProviderName() << ": " << count("client") << " clients, " << count("servicing")
               << " repairs, " << count("visit") << " visits" << Qt::endl;
    if (rebuild) {
        for (const TSchema::TIndexDef& index : TSchema::ReminderIndexes())
            db.Execute(QString("drop index if exists %1").arg(index.Name));
        TSchema::TIndexBuild built;
        const double seconds = Seconds([&] { built = TSchema::EnsureReminderIndexes(db); });
        Line("indexes built", seconds, "s",
             built.Problem.isEmpty() ? built.Built.join(", ") : built.Problem);
    }
    // A database generated before an index was in the schema gets it here, once.
    const TSchema::TIndexBuild first = TSchema::EnsureReminderIndexes(db);
    if (!first.Problem.isEmpty())
        BenchOut() << first.Problem << Qt::endl;
    Line("index check", Best([&] { TSchema::MissingReminderIndexes(db); }), "s",
         "when the reminders' options are saved, indexes present");

    const TReminderRules rules; // the defaults: 6 months, 3 days, 12 months and 30 days
    for (const QDate& day : days) {
        BenchOut() << "today = " << day.toString("yyyy-MM-dd") << Qt::endl;
        struct TPage {
            const char* list;
            const char* count;
            std::function<std::unique_ptr<TReminderSet>()> make;
            int Reminders::TCounts::*field;
        };
        const QList<TPage> pages{
            {"visits due, page", "visits due, count", [] { return std::make_unique<TDueVisitSet>(); },
             &Reminders::TCounts::Visits},
            {"open repairs, page", "open repairs, count", [] { return std::make_unique<TOpenRepairSet>(); },
             &Reminders::TCounts::Repairs},
            {"warranties ending, page", "warranties ending, count", [] { return std::make_unique<TWarrantySet>(); },
             &Reminders::TCounts::Warranties},
        };
        for (const TPage& p : pages) {
            int rows = 0;
            const double list = Best([&] {
                std::unique_ptr<TReminderSet> set = p.make();
                set->OpenFor(rules, day);
                rows = set->DataSet()->RecordCount();
            });
            Line(p.list, list, "s", Goal(list, QString("%1 rows").arg(rows)));
            TReminderRules only;
            only.VisitOn = p.field == &Reminders::TCounts::Visits;
            only.RepairOn = p.field == &Reminders::TCounts::Repairs;
            only.WarrantyOn = p.field == &Reminders::TCounts::Warranties;
            int n = 0;
            const double counted = Best([&] { n = Reminders::Count(only, day).*p.field; });
            Line(p.count, counted, "s", Goal(counted, QString("count %1").arg(n)));
        }
        Reminders::TCounts all;
        const double login = Best([&] { all = Reminders::Count(rules, day); });
        Line("status bar at login", login, "s", Goal(login, Reminders::StatusText(all)));
    }
    return 0;
}
