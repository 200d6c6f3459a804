#pragma once

#include "data/dbparam.h"
#include "data/errors.h"
#include "data/fieldkind.h"

#include <QList>
#include <QString>
#include <QVariant>

class TDatabase;
class TRecordSet;
class TField;

// Several workstations share the tables, so a row may have been changed, deleted, or deleted and
// its number given to a new row since this workstation read it. Updates and deletes therefore
// name the row by its key AND by the values read, and count the rows they touched: no row means
// the row is no longer what the user saw, and nothing is written.

// A row that changed or disappeared under the user. Raised before anything is written, so the
// editor can keep the user's entries and the rows held stay as they were read.
class EStaleRow : public EError
{
public:
    EStaleRow();
    static QString Text();
};

// A column's value as it was read.
struct TReadValue {
    QString Column;
    TFieldKind Kind;
    QVariant Value;
};
using TReadValues = QList<TReadValue>;

// The values of `fields` in the current row of `rs` as stored, not as being edited.
TReadValues ReadValuesOf(const TRecordSet& rs, const QList<TField*>& fields);

// A condition, for a statement's where clause, that holds only while every column still has the
// value read; adds the parameters it needs to `params`. Empty text (and null) count as one, so
// do dates within the precision the server stores, and floating-point numbers within rounding.
QString UnchangedCondition(const TDatabase& database, const TReadValues& values,
                           TDBParameters& params);

// Runs an update or delete meant for exactly one row; raises EStaleRow when it touched none.
// A server that does not count (SQL Server under "set nocount on" says -1) is taken at its word.
void ExecuteForOneRow(TDatabase& database, const QString& sql, const TDBParameters& params);
