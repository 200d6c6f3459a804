#pragma once

#include <QVariant>
#include <optional>

class TDatabase;
class TRecordSet;

// Settings of the installation as a whole, one row per numbered key in the table keyvalue. There
// is no cache: every read goes to the database, so each workstation sees the latest value.
class TKeyValue
{
public:
    enum TKey {
        FeedbackPrompt = 0,
        DailyTipPrompt = 1,
        // The business reminders (src/clients/reminders.h): each rule's switch and periods.
        ReminderVisitOn = 10,
        ReminderVisitMonths = 11,
        ReminderRepairOn = 12,
        ReminderRepairDays = 13,
        ReminderWarrantyOn = 14,
        ReminderWarrantyDays = 15,
        ReminderWarrantyMonths = 16,
    };

    explicit TKeyValue(TDatabase* database = nullptr);

    // The stored value, or null when the key has no row.
    QVariant GetValue(int key) const;
    // Stores the value, inserting the row when the key has none.
    void SetValue(int key, const QVariant& value) const;
    // A Boolean setting; a missing row or an empty value reads as false.
    bool GetBool(int key) const;

    static bool ToBool(const QVariant& value);

private:
    TRecordSet& Query(std::optional<TRecordSet>& own) const;

    TDatabase* m_database;
};

// The process-wide settings accessor.
TKeyValue& KeyValues();
