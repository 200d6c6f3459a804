#pragma once

#include "data/database.h"
#include "data/dataset.h"
#include "data/dbparam.h"

#include <QObject>
#include <memory>

class TReadChannel;

// How a wait for the rest of a reading shows itself. The windows install a progress box; without
// one the wait shows nothing. Called on the GUI thread only.
class TReadWaitService
{
public:
    virtual ~TReadWaitService() = default;
    virtual void Begin() = 0;
    // The rows held so far; false when the operator gives up waiting.
    virtual bool Progress(int rowsHeld) = 0;
    virtual void End() = 0;
};
// Installs the service; nullptr restores the silent one. The caller keeps ownership.
void SetReadWaitService(TReadWaitService* service);

// The base of every table class: the rows of one statement held in memory with declared,
// captioned fields. A record set never writes to the database by itself: the table classes run
// explicit statements through TDatabase and then apply the same change to the rows held.
//
// Threads: a record set and its data set belong to the GUI thread, and every function here is for
// that thread only. OpenInBackground starts one reader thread, which owns a connection of its own
// to the same database (opened, used and closed on that thread) and nothing else of the record
// set: it fills batches of columns and hands them over through a queue; the GUI thread appends
// them to the data set, between events or in WaitUntilComplete. A second connection is what lets
// the list be read while the process connection runs the history queries and the saves (on
// PostgreSQL a connection in the middle of a read runs no other statement; a SQLite database in
// write-ahead logging lets a save go on beside a read).
class TRecordSet : public QObject
{
    Q_OBJECT
public:
    // `database` nullptr means the process-wide connection.
    explicit TRecordSet(TDatabase* database = nullptr, QObject* parent = nullptr);
    ~TRecordSet() override;

    TDataSet* DataSet() const { return m_dataSet; }
    const QString& SqlText() const { return m_sqlText; }
    TDatabase& Database() const { return *m_database; }

    // Replaces the rows held with those of `sql`. A failing statement (or a declared field that
    // the statement lacks) is shown in the statement error box and leaves the data set closed,
    // so the returned count raises EError.
    int Open(const QString& sql, const TDBParameters& params = {});
    // Replaces the rows held with those of `sql`, read on a reader thread: returns at once, the
    // data set opens with the first rows and grows by batches (TDataSet::RowsInserted) until
    // ReadFinished. A failing statement is shown as Open shows it, when the reader meets it, and
    // closes the data set. Any reading under way is stopped first, as it is by Open, by
    // StopReading and when the record set goes away.
    void OpenInBackground(const QString& sql, const TDBParameters& params = {});
    bool Reading() const { return m_channel != nullptr; }
    // Appends the rest of the rows now, showing the wait through the wait service. true when every
    // row is held (also when nothing was being read); false when the operator gave up waiting (the
    // reading goes on) or the reading failed.
    bool WaitUntilComplete();
    // Stops the reading at once (the statement is interrupted on the reader's connection); the
    // rows that arrived stay held.
    void StopReading();
    // Declares a field: kind, column name, caption, whether lists show it, and the character
    // width of a text field (-1 for the default of 20).
    TField* AddField(TFieldKind kind, const QString& name, const QString& caption, bool shown,
                     int width = -1);

    // Deletes the current row from memory when there is one. Table classes first delete it (and
    // its dependants) in the database.
    virtual void DeleteRecord();
    // Deletes every row from memory, one at a time.
    virtual void DeleteAll();
    // Raises EError naming the first text field of the current row whose value is longer than
    // the field's width. SQLite keeps a text of any length where PostgreSQL and SQL Server refuse
    // it, so a row is checked before it is written, and refused alike on every server.
    void CheckTextWidths() const;
    // The field's text of every row, joined by `separator`; leaves the current row past the end.
    QString JoinValues(TField* field, const QString& separator);
    void SetSort(const QString& sortText);

    TField* FieldByName(const QString& name) const { return m_dataSet->FieldByName(name); }
    TField* FindField(const QString& name) const { return m_dataSet->FindField(name); }

private slots:
    void OnRowsArrived();

signals:
    // The rows held so far while a reading goes on (after each batch).
    void ReadProgress(int rowsHeld);
    // The reading ended: `complete` when every row of the statement is held.
    void ReadFinished(bool complete);

private:
    void Load(const QString& sql, const TDBParameters& params);
    // Appends the batches waiting in the channel; true when the reading has ended.
    bool TakeBatches();
    void EndReading(bool complete);
    void ShowStatementError(const QString& sql, const QString& reason);
    // Stops the reader and waits for its thread; no signal, nothing changes in the rows.
    void Halt();

    TDatabase* m_database;
    TDataSet* m_dataSet;
    QString m_sqlText;
    bool m_declared = false; // fields declared by the class, rather than taken from each statement
    std::shared_ptr<TReadChannel> m_channel; // the reading under way, if any
    bool m_taking = false;
    bool m_readComplete = true; // every row of the last statement is held
};

// The process-wide record set for one-shot queries (a next number, a setting, an operator);
// each use replaces its rows.
TRecordSet& SharedRecordSet();
