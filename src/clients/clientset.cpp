/*
 * Defines the client table's fields, their widths and the calculated install-time column, and
 * writes rows back to the database. Save checks the name and text widths. It then updates an
 * existing row only if the row is unchanged since it was read. Otherwise it inserts a new row with
 * a fresh Id and, if none was typed, a look code made from that Id. Id and code go back into the
 * row before Post. DeleteRecord removes the client, its repairs and its visits in one transaction
 * before dropping the local row.
 */
#include "clients/clientset.h"

#include "data/column.h"
#include "data/datetimes.h"
#include "data/errors.h"
#include "data/newid.h"
#include "data/rowcheck.h"

#include <cmath>

TClientSet::TClientSet(TDatabase* database, QObject* parent) : TRecordSet(database, parent)
{
    IdFld = AddField(TFieldKind::Integer, QStringLiteral("Id"), QStringLiteral("用户编码"), false);
    LookIdFld = AddField(TFieldKind::WideString, QStringLiteral("LookId"), QStringLiteral("编号"), true, 20);
    NameFld = AddField(TFieldKind::WideString, QStringLiteral("Name"), QStringLiteral("用户名称"), true, 50);
    LinkmanFld = AddField(TFieldKind::WideString, QStringLiteral("Linkman"), QStringLiteral("联系人"), true, 30);
    AddrFld = AddField(TFieldKind::WideString, QStringLiteral("Addr"), QStringLiteral("地址"), true, 50);
    TelFld = AddField(TFieldKind::WideString, QStringLiteral("Tel"), QStringLiteral("电话"), true, 50);
    ZipFld = AddField(TFieldKind::WideString, QStringLiteral("Zip"), QStringLiteral("邮编"), true, 6);
    BuyDateFld = AddField(TFieldKind::DateTime, QStringLiteral("BuyDate"), QStringLiteral("购买日期"), true);
    FixDateFld = AddField(TFieldKind::DateTime, QStringLiteral("FixDate"), QStringLiteral("初装时间"), true);
    FixedDateFld = AddField(TFieldKind::DateTime, QStringLiteral("FixedDate"), QStringLiteral("装毕时间"), true);
    MachineNoFld = AddField(TFieldKind::WideString, QStringLiteral("MachineNo"), QStringLiteral("机型"), true, 50);
    InvoiceNoFld = AddField(TFieldKind::WideString, QStringLiteral("InvoiceNo"), QStringLiteral("发票号码"), true, 50);
    SalemanFld = AddField(TFieldKind::WideString, QStringLiteral("Saleman"), QStringLiteral("业务员"), true, 50);
    OuterNoFld = AddField(TFieldKind::WideString, QStringLiteral("OuterNo"), QStringLiteral("机身编号"), true, 50);
    FixmanFld = AddField(TFieldKind::WideString, QStringLiteral("Fixman"), QStringLiteral("工程师"), true, 50);
    QtyFld = AddField(TFieldKind::Integer, QStringLiteral("Qty"), QStringLiteral("数量"), true);
    ShopFld = AddField(TFieldKind::WideString, QStringLiteral("Shop"), QStringLiteral("经销商"), true, 50);
    NoteFld = AddField(TFieldKind::Memo, QStringLiteral("Note"), QStringLiteral("备注"), false);
    // This column is not in StoredFields: it is never written, only computed for each row from the
    // install and finish dates.
    FixedTimeCalcFld = AddField(TFieldKind::WideString, QStringLiteral("FixedTimeCalc"), QStringLiteral("安装时间"), true, 50);
    // The calculator captures column indexes rather than field pointers and reads raw row values.
    const int fix = FixDateFld->Index(), fixed = FixedDateFld->Index();
    FixedTimeCalcFld->SetCalculator([fix, fixed](const TDataSet& ds, int row) -> QVariant {
        return FixedTime(ds.RowValue(row, fix), ds.RowValue(row, fixed));
    });
}

