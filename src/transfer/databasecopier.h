#pragma once

#include "data/errors.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Where a copy stands, as the progress callback is told.
struct TCopyProgress {
    QString Table;          // the table being copied or verified
    qint64 TableRows = 0;   // rows of it done
    qint64 TableTotal = 0;  // rows it holds on the source
    qint64 Done = 0;        // rows done in all tables (copied, then verified)
    qint64 Total = 0;       // rows to do in all (each row is copied once and verified once)
    double SecondsLeft = -1; // estimate; negative while there is nothing to estimate from
    bool Verifying = false;
};

// One table's outcome: the rows read from the source while copying, and those read back from
// the target afterwards, each with its checksum.
struct TCopyTableResult {
    QString Table;
    qint64 SourceRows = 0;
    qint64 TargetRows = 0;
    quint64 SourceSum = 0;
    quint64 TargetSum = 0;
    bool Matches() const { return SourceRows == TargetRows && SourceSum == TargetSum; }
};

struct TCopyResult {
    QStringList Replaced; // the target's tables dropped for --replace, as the target named them
    QStringList Notes;    // columns left behind, tables the source lacks
    QList<TCopyTableResult> Tables;
    bool Verified = false;
    qint64 Rows = 0;
    double Seconds = 0;
    // The report shown at the end: what was replaced, the rows and checksums, the notes.
    QString Report() const;
};

// A copy that did not finish. The message says why and in what state it left the target:
// without the system's tables, or (a cancelled verification) complete but unverified.
class ECopyFailed : public EError
{
public:
    ECopyFailed(QString message, bool cancelled) : EError(std::move(message)), m_cancelled(cancelled) {}
    bool Cancelled() const { return m_cancelled; }

private:
    bool m_cancelled;
};

// The target holds some of the system's tables and Replace was not set; nothing was changed.
class ETargetHasTables : public EError
{
public:
    ETargetHasTables(QString message, QStringList tables) : EError(std::move(message)), m_tables(std::move(tables)) {}
    const QStringList& Tables() const { return m_tables; }

private:
    QStringList m_tables;
};

// Copies every table of the system, every row and every column as stored, from one database to
// another of any of the three servers, creating the tables on the target, and then reads both
// sides back to compare row counts and checksums.
//
// The target must not hold any of the system's tables, unless Replace is set: they are then
// replaced. A SQLite target gets the whole copy in one transaction. A server's tables are loaded
// under a staging prefix, indexed and verified, and only then, in one transaction, the old tables
// are dropped and the loaded ones renamed; so a copy stopped by an error, the cancel callback or
// the end of the process leaves the target as it was, and the next copy drops the staging
// tables left over. ECopyFailed says what state the target is in.
//
// Thread rules: Run opens connections of its own to both databases and uses them only on the
// thread that calls it, so it may run on a worker thread while the window thread keeps using the
// workstation's connection. Both callbacks are called on that thread, every few thousand rows;
// the cancel callback will usually read an atomic flag that another thread sets. One copier runs
// one copy at a time.
class TDatabaseCopier
{
public:
    TDatabaseCopier(QString sourceConnection, QString targetConnection);

    void SetReplace(bool replace) { m_replace = replace; }
    void SetProgress(std::function<void(const TCopyProgress&)> progress) { m_progress = std::move(progress); }
    void SetCancel(std::function<bool()> cancel) { m_cancel = std::move(cancel); }

    // Raises EError when the copy is refused before anything changed (unreachable database,
    // source and target the same database; ETargetHasTables for a target holding the tables), ECopyFailed when it
    // stopped part-way. A finished copy returns, verified or not (see TCopyResult::Verified).
    TCopyResult Run();

    // Whether two connection strings name the same database (the same file, or the same
    // database on the same server).
    static bool SameDatabase(const QString& a, const QString& b);

private:
    QString m_source;
    QString m_target;
    bool m_replace = false;
    std::function<void(const TCopyProgress&)> m_progress;
    std::function<bool()> m_cancel;
};
