#pragma once

#include "callin/callinset.h"

#include <QDateTime>
#include <QString>

// What the call editor shows and returns: the eight columns of a call besides its Id.
struct TCallinEntry {
    QString ClientName;
    QString PhoneNo;
    QString Caller;
    QString Receptionist;
    QDateTime CallDate;
    QString Question;
    QString Deals;
    QString Result;
};

// The calls of one list window with what its commands do to them. Asking the operator is left to
// the windows (callincommands.h); this is what they work on.
class TCallinMgr : public TCallinSet
{
    Q_OBJECT
public:
    using TCallinSet::TCallinSet;

    bool HasCurrentCall() const;
    // The current call as the editor shows it. An empty column reads as an empty text, an empty
    // date as the current time, and without a current call the whole entry is empty: a row
    // written by another program must still open, not fail.
    TCallinEntry CurrentEntry() const;
    // Appends a call with `entry` and saves it; on an error the appended row is dropped again
    // and the error propagates.
    void AddEntry(const TCallinEntry& entry);
    // Saves `entry` over the current call, keeping its Id; on an error the row shows its stored
    // values again and the error propagates.
    void UpdateEntry(const TCallinEntry& entry);
    // With right 16, asks whether to delete and deletes the current call.
    void DeleteCallin();

private:
    void Store(const TCallinEntry& entry);
};
