#pragma once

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
// left alone.
bool EnsureSuppliedReport(TDatabase& database, int number);

// Creates the indexes the business reminders read the last visits and the installations' ends
// from, on a SQLite or PostgreSQL
// database made before it was in the schema ("create index if not exists": nothing to do once it
// is there). False on other servers, which get it only with a new database.
bool EnsureReminderIndexes(TDatabase& database);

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
