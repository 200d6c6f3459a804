#pragma once

#include "data/recordset.h"

// The repairs of a client.
class TServicing : public TRecordSet
{
    Q_OBJECT
public:
    explicit TServicing(TDatabase* database = nullptr, QObject* parent = nullptr);
    void OpenByClient(int clientId);
    void OpenAll();
    void DeleteByClient(int clientId);
    void Save();
    void DeleteRecord() override;

    TField* IdFld;
    TField* ClientIdFld;
    TField* RepDateFld;
    TField* GoDateFld;
    TField* FixedDateFld;
    TField* FixmanFld;
    TField* ReasonFld;
    TField* SolutionFld;
};

// The return visits of a client.
class TVisit : public TRecordSet
{
    Q_OBJECT
public:
    explicit TVisit(TDatabase* database = nullptr, QObject* parent = nullptr);
    void OpenByClient(int clientId);
    void Save();
    void DeleteRecord() override;

    TField* IdFld;
    TField* ClientIdFld;
    TField* VizDateFld;
    TField* VizmanFld;
    TField* VizStuffFld;
    TField* VizSolutionFld;
};

// Writes the current row of a history record set: an update by Id, or an insert with a new Id;
// the row is posted only after the statement succeeded. `columns` starts with the Id field and
// names the columns the update writes; the update ends with its "where Id=:Id" so that the check
// that the row is still as read can be added. Raises EStaleRow when it is not.
void SaveHistoryRow(TRecordSet& rs, const QString& table, const QList<TField*>& columns,
                    const QString& update, const QString& insert);
// Deletes the current row from the database when it is still as read (the same `columns`);
// raises EStaleRow otherwise. The row held stays for the caller to drop.
void DeleteHistoryRow(TRecordSet& rs, const QString& table, const QList<TField*>& columns);
