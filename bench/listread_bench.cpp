// The client list read whole, on a SQLite database, each figure beside its reference and goal:
//   - a minimal C reader of the client list's statement (sqlite3_prepare, sqlite3_step,
//     sqlite3_column_text on every column, nothing else): the reference;
//   - the record set's plain open of the same statement (Open);
//   - the record set read in the background (OpenInBackground): until the first rows are held,
//     and until the last.
// Each figure is the best of RUNS runs (default 3).
//
//   listread_bench DATABASE_FILE [RUNS]
#include "benchutil.h"
#include "clients/clientset.h"
#include "data/database.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

const char* const ClientListSql = "select * from client order by buydate desc";

// The reference: the library and nothing else.
double MinimalCReader(const QByteArray& file, long long& rows)
{
    return Seconds([&] {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, ClientListSql, -1, &stmt, nullptr);
        const int columns = sqlite3_column_count(stmt);
        rows = 0;
        size_t bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                const unsigned char* text = sqlite3_column_text(stmt, c);
                bytes += text ? 1 : 0;
            }
            ++rows;
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        if (bytes == 0 && rows > 0)
            BenchOut() << "(no value read)" << Qt::endl;
    });
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        BenchOut() << "usage: listread_bench DATABASE_FILE [RUNS]" << Qt::endl;
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? qMax(1, atoi(argv[2])) : 3;
    TDatabase& db = TDatabase::Instance();
    if (!db.Connect(TSchema::TargetConnectionString(file)))
        return 1;
    BenchOut() << "database: SQLite " << QFileInfo(file).fileName() << ", best of " << runs << " runs"
               << Qt::endl;

    long long rows = 0;
    double reader = 1e9;
    for (int i = 0; i < runs; ++i)
        reader = qMin(reader, MinimalCReader(QFile::encodeName(file), rows));
    Line("c_reader_whole_list", reader, "s", QStringLiteral("%1 clients; the reference").arg(rows));

    double plain = 1e9;
    {
        TClientSet clients;
        for (int i = 0; i < runs; ++i) {
            clients.DataSet()->Close(); // the rows of the last run are not freed inside the figure
            plain = qMin(plain, Seconds([&] { clients.OpenAll(); }));
        }
        if (clients.DataSet()->RecordCount() != rows)
            BenchOut() << "(row count differs: " << clients.DataSet()->RecordCount() << ")" << Qt::endl;
    }
    Line("open_whole_list", plain, "s",
         QStringLiteral("ratio to the C reader %1 (goal <= 1)").arg(plain / reader, 0, 'f', 2));

    double first = 1e9;
    double whole = 1e9;
    for (int i = 0; i < runs; ++i) {
        TClientSet clients;
        QEventLoop loop;
        QElapsedTimer clock;
        double firstRun = 0;
        QObject::connect(clients.DataSet(), &TDataSet::Opened,
                         [&] { firstRun = clock.nsecsElapsed() / 1e9; });
        QObject::connect(&clients, &TRecordSet::ReadFinished, &loop, &QEventLoop::quit);
        clock.start();
        clients.OpenAllInBackground();
        loop.exec();
        const double wholeRun = clock.nsecsElapsed() / 1e9;
        first = qMin(first, firstRun);
        whole = qMin(whole, wholeRun);
        if (clients.DataSet()->RecordCount() != rows)
            BenchOut() << "(row count differs: " << clients.DataSet()->RecordCount() << ")" << Qt::endl;
    }
    Line("background_first_rows", first, "s", QStringLiteral("the first batch held, goal < 0.3 s"));
    Line("background_whole_list", whole, "s",
         QStringLiteral("ratio to the C reader %1 (goal <= 1)").arg(whole / reader, 0, 'f', 2));
    return 0;
}
