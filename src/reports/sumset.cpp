/*
 * Loads summary rows for a period of whole days. TSumSet::OpenBetween fills the statement's %1 and
 * %2 with date literals from the database and opens it. Each of the three descendants declares
 * fields in its constructor whose names match the statement's column aliases, then hands its own
 * statement to OpenBetween. TRepairRecordSet also declares a calculated field holding the time
 * from the visit to the completion, worked out per row by RepairTime.
 */
#include "reports/sumset.h"

#include "clients/clientset.h"
#include "data/column.h"
#include "data/errors.h"

void TSumSet::OpenBetween(const QString& sql, const QDateTime& from, const QDateTime& to)
{
    // The literals come from the database's DateLiteral, so their form suits that database. One
    // day as the period gives that day as %1 and the next day as %2. The statements compare with
    // <=, so a row stamped exactly at that next midnight also falls inside.
    TDatabase& db = Database();
    // The upper bound is the midnight that ends the last day, so the whole of that day counts
    // whatever the time the picker holds.
    const QString text = QString(sql).arg(db.DateLiteral(from.date()),
                                          db.DateLiteral(to.date().addDays(1)));
    // Only EError is caught here; any other exception passes straight through.
    try {
        Open(text);
    } catch (const EError&) {
        // The statement error box has been shown; a second box for the closed rows says nothing.
        if (DataSet()->Active())
            throw;
    }
}

TFixSumSet::TFixSumSet(TDatabase* database, QObject* parent) : TSumSet(database, parent)
{
    // The field names Fixman, Addr, MachineNo and tQty match the select aliases of OpenPeriod
    // below.
    AddField(TFieldKind::WideString, QStringLiteral("Fixman"), QStringLiteral("安装工"), true, 50);
    AddField(TFieldKind::WideString, QStringLiteral("Addr"), QStringLiteral("地址"), true, 50);
    AddField(TFieldKind::WideString, QStringLiteral("MachineNo"), QStringLiteral("安装机型"), true,
             50);
    // Float, as the statement sums Qty; the repair summary's count(*) is an Integer.
    AddField(TFieldKind::Float, QStringLiteral("tQty"), QStringLiteral("数量"), true);
}

// Installations are picked by the client's FixDate within the period.
void TFixSumSet::OpenPeriod(const QDateTime& from, const QDateTime& to)
{
    // A client saved without an installer holds an empty text, one read from older data a null:
    // both are "no installer" and form one group.
    OpenBetween(QStringLiteral("select coalesce(Fixman,'') as Fixman, Addr, MachineNo, "
                               "sum(Qty) as tQty from client "
                               "where FixDate>=%1 and FixDate<=%2 "
                               "group by coalesce(Fixman,''), Addr, MachineNo"),
                from, to);
}

TRepairSumSet::TRepairSumSet(TDatabase* database, QObject* parent) : TSumSet(database, parent)
{
    AddField(TFieldKind::WideString, QStringLiteral("Fixman"), QStringLiteral("维修工"), true, 50);
    AddField(TFieldKind::WideString, QStringLiteral("Addr"), QStringLiteral("地址"), true, 50);
    AddField(TFieldKind::WideString, QStringLiteral("MachineNo"), QStringLiteral("安装机型"), true,
             50);
    AddField(TFieldKind::Integer, QStringLiteral("tQty"), QStringLiteral("数量"), true);
}

void TRepairSumSet::OpenPeriod(const QDateTime& from, const QDateTime& to)
{
    // Joins each repair to its client through ClientId and counts one per repair finished
    // (FixedDate) in the period. The null installer is merged with the empty one, as in
    // TFixSumSet.
    OpenBetween(QStringLiteral("select coalesce(servicing.Fixman,'') as Fixman, client.Addr, "
                               "client.MachineNo, count(*) as tQty from client, servicing "
                               "where client.Id=servicing.ClientId and servicing.FixedDate>=%1 "
                               "and servicing.FixedDate<=%2 "
                               "group by coalesce(servicing.Fixman,''), client.Addr, client.MachineNo"),
                from, to);
}

TRepairRecordSet::TRepairRecordSet(TDatabase* database, QObject* parent)
    : TSumSet(database, parent)
{
    // Names and addresses of clients hold up to 50 characters.
    AddField(TFieldKind::WideString, QStringLiteral("ClientName"), QStringLiteral("用户名称"), true,
             50);
    AddField(TFieldKind::WideString, QStringLiteral("ClientAddr"), QStringLiteral("用户地址"), true,
             50);
    AddField(TFieldKind::WideString, QStringLiteral("MachineNo"), QStringLiteral("机型"), true, 50);
    // RepDate, GoDate, FixedDate, Fixman, Reason and Solution are expected to come from
    // servicing.* in OpenPeriod.
    AddField(TFieldKind::DateTime, QStringLiteral("RepDate"), QStringLiteral("报修日期"), true);
    TField* go =
        AddField(TFieldKind::DateTime, QStringLiteral("GoDate"), QStringLiteral("上门日期"), true);
    FixedDateFld =
        AddField(TFieldKind::DateTime, QStringLiteral("FixedDate"), QStringLiteral("修复日期"), true);
    FixmanFld = AddField(TFieldKind::WideString, QStringLiteral("Fixman"),
                         QStringLiteral("维修工程师"), true, 50);
    AddField(TFieldKind::Memo, QStringLiteral("Reason"), QStringLiteral("故障原因"), true);
    AddField(TFieldKind::Memo, QStringLiteral("Solution"), QStringLiteral("处理办法"), true);
    FixedTimeCalcFld = AddField(TFieldKind::WideString, QStringLiteral("FixedTimeCalc"),
                                QStringLiteral("耗时"), true, 50);
    // The calculator captures column indexes by value, not field pointers, and reads the raw
    // stored values of each row.
    const int goIndex = go->Index(), fixedIndex = FixedDateFld->Index();
    FixedTimeCalcFld->SetCalculator([goIndex, fixedIndex](const TDataSet& ds, int row) {
        return QVariant(RepairTime(ds.RowValue(row, goIndex), ds.RowValue(row, fixedIndex)));
    });
}

void TRepairRecordSet::OpenPeriod(const QDateTime& from, const QDateTime& to)
{
    // One row per repair, in order of completion, with the client's name, address and model beside
    // it.
    OpenBetween(QStringLiteral("select client.Name as ClientName, client.Addr as ClientAddr, "
                               "client.MachineNo, servicing.* from client, servicing "
                               "where client.Id=servicing.ClientId and servicing.FixedDate>=%1 "
                               "and servicing.FixedDate<=%2 order by servicing.FixedDate"),
                from, to);
}

QString TRepairRecordSet::RepairTime(const QVariant& goDate, const QVariant& fixedDate)
{
    // A value counts as present only when TColumn::Convert to DateTime gives a valid value; null
    // or unconvertible input yields an empty string.
    const auto present = [](const QVariant& v) {
        return TColumn::Convert(v, TFieldKind::DateTime).isValid();
    };
    if (!present(goDate) || !present(fixedDate))
        return QString();
    // The hours themselves are formatted by TClientSet::FixedTime.
    return TClientSet::FixedTime(goDate, fixedDate);
}
