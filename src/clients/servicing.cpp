/*
 * Record sets for a client's repair history (table servicing) and return-visit history (table
 * visit), each a list of typed fields that two shared helpers save and delete. Both helpers take
 * the columns with the Id field first and the rest named as in the statements. Each update or
 * delete is guarded by the condition UnchangedCondition builds from the other columns. The repairs
 * reminder reads this table's RepDate and FixedDate.
 */
#include "clients/servicing.h"

#include "data/newid.h"
#include "data/rowcheck.h"

void SaveHistoryRow(TRecordSet& rs, const QString& table, const QList<TField*>& columns,
                    const QString& update, const QString& insert)
{
    TDataSet* ds = rs.DataSet();
    rs.CheckTextWidths();
    // A row still browsing is put into editing so the Post below has a change to post; a row
    // already being inserted or edited stays as it is.
    if (ds->State() == TDataSet::dsBrowse)
        ds->Edit();
    TField* idField = columns.first();
    TDBParameters params;
    // Every column but the first becomes a parameter under its field name, so the names in
    // `update` and `insert` must match the field names.
    for (TField* f : columns.mid(1))
        params << MakeParam(f->FieldName(), f->Value());
    int id = int(idField->AsInteger());
    // Id 0 marks a row never saved, which is inserted under the id InsertWithNewId returns; any
    // other id updates the row with that Id.
    if (id != 0) {
        params << MakeParam(QStringLiteral("Id"), id);
        // The unchanged condition is joined with "and", so the update reaches the row only while
        // it still satisfies that condition; an empty condition leaves the plain update.
        const QString unchanged = UnchangedCondition(rs.Database(), ReadValuesOf(rs, columns.mid(1)), params);
        ExecuteForOneRow(rs.Database(),
                         unchanged.isEmpty() ? update : update + QStringLiteral(" and ") + unchanged, params);
    } else {
        id = InsertWithNewId(rs.Database(), table, insert, params);
    }
    // Written back before Post, so a new row keeps the id it was inserted under and its next save
    // updates instead of inserting again.
    idField->SetValue(id);
    ds->Post();
}

void DeleteHistoryRow(TRecordSet& rs, const QString& table, const QList<TField*>& columns)
{
    TDataSet* ds = rs.DataSet();
    // An inactive or empty set has no row to delete, and no statement runs.
    if (!ds->Active() || ds->IsEmpty())
        return;
    // Only the id is bound here; the other columns take part through the unchanged condition, as
    // in SaveHistoryRow.
    TDBParameters params{MakeParam(QStringLiteral("Id"), int(columns.first()->AsInteger()))};
    const QString unchanged = UnchangedCondition(rs.Database(), ReadValuesOf(rs, columns.mid(1)), params);
    QString sql = QStringLiteral("delete from %1 where Id=:Id").arg(table);
    if (!unchanged.isEmpty())
        sql += QStringLiteral(" and ") + unchanged;
    ExecuteForOneRow(rs.Database(), sql, params);
}

TServicing::TServicing(TDatabase* database, QObject* parent) : TRecordSet(database, parent)
{
    IdFld = AddField(TFieldKind::Integer, QStringLiteral("Id"), QStringLiteral("Id"), false);
    ClientIdFld = AddField(TFieldKind::Integer, QStringLiteral("ClientId"), QStringLiteral("客户编号"), false);
    RepDateFld = AddField(TFieldKind::DateTime, QStringLiteral("RepDate"), QStringLiteral("报修日期"), true);
    GoDateFld = AddField(TFieldKind::DateTime, QStringLiteral("GoDate"), QStringLiteral("上门日期"), true);
    FixedDateFld = AddField(TFieldKind::DateTime, QStringLiteral("FixedDate"), QStringLiteral("修复日期"), true);
    FixmanFld = AddField(TFieldKind::WideString, QStringLiteral("Fixman"), QStringLiteral("维修工"), true, 50);
    ReasonFld = AddField(TFieldKind::Memo, QStringLiteral("Reason"), QStringLiteral("故障原因"), false);
    SolutionFld = AddField(TFieldKind::Memo, QStringLiteral("Solution"), QStringLiteral("处理办法"), false);
}

