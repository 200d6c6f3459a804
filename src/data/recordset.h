#pragma once

#include "data/database.h"
#include "data/dataset.h"
#include "data/dbparam.h"

#include <QObject>

// The base of every table class: the rows of one statement held in memory with declared,
// captioned fields. A record set never writes to the database by itself: the table classes run
// explicit statements through TDatabase and then apply the same change to the rows held.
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

private:
    void Load(const QString& sql, const TDBParameters& params);

    TDatabase* m_database;
    TDataSet* m_dataSet;
    QString m_sqlText;
    bool m_declared = false; // fields declared by the class, rather than taken from each statement
};

// The process-wide record set for one-shot queries (a next number, a setting, an operator);
// each use replaces its rows.
TRecordSet& SharedRecordSet();
