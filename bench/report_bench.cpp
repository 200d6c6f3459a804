// The supplied client list report ("客户清单") over a generated database: time to the first page,
// time to all pages, the PDF of all pages and the peak memory; beside them, LibreOffice Calc
// turning the same rows, as a CSV file, into a PDF: what a user would otherwise reach for.
//
//   report_bench DATABASE [ROWS]
#include "benchutil.h"
#include "clients/clientset.h"
#include "clients/servicing.h"
#include "data/database.h"
#include "data/errors.h"
#include "data/schema.h"
#include "reports/reportengine.h"
#include "reports/reportexport.h"
#include "reports/reporttemplate.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// The same VmHWM reading as kB, divided by 1024 to give MB. It returns 0 when /proc/self/status
// cannot be read or has no such line.
double PeakMegabytes()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// A field is quoted only when it holds a comma, a quote or a newline, and inner quotes are
// doubled: 1"x,2 becomes "1""x,2".
QString CsvField(QString text)
{
    if (text.contains(',') || text.contains('"') || text.contains('\n'))
        text = '"' + text.replace('"', "\"\"") + '"';
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    // An existing QT_QPA_PLATFORM is kept; otherwise offscreen lets QGuiApplication start without
    // a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: report_bench DATABASE [ROWS]" << Qt::endl;
        return 2;
    }
    try {
        TDatabase& db = TDatabase::Instance();
        if (!db.Connect(TSchema::TargetConnectionString(args[1])))
            return 1;
        // A missing or non-numeric ROWS gives 0 (toInt's result on failure), which opens every
        // client.
        const int rows = args.size() > 2 ? args[2].toInt() : 0;
        TClientSet clients;
        const double open = Seconds([&] {
            // The limit is on Id, not a count. With gaps in Id the list holds fewer rows, which is
            // why n is read from RecordCount.
            clients.Open(rows > 0 ? QString("select * from client where Id<=%1").arg(rows)
                                  : QString("select * from client"));
        });
        TServicing repairs;
        // No rows, but it supplies a data set for "l", which the engine is given below.
        repairs.Open("select * from servicing where 1=0"); // the list prints no repairs
        const int n = clients.DataSet()->RecordCount();
        BenchOut() << "客户清单 over " << n << " clients" << Qt::endl;
        Line("open the clients", open, "s", "(not part of the report)");

        QFile file(":/db/reports/2.fr3");
        file.open(QIODevice::ReadOnly);
        const TReportTemplate report = TReportTemplate::Load(file.readAll());
        const std::vector<std::pair<QString, QString>> variables{
            {"u_Company", "澄岚仪器有限公司"}, {"u_Tel", "010-12345678"}, {"u_Fax", "010-12345679"},
            {"u_Address", "北京市海淀区"},   {"u_Zip", "100080"},      {"u_Operator", "sa"}};
        // The timer starts before the engine is built, so construction counts in both the
        // first-page and the all-pages figure.
        QElapsedTimer timer;
        timer.start();
        // "c" is the clients; "l" is the repairs, tied to "c" through Id and ClientId.
        TReportEngine engine(report,
                             {{"c", clients.DataSet()}, {"l", repairs.DataSet(), "c", "Id", "ClientId"}},
                             variables, "客户清单");
        // Steps five at a time. The loop stops when a second page has begun, so the first is
        // complete, or when Step returns true, as for a report shorter than two pages.
        while (!engine.Step(5) && engine.Result().PageCount() < 2) {
        }
        const double first = timer.nsecsElapsed() / 1e9;
        // Measured from the same start, so "all pages" includes the time to the first page.
        engine.PrepareAll();
        const double all = timer.nsecsElapsed() / 1e9;
        const TPreparedReport prepared = engine.TakeResult();
        Line("first page", first, "s", "goal < 0.3 s");
        Line("all pages", all, "s", n <= 10000 ? "goal < 2 s at 10,000 rows" : "");
        Line("pages", prepared.PageCount(), "", "");

        // The directory and everything written into it are removed when it goes out of scope.
        QTemporaryDir dir;
        const QString pdf = dir.filePath("report.pdf");
        const double pdfTime = Seconds([&] { ReportExport::ToPdf(prepared, pdf); });
        Line("PDF of all pages", pdfTime, "s", "goal < half of LibreOffice");
        Line("PDF size", QFileInfo(pdf).size() / 1048576.0, "MB", "");
        Line("peak memory", PeakMegabytes(), "MB", "whole process, rows included");

        // The reference: the same columns as CSV, converted by LibreOffice Calc.
        const QString soffice = QStandardPaths::findExecutable("soffice");
        // Without soffice, the reference line is printed and the run still ends with 0.
        if (soffice.isEmpty()) {
            Line("LibreOffice CSV -> PDF", 0, "s", "not installed (apt-get install libreoffice-calc-nogui)");
            return 0;
        }
        const QString csv = dir.filePath("clients.csv");
        {
            QFile out(csv);
            out.open(QIODevice::WriteOnly);
            QTextStream s(&out);
            // The header's labels follow the order of the seven fields below.
            s << "编号,用户名称,联系人,电话,地址,机型,购买日期\n";
            TDataSet* ds = clients.DataSet();
            const QStringList fields{"LookId", "Name", "Linkman", "Tel", "Addr", "MachineNo", "BuyDate"};
            QList<int> index;
            // Column indexes are looked up once, outside the row loop.
            for (const QString& f : fields)
                index << ds->FieldByName(f)->Index();
            for (int r = 0; r < n; ++r) {
                QStringList line;
                for (int f : index)
                    line << CsvField(ds->RowText(ds->PhysicalRow(r), f));
                s << line.join(',') << '\n';
            }
        }
        QProcess lo;
        // The profile lives in the temporary directory, so the user's own LibreOffice profile is
        // neither used nor changed.
        const QString profile = "-env:UserInstallation=file://" + dir.filePath("lo-profile");
        // A first run sets up LibreOffice's profile, which a user's installation has already.
        lo.start(soffice, {profile, "--headless", "--terminate_after_init"});
        lo.waitForFinished(-1);
        // The time includes LibreOffice's start-up, as a user would see it.
        const double loTime = Seconds([&] {
            lo.start(soffice, {profile, "--headless", "--convert-to", "pdf", "--outdir", dir.path(), csv});
            lo.waitForFinished(-1);
        });
        // LibreOffice names the PDF after the CSV. The conversion counts only with a normal exit,
        // code 0 and a non-empty clients.pdf.
        const bool converted = lo.exitStatus() == QProcess::NormalExit && lo.exitCode() == 0 &&
                               QFileInfo(dir.filePath("clients.pdf")).size() > 0;
        Line("LibreOffice CSV -> PDF", loTime, "s", converted ? "reference" : "FAILED: no reference");
        // Exit code 1 makes the missing reference visible to a calling script.
        if (!converted)
            return 1;
        // For example, 0.80 s against LibreOffice's 2.00 s gives 0.40, under the goal of 0.5.
        Line("PDF time / LibreOffice", pdfTime / loTime, "", "goal < 0.5");
    } catch (const EError& e) {
        QTextStream(stderr) << e.Message() << Qt::endl;
        return 1;
    }
    return 0;
}
