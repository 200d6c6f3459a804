#include "reports/reportstore.h"

#include "data/database.h"
#include "data/newid.h"
#include "data/recordset.h"

namespace ReportStore {

QByteArray LoadTemplate(TDatabase& database, int number, QString* title)
{
    TRecordSet query(&database);
    query.Open(QStringLiteral("select * from report where Id=:Id"), {MakeParam(QStringLiteral("Id"), number)});
    if (title)
        title->clear();
    if (query.DataSet()->IsEmpty())
        return {};
    query.DataSet()->First();
    if (title)
        *title = query.FieldByName(QStringLiteral("Title"))->AsString();
    return query.FieldByName(QStringLiteral("Fr3File"))->Value().toByteArray();
}

void SaveTemplate(TDatabase& database, int number, const QByteArray& bytes)
{
    const TDBParameters id{MakeParam(QStringLiteral("Id"), number)};
    const TxDBParameters blob{TxDBParameter{QStringLiteral("Fr3File"), bytes}};
    TRecordSet query(&database);
    query.Open(QStringLiteral("select 1 from report where Id=:Id"), id);
    if (!query.DataSet()->IsEmpty())
        database.Execute(QStringLiteral("update report set Fr3File=:Fr3File where Id=:Id"), id, blob);
    else
        database.Execute(QStringLiteral("insert into report (Fr3File,Id)values(:Fr3File,:Id)"), id, blob);
}

int AddReport(TDatabase& database, const QString& title, int groupId)
{
    return InsertWithNewId(database, QStringLiteral("report"),
                           QStringLiteral("insert into report(Id,GrpId,Title)values(:Id,:GroupId,:Title)"),
                           {MakeParam(QStringLiteral("GroupId"), groupId),
                            MakeParam(QStringLiteral("Title"), title)});
}

void RenameReport(TDatabase& database, int number, const QString& title)
{
    database.Execute(QStringLiteral("update report set Title=:Title where Id=:Id"),
                     {MakeParam(QStringLiteral("Title"), title), MakeParam(QStringLiteral("Id"), number)});
}

void DeleteReport(TDatabase& database, int number)
{
    database.Execute(QStringLiteral("delete from report where Id=:Id"), {MakeParam(QStringLiteral("Id"), number)});
}

} // namespace ReportStore