QString TClientSet::FixedTime(const QVariant& fixDate, const QVariant& fixedDate)
{
    // An empty date counts as the zero date-time, 30 December 1899.
    static const qint64 zero = NaiveTime::FromDate(QDate(1899, 12, 30));
    const auto ms = [](const QVariant& v) {
        // A stored text that is no readable date counts as empty too.
        const QVariant date = TColumn::Convert(v, TFieldKind::DateTime);
        return date.isValid() ? NaiveTime::FromDateTime(date.toDateTime()) : zero;
    };
    // Each time is cut to whole minutes first. The difference is taken without sign, so a finish
    // earlier than the start still gives a positive span.
    const qint64 minutes = std::llabs(ms(fixedDate) / 60000 - ms(fixDate) / 60000);
    const double hours = double(minutes) / 60.0;
    // Rounds to tenths of an hour. For example, 100 minutes is 1.666… hours, which is 16.67
    // tenths, rounded to 17 and shown as "1.7"; the 15 significant digits hide the float error of
    // 17 * 0.1.
    const double tenths = std::nearbyint(hours / 0.1); // halves to even
    return QString::number(tenths * 0.1, 'g', 15);
}

QString TClientSet::LookIdFor(int id)
{
    // Ten digits, zero-padded: Id 42 gives "0000000042".
    return QStringLiteral("%1").arg(id, 10, 10, QLatin1Char('0'));
}

namespace {
// Lists the newest purchases first; OpenAll and OpenAllInBackground share this statement.
const QString AllClients = QStringLiteral("select * from client order by buydate desc");
}

void TClientSet::OpenAll()
{
    Open(AllClients);
}

void TClientSet::OpenAllInBackground()
{
    OpenInBackground(AllClients);
}

void TClientSet::OpenByFixDate(const QDateTime& from, const QDateTime& to)
{
    TDatabase& db = Database();
    Open(QStringLiteral("select * from client where FixDate>=%1 and FixDate<=%2")
             .arg(db.DateLiteral(from.date()), db.DateLiteral(to.date().addDays(1))));
}

// These are the columns Save writes and the unchanged checks compare; Id and the calculated column
// are left out.
QList<TField*> TClientSet::StoredFields() const
{
    return {LookIdFld,    NameFld,      LinkmanFld,  AddrFld,      TelFld,        ZipFld,
            BuyDateFld,   FixDateFld,   FixedDateFld, MachineNoFld, InvoiceNoFld, SalemanFld,
            OuterNoFld,   FixmanFld,    QtyFld,      ShopFld,      NoteFld};
}

