// Record-set figures on a generated SQLite database, each printed beside what it is measured
// against:
//   - opening every client with the client list's statement, against the sqlite3 shell reading
//     the same statement to /dev/null;
//   - the peak memory of this process, against the client table's size on disk;
//   - sorting by Name and filtering with LookId like '%12%', at 100,000 rows and at all rows.
//
//   recordset_bench DATABASE_FILE
#include "benchutil.h"
#include "data/database.h"
#include "data/recordset.h"
#include "grid/dataexport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTextStream>

namespace {

// The client table's fields as the client list declares them.
class TBenchClientSet : public TRecordSet
{
public:
    // Each AddField gives a kind, the column name, a display label, a flag (false only for Id and
    // Note) and, for strings, a length. The labels become the CSV header below through
    // DisplayLabel.
    TBenchClientSet()
    {
        AddField(TFieldKind::Integer, "Id", "用户编码", false);
        AddField(TFieldKind::String, "LookId", "编号", true, 20);
        AddField(TFieldKind::String, "Name", "用户名称", true, 50);
        AddField(TFieldKind::String, "Linkman", "联系人", true, 30);
        AddField(TFieldKind::String, "Addr", "地址", true, 50);
        AddField(TFieldKind::String, "Tel", "电话", true, 50);
        AddField(TFieldKind::String, "Zip", "邮编", true, 6);
        AddField(TFieldKind::DateTime, "BuyDate", "购买日期", true);
        AddField(TFieldKind::DateTime, "FixDate", "初装时间", true);
        AddField(TFieldKind::DateTime, "FixedDate", "装毕时间", true);
        AddField(TFieldKind::String, "MachineNo", "机型", true, 50);
        AddField(TFieldKind::String, "InvoiceNo", "发票号码", true, 50);
        AddField(TFieldKind::String, "Saleman", "业务员", true, 50);
        AddField(TFieldKind::String, "OuterNo", "机身编号", true, 50);
        AddField(TFieldKind::String, "Fixman", "工程师", true, 50);
        AddField(TFieldKind::Integer, "Qty", "数量", true);
        AddField(TFieldKind::String, "Shop", "经销商", true, 50);
        AddField(TFieldKind::Memo, "Note", "备注", false);
    }
};

// Reads the VmHWM line of Linux's /proc/self/status, the process's peak resident size in kB. For
// "VmHWM:\t  204800 kB", mid(6) and trimmed give "204800 kB", and the first space-separated token
// gives 204800. If the file cannot be read or the line is absent, the result is 0.
qint64 PeakKb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: recordset_bench DATABASE_FILE" << Qt::endl;
        return 2;
    }
    // Made absolute so that the connection string and every sqlite3 run below name the same file.
    const QString file = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    // The record set and the shell read this one statement, so the ratio compares the same rows in
    // the same order.
    const QString statement = "select * from client order by buydate desc";
    TDatabase& db = TDatabase::Instance();
    // A failed connection ends the run with 1 and prints nothing here.
    if (!db.Connect("Provider=SQLite;Data Source=" + file + ";"))
        return 1;

    // The table's own pages on disk (the dbstat table of the sqlite3 shell), else the file.
    double tableMb = QFileInfo(file).size() / 1048576.0;
    {
        QProcess shell;
        shell.start("sqlite3", {file, "select sum(pgsize) from dbstat where name='client'"});
        shell.waitForFinished(-1);
        // If sqlite3 is absent or its dbstat table is unavailable, the output is empty and
        // toLongLong gives 0, so tableMb keeps the file's size.
        const qint64 bytes = shell.readAllStandardOutput().trimmed().toLongLong();
        if (bytes > 0)
            tableMb = bytes / 1048576.0;
    }

    // The shell first, so both read a warm page cache.
    double shellBest = 1e9;
    for (int i = 0; i < 3; ++i) {
        shellBest = qMin(shellBest, Seconds([&] {
            QProcess shell;
            // The rows are discarded so that the shell's time is not spent writing to a terminal.
            shell.setStandardOutputFile(QProcess::nullDevice());
            shell.start("sqlite3", {file, statement});
            shell.waitForFinished(-1);
        }));
    }

    // The peak before any open is printed as "before open", so the open's own share can be read
    // off.
    const qint64 baseKb = PeakKb();
    int rows = 0;
    double openBest = 1e9;
    // Taken only after the first open. VmHWM never falls, so later opens could only raise it.
    qint64 peakKb = 0;
    {
        TBenchClientSet clients;
        for (int i = 0; i < 3; ++i) {
            // Each of the three runs reopens the whole statement, and rows keeps the count that
            // Open returns.
            openBest = qMin(openBest, Seconds([&] { rows = clients.Open(statement); }));
            if (i == 0)
                peakKb = PeakKb();
        }
        BenchOut() << "rows: " << rows << ", held in memory: "
            << clients.DataSet()->MemoryUsage() / 1048576.0 << " MB" << Qt::endl;
        // For example, an open of 1.20 s against a shell best of 0.80 s prints ratio 1.50, within
        // the goal of 2.
        Line("open_all_clients", openBest, "s",
             QString("sqlite3 shell %1 s, ratio %2 (goal <= 2)")
                 .arg(shellBest, 0, 'f', 2)
                 .arg(openBest / shellBest, 0, 'f', 2));
        // For example, a peak of 307200 kB is 300.0 MB; against a 120.0 MB table that is ratio
        // 2.50, under the goal of 3.
        Line("peak_memory_after_open", peakKb / 1024.0, "MB",
             QString("client table on disk %1 MB, ratio %2 (goal < 3); before open %3 MB")
                 .arg(tableMb, 0, 'f', 1)
                 .arg(peakKb / 1024.0 / tableMb, 0, 'f', 2)
                 .arg(baseKb / 1024.0, 0, 'f', 1));
        // Exporting every client to CSV, against the shell writing the same statement as CSV.
        QList<DataExport::TExportColumn> columns;
        // One export column per field, in field order, headed by its display label.
        for (int f = 0; f < clients.DataSet()->FieldCount(); ++f)
            columns << DataExport::TExportColumn{f, clients.DataSet()->Field(f)->DisplayLabel()};
        // The same path serves the export and both shell runs, and it is removed after each, so no
        // file is left in the temporary directory.
        const QString csv = QDir::tempPath() + "/tesoral_bench.csv";
        // A single timed run, unlike the best-of figures around it.
        const double exportTime = Seconds([&] {
            DataExport::Write(csv, DataExport::Csv, *clients.DataSet(), columns, {}, nullptr);
        });
        // The size is read before the file is removed.
        const qint64 csvSize = QFileInfo(csv).size();
        QFile::remove(csv);
        double shellCsv = 1e9;
        for (int i = 0; i < 2; ++i)
            shellCsv = qMin(shellCsv, Seconds([&] {
                QProcess shell;
                // The shell writes its CSV straight into the file, so its time includes writing,
                // as the export's does.
                shell.setStandardOutputFile(csv);
                shell.start("sqlite3", {"-csv", file, statement});
                shell.waitForFinished(-1);
            }));
        QFile::remove(csv);
        Line("export_all_clients_csv", exportTime, "s",
             QString("sqlite3 -csv shell %1 s, ratio %2 (goal <= 2); open + export %3 s; %4 MB")
                 .arg(shellCsv, 0, 'f', 2)
                 .arg(exportTime / shellCsv, 0, 'f', 2)
                 .arg(openBest + exportTime, 0, 'f', 2)
                 .arg(csvSize / 1048576.0, 0, 'f', 1));
        // Timed once over every row. The sort is then cleared, so the filter runs on the unsorted
        // set.
        const double sortAll = Seconds([&] { clients.SetSort("Name"); });
        clients.SetSort(QString());
        const double filterAll = Seconds([&] { clients.DataSet()->SetFilter("LookId like '%12%'"); });
        // After the filter, RecordCount gives the number of matching rows.
        const int matched = clients.DataSet()->RecordCount();
        // Clearing the filter restores all rows before the set leaves scope.
        clients.DataSet()->SetFilter(QString());
        Line("sort_all_by_name", sortAll, "s", QString("%1 rows").arg(rows));
        Line("filter_all_lookid_like_12", filterAll, "s",
             QString("%1 rows, %2 match").arg(rows).arg(matched));
    }
    {
        // The first set was destroyed at the closing brace above, so its rows are freed before
        // this open.
        TBenchClientSet clients;
        // n is whatever count Open returns, printed beside the goals, so a smaller table shows its
        // true size.
        const int n = clients.Open("select top 100000 * from client order by buydate desc");
        double sortBest = 1e9, filterBest = 1e9;
        int matched = 0;
        // Each round clears the sort before timing the filter and clears the filter before the
        // next round, so all three rounds start from the same state.
        for (int i = 0; i < 3; ++i) {
            sortBest = qMin(sortBest, Seconds([&] { clients.SetSort("Name"); }));
            clients.SetSort(QString());
            filterBest = qMin(filterBest, Seconds([&] {
                clients.DataSet()->SetFilter("LookId like '%12%'");
            }));
            // Every round yields the same count; the last round's value is kept.
            matched = clients.DataSet()->RecordCount();
            clients.DataSet()->SetFilter(QString());
        }
        Line("sort_100k_by_name", sortBest, "s", QString("goal < 0.5 s, %1 rows").arg(n));
        Line("filter_100k_lookid_like_12", filterBest, "s",
             QString("goal < 0.05 s, %1 rows, %2 match").arg(n).arg(matched));
    }
    return 0;
}