void TServicing::OpenByClient(int clientId)
{
    Open(QStringLiteral("select * from servicing where ClientId=:ClientId"),
         {MakeParam(QStringLiteral("ClientId"), clientId)});
}

void TServicing::OpenAll()
{
    // Every client's repairs, grouped by client.
    Open(QStringLiteral("select * from servicing order by ClientId"));
}

void TServicing::DeleteByClient(int clientId)
{
    // Deletes all repairs of the client in one statement, without the unchanged check that the
    // single-row delete uses.
    Database().Execute(QStringLiteral("delete from servicing where ClientId=:ClientId"),
                       {MakeParam(QStringLiteral("ClientId"), clientId)});
}

void TServicing::Save()
{
    SaveHistoryRow(*this, QStringLiteral("servicing"),
                   {IdFld, ClientIdFld, RepDateFld, GoDateFld, FixedDateFld, FixmanFld, ReasonFld, SolutionFld},
                   QStringLiteral("update servicing set ClientId=:ClientId, RepDate=:RepDate, GoDate=:GoDate, "
                                  "FixedDate=:FixedDate, Fixman=:Fixman, Reason=:Reason, Solution=:Solution where Id=:Id"),
                   QStringLiteral("insert into servicing(Id, ClientId, RepDate, GoDate, FixedDate, Fixman, Reason, "
                                  "Solution)values(:Id, :ClientId, :RepDate, :GoDate, :FixedDate, :Fixman, :Reason, :Solution)"));
}

void TServicing::DeleteRecord()
{
    DeleteHistoryRow(*this, QStringLiteral("servicing"),
                     {IdFld, ClientIdFld, RepDateFld, GoDateFld, FixedDateFld, FixmanFld, ReasonFld, SolutionFld});
    // The database row goes first; the local row is removed only after that statement has run.
    TRecordSet::DeleteRecord();
}

TVisit::TVisit(TDatabase* database, QObject* parent) : TRecordSet(database, parent)
{
    IdFld = AddField(TFieldKind::Integer, QStringLiteral("Id"), QStringLiteral("Id"), false);
    ClientIdFld = AddField(TFieldKind::Integer, QStringLiteral("ClientId"), QStringLiteral("客户编号"), false);
    VizDateFld = AddField(TFieldKind::DateTime, QStringLiteral("VizDate"), QStringLiteral("回访日期"), true);
    VizmanFld = AddField(TFieldKind::WideString, QStringLiteral("Vizman"), QStringLiteral("回访人员"), true, 50);
    VizStuffFld = AddField(TFieldKind::Memo, QStringLiteral("VizStuff"), QStringLiteral("回访内容"), false);
    VizSolutionFld = AddField(TFieldKind::Memo, QStringLiteral("VizSolution"), QStringLiteral("回访事项处理"), false);
}

void TVisit::OpenByClient(int clientId)
{
    Open(QStringLiteral("select * from visit where ClientId=:ClientId"),
         {MakeParam(QStringLiteral("ClientId"), clientId)});
}

void TVisit::Save()
{
    SaveHistoryRow(*this, QStringLiteral("visit"),
                   {IdFld, ClientIdFld, VizDateFld, VizmanFld, VizStuffFld, VizSolutionFld},
                   QStringLiteral("update visit set ClientId=:ClientId, VizDate=:VizDate, Vizman=:Vizman, "
                                  "VizStuff=:VizStuff, VizSolution=:VizSolution where Id=:Id"),
                   QStringLiteral("insert into visit(Id, ClientId, VizDate, Vizman, VizStuff, VizSolution)"
                                  "values(:Id, :ClientId, :VizDate, :Vizman, :VizStuff, :VizSolution)"));
}

void TVisit::DeleteRecord()
{
    DeleteHistoryRow(*this, QStringLiteral("visit"),
                     {IdFld, ClientIdFld, VizDateFld, VizmanFld, VizStuffFld, VizSolutionFld});
    // As for repairs, the database delete runs before the local row is removed.
    TRecordSet::DeleteRecord();
}
