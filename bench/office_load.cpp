// A busy office on one database: PROCESSES workstations (the system's core, no windows), each
// logged in as its own operator, adding and editing clients, adding repairs, visits and calls,
// opening the client list and the call-in list and searching, for SECONDS. Prints per kind of
// work the count, the median and 99th-percentile latency and the failures, then checks that no
// saved row is lost or numbered twice.
//
//   office_load TARGET [PROCESSES] [SECONDS]
//
// TARGET is a SQLite file or a connection string holding the system's tables with some clients
// (tesoral_datagen makes one). Each workstation runs as a process of its own, as in an office;
// on SQLite they all share the one file.
#include "benchutil.h"
#include "callin/callinmgr.h"
#include "clients/clientmgr.h"
#include "clients/clientsearch.h"
#include "clients/servicing.h"
#include "data/database.h"
#include "data/errors.h"
#include "data/messages.h"
#include "data/schema.h"
#include "operators/operator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <memory>

namespace {

// The one password of every workstation's operator. main stores it and each worker checks it at
// login.
const char* const Password = "office";

// Any message a workstation would have shown is a failure of the work it came from.
class TCountingMessages : public TMessageService
{
public:
    // Stands in for dialogs in a process without windows. The text is kept and the default button
    // returned, so the work carries on; timed() then counts the work as failed.
    Button Ask(Icon, const QString&, const QString& text, int, Button defaultButton) override
    {
        texts << text;
        return defaultButton;
    }
    // Declines every request for input.
    bool InputText(const QString&, const QString&, QString&, bool) override { return false; }
    QStringList texts;
};

QString LoginOf(int workstation)
{
    // Two digits with a leading zero: workstation 3 logs in as office03, and 100 as office100.
    return QStringLiteral("office%1").arg(workstation, 2, 10, QLatin1Char('0'));
}

// The body of one workstation's child process. Its stdout lines are read and counted by main after
// the process ends; its stderr carries failure texts.
int Worker(const QString& cs, int workstation, int seconds, int firstClients)
{
    QTextStream out(stdout);
    TCountingMessages messages;
    SetMessageService(&messages);
    TDatabase& db = TDatabase::Instance();
    // A seed per workstation, 7919 times the number plus 17, so workstations draw different
    // sequences that repeat from run to run.
    QRandomGenerator rng(quint32(workstation) * 7919u + 17u);
    // One line per piece of work: "op KIND MICROSECONDS OK"; one per row saved: "saved TABLE ID".
    const auto timed = [&](const char* kind, const std::function<void()>& work) {
        QElapsedTimer t;
        t.start();
        bool ok = true;
        messages.texts.clear();
        try {
            work();
        } catch (const EError& e) {
            ok = false;
            QTextStream(stderr) << LoginOf(workstation) << " " << kind << ": " << e.Message() << Qt::endl;
        }
        if (!messages.texts.isEmpty()) {
            ok = false;
            QTextStream(stderr) << LoginOf(workstation) << " " << kind << ": " << messages.texts.join(" / ") << Qt::endl;
        }
        // The latency is written in microseconds; Percentile turns it into milliseconds.
        out << "op " << kind << ' ' << t.nsecsElapsed() / 1000 << ' ' << int(ok) << '\n';
    };
    // Login is timed and counted like any other work.
    timed("login", [&] {
        if (!db.Connect(cs))
            throw EError("no connection");
        TOperator& op = CurrentOperator();
        op.LoadByLoginId(LoginOf(workstation));
        if (!op.CheckPassword(Password))
            throw EError("login refused");
    });
    const QString me = CurrentOperator().Name;

    TClientMgr list;
    TClientSet clients;
    TServicing repairs;
    TVisit visits;
    TCallinMgr calls;
    // Draws an id from 1 to the highest id at the start, so only clients present then are picked.
    const auto anyClient = [&] { return 1 + int(rng.bounded(quint32(firstClients))); };
    QElapsedTimer clock;
    clock.start();
    int n = 0;
    // Work continues until the time is up; the last piece may end after it.
    while (clock.elapsed() < seconds * 1000LL) {
        ++n;
        // Out of 100 draws: 15 add a client, 15 edit one, 15 add a repair, 10 a visit, 15 a call;
        // 5 open the client list, 10 the call-in list, and 15 search.
        const int pick = int(rng.bounded(100u));
        if (pick < 15) {
            timed("add_client", [&] {
                // The set is opened on Id=0 only to have one to append to.
                clients.Open(QStringLiteral("select * from client where Id=0"));
                clients.DataSet()->Append();
                clients.NameFld->SetValue(QStringLiteral("%1的客户%2").arg(me).arg(n));
                clients.TelFld->SetValue(QStringLiteral("0755-%1").arg(rng.bounded(1000000, 9999999)));
                clients.BuyDateFld->SetValue(QDateTime::currentDateTime());
                clients.QtyFld->SetValue(1);
                clients.Save();
                // The id is read after Save, so it is the number the save gave. main checks it
                // against the database.
                out << "saved client " << clients.IdFld->AsInteger() << '\n';
            });
        } else if (pick < 30) {
            timed("edit_client", [&] {
                clients.Open(QStringLiteral("select * from client where Id=:Id"), {MakeParam("Id", anyClient())});
                // An empty result ends the work as a success.
                if (clients.DataSet()->IsEmpty())
                    return; // deleted meanwhile: nothing to edit
                clients.DataSet()->Edit();
                clients.LinkmanFld->SetValue(me);
                clients.Save();
            });
        } else if (pick < 45) {
            timed("add_repair", [&] {
                const int client = anyClient();
                // The client's repairs are opened as the set the new one is appended to; visits
                // work the same way below.
                repairs.OpenByClient(client);
                repairs.DataSet()->Append();
                repairs.ClientIdFld->SetValue(client);
                repairs.RepDateFld->SetValue(QDateTime::currentDateTime());
                repairs.FixmanFld->SetValue(me);
                repairs.ReasonFld->SetValue(QStringLiteral("开机后显示异常。"));
                repairs.Save();
                out << "saved servicing " << repairs.IdFld->AsInteger() << '\n';
            });
        } else if (pick < 55) {
            timed("add_visit", [&] {
                const int client = anyClient();
                visits.OpenByClient(client);
                visits.DataSet()->Append();
                visits.ClientIdFld->SetValue(client);
                visits.VizDateFld->SetValue(QDateTime::currentDateTime());
                visits.VizmanFld->SetValue(me);
                visits.VizStuffFld->SetValue(QStringLiteral("客户对服务满意。"));
                visits.Save();
                out << "saved visit " << visits.IdFld->AsInteger() << '\n';
            });
        } else if (pick < 70) {
            timed("add_call", [&] {
                // Today's calls are opened as the set the new entry is added to.
                calls.OpenPeriod(QDateTime::currentDateTime(), QDateTime::currentDateTime());
                TCallinEntry entry;
                entry.ClientName = QStringLiteral("来电单位%1").arg(n);
                entry.Receptionist = me;
                entry.CallDate = QDateTime::currentDateTime();
                entry.Question = QStringLiteral("读数漂移。");
                calls.AddEntry(entry);
                out << "saved callin " << calls.IdFld->AsInteger() << '\n';
            });
        } else if (pick < 75) {
            timed("open_client_list", [&] { list.OpenAll(); });
        } else if (pick < 85) {
            timed("open_callin_list", [&] {
                calls.OpenPeriod(QDateTime::currentDateTime().addMonths(-1), QDateTime::currentDateTime());
            });
        } else {
            timed("search", [&] {
                TClientCriteria byName;
                // Half the searches use a fixed name, the other half the operator's own name,
                // which this operator's own adds and edits have written into the client records.
                byName.ClientName = rng.bounded(2) ? QStringLiteral("北京") : me;
                list.Search(byName);
            });
        }
    }
    // Flushes, so every line reaches the parent before the process ends.
    out.flush();
    return 0;
}

// Sorts in place and takes the nearest rank, rounded. For 200 values and p 0.99, at is 0.99 × 199
// + 0.5 = 197.51, truncated to 197. A p of 1.0 gives the largest value. Empty input gives 0.
double Percentile(std::vector<qint64>& values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return double(values[at]) / 1000.0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The parent starts this same program with --worker, the connection string, the workstation's
    // number, the seconds and the id range.
    if (args.size() >= 6 && args.at(1) == QLatin1String("--worker"))
        return Worker(args.at(2), args.at(3).toInt(), args.at(4).toInt(), args.at(5).toInt());
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: office_load TARGET [PROCESSES] [SECONDS]" << Qt::endl;
        return 2;
    }
    const QString cs = TSchema::TargetConnectionString(args.at(1));
    // Defaults: 50 workstations for 60 seconds.
    const int processes = args.size() > 2 ? args.at(2).toInt() : 50;
    const int seconds = args.size() > 3 ? args.at(3).toInt() : 60;
    TDatabase& db = TDatabase::Instance();
    if (!db.Connect(cs))
        return 1;
    const bool lite = db.Driver() == TDriverKind::SQLite;
    // The highest client id bounds the ids the workers pick.
    const int firstClients = [&] {
        QSqlQuery q = db.Select("select max(Id) from client", {});
        return q.next() ? q.value(0).toInt() : 0;
    }();
    if (firstClients < 1) {
        QTextStream(stderr) << "the target holds no clients: fill it with tesoral_datagen first" << Qt::endl;
        return 1;
    }
    // Row counts before the run, to tell how much each table grew.
    QMap<QString, int> before;
    for (const char* table : {"client", "servicing", "visit", "callin"}) {
        QSqlQuery c = db.Select(QString("select count(*) from %1").arg(table), {});
        before[table] = c.next() ? c.value(0).toInt() : 0;
    }
    // One operator per workstation, the password in the clear as an older database holds it: the
    // first login stores it hashed, one more write at the busiest moment.
    for (int w = 1; w <= processes; ++w) {
        // The operator is deleted first, so a repeated run does not collide with the last one's
        // rows. Rights get 64 ones.
        db.Execute("delete from operator where LoginId=:LoginId", {MakeParam("LoginId", LoginOf(w))});
        db.Execute("insert into operator(LoginId, [Password], Name, Rights) values (:LoginId, :Password, :Name, :Rights)",
                   {MakeParam("LoginId", LoginOf(w)), MakeParam("Password", QString(Password)),
                    MakeParam("Name", QStringLiteral("操作员%1").arg(w)), MakeParam("Rights", QString(64, QLatin1Char('1')))});
    }
    // The parent lets go of its connection before the workers start, and connects again only for
    // the check at the end.
    db.SetConnected(false);

