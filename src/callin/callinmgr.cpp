/*
 * Converts between a TCallinEntry and the current row, and wraps appending, editing and deleting a
 * call. AddEntry and UpdateEntry put the data set in insert or edit state, fill every column
 * through Store, then save. Any exception cancels that state before it is rethrown.
 */
#include "callin/callinmgr.h"

#include "data/dataset.h"
#include "data/messages.h"
#include "operators/operator.h"
#include "operators/rights.h"

bool TCallinMgr::HasCurrentCall() const
{
    const TDataSet* ds = DataSet();
    return ds->Active() && !ds->IsEmpty();
}

TCallinEntry TCallinMgr::CurrentEntry() const
{
    TCallinEntry e;
    // The current time is set first, so it stays both on the no-call return and when CallDate is
    // null or unreadable.
    e.CallDate = QDateTime::currentDateTime();
    if (!HasCurrentCall())
        return e;
    e.ClientName = ClientNameFld->AsString();
    e.PhoneNo = PhoneNoFld->AsString();
    e.Caller = CallerFld->AsString();
    e.Receptionist = ReceptionistFld->AsString();
    if (!CallDateFld->IsNull() && CallDateFld->AsDateTime().isValid())
        e.CallDate = CallDateFld->AsDateTime();
    e.Question = QuestionFld->AsString();
    e.Deals = DealsFld->AsString();
    e.Result = ResultFld->AsString();
    return e;
}

void TCallinMgr::Store(const TCallinEntry& entry)
{
    ClientNameFld->SetValue(entry.ClientName);
    PhoneNoFld->SetValue(entry.PhoneNo);
    CallerFld->SetValue(entry.Caller);
    ReceptionistFld->SetValue(entry.Receptionist);
    CallDateFld->SetValue(entry.CallDate);
    QuestionFld->SetValue(entry.Question);
    DealsFld->SetValue(entry.Deals);
    ResultFld->SetValue(entry.Result);
    // Save runs only after every column is set. If the write fails, the row is still in insert or
    // edit state for the caller to cancel.
    Save();
}

void TCallinMgr::AddEntry(const TCallinEntry& entry)
{
    DataSet()->Append();
    try {
        Store(entry);
    } catch (...) {
        DataSet()->Cancel();
        throw;
    }
}

void TCallinMgr::UpdateEntry(const TCallinEntry& entry)
{
    DataSet()->Edit();
    try {
        Store(entry);
    } catch (...) {
        DataSet()->Cancel();
        throw;
    }
}

void TCallinMgr::DeleteCallin()
{
    // The right is checked before the confirmation question is asked.
    CurrentOperator().RequireRight(Rights::Calls, true);
    if (ConfirmDelete(QStringLiteral("该记录")))
        DeleteRecord();
}