void TClientSet::Save()
{
    TDataSet* ds = DataSet();
    if (NameFld->AsString().trimmed().isEmpty()) // a name of blanks names nobody
        throw EError(NameFld->DisplayLabel() + QStringLiteral("不能为空."), NameFld->FieldName());
    CheckTextWidths();
    // A row still in browse mode is put into edit mode so the Id and code set below can be posted.
    if (ds->State() == TDataSet::dsBrowse)
        ds->Edit();
    const int existing = int(IdFld->AsInteger());
    // LookId must stay third (index 2), because the insert callback below overwrites p[2] with the
    // generated code.
    TDBParameters params{MakeParam(QStringLiteral("Name"), NameFld->Value()),
                         MakeParam(QStringLiteral("Linkman"), LinkmanFld->Value()),
                         MakeParam(QStringLiteral("LookId"), LookIdFld->AsString()),
                         MakeParam(QStringLiteral("Tel"), TelFld->Value()),
                         MakeParam(QStringLiteral("Addr"), AddrFld->Value()),
                         MakeParam(QStringLiteral("Zip"), ZipFld->Value()),
                         MakeParam(QStringLiteral("BuyDate"), BuyDateFld->Value()),
                         MakeParam(QStringLiteral("FixDate"), FixDateFld->Value()),
                         MakeParam(QStringLiteral("FixedDate"), FixedDateFld->Value()),
                         MakeParam(QStringLiteral("MachineNo"), MachineNoFld->Value()),
                         MakeParam(QStringLiteral("InvoiceNo"), InvoiceNoFld->Value()),
                         MakeParam(QStringLiteral("Saleman"), SalemanFld->Value()),
                         MakeParam(QStringLiteral("OuterNo"), OuterNoFld->Value()),
                         MakeParam(QStringLiteral("Fixman"), FixmanFld->Value()),
                         MakeParam(QStringLiteral("Qty"), QtyFld->Value()),
                         MakeParam(QStringLiteral("Shop"), ShopFld->Value()),
                         MakeParam(QStringLiteral("Note"), NoteFld->Value())};
    int id = existing;
    QString lookId = LookIdFld->AsString();
    if (existing != 0) {
        params << MakeParam(QStringLiteral("Id"), existing);
        // Id is added to the parameters first, so UnchangedCondition extends the full set. The
        // values read for StoredFields limit the update to a row that nobody changed since it was
        // loaded.
        const QString unchanged = UnchangedCondition(Database(), ReadValuesOf(*this, StoredFields()), params);
        // The extra condition is appended only when UnchangedCondition returns text.
        ExecuteForOneRow(
            Database(),
            QStringLiteral("update client set Name=:Name, Linkman=:Linkman, LookId=:LookId, Tel=:Tel, "
                           "Addr=:Addr, Zip=:Zip, BuyDate=:BuyDate, FixDate=:FixDate, FixedDate=:FixedDate,"
                           "MachineNo=:MachineNo, InvoiceNo=:InvoiceNo, Saleman=:Saleman,OuterNo=:OuterNo, "
                           "Fixman=:Fixman, Qty=:Qty, Shop=:Shop, [Note]=:Note where Id=:Id") +
                (unchanged.isEmpty() ? QString() : QStringLiteral(" and ") + unchanged),
            params);
    } else {
        // A typed look code is kept. An empty one is made from the new Id, both in the insert and
        // in the row afterwards.
        const bool makeLookId = lookId.isEmpty();
        id = InsertWithNewId(
            Database(), QStringLiteral("client"),
            QStringLiteral("insert into client(Id, Name, Linkman, LookId, Tel, Addr, Zip, BuyDate, FixDate, "
                           "FixedDate, MachineNo, InvoiceNo, Saleman, OuterNo, Fixman, Qty, Shop, [Note])"
                           "values(:Id, :Name, :Linkman, :LookId, :Tel, :Addr, :Zip, :BuyDate, :FixDate, "
                           ":FixedDate, :MachineNo, :InvoiceNo, :Saleman, :OuterNo, :Fixman, :Qty, :Shop, :Note)"),
            params, {}, [makeLookId](int newId, TDBParameters& p) {
                if (makeLookId)
                    p[2].Value = LookIdFor(newId);
            });
        if (makeLookId)
            lookId = LookIdFor(id);
    }
    // The Id and code are written into the row before Post, so a new client shows them without a
    // reload.
    IdFld->SetValue(id);
    LookIdFld->SetValue(lookId);
    ds->Post();
}

void TClientSet::DeleteRecord()
{
    TDataSet* ds = DataSet();
    if (!ds->Active() || ds->IsEmpty())
        return;
    const int id = int(IdFld->AsInteger());
    // The history deletes use only Id. The client delete uses a copy, to which UnchangedCondition
    // may add its values.
    const TDBParameters params{MakeParam(QStringLiteral("Id"), id)};
    // Only the client the user saw goes: not one changed since, nor a new one that took its number
    // (whose history the user never saw).
    TDBParameters checked = params;
    const QString unchanged = UnchangedCondition(Database(), ReadValuesOf(*this, StoredFields()), checked);
    // All or nothing: a client is never left without some of its history.
    Database().InTransaction([&] {
        ExecuteForOneRow(Database(),
                         QStringLiteral("delete from client where Id=:Id") +
                             (unchanged.isEmpty() ? QString() : QStringLiteral(" and ") + unchanged),
                         checked);
        Database().Execute(QStringLiteral("delete from servicing where ClientId=:Id"), params);
        Database().Execute(QStringLiteral("delete from visit where ClientId=:Id"), params);
    });
    // The local row is removed only after the transaction has returned.
    TRecordSet::DeleteRecord();
}
