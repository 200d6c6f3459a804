// Prepares a stored report over a database and writes it as a PDF, without a window: for looking
// at templates while designing them, and for scripts.
//
//   report_pdf DATABASE NUMBER OUT.pdf [SQL]
// The client reports (group 1) get the clients as "c" and their repairs as "l"; the others get
// the rows of SQL as "d".
#include "admin/company.h"
#include "data/database.h"
#include "data/errors.h"
#include "data/recordset.h"
#include "data/schema.h"
#include "reports/reportengine.h"
#include "reports/reportexport.h"
#include "reports/reportstore.h"
#include "reports/reporttemplate.h"

#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        QTextStream(stderr) << "usage: report_pdf DATABASE NUMBER OUT.pdf [SQL]" << Qt::endl;
        return 2;
    }
    try {
        TDatabase& db = TDatabase::Instance();
        if (!db.Connect(TSchema::TargetConnectionString(args[1])))
            return 1;
        CurrentCompany().Load();
        const int number = args[2].toInt();
        const TReportTemplate report = TReportTemplate::Load(ReportStore::LoadTemplate(db, number));
        TRecordSet c, l, d;
        std::vector<TReportData> data;
        if (args.size() > 4) {
            d.Open(args[4]);
            data.emplace_back("d", d.DataSet());
        } else {
            c.Open("select * from client order by Id");
            l.Open("select * from servicing order by ClientId");
            data.emplace_back("c", c.DataSet());
            data.emplace_back("l", l.DataSet(), "c", "Id", "ClientId");
        }
        const TCompany& company = CurrentCompany();
        TReportEngine engine(report, data,
                             {{"u_Company", company.CompanyName}, {"u_Tel", company.Tel},
                              {"u_Fax", company.Fax}, {"u_Address", company.Address},
                              {"u_Zip", company.Zip}, {"u_Operator", "sa"}},
                             QString("报表 %1").arg(number));
        engine.PrepareAll();
        const TPreparedReport prepared = engine.TakeResult();
        ReportExport::ToPdf(prepared, args[3]);
        QTextStream(stdout) << prepared.PageCount() << " pages" << Qt::endl;
        for (const QString& note : prepared.notes)
            QTextStream(stdout) << note << Qt::endl;
    } catch (const EError& e) {
        QTextStream(stderr) << e.Message() << Qt::endl;
        return 1;
    }
    return 0;
}
