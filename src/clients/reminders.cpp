/*
 * Computes the three reminders over the clients: visits that are due, repairs still open after a
 * number of days, and warranties that end soon. TReminderRules loads and saves the switches and
 * periods as key values. The Reminders functions turn those rules and today's date into cut-off
 * dates, which each reminder set binds as SQL parameters. A set either counts its rows for a
 * status line or opens them as a page with computed due dates and day counts. OpenFor stores the
 * rules and today before opening, since the calculators read both for every row.
 */
#include "clients/reminders.h"

#include "data/column.h"
#include "data/errors.h"
#include "data/keyvalue.h"

#include <QStringList>

namespace {

// A stored number of months or days: whole, from `min` to 1200; anything else keeps the default.
// Months start at 1: a rule of 0 months would make every client due a visit.
int ReadPeriod(const TKeyValue& kv, int key, int def, int min = 0)
{
    const QVariant v = kv.GetValue(key);
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    // " 6 " parses to 6 and is kept; "abc", "1500", or "0" where min is 1, all return the default.
    return ok && n >= min && n <= 1200 ? n : def;
}

bool ReadSwitch(const TKeyValue& kv, int key, bool def)
{
    const QVariant v = kv.GetValue(key);
    // A missing or blank value keeps the default; anything else is decided by ToBool.
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return def;
    return TKeyValue::ToBool(v);
}

QDateTime Midnight(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

QDate DateOf(const QVariant& value)
{
    // The value is read as a DateTime column would read it; a null or invalid result gives an
    // invalid QDate, which each calculator below treats as no date.
    const QVariant v = TColumn::Convert(value, TFieldKind::DateTime);
    return v.isValid() && !v.isNull() ? v.toDateTime().date() : QDate();
}

// The columns of the client every page shows.
void AddClientFields(TRecordSet& rs, TField*& name)
{
    rs.AddField(TFieldKind::WideString, QStringLiteral("LookId"), QStringLiteral("编号"), true, 20);
    // name is an out parameter, so each set stores the Name field in its own NameFld.
    name = rs.AddField(TFieldKind::WideString, QStringLiteral("Name"), QStringLiteral("用户名称"), true, 50);
    rs.AddField(TFieldKind::WideString, QStringLiteral("Linkman"), QStringLiteral("联系人"), true, 30);
    rs.AddField(TFieldKind::WideString, QStringLiteral("Tel"), QStringLiteral("电话"), true, 50);
    rs.AddField(TFieldKind::WideString, QStringLiteral("Addr"), QStringLiteral("地址"), true, 50);
    rs.AddField(TFieldKind::WideString, QStringLiteral("MachineNo"), QStringLiteral("机型"), true, 50);
}

// Opens a page's rows; a statement the server refuses has shown its box and leaves no rows.
void OpenRows(TRecordSet& rs, const QString& sql, const TDBParameters& params)
{
    try {
        rs.Open(sql, params);
    } catch (const EError&) {
        // The error is swallowed only when it left the set closed; with the set still active it is
        // thrown again.
        if (rs.DataSet()->Active())
            throw;
    }
}

int CountOf(TDatabase& db, const QString& sql, const TDBParameters& params)
{
    QSqlQuery q = db.Select(sql, params);
    // A query that returns no row counts as zero.
    return q.next() ? q.value(0).toInt() : 0;
}

TDBParameters VisitParams(const TReminderRules& rules, const QDate& today)
{
    // :Cut is midnight after the last due day, so "<:Cut" takes in that whole day. Example: on 15
    // March with 6 months, the due dates run through 15 September of the year before, and Cut is
    // 16 September at 00:00.
    return {MakeParam(QStringLiteral("Cut"), Midnight(Reminders::VisitDueThrough(today, rules.VisitMonths).addDays(1))),
            MakeParam(QStringLiteral("Zero"), Reminders::ZeroDateEnd())};
}

TDBParameters RepairParams(const TReminderRules& rules, const QDate& today)
{
    return {MakeParam(QStringLiteral("Cut"), Midnight(Reminders::RepairOverdueThrough(today, rules.RepairDays).addDays(1))),
            MakeParam(QStringLiteral("Zero"), Reminders::ZeroDateEnd())};
}

TDBParameters WarrantyParams(const TReminderRules& rules, const QDate& today)
{
    // From and Till bound the purchase dates whose warranty end falls from today through today
    // plus WarrantyDays; Till is midnight after the last such day.
    return {MakeParam(QStringLiteral("From"), Midnight(Reminders::WarrantyFrom(today, rules.WarrantyMonths))),
            MakeParam(QStringLiteral("Till"),
                      Midnight(Reminders::WarrantyThrough(today, rules.WarrantyDays, rules.WarrantyMonths).addDays(1)))};
}

// The last visit of each client beside the client; the clients whose last visit, or without one
// whose installation's end, lies before :Cut. An installation end at the zero date is no date.
const char* const VisitFrom =
    "from client c left join (select ClientId, max(VizDate) as LastViz from visit "
    "where VizDate>=:Zero group by ClientId) v on v.ClientId=c.Id "
    "where (v.LastViz<:Cut or (v.LastViz is null and c.FixedDate>=:Zero and c.FixedDate<:Cut))";

// A repair is open when it was reported on a real date before :Cut and has no fixed date, or only
// one before :Zero; the inner join drops repairs without a matching client.
const char* const RepairFrom =
    "from servicing s inner join client c on c.Id=s.ClientId "
    "where s.RepDate>=:Zero and s.RepDate<:Cut and (s.FixedDate is null or s.FixedDate<:Zero)";

// Purchases from :From up to, but not including, midnight at :Till.
const char* const WarrantyFrom = "from client c where c.BuyDate>=:From and c.BuyDate<:Till";

} // namespace

TReminderRules TReminderRules::Load(TDatabase* database)
{
    const TKeyValue kv(database);
    TReminderRules r;
    // A missing or unreadable setting keeps the struct's default, so a database with no saved
    // rules gets the default rules.
    r.VisitOn = ReadSwitch(kv, TKeyValue::ReminderVisitOn, r.VisitOn);
    r.VisitMonths = ReadPeriod(kv, TKeyValue::ReminderVisitMonths, r.VisitMonths, 1);
    r.RepairOn = ReadSwitch(kv, TKeyValue::ReminderRepairOn, r.RepairOn);
    r.RepairDays = ReadPeriod(kv, TKeyValue::ReminderRepairDays, r.RepairDays);
    r.WarrantyOn = ReadSwitch(kv, TKeyValue::ReminderWarrantyOn, r.WarrantyOn);
    r.WarrantyDays = ReadPeriod(kv, TKeyValue::ReminderWarrantyDays, r.WarrantyDays);
    r.WarrantyMonths = ReadPeriod(kv, TKeyValue::ReminderWarrantyMonths, r.WarrantyMonths, 1);
    return r;
}

void TReminderRules::Save(TDatabase* database) const
{
    const TKeyValue kv(database);
    // Switches are stored as "1" or "0" and periods as decimal text, which ReadPeriod parses back.
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    kv.SetValue(TKeyValue::ReminderVisitOn, flag(VisitOn));
    kv.SetValue(TKeyValue::ReminderVisitMonths, QString::number(VisitMonths));
    kv.SetValue(TKeyValue::ReminderRepairOn, flag(RepairOn));
    kv.SetValue(TKeyValue::ReminderRepairDays, QString::number(RepairDays));
    kv.SetValue(TKeyValue::ReminderWarrantyOn, flag(WarrantyOn));
    kv.SetValue(TKeyValue::ReminderWarrantyDays, QString::number(WarrantyDays));
    kv.SetValue(TKeyValue::ReminderWarrantyMonths, QString::number(WarrantyMonths));
}

namespace Reminders {

QDate LastDayReaching(const QDate& target, int months)
{
    QDate day = target.addMonths(-months);
    // addMonths clamps to the month's end, so several days may reach the same target.
    while (day.addDays(1).addMonths(months) <= target)
        day = day.addDays(1);
    // Example: for 30 April and 1 month, the start is 30 March. 31 March plus a month clamps to 30
    // April, but 1 April reaches 1 May, so 31 March is returned: the last day whose date a month
    // later is not after the target.
    return day;
}

QDate VisitDueThrough(const QDate& today, int months)
{
    return LastDayReaching(today, months);
}

QDate RepairOverdueThrough(const QDate& today, int days)
{
    // Example: on 20 June with 7 days, repairs reported through 13 June are overdue, and Cut
    // becomes 14 June at 00:00.
    return today.addDays(-days);
}

QDate WarrantyFrom(const QDate& today, int months)
{
    // The first day whose end is not before today: the day after the last one ending yesterday.
    return LastDayReaching(today.addDays(-1), months).addDays(1);
}

// The last purchase day whose warranty ends no later than today plus days: on 1 June with 30 days
// and 12 months, that is 1 July of the year before.
QDate WarrantyThrough(const QDate& today, int days, int months)
{
    return LastDayReaching(today.addDays(days), months);
}

QDateTime ZeroDateEnd()
{
    // Midnight after the zero date, so ">=:Zero" leaves out any value on 30 December 1899, the
    // zero date that Split shows.
    return QDateTime(QDate(1899, 12, 31), QTime(0, 0));
}

TCounts Count(const TReminderRules& rules, const QDate& today, TDatabase* database)
{
    TDatabase& db = database ? *database : TDatabase::Instance();
    TCounts counts;
    // Each count runs only when its switch is on; a reminder that is switched off keeps the value
    // TCounts starts with.
    if (rules.VisitOn)
        counts.Visits = CountOf(db, TDueVisitSet::CountSql(), VisitParams(rules, today));
    if (rules.RepairOn)
        counts.Repairs = CountOf(db, TOpenRepairSet::CountSql(), RepairParams(rules, today));
    if (rules.WarrantyOn)
        counts.Warranties = CountOf(db, TWarrantySet::CountSql(), WarrantyParams(rules, today));
    return counts;
}

QString StatusText(const TCounts& counts)
{
    QStringList parts;
    // Only non-zero counts appear, so the text is empty when all three are zero.
    if (counts.Visits > 0)
        parts << QStringLiteral("回访到期 %1").arg(counts.Visits);
    if (counts.Repairs > 0)
        parts << QStringLiteral("维修未完 %1").arg(counts.Repairs);
    if (counts.Warranties > 0)
        parts << QStringLiteral("保修将到期 %1").arg(counts.Warranties);
    return parts.join(QStringLiteral(" · "));
}

} // namespace Reminders

TDueVisitSet::TDueVisitSet(TDatabase* database, QObject* parent) : TReminderSet(database, parent)
{
    IdFld = AddField(TFieldKind::Integer, QStringLiteral("Id"), QStringLiteral("用户编码"), false);
    AddClientFields(*this, NameFld);
    AddField(TFieldKind::DateTime, QStringLiteral("LastViz"), QStringLiteral("上次回访"), true);
    AddField(TFieldKind::DateTime, QStringLiteral("FixedDate"), QStringLiteral("安装完成"), true);
    LastDateFld = AddField(TFieldKind::DateTime, QStringLiteral("LastDate"), QStringLiteral("起算日期"), false);
    BasisFld = AddField(TFieldKind::WideString, QStringLiteral("Basis"), QStringLiteral("起算依据"), true, 4);
    DueDateFld = AddField(TFieldKind::DateTime, QStringLiteral("DueDate"), QStringLiteral("应回访日期"), true);
    DaysFld = AddField(TFieldKind::Integer, QStringLiteral("Days"), QStringLiteral("逾期天数"), true);
    // Column positions are taken once, since the calculators read raw row values by index.
    const int last = LastDateFld->Index(), viz = FieldByName(QStringLiteral("LastViz"))->Index();
    // Shows 回访 when the row has a last visit and 安装 otherwise, matching the coalesce in Sql that
    // falls back to FixedDate.
    BasisFld->SetCalculator([viz](const TDataSet& ds, int row) {
        return QVariant(DateOf(ds.RowValue(row, viz)).isValid() ? QStringLiteral("回访") : QStringLiteral("安装"));
    });
    // The due date is LastDate plus the rule's months at midnight; 31 August plus 6 months clamps
    // to the end of February.
    DueDateFld->SetCalculator([this, last](const TDataSet& ds, int row) {
        const QDate d = DateOf(ds.RowValue(row, last));
        return d.isValid() ? QVariant(Midnight(d.addMonths(m_rules.VisitMonths))) : QVariant();
    });
    // Days from the due date to m_today, positive once the date has passed: due 1 March and today
    // 11 March gives 10.
    DaysFld->SetCalculator([this, last](const TDataSet& ds, int row) {
        const QDate d = DateOf(ds.RowValue(row, last));
        return d.isValid() ? QVariant(qint64(d.addMonths(m_rules.VisitMonths).daysTo(m_today))) : QVariant();
    });
}

QString TDueVisitSet::Sql()
{
    // coalesce picks the last visit when there is one, otherwise the installation end; ordering by
    // it lists the clients who have waited longest first, with Id breaking ties.
    return QStringLiteral("select c.Id, c.LookId, c.Name, c.Linkman, c.Tel, c.Addr, c.MachineNo, "
                          "v.LastViz, c.FixedDate, coalesce(v.LastViz, c.FixedDate) as LastDate ") +
           QLatin1String(VisitFrom) + QStringLiteral(" order by coalesce(v.LastViz, c.FixedDate), c.Id");
}

QString TDueVisitSet::CountSql()
{
    // Counted as every client less those not due, which are few on any day the program is used:
    // the clients visited on or after :Cut, and those never visited (no visit from :Zero on)
    // whose installation is missing, at the zero date or on or after :Cut. Each term is a range
    // of one index, where the page's statement (aggregating every visit, and with an "or" that
    // keeps the servers off the FixedDate index) reads all clients and visits at every login.
    // The two parts are disjoint: a client visited on or after :Cut has a visit from :Zero on.
    const QString neverVisited = QStringLiteral(
        "not exists (select 1 from visit v where v.ClientId=c.Id and v.VizDate>=:Zero)");
    // The last three terms are disjoint as well, since a FixedDate is either null, before :Zero,
    // or on or after :Cut.
    return QStringLiteral("select (select count(*) from client)"
                          " - (select count(*) from client c where c.Id in "
                          "(select v.ClientId from visit v where v.VizDate>=:Cut))"
                          " - (select count(*) from client c where c.FixedDate is null and %1)"
                          " - (select count(*) from client c where c.FixedDate<:Zero and %1)"
                          " - (select count(*) from client c where c.FixedDate>=:Cut and %1)")
        .arg(neverVisited);
}

void TDueVisitSet::OpenFor(const TReminderRules& rules, const QDate& today)
{
    // The rules and today are stored before the open, because the calculators read them for each
    // row they compute.
    m_rules = rules;
    m_today = today;
    OpenRows(*this, Sql(), VisitParams(rules, today));
}

TOpenRepairSet::TOpenRepairSet(TDatabase* database, QObject* parent) : TReminderSet(database, parent)
{
    IdFld = AddField(TFieldKind::Integer, QStringLiteral("Id"), QStringLiteral("Id"), false);
    ClientIdFld = AddField(TFieldKind::Integer, QStringLiteral("ClientId"), QStringLiteral("用户编码"), false);
    AddClientFields(*this, NameFld);
    RepDateFld = AddField(TFieldKind::DateTime, QStringLiteral("RepDate"), QStringLiteral("报修日期"), true);
    AddField(TFieldKind::DateTime, QStringLiteral("GoDate"), QStringLiteral("上门日期"), true);
    AddField(TFieldKind::WideString, QStringLiteral("Fixman"), QStringLiteral("维修工"), true, 50);
    AddField(TFieldKind::Memo, QStringLiteral("Reason"), QStringLiteral("故障原因"), false);
    DaysFld = AddField(TFieldKind::Integer, QStringLiteral("Days"), QStringLiteral("逾期天数"), true);
    const int rep = RepDateFld->Index();
    // Counts from the report day plus RepairDays to today: reported 1 June with 7 days, on 10 June
    // this gives 2.
    DaysFld->SetCalculator([this, rep](const TDataSet& ds, int row) {
        const QDate d = DateOf(ds.RowValue(row, rep));
        return d.isValid() ? QVariant(qint64(d.addDays(m_rules.RepairDays).daysTo(m_today))) : QVariant();
    });
}

QString TOpenRepairSet::Sql()
{
    return QStringLiteral("select s.Id, s.ClientId, c.LookId, c.Name, c.Linkman, c.Tel, c.Addr, "
                          "c.MachineNo, s.RepDate, s.GoDate, s.Fixman, s.Reason ") +
           QLatin1String(RepairFrom) + QStringLiteral(" order by s.RepDate, s.Id");
}

QString TOpenRepairSet::CountSql()
{
    return QStringLiteral("select count(*) ") + QLatin1String(RepairFrom);
}

void TOpenRepairSet::OpenFor(const TReminderRules& rules, const QDate& today)
{
    m_rules = rules;
    m_today = today;
    OpenRows(*this, Sql(), RepairParams(rules, today));
}

TWarrantySet::TWarrantySet(TDatabase* database, QObject* parent) : TReminderSet(database, parent)
{
    IdFld = AddField(TFieldKind::Integer, QStringLiteral("Id"), QStringLiteral("用户编码"), false);
    AddClientFields(*this, NameFld);
    BuyDateFld = AddField(TFieldKind::DateTime, QStringLiteral("BuyDate"), QStringLiteral("购买日期"), true);
    EndDateFld = AddField(TFieldKind::DateTime, QStringLiteral("EndDate"), QStringLiteral("保修到期"), true);
    DaysFld = AddField(TFieldKind::Integer, QStringLiteral("Days"), QStringLiteral("剩余天数"), true);
    const int buy = BuyDateFld->Index();
    EndDateFld->SetCalculator([this, buy](const TDataSet& ds, int row) {
        const QDate d = DateOf(ds.RowValue(row, buy));
        return d.isValid() ? QVariant(Midnight(d.addMonths(m_rules.WarrantyMonths))) : QVariant();
    });
    DaysFld->SetCalculator([this, buy](const TDataSet& ds, int row) {
        const QDate d = DateOf(ds.RowValue(row, buy));
        // Days from today to the warranty end; the rows chosen end from today on, so this is 0 on
        // the last day of the warranty.
        return d.isValid() ? QVariant(qint64(m_today.daysTo(d.addMonths(m_rules.WarrantyMonths)))) : QVariant();
    });
}

QString TWarrantySet::Sql()
{
    return QStringLiteral("select c.Id, c.LookId, c.Name, c.Linkman, c.Tel, c.Addr, c.MachineNo, c.BuyDate ") +
           QLatin1String(WarrantyFrom) + QStringLiteral(" order by c.BuyDate, c.Id");
}

QString TWarrantySet::CountSql()
{
    return QStringLiteral("select count(*) ") + QLatin1String(WarrantyFrom);
}

void TWarrantySet::OpenFor(const TReminderRules& rules, const QDate& today)
{
    m_rules = rules;
    m_today = today;
    OpenRows(*this, Sql(), WarrantyParams(rules, today));
}
