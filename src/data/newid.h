#pragma once

#include "data/dbparam.h"

#include <QString>
#include <functional>

class TDatabase;

// New rows of the client, servicing, visit, call-in and report tables are numbered with the
// largest Id of their table plus one, read just before the insert.
int NextId(TDatabase& database, const QString& table);

// Runs `insertSql` with its :Id parameter set to the next number of `table` and returns that
// number. When another workstation took the same number a moment earlier, the primary key refuses
// the row and the insert is tried again with a fresh number, so both rows are stored.
int InsertWithNewId(TDatabase& database, const QString& table, const QString& insertSql,
                    TDBParameters params, const TxDBParameters& blobs = {});

// The same, letting `prepare` adjust the parameters to each number tried (a code made from the
// number, say) before the insert runs.
using TPrepareParams = std::function<void(int id, TDBParameters& params)>;
int InsertWithNewId(TDatabase& database, const QString& table, const QString& insertSql,
                    TDBParameters params, const TxDBParameters& blobs, const TPrepareParams& prepare);
