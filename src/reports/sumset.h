#pragma once

#include "data/recordset.h"

#include <QDateTime>

// The rows of a summary window: one fixed statement over a period of whole days.
class TSumSet : public TRecordSet
{
    Q_OBJECT
public:
    using TRecordSet::TRecordSet;

    // Replaces the rows held with those from the day of `from` to the end of the day of `to`.
    // A failing statement is shown in the statement error box and leaves no rows.
    virtual void OpenPeriod(const QDateTime& from, const QDateTime& to) = 0;

protected:
    // `sql` carries %1 and %2 for the first day and the day after the last one.
    void OpenBetween(const QString& sql, const QDateTime& from, const QDateTime& to);
};

// How many machines of each model each installer installed at each address.
class TFixSumSet : public TSumSet
{
    Q_OBJECT
public:
    explicit TFixSumSet(TDatabase* database = nullptr, QObject* parent = nullptr);
    void OpenPeriod(const QDateTime& from, const QDateTime& to) override;
};

// How many repairs each repairman finished for each address and model.
class TRepairSumSet : public TSumSet
{
    Q_OBJECT
public:
    explicit TRepairSumSet(TDatabase* database = nullptr, QObject* parent = nullptr);
    void OpenPeriod(const QDateTime& from, const QDateTime& to) override;
};

// Every repair finished in the period, beside the client's name, address and model.
class TRepairRecordSet : public TSumSet
{
    Q_OBJECT
public:
    explicit TRepairRecordSet(TDatabase* database = nullptr, QObject* parent = nullptr);
    void OpenPeriod(const QDateTime& from, const QDateTime& to) override;

    // Hours from the visit to the completion, to one decimal ("2.3", "3"); empty when either
    // date is missing, as a count from the zero date would be a meaningless huge number.
    static QString RepairTime(const QVariant& goDate, const QVariant& fixedDate);

    TField* FixmanFld;
    TField* FixedDateFld;
    TField* FixedTimeCalcFld;
};
