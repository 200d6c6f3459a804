#pragma once

#include "data/recordset.h"

#include <QDate>

class TKeyValue;

// The business reminders: the clients due a return visit, the repairs left open and the
// warranties about to end. Three rules over the data the system keeps, each with its periods and
// its switch stored in the settings table (keys 10 to 16), so every workstation reminds alike.
//
// Every rule triggers on the day its period runs out, and "days overdue" counts from that day
// (0 on the day itself):
// - a client is due a return visit on the day N months after its last visit (VizDate) or, when
//   it has none, after its installation finished (FixedDate); a client with neither date is not
//   listed. "N months after" is QDate::addMonths, which clamps to the end of a shorter month:
//   a visit on 31 August is due six months later on 28 (or 29) February.
// - a repair is open when it has a report date (RepDate) and no completion date (FixedDate null,
//   or the zero date 1899-12-30 that stands for an empty one), and overdue on the day N days after
//   it was reported.
// - a warranty ends on BuyDate plus the warranty period in months (addMonths again); it is listed
//   from N days before that day to that day.
// The cut-off dates are computed here and passed as date parameters: the same statements run on
// every server, and each keeps to an index.
struct TReminderRules {
    bool VisitOn = true;
    int VisitMonths = 6;
    bool RepairOn = true;
    int RepairDays = 3;
    bool WarrantyOn = true;
    int WarrantyDays = 30;
    int WarrantyMonths = 12;

    // The stored rules; a key without a row (or with an unreadable value) keeps its default.
    static TReminderRules Load(TDatabase* database = nullptr);
    void Save(TDatabase* database = nullptr) const;
    bool operator==(const TReminderRules&) const = default;
};

namespace Reminders {
// The latest day d with d.addMonths(months) <= target: the last day whose period of `months`
// has run out by `target`. Month ends are handled by going forward from target.addMonths(-months)
// while the next day still reaches no later than `target`.
QDate LastDayReaching(const QDate& target, int months);

// The last day of a last visit (or installation) that makes a client due on `today`.
QDate VisitDueThrough(const QDate& today, int months);
// The last report day that makes a repair overdue on `today`.
QDate RepairOverdueThrough(const QDate& today, int days);
// The first and last purchase day whose warranty ends from `today` to `today` + `days`.
QDate WarrantyFrom(const QDate& today, int months);
QDate WarrantyThrough(const QDate& today, int days, int months);

// How many rows each rule has on `today` (-1 for a rule switched off).
struct TCounts {
    int Visits = -1;
    int Repairs = -1;
    int Warranties = -1;
    bool Any() const { return Visits > 0 || Repairs > 0 || Warranties > 0; }
};
TCounts Count(const TReminderRules& rules, const QDate& today, TDatabase* database = nullptr);
// "回访到期 12 · 维修未完 3 · 保修将到期 5": the rules with rows, in this order; empty when none
// has any.
QString StatusText(const TCounts& counts);

// The zero date: a date column holding it counts as empty.
QDateTime ZeroDateEnd();
} // namespace Reminders

// The rows of one reminder page; `Today` is the day the rule was applied for.
class TReminderSet : public TRecordSet
{
    Q_OBJECT
public:
    using TRecordSet::TRecordSet;
    virtual void OpenFor(const TReminderRules& rules, const QDate& today) = 0;
    QDate Today() const { return m_today; }
    // The number of the report template and of the grid layout of the page.
    virtual int Number() const = 0;
    virtual QString Caption() const = 0;

protected:
    QDate m_today;
    TReminderRules m_rules;
};

// 回访到期: the clients due a return visit, longest overdue first.
class TDueVisitSet : public TReminderSet
{
    Q_OBJECT
public:
    explicit TDueVisitSet(TDatabase* database = nullptr, QObject* parent = nullptr);
    void OpenFor(const TReminderRules& rules, const QDate& today) override;
    int Number() const override { return 5; }
    QString Caption() const override { return QStringLiteral("回访到期"); }
    static QString Sql();
    static QString CountSql();

    TField* IdFld;
    TField* NameFld;
    TField* LastDateFld; // the last visit, or the installation's end
    TField* BasisFld;    // "回访" or "安装"
    TField* DueDateFld;
    TField* DaysFld;
};

// 维修未完: the repairs reported and not finished, longest open first.
class TOpenRepairSet : public TReminderSet
{
    Q_OBJECT
public:
    explicit TOpenRepairSet(TDatabase* database = nullptr, QObject* parent = nullptr);
    void OpenFor(const TReminderRules& rules, const QDate& today) override;
    int Number() const override { return 6; }
    QString Caption() const override { return QStringLiteral("维修未完"); }
    static QString Sql();
    static QString CountSql();

    TField* IdFld; // the repair's
    TField* ClientIdFld;
    TField* NameFld;
    TField* RepDateFld;
    TField* DaysFld;
};

// 保修将到期: the clients whose warranty ends within the window, soonest first.
class TWarrantySet : public TReminderSet
{
    Q_OBJECT
public:
    explicit TWarrantySet(TDatabase* database = nullptr, QObject* parent = nullptr);
    void OpenFor(const TReminderRules& rules, const QDate& today) override;
    int Number() const override { return 7; }
    QString Caption() const override { return QStringLiteral("保修将到期"); }
    static QString Sql();
    static QString CountSql();

    TField* IdFld;
    TField* NameFld;
    TField* BuyDateFld;
    TField* EndDateFld;
    TField* DaysFld;
};
