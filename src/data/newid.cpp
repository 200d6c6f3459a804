/*
 * Allocates the next integer Id of a table as the largest stored Id plus one, then inserts with
 * it. Because two workstations can read the same largest Id, the insert is retried with a fresh
 * number whenever the server reports a duplicate key.
 */
#include "data/newid.h"

#include <QSqlQuery>

#include "data/database.h"
#include "data/errors.h"
#include "data/recordset.h"

#include <QThread>

namespace {
constexpr int MaxAttempts = 100;
}

int NextId(TDatabase& database, const QString& table)
{
    // Read directly, so a failure raises the server's message with the statement.
    QSqlQuery query = database.Select(QStringLiteral("select max(Id) as MaxId from ") + table, {});
    // An empty table or a null max(Id) starts numbering at 1.
    if (!query.next() || query.value(0).isNull())
        return 1;
    return query.value(0).toInt() + 1;
}

int InsertWithNewId(TDatabase& database, const QString& table, const QString& insertSql,
                    TDBParameters params, const TxDBParameters& blobs)
{
    return InsertWithNewId(database, table, insertSql, std::move(params), blobs, {});
}

int InsertWithNewId(TDatabase& database, const QString& table, const QString& insertSql,
                    TDBParameters params, const TxDBParameters& blobs, const TPrepareParams& prepare)
{
    params.removeIf([](const TDBParameter& p) {
        return p.Name.compare(QLatin1String("Id"), Qt::CaseInsensitive) == 0;
    });
    // Any Id the caller passed is replaced by this one, which sits last so params.last() can set
    // it on each attempt.
    params.append(MakeParam(QStringLiteral("Id"), 0));
    for (int attempt = 1;; ++attempt) {
        const int id = NextId(database, table);
        params.last().Value = id;
        if (prepare)
            prepare(id, params);
        try {
            database.Execute(insertSql, params, blobs);
            return id;
        } catch (const EDatabaseError& e) {
            // Other database errors are raised at once, and duplicates only after 100 attempts.
            // The pause cycles with attempt % 7: attempt 1 waits 500 µs, attempt 6 waits 2000 µs,
            // attempt 7 waits 200 µs.
            if (!e.IsDuplicateKey() || attempt >= MaxAttempts)
                throw;
            // Let the other workstation's transaction finish before reading the largest number.
            QThread::usleep(200 + 300 * (attempt % 7));
        }
    }
}
