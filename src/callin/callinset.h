#pragma once

#include "data/recordset.h"

#include <QDateTime>

// The log of incoming telephone calls: who called, who took the call, when, and what came of it.
class TCallinSet : public TRecordSet
{
    Q_OBJECT
public:
    explicit TCallinSet(TDatabase* database = nullptr, QObject* parent = nullptr);

    // The calls of every day from the date of `from` to the date of `to`, by time of call. The
    // upper bound is the midnight that ends the `to` day, and a call stamped exactly then is
    // listed as well.
    void OpenPeriod(const QDateTime& from, const QDateTime& to);
    // Writes the current row: an update by Id, or an insert under a new Id (tried again with a
    // fresh one when another workstation took it first). The row is posted only after the
    // statement succeeded; on an error it stays in edit or insert state.
    void Save();
    // Deletes the current call in the database when it is still as read (EStaleRow otherwise),
    // then the row held.
    void DeleteRecord() override;

    TField* IdFld;
    TField* ClientNameFld;
    TField* PhoneNoFld;
    TField* CallerFld;
    TField* ReceptionistFld;
    TField* CallDateFld;
    TField* QuestionFld;
    TField* DealsFld;
    TField* ResultFld;
};
