/*
 * Thin functions over the report table, each running one parameterised statement through
 * TDatabase: reading a template with its title, saving a template by update or insert, adding a
 * row under a new number, renaming and deleting by number. Nothing is cached; every call goes to
 * the database.
 */
#include "reports/reportstore.h"

#include "data/database.h"
#include "data/newid.h"

#include <QSqlQuery>

namespace ReportStore {

// Reads go straight to the database, so a failure raises the server's message with the
// statement instead of a message box.
QByteArray LoadTemplate(TDatabase& database, int number, QString* title)
{
    QSqlQuery query = database.Select(QStringLiteral("select * from report where Id=:Id"),
                                      {MakeParam(QStringLiteral("Id"), number)});
    // Cleared first, so a number with no row leaves the caller's title empty rather than holding
    // an earlier value.
    if (title)
        title->clear();
    if (!query.next())
        return {};
    if (title)
        *title = query.value(QStringLiteral("Title")).toString();
    return query.value(QStringLiteral("Fr3File")).toByteArray();
}

void SaveTemplate(TDatabase& database, int number, const QByteArray& bytes)
{
    const TDBParameters id{MakeParam(QStringLiteral("Id"), number)};
    const TxDBParameters blob{TxDBParameter{QStringLiteral("Fr3File"), bytes}};
    // One lookup chooses between update and insert; in both, the template goes through the
    // separate binary parameter list.
    const bool exists = database.Select(QStringLiteral("select 1 from report where Id=:Id"), id).next();
    if (exists)
        database.Execute(QStringLiteral("update report set Fr3File=:Fr3File where Id=:Id"), id, blob);
    else
        database.Execute(QStringLiteral("insert into report (Fr3File,Id)values(:Fr3File,:Id)"), id, blob);
}

int AddReport(TDatabase& database, const QString& title, int groupId)
{
    // Only GroupId and Title are bound here; :Id is left to InsertWithNewId, whose result is
    // returned as the new report's number.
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
