/*
 * Describes the callin table's nine columns and reads and writes its rows. The constructor
 * registers each column with its kind, name, caption and width. OpenPeriod loads a date range
 * ordered by call time. Save and DeleteRecord hand the full column list to the shared history-row
 * helpers, which work on the row as it was read.
 */
#include "callin/callinset.h"

#include "clients/servicing.h"
#include "data/database.h"
#include "data/dataset.h"

TCallinSet::TCallinSet(TDatabase* database, QObject* parent) : TRecordSet(database, parent)
{
    IdFld = AddField(TFieldKind::Integer, QStringLiteral("Id"), QStringLiteral("Id"), false);
    // These widths are what the call editor's LimitTo reads: 50 for the client name and 30 for
    // each of the next three texts.
    ClientNameFld = AddField(TFieldKind::WideString, QStringLiteral("ClientName"),
                             QStringLiteral("来电单位"), true, 50);
    PhoneNoFld = AddField(TFieldKind::WideString, QStringLiteral("PhoneNo"), QStringLiteral("来电号码"),
                          true, 30);
    CallerFld = AddField(TFieldKind::WideString, QStringLiteral("Caller"), QStringLiteral("来电人员"),
                         true, 30);
    ReceptionistFld = AddField(TFieldKind::WideString, QStringLiteral("Receptionist"),
                               QStringLiteral("接听人员"), true, 30);
    CallDateFld = AddField(TFieldKind::DateTime, QStringLiteral("CallDate"), QStringLiteral("日期"), true);
    QuestionFld = AddField(TFieldKind::Memo, QStringLiteral("Question"), QStringLiteral("来电内容"), false);
    DealsFld = AddField(TFieldKind::Memo, QStringLiteral("Deals"), QStringLiteral("对来电内容的处理"), false);
    ResultFld = AddField(TFieldKind::Memo, QStringLiteral("Result"), QStringLiteral("处理结果"), false);
}

void TCallinSet::OpenPeriod(const QDateTime& from, const QDateTime& to)
{
    TDatabase& db = Database();
    // The upper bound is the day after to. From and to both on day D list calls from 00:00 of D up
    // to and including 00:00 of D+1.
    Open(QStringLiteral("select * from callin where CallDate>=%1 and CallDate<=%2 order by CallDate")
             .arg(db.DateLiteral(from.date()), db.DateLiteral(to.date().addDays(1))));
}

void TCallinSet::Save()
{
    // The column list and both statements name the same nine columns. A column added to the table
    // has to go into all three.
    SaveHistoryRow(*this, QStringLiteral("callin"),
                   {IdFld, ClientNameFld, PhoneNoFld, CallerFld, ReceptionistFld, CallDateFld,
                    QuestionFld, DealsFld, ResultFld},
                   QStringLiteral("update callin set ClientName=:ClientName, PhoneNo=:PhoneNo, "
                                  "Caller=:Caller, Receptionist=:Receptionist, CallDate=:CallDate, "
                                  "Question=:Question, Deals=:Deals, Result=:Result where Id=:Id"),
                   QStringLiteral("insert into callin(Id, ClientName, PhoneNo, Caller, Receptionist, "
                                  "CallDate, Question, Deals, Result)values(:Id, :ClientName, :PhoneNo, "
                                  ":Caller, :Receptionist, :CallDate, :Question, :Deals, :Result)"));
}

void TCallinSet::DeleteRecord()
{
    DeleteHistoryRow(*this, QStringLiteral("callin"),
                     {IdFld, ClientNameFld, PhoneNoFld, CallerFld, ReceptionistFld, CallDateFld,
                      QuestionFld, DealsFld, ResultFld});
    // The held row is removed only after the helper returned. If the helper throws, the row stays
    // in the set.
    TRecordSet::DeleteRecord();
}