    std::vector<std::unique_ptr<QProcess>> workers;
    for (int w = 1; w <= processes; ++w) {
        auto p = std::make_unique<QProcess>();
        // stdout is kept apart from stderr because its lines are parsed. Input comes from the null
        // device.
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->setStandardInputFile(QProcess::nullDevice());
        p->start(QCoreApplication::applicationFilePath(),
                 {"--worker", cs, QString::number(w), QString::number(seconds), QString::number(firstClients)});
        workers.push_back(std::move(p));
    }
    QMap<QString, std::vector<qint64>> latencies;
    QMap<QString, int> failures;
    QMap<QString, QList<int>> saved;
    QStringList errors;
    int crashed = 0;
    // Workers are waited on in the order they started, and each one's output is read once it has
    // finished.
    for (auto& p : workers) {
        p->waitForFinished(-1);
        // A worker that crashed or exited with a nonzero code counts as stopped.
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            ++crashed;
        for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            // "op KIND MICROSECONDS OK" lines feed latencies and failures; "saved TABLE ID" lines
            // feed the check for lost or doubled rows.
            if (f.size() == 4 && f[0] == "op") {
                latencies[QString::fromUtf8(f[1])].push_back(f[2].toLongLong());
                if (f[3] != "1")
                    ++failures[QString::fromUtf8(f[1])];
            } else if (f.size() == 3 && f[0] == "saved") {
                saved[QString::fromUtf8(f[1])] << f[2].toInt();
            }
        }
        const QString err = QString::fromUtf8(p->readAllStandardError()).trimmed();
        if (!err.isEmpty())
            errors << err;
    }

    BenchOut() << (lite ? "SQLite, one file" : "PostgreSQL") << ": " << processes << " workstations for " << seconds
               << " s, " << firstClients << " clients at the start" << Qt::endl;
    BenchOut() << qSetFieldWidth(18) << Qt::left << "work" << qSetFieldWidth(8) << Qt::right << "count"
               << qSetFieldWidth(14) << "median ms" << "p99 ms" << "max ms" << qSetFieldWidth(10) << "failures"
               << qSetFieldWidth(0) << Qt::endl;
    std::vector<qint64> saves;
    qint64 slowestSave = 0;
    for (auto it = latencies.begin(); it != latencies.end(); ++it) {
        std::vector<qint64>& v = it.value();
        // Kinds starting with add_ or edit_ are the saves; their latencies are pooled for the p99
        // below.
        const bool save = it.key().startsWith("add_") || it.key().startsWith("edit_");
        if (save)
            saves.insert(saves.end(), v.begin(), v.end());
        // Each call sorts v again. Max is the 1.0 percentile, already in milliseconds, and is
        // truncated to whole milliseconds for slowestSave.
        const double median = Percentile(v, 0.5), p99 = Percentile(v, 0.99), max = Percentile(v, 1.0);
        if (save)
            slowestSave = std::max<qint64>(slowestSave, qint64(max));
        BenchOut() << qSetFieldWidth(18) << Qt::left << it.key() << qSetFieldWidth(8) << Qt::right << qint64(v.size())
                   << qSetFieldWidth(14) << QString::number(median, 'f', 1) << QString::number(p99, 'f', 1)
                   << QString::number(max, 'f', 1) << qSetFieldWidth(10) << failures.value(it.key())
                   << qSetFieldWidth(0) << Qt::endl;
    }
    int failed = 0;
    for (int f : failures)
        failed += f;

    // Every row a workstation reported saved is in the database, under a number no other took.
    if (!db.Connect(cs))
        return 1;
    // lost: ids reported saved but missing from the table. twice: an id reported again for the
    // same table by any workstation. grown: the rows now minus the rows before.
    int lost = 0, twice = 0, grown = 0;
    for (auto it = saved.begin(); it != saved.end(); ++it) {
        QSet<int> stored;
        QSqlQuery rows = db.Select(QString("select Id from %1").arg(it.key()), {});
        while (rows.next())
            stored.insert(rows.value(0).toInt());
        QSet<int> reported;
        for (int id : it.value()) {
            if (reported.contains(id))
                ++twice;
            reported.insert(id);
            if (!stored.contains(id))
                ++lost;
        }
        // Growth is shown beside the reported count, so saves that no worker reported show up as a
        // difference.
        grown += int(stored.size()) - before.value(it.key());
    }
    int reportedRows = 0;
    for (const QList<int>& ids : saved)
        reportedRows += int(ids.size());
    const double p99Save = Percentile(saves, 0.99);
    Line("save_latency_p99", p99Save, "ms",
         QString("adds and edits together; goal < 100 ms on PostgreSQL; slowest %1 ms%2")
             .arg(slowestSave)
             .arg(lite ? QString(", busy timeout %1 ms").arg(ConnectionTimeouts::CommandSeconds * 1000) : QString()));
    BenchOut() << "failures: " << failed << ", workstations that stopped: " << crashed << ", rows reported saved: "
               << reportedRows << " (tables grew by " << grown << "), lost: " << lost
               << ", numbered twice: " << twice << Qt::endl;
    // Prints at most ten workers' error texts, each cut to 400 characters.
    for (const QString& e : errors.mid(0, 10))
        BenchOut() << "  " << e.left(400) << Qt::endl;
    // Any failed work, stopped workstation, lost row or doubled number makes the exit code 1.
    return failed || crashed || lost || twice ? 1 : 0;
}
