#pragma once

#include "data/connectionstring.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TDatabase;

// The system's tables and the rows a new database is supplied with.
namespace TSchema {

// Names of every table the system reads or writes.
QStringList SystemTables();

// Turns a command-line target into a connection string: a connection string stays as it is,
// anything else is taken for the path of a SQLite file.
QString TargetConnectionString(const QString& target);

// Creates the tables and supplied rows in the database that `target` names. Refuses, raising
// EError and changing nothing, when that database already holds any of the system's tables.
void CreateDatabase(const QString& target);

// The same on a connection already open.
void CreateIn(TDatabase& database);

// Adds the supplied template `number` to a database made before it was supplied (the business
// reminders' 5 to 7); true when it was added. A template present, or a number not supplied, is
// left alone; so is one another workstation added at the same moment.
bool EnsureSuppliedReport(TDatabase& database, int number);

// The indexes the business reminders read the last visits and the installations' ends from, as
// the scripts of a new database create them: name, table and columns.
struct TIndexDef {
    QString Name;
    QString Table;
    QString Columns;
};
QList<TIndexDef> ReminderIndexes();

// The statement that builds `index` on `kind` unless it is there already. On PostgreSQL it builds
// without blocking the other workstations' writes, and so cannot run inside a transaction.
QString CreateIndexIfMissingSql(TDriverKind kind, const TIndexDef& index);

// The names of the reminders' indexes the connected database lacks (on PostgreSQL also one left
// unusable by a build that was interrupted).
QStringList MissingReminderIndexes(TDatabase& database);

struct TIndexBuild {
    QStringList Built;
    // For the administrator: why an index could not be built now; empty when all are there.
    QString Problem;
};

// Builds the reminders' missing indexes on a database made before they were in its schema.
// Building one can take seconds on a large table, so it is left to an administrator and never
// done at login; `starting` is told the name of each index before its build. A server's refusal
// (no right, another workstation building the same index, a busy file) is answered in Problem,
// not raised, and leaves the connection usable.
TIndexBuild EnsureReminderIndexes(TDatabase& database,
                                  const std::function<void(const QString&)>& starting = {});

// The system's tables the connected database holds, named as it names them.
QStringList PresentSystemTables(TDatabase& database);

// Only the tables and their indexes, without the supplied rows and without the check: for a
// database whose rows come from elsewhere. The caller owns the transaction. With `indexes`, the
// index statements are handed back instead of run: a bulk load is much faster into tables
// without indexes, which are then built once. `rewrite`, when given, changes each statement
// before it is run or handed back (a copy creates its tables under other names first).
void CreateTablesIn(TDatabase& database, QStringList* indexes = nullptr,
                    const std::function<QString(const QString&)>& rewrite = {});

} // namespace TSchema
