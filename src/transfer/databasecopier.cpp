/*
 * Copies the system's tables from a source database to a target (SQLite, PostgreSQL or SQL
 * Server), checks the copy by checksums and, on a server, gives the loaded tables their real
 * names. Run refuses identical connections, opens both sides, counts each table's rows for
 * progress, then creates the schema on the target: inside one transaction on SQLite, under the
 * staging prefix on a server. For each table it pairs the columns by name, and rows flow from a
 * TRowReader through Convert and TChecksum into a TRowWriter. Afterwards every loaded table is
 * read back through the same readers and its checksum compared; on a server the old tables are
 * then dropped and the staged ones renamed in one transaction. Any failure aborts the writer,
 * rolls back or drops what was loaded, and raises ECopyFailed with the state the target was left
 * in; the tell lambda reports progress and checks for cancellation every CallbackRows rows.
 */
#include "transfer/databasecopier.h"

#include "data/database.h"
#include "data/datetimes.h"
#include "data/schema.h"
#include "transfer/copyformat.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>

using namespace CopyFormat;

namespace {

// How often (in rows) the callbacks are asked and told.
constexpr qint64 CallbackRows = 2000;
// How much COPY data is gathered before it goes to the server.
constexpr qsizetype CopyChunk = 256 * 1024;

// One column as a server's catalog lists it: Kind comes from KindOfType and decides how values are
// decoded and converted, while Type keeps the declared name so that PgTypeOf can decide whether
// the table can travel in binary COPY.
struct TColumnInfo {
    QString Name;
    TKind Kind;
    QString Type; // as the server declares it
};

// Whether PostgreSQL can take and give every one of these columns in binary COPY format.
bool AllBinary(const QList<TColumnInfo>& columns)
{
    // A single column of a type PgTypeOf does not know is enough to send the whole table in text,
    // since StartCopy asks for one format for the entire COPY statement.
    for (const TColumnInfo& c : columns)
        if (PgTypeOf(c.Type) == TPgType::Other)
            return false;
    return true;
}

// Raises a plain EError for a copy turned down before anything was changed; [[noreturn]] lets
// callers use it where a throw would stand.
[[noreturn]] void Refuse(const QString& text)
{
    throw EError(text);
}

QString SqlError(const QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    // The server's own text is preferred because it has no driver prefix; when the server gave
    // none (for example a driver-side failure), the driver's text is used instead.
    return e.databaseText().trimmed().isEmpty() ? e.text().trimmed() : e.databaseText().trimmed();
}

// Runs a statement written for this server as it is (the system's dialect rewriting is for its
// own statements, not for names read from a database).
void Exec(TDatabase& db, const QString& sql)
{
    // On failure the message is the server's text, then CRLF, then the statement itself; code that
    // shows only the first line (the add-column errors in Run) cuts the message at that CRLF.
    QSqlQuery q(db.Connection());
    if (!q.exec(sql))
        throw EDatabaseError(SqlError(q) + QStringLiteral("\r\n") + sql, SqlError(q), false);
}

QString PgMessage(PGconn* conn, PGresult* result = nullptr)
{
    // A result's own error message is the more specific one; when there is no result or its
    // message is empty, the connection's last message is used.
    const char* text = result ? PQresultErrorMessage(result) : nullptr;
    if (!text || !*text)
        text = PQerrorMessage(conn);
    return QString::fromUtf8(text).trimmed();
}

void PgExec(PGconn* conn, const QByteArray& sql)
{
    // PrepareSession passes several statements separated by semicolons in one string; PQexec runs
    // them all and returns the status of the last one. TUPLES_OK is accepted too, so a select
    // passed here does not count as a failure.
    PGresult* r = PQexec(conn, sql.constData());
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const QString text = PgMessage(conn, r);
        PQclear(r);
        throw EDatabaseError(text + QStringLiteral("\r\n") + QString::fromUtf8(sql), text, false);
    }
    PQclear(r);
}

// Starts "copy table (columns) to stdout" (`out`) or "from stdin", binary when asked; raises the
// server's message when the copy does not start.
void StartCopy(PGconn* conn, const QString& table, const QStringList& names, bool binary, bool out)
{
    // With out set and binary not set this reads "copy <table> (<columns>) to stdout"; table and
    // columns are quoted by QuoteName, so a name read from a catalog cannot break the statement.
    const QByteArray sql = QStringLiteral("copy %1 (%2) %3%4")
                               .arg(QuoteName(TDriverKind::PostgreSQL, table),
                                    QuoteNames(TDriverKind::PostgreSQL, names),
                                    out ? QStringLiteral("to stdout") : QStringLiteral("from stdin"),
                                    binary ? QStringLiteral(" (format binary)") : QString())
                               .toUtf8();
    PGresult* r = PQexec(conn, sql.constData());
    // A COPY that has started answers PGRES_COPY_OUT or PGRES_COPY_IN rather than COMMAND_OK; any
    // other status is an error, whose message must be read before PQclear frees the result.
    const bool ok = PQresultStatus(r) == (out ? PGRES_COPY_OUT : PGRES_COPY_IN);
    const QString text = ok ? QString() : PgMessage(conn, r);
    PQclear(r);
    if (!ok)
        throw EDatabaseError(text + QStringLiteral("\r\n") + QString::fromUtf8(sql), text, false);
}

void SQLiteExec(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    // sqlite3_exec allocates its message, which must be freed with sqlite3_free; when it gives
    // none, the handle's last error message is taken instead.
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        throw EDatabaseError(text + QStringLiteral("\r\n") + QString::fromUtf8(sql), text, false);
    }
}

// The columns of a table in their order, with the kind of each declared type.
QList<TColumnInfo> Columns(TDatabase& db, const QString& table)
{
    // Returns an empty list when the table does not exist. The order of the list matters: readers
    // and writers place each value by its index in it.
    QList<TColumnInfo> columns;
    QSqlQuery q(db.Connection());
    q.setForwardOnly(true);
    // SQLite reports declared types, which may be empty, while the two servers report
    // information_schema.columns.data_type; the default branch is SQL Server, whose current schema
    // is schema_name().
    switch (db.Driver()) {
    case TDriverKind::SQLite:
        q.prepare(QStringLiteral("select name, type from pragma_table_info(?)"));
        break;
    case TDriverKind::PostgreSQL:
        q.prepare(QStringLiteral("select column_name, data_type from information_schema.columns "
                                 "where table_schema = current_schema() and table_name = ? "
                                 "order by ordinal_position"));
        break;
    default:
        q.prepare(QStringLiteral("select column_name, data_type from information_schema.columns "
                                 "where table_schema = schema_name() and table_name = ? "
                                 "order by ordinal_position"));
        break;
    }
    // The table name travels as a bound value, so it needs no quoting here.
    q.addBindValue(table);
    if (!q.exec())
        throw EDatabaseError(SqlError(q), SqlError(q), false);
    while (q.next())
        columns.append({q.value(0).toString(), KindOfType(q.value(1).toString()), q.value(1).toString()});
    return columns;
}

// The identity column of a target table, whose counter must go on after the copied values.
QString IdentityColumn(TDatabase& db, const QString& table)
{
    // Returns the first identity column found, or an empty string when the table has none. On
    // PostgreSQL both identity columns and serial-style defaults (nextval) count.
    QSqlQuery q(db.Connection());
    q.setForwardOnly(true);
    if (db.Driver() == TDriverKind::PostgreSQL) {
        q.prepare(QStringLiteral("select column_name from information_schema.columns "
                                 "where table_schema = current_schema() and table_name = ? and "
                                 "(is_identity = 'YES' or column_default like 'nextval(%')"));
        q.addBindValue(table);
    } else if (db.Driver() == TDriverKind::SqlServer) {
        q.prepare(QStringLiteral("select name from sys.identity_columns where object_id = object_id(?)"));
        // object_id parses its argument as a name, so the table is passed quoted in brackets to
        // survive unusual characters.
        q.addBindValue(QuoteName(TDriverKind::SqlServer, table));
    } else {
        return QString(); // SQLite moves its counter past every value inserted
    }
    if (!q.exec())
        throw EDatabaseError(SqlError(q), SqlError(q), false);
    return q.next() ? q.value(0).toString() : QString();
}

// Feeds only the progress estimate; the source may gain or lose rows before it is read, which Run
// corrects for after each table.
qint64 CountRows(TDatabase& db, const QString& table)
{
    QSqlQuery q(db.Connection());
    const QString sql = QStringLiteral("select count(*) from ") + QuoteName(db.Driver(), table);
    if (!q.exec(sql) || !q.next())
        throw EDatabaseError(SqlError(q) + QStringLiteral("\r\n") + sql, SqlError(q), false);
    return q.value(0).toLongLong();
}

// ---- reading -------------------------------------------------------------------------------

class TRowReader
{
public:
    // Each call fills the caller's row in place; the row is reused from call to call, so the byte
    // buffers of its values keep their allocation.
    virtual ~TRowReader() = default;
    // The next row in `row` (sized to the columns); false after the last.
    virtual bool Next(TRow& row) = 0;
};

// Reads through the sqlite3 handle directly rather than through Qt, taking each value by its
// stored class rather than its declared type, so a date kept as text arrives as Text and Convert
// turns it into DateTime.
class TSQLiteReader : public TRowReader
{
public:
    TSQLiteReader(sqlite3* db, const QString& sql) : m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
            Fail();
    }
    // sqlite3_finalize on a null statement does nothing, so this is harmless even when prepare
    // failed.
    ~TSQLiteReader() override { sqlite3_finalize(m_stmt); }
    bool Next(TRow& row) override
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_DONE)
            return false;
        if (rc != SQLITE_ROW)
            Fail();
        // row.size() equals the number of selected columns, because ReaderFor builds the select
        // from the very list the row was sized to.
        for (int i = 0; i < int(row.size()); ++i) {
            TValue& v = row[size_t(i)];
            switch (sqlite3_column_type(m_stmt, i)) {
            case SQLITE_NULL:
                v.SetNull();
                break;
            case SQLITE_INTEGER:
                v.SetInt(TValue::Integer, sqlite3_column_int64(m_stmt, i));
                break;
            case SQLITE_FLOAT:
                v.SetReal(sqlite3_column_double(m_stmt, i));
                break;
            case SQLITE_BLOB: {
                const void* data = sqlite3_column_blob(m_stmt, i);
                v.SetBytes(TValue::Blob, static_cast<const char*>(data), sqlite3_column_bytes(m_stmt, i));
                break;
            }
            // Covers SQLITE_TEXT; calling column_text before column_bytes makes the length the
            // UTF-8 text's length in bytes.
            default: {
                const unsigned char* data = sqlite3_column_text(m_stmt, i);
                v.SetBytes(TValue::Text, reinterpret_cast<const char*>(data), sqlite3_column_bytes(m_stmt, i));
            }
            }
        }
        return true;
    }

private:
    // Reads the handle's last error, which belongs to whichever prepare or step just failed.
    [[noreturn]] void Fail()
    {
        const QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
        throw EDatabaseError(text, text, false);
    }
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// Reads a whole table through COPY ... TO STDOUT, the fastest way out of PostgreSQL.
class TPostgresReader : public TRowReader
{
public:
    // The format is chosen once for the whole table; m_kinds drives the text decoding and m_types
    // the binary one. m_active is set only after StartCopy succeeds, so a failed start leaves the
    // destructor nothing to drain.
    TPostgresReader(PGconn* conn, const QString& table, const QList<TColumnInfo>& columns)
        : m_conn(conn), m_binary(AllBinary(columns))
    {
        QStringList names;
        for (const TColumnInfo& c : columns) {
            names << c.Name;
            m_kinds.push_back(c.Kind);
            m_types.push_back(PgTypeOf(c.Type));
        }
        StartCopy(conn, table, names, m_binary, true);
        m_active = true;
    }
    ~TPostgresReader() override
    {
        // Only a reader destroyed before Next reached the end of the data has anything left to
        // clean up.
        if (!m_active)
            return;
        // Left part-way: ask the server to stop and read what it still sends, so the connection
        // is free for the next statement.
        if (PGcancel* cancel = PQgetCancel(m_conn)) {
            // The buffer receives PQcancel's error text; a failed cancel is ignored, because the
            // draining below empties the connection either way.
            char error[256];
            PQcancel(cancel, error, int(sizeof error));
            PQfreeCancel(cancel);
        }
        char* buffer = nullptr;
        // With async 0, PQgetCopyData blocks until a row or the end arrives, so this loop runs
        // until the server has stopped sending.
        while (PQgetCopyData(m_conn, &buffer, 0) > 0)
            PQfreemem(buffer);
        while (PGresult* r = PQgetResult(m_conn))
            PQclear(r);
    }
    bool Next(TRow& row) override
    {
        char* buffer = nullptr;
        // Returns the length of one data message, -1 when the COPY is over, or -2 on an error.
        const int size = PQgetCopyData(m_conn, &buffer, 0);
        if (size == -1) {
            m_active = false;
            // After -1 the COPY's own result must still be read, and every remaining result
            // cleared, before the connection accepts another statement.
            PGresult* r = PQgetResult(m_conn);
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            const QString text = ok ? QString() : PgMessage(m_conn, r);
            PQclear(r);
            while (PGresult* rest = PQgetResult(m_conn))
                PQclear(rest);
            if (!ok)
                throw EDatabaseError(text, text, false);
            return false;
        }
        if (size < 0) {
            const QString text = PgMessage(m_conn);
            throw EDatabaseError(text, text, false);
        }
        // The buffer belongs to libpq and is freed with PQfreemem on every way out, throws
        // included.
        const std::unique_ptr<char, void (*)(void*)> owned(buffer, PQfreemem);
        if (m_binary)
            return DecodeBinary(QByteArrayView(buffer, size), row) || Next(row);
        QByteArrayView line(buffer, size);
        // Each text COPY line ends with a newline, which SplitCopyLine must not see.
        if (line.endsWith('\n'))
            line.chop(1);
        // A line that splits into a different number of fields than there are columns is treated
        // as malformed.
        if (!SplitCopyLine(line, m_fields, m_nulls) || m_fields.size() != row.size())
            throw EError(QStringLiteral("无法读取 PostgreSQL 送来的数据行。"));
        for (size_t i = 0; i < row.size(); ++i)
            Decode(i, row[i]);
        return true;
    }

private:
    // One row of binary COPY; false for the trailer.
    bool DecodeBinary(QByteArrayView data, TRow& row)
    {
        // The binary header arrives in front of the first row, so it is checked and stripped only
        // once per COPY.
        if (m_first) {
            m_first = false;
            const qsizetype header = BinaryHeaderLength(data);
            if (header < 0)
                throw EError(QStringLiteral("无法读取 PostgreSQL 送来的数据行。"));
            data = data.sliced(header);
        }
        const char* at = data.data();
        const char* const end = at + data.size();
        if (end - at < 2)
            throw EError(QStringLiteral("无法读取 PostgreSQL 送来的数据行。"));
        // The field count is a big-endian signed 16-bit number: bytes 00 03 give 3, and FF FF
        // gives -1, which marks the trailer.
        const int fields = qint16((quint8(at[0]) << 8) | quint8(at[1]));
        at += 2;
        if (fields == -1)
            return false;
        if (fields != int(row.size()))
            throw EError(QStringLiteral("无法读取 PostgreSQL 送来的数据行。"));
        for (size_t i = 0; i < row.size(); ++i) {
            if (!ReadBinaryField(at, end, m_types[i], row[i]))
                throw EError(QStringLiteral("无法读取 PostgreSQL 送来的数据行。"));
            // A field ReadBinaryField tagged Text is marked Blob when its column's kind is Blob,
            // so that writers bind it as bytes.
            if (m_kinds[i] == TKind::Blob && row[i].Tag == TValue::Text)
                row[i].Tag = TValue::Blob;
        }
        return true;
    }
    void Decode(size_t i, TValue& v)
    {
        // SplitCopyLine reports a null field separately, so an empty text and a null stay
        // distinct.
        if (m_nulls[i]) {
            v.SetNull();
            return;
        }
        const QByteArray& f = m_fields[i];
        bool ok = true;
        switch (m_kinds[i]) {
        case TKind::Integer:
            v.SetInt(TValue::Integer, f.toLongLong(&ok));
            break;
        case TKind::Float:
            v.SetReal(f.toDouble(&ok));
            break;
        case TKind::Boolean:
            // PostgreSQL's text form writes booleans as "t" or "f"; "t" or "true" gives 1, and
            // anything else gives 0.
            v.SetInt(TValue::Boolean, f == "t" || f == "true");
            break;
        case TKind::DateTime: {
            qint64 ms = 0;
            // PrepareSession set the datestyle to ISO, year first, which is the form
            // NaiveTime::Parse is given here.
            ok = NaiveTime::Parse(QByteArrayView(f), ms);
            v.SetInt(TValue::DateTime, ms);
            break;
        }
        case TKind::Blob: {
            size_t length = 0;
            // bytea comes in hex form, because PrepareSession set bytea_output; PQunescapeBytea
            // allocates the result, which is freed with PQfreemem, and returns null on failure.
            const std::unique_ptr<unsigned char, void (*)(void*)> bytes(
                PQunescapeBytea(reinterpret_cast<const unsigned char*>(f.constData()), &length), PQfreemem);
            ok = bytes != nullptr;
            if (ok)
                v.SetBytes(TValue::Blob, reinterpret_cast<const char*>(bytes.get()), qsizetype(length));
            break;
        }
        case TKind::Text:
            v.SetBytes(TValue::Text, f.constData(), f.size());
            break;
        }
        if (!ok) // a type this copy does not know how to read: kept as its text
            v.SetBytes(TValue::Text, f.constData(), f.size());
    }

    // The connection is borrowed from TDatabase and never closed here.
    PGconn* m_conn;
    bool m_binary;
    // True until the first binary message, which is the one carrying the header.
    bool m_first = true;
    std::vector<TKind> m_kinds;
    std::vector<TPgType> m_types;
    // m_fields and m_nulls are reused for every line, so splitting does not allocate once they are
    // large enough.
    std::vector<QByteArray> m_fields;
    std::vector<bool> m_nulls;
    bool m_active = false;
};

// Any other server, through Qt's driver.
class TQtReader : public TRowReader
{
public:
    // Forward-only keeps Qt from caching rows already read, which matters for large tables.
    TQtReader(TDatabase& db, const QString& sql) : m_query(db.Connection())
    {
        m_query.setForwardOnly(true);
        if (!m_query.exec(sql))
            throw EDatabaseError(SqlError(m_query) + QStringLiteral("\r\n") + sql, SqlError(m_query), false);
    }
    bool Next(TRow& row) override
    {
        // next() returns false both at the end and on an error; only lastError tells the two
        // apart.
        if (!m_query.next()) {
            if (m_query.lastError().isValid())
                throw EDatabaseError(SqlError(m_query), SqlError(m_query), false);
            return false;
        }
        for (int i = 0; i < int(row.size()); ++i) {
            const QVariant value = m_query.value(i);
            TValue& v = row[size_t(i)];
            if (value.isNull()) {
                v.SetNull();
                continue;
            }
            // Values are sorted by the QVariant type the driver hands back, not by the column's
            // declared type; Convert then reconciles the two.
            switch (value.typeId()) {
            case QMetaType::Bool:
                v.SetInt(TValue::Boolean, value.toBool());
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Char:
            case QMetaType::UChar:
                v.SetInt(TValue::Integer, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                v.SetReal(value.toDouble());
                break;
            case QMetaType::QDateTime:
                v.SetInt(TValue::DateTime, NaiveTime::FromDateTime(value.toDateTime()));
                break;
            case QMetaType::QDate:
                v.SetInt(TValue::DateTime, NaiveTime::FromDate(value.toDate()));
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = value.toByteArray();
                v.SetBytes(TValue::Blob, b.constData(), b.size());
                break;
            }
            default:
                // Any other type, for example a QString, is kept as its UTF-8 text for Convert to
                // turn into the column's kind.
                v.Tag = TValue::Text;
                v.Bytes = value.toString().toUtf8();
            }
        }
        return true;
    }

private:
    QSqlQuery m_query;
};

// The select lists exactly the columns given, in their order, which is what lets every reader fill
// the row by index.
std::unique_ptr<TRowReader> ReaderFor(TDatabase& db, const QString& table, const QList<TColumnInfo>& columns)
{
    QStringList names;
    for (const TColumnInfo& c : columns)
        names << c.Name;
    const QString select = QStringLiteral("select %1 from %2")
                               .arg(QuoteNames(db.Driver(), names), QuoteName(db.Driver(), table));
    // SQLite and PostgreSQL use their native handles when TDatabase provides them; SQL Server, or
    // a missing handle, goes through Qt's driver.
    switch (db.Driver()) {
    case TDriverKind::SQLite:
        if (sqlite3* handle = db.SQLiteHandle())
            return std::make_unique<TSQLiteReader>(handle, select);
        break;
    case TDriverKind::PostgreSQL:
        if (PGconn* conn = db.PostgresHandle())
            return std::make_unique<TPostgresReader>(conn, table, columns);
        break;
    default:
        break;
    }
    return std::make_unique<TQtReader>(db, select);
}

// ---- writing -------------------------------------------------------------------------------

class TRowWriter
{
public:
    // Write is called per row and then Finish once; after any failure Abort is called instead, and
    // the destructors of the server writers call it again, which is harmless once their flags are
    // cleared.
    virtual ~TRowWriter() = default;
    virtual void Write(const TRow& row) = 0;
    // Everything written is stored (and, on a server, committed).
    virtual void Finish() = 0;
    // Called after a failure: undoes what has not been committed. Never raises.
    virtual void Abort() noexcept = 0;
};

// Prepared inserts inside the one transaction the copy holds on a SQLite target.
class TSQLiteWriter : public TRowWriter
{
public:
    // One prepared insert reused for every row. It opens no transaction of its own: Run holds
    // "begin immediate" on a SQLite target, so Finish and Abort have nothing to do.
    TSQLiteWriter(sqlite3* db, const QString& table, const QStringList& columns) : m_db(db)
    {
        QString marks;
        for (int i = 0; i < columns.size(); ++i)
            marks += i ? QStringLiteral(",?") : QStringLiteral("?");
        const QByteArray sql = QStringLiteral("insert into %1 (%2) values (%3)")
                                   .arg(QuoteName(TDriverKind::SQLite, table),
                                        QuoteNames(TDriverKind::SQLite, columns), marks)
                                   .toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
            Fail();
        // One text buffer per column, used only by date-times.
        m_dates.resize(size_t(columns.size()));
    }
    ~TSQLiteWriter() override { sqlite3_finalize(m_stmt); }
    void Write(const TRow& row) override
    {
        for (int i = 0; i < int(row.size()); ++i) {
            const TValue& v = row[size_t(i)];
            // SQLite numbers parameters from 1.
            const int at = i + 1;
            int rc = SQLITE_OK;
            switch (v.Tag) {
            case TValue::Null:
                rc = sqlite3_bind_null(m_stmt, at);
                break;
            case TValue::Integer:
            case TValue::Boolean:
                rc = sqlite3_bind_int64(m_stmt, at, v.Int);
                break;
            case TValue::Float:
                rc = sqlite3_bind_double(m_stmt, at, v.Real);
                break;
            case TValue::DateTime: {
                // SQLITE_STATIC means SQLite does not copy the text, so it must stay alive until
                // sqlite3_step; one buffer per column keeps each date of the row alive until the
                // next Write overwrites it.
                QByteArray& text = m_dates[size_t(i)];
                text.resize(0);
                AppendStorageText(text, v.Int);
                rc = sqlite3_bind_text64(m_stmt, at, text.constData(), sqlite3_uint64(text.size()),
                                         SQLITE_STATIC, SQLITE_UTF8);
                break;
            }
            case TValue::Text:
                // The row's own bytes are bound without a copy as well; they remain untouched
                // until the step below has stored the row.
                rc = sqlite3_bind_text64(m_stmt, at, v.Bytes.constData(), sqlite3_uint64(v.Bytes.size()),
                                         SQLITE_STATIC, SQLITE_UTF8);
                break;
            case TValue::Blob:
                rc = sqlite3_bind_blob64(m_stmt, at, v.Bytes.constData(), sqlite3_uint64(v.Bytes.size()),
                                         SQLITE_STATIC);
                break;
            }
            if (rc != SQLITE_OK)
                Fail();
        }
        const int rc = sqlite3_step(m_stmt);
        // The statement is reset before the result is checked, so it stays reusable; the old
        // bindings stay too, but each Write binds every column again.
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_DONE)
            Fail();
    }
    void Finish() override {}
    void Abort() noexcept override {}

private:
    [[noreturn]] void Fail()
    {
        const QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
        throw EDatabaseError(text, text, false);
    }
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    std::vector<QByteArray> m_dates; // the texts of the row's dates, alive until it is stored
};

// COPY ... FROM STDIN in a transaction of its own per table.
class TPostgresWriter : public TRowWriter
{
public:
    // Opens a transaction and then the COPY; each table commits on its own in Finish. The buffer
    // is reserved with 64 KiB of room beyond CopyChunk for the row that pushes it past the limit.
    TPostgresWriter(PGconn* conn, const QString& table, const QList<TColumnInfo>& columns, const QString& identity)
        : m_conn(conn), m_table(table), m_identity(identity), m_binary(AllBinary(columns))
    {
        QStringList names;
        for (const TColumnInfo& c : columns) {
            names << c.Name;
            m_types.push_back(PgTypeOf(c.Type));
        }
        PgExec(conn, "begin");
        m_inTransaction = true;
        StartCopy(conn, table, names, m_binary, false);
        m_inCopy = true;
        m_buffer.reserve(CopyChunk + 64 * 1024);
        if (m_binary)
            AppendBinaryHeader(m_buffer);
    }
    // Ends an unfinished COPY and transaction; after Finish both flags are false, so this does
    // nothing.
    ~TPostgresWriter() override { Abort(); }
    void Write(const TRow& row) override
    {
        if (m_binary) {
            AppendBinaryRowStart(m_buffer, int(row.size()));
            for (size_t i = 0; i < row.size(); ++i)
                if (!AppendBinaryField(m_buffer, row[i], m_types[i]))
                    Fail(QStringLiteral("数值超出列的范围: %1").arg(row[i].Int));
        } else {
            for (size_t i = 0; i < row.size(); ++i) {
                if (i)
                    m_buffer += '\t';
                AppendCopyField(m_buffer, row[i]);
            }
            m_buffer += '\n';
        }
        // Data goes to the server in pieces of at least CopyChunk (256 KiB), except the last
        // piece, which Finish sends.
        if (m_buffer.size() >= CopyChunk)
            Flush();
    }
    void Finish() override
    {
        if (m_binary)
            AppendBinaryTrailer(m_buffer);
        Flush();
        // Cleared before PQputCopyEnd, so that a failure from here on does not make Abort end the
        // COPY a second time.
        m_inCopy = false;
        if (PQputCopyEnd(m_conn, nullptr) != 1)
            Fail(PgMessage(m_conn));
        PGresult* r = PQgetResult(m_conn);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const QString text = ok ? QString() : PgMessage(m_conn, r);
        PQclear(r);
        // Every remaining result must be read before the next statement can run on this
        // connection.
        while (PGresult* rest = PQgetResult(m_conn))
            PQclear(rest);
        if (!ok)
            Fail(text);
        if (!m_identity.isEmpty()) {
            // Explicit values leave the identity's counter where it was: the next row added by
            // the program would take a number already copied.
            const QByteArray table = QuoteName(TDriverKind::PostgreSQL, m_table).toUtf8();
            const QByteArray column = m_identity.toUtf8();
            // setval with false makes the next nextval return exactly the value set: if the
            // largest copied id is 41, the next id is 42, and an empty table starts at 1.
            // pg_get_serial_sequence parses its first argument as a name, so the quoted table
            // keeps its case, while it takes the column name as written.
            const QByteArray sql =
                "select setval(pg_get_serial_sequence($1, $2), coalesce((select max(" +
                QuoteName(TDriverKind::PostgreSQL, m_identity).toUtf8() + ") from " + table +
                "), 0) + 1, false)";
            const char* values[] = {table.constData(), column.constData()};
            PGresult* s = PQexecParams(m_conn, sql.constData(), 2, nullptr, values, nullptr, nullptr, 0);
            const bool set = PQresultStatus(s) == PGRES_TUPLES_OK;
            const QString error = set ? QString() : PgMessage(m_conn, s);
            PQclear(s);
            if (!set)
                Fail(error);
        }
        // Only after this commit are the table's rows and its sequence position stored; a failure
        // before it leaves both to Abort's rollback.
        PgExec(m_conn, "commit");
        m_inTransaction = false;
    }
    void Abort() noexcept override
    {
        // Ending the COPY with an error message makes the server fail it, and the results are
        // drained so that the rollback below can run.
        if (m_inCopy) {
            m_inCopy = false;
            PQputCopyEnd(m_conn, "copy stopped");
            while (PGresult* r = PQgetResult(m_conn))
                PQclear(r);
        }
        if (m_inTransaction) {
            m_inTransaction = false;
            // The rollback's result is freed unchecked; Abort must not raise.
            PQclear(PQexec(m_conn, "rollback"));
        }
    }

private:
    void Flush()
    {
        if (m_buffer.isEmpty())
            return;
        // resize(0) keeps the buffer's capacity, so after the first chunk no further allocation is
        // needed.
        if (PQputCopyData(m_conn, m_buffer.constData(), int(m_buffer.size())) != 1)
            Fail(PgMessage(m_conn));
        m_buffer.resize(0);
    }
    [[noreturn]] void Fail(const QString& text) { throw EDatabaseError(text, text, false); }

    PGconn* m_conn;
    QString m_table;
    QString m_identity;
    bool m_binary;
    std::vector<TPgType> m_types;
    QByteArray m_buffer;
    bool m_inTransaction = false;
    bool m_inCopy = false;
};

// Batched parameterised inserts in a transaction per table.
class TSqlServerWriter : public TRowWriter
{
public:
    // Rows are gathered into batches of m_batchRows and sent through m_full, a statement prepared
    // once for a full batch; a table too wide for even one row per statement is refused before any
    // transaction begins.
    TSqlServerWriter(TDatabase& db, const QString& table, const QStringList& columns,
                     const QList<TKind>& kinds, bool identity)
        : m_db(db), m_table(table), m_columns(columns), m_kinds(kinds), m_identity(identity),
          m_batchRows(SqlServerBatchRows(int(columns.size()))), m_full(db.Connection())
    {
        if (m_batchRows == 0)
            throw EError(QStringLiteral("表 %1 有 %2 列,超过了 SQL Server 一条语句能带的参数(最多 %3 列),无法复制到 SQL Server。")
                             .arg(table)
                             .arg(columns.size())
                             .arg(SqlServerMaxColumns));
        if (!db.Connection().transaction())
            throw EDatabaseError(db.Connection().lastError().text(), db.Connection().lastError().text(), false);
        m_inTransaction = true;
        // Explicit identity values are let in inside the table's transaction and shut out again
        // before its commit.
        if (identity)
            Exec(db, SqlServerIdentityInsert(table, true));
        const QString sql = SqlServerInsert(table, columns, m_batchRows);
        if (!m_full.prepare(sql))
            throw EDatabaseError(SqlError(m_full) + QStringLiteral("\r\n") + sql, SqlError(m_full), false);
    }
    ~TSqlServerWriter() override { Abort(); }
    void Write(const TRow& row) override
    {
        // The row is copied, because the caller reuses its row for the next read.
        m_pending.push_back(row);
        if (int(m_pending.size()) == m_batchRows)
            Send(m_full);
    }
    void Finish() override
    {
        // The last, partial batch needs a statement of its own size: with a batch of 100 rows and
        // 250 rows copied, this sends the final 50.
        if (!m_pending.empty()) {
            QSqlQuery last(m_db.Connection());
            const QString sql = SqlServerInsert(m_table, m_columns, int(m_pending.size()));
            if (!last.prepare(sql))
                throw EDatabaseError(SqlError(last) + QStringLiteral("\r\n") + sql, SqlError(last), false);
            Send(last);
        }
        // SQL Server allows IDENTITY_INSERT on for only one table per session at a time, so it
        // must be switched off before the next table's writer switches it on.
        if (m_identity)
            Exec(m_db, SqlServerIdentityInsert(m_table, false));
        if (!m_db.Connection().commit())
            throw EDatabaseError(m_db.Connection().lastError().text(), m_db.Connection().lastError().text(), false);
        m_inTransaction = false;
    }
    // Rolls back, then switches identity insert off, ignoring any error, since Abort never raises.
    void Abort() noexcept override
    {
        if (!m_inTransaction)
            return;
        m_inTransaction = false;
        m_db.Connection().rollback();
        if (m_identity) {
            QSqlQuery q(m_db.Connection());
            q.exec(SqlServerIdentityInsert(m_table, false));
        }
    }

private:
    void Send(QSqlQuery& q)
    {
        // Parameters are numbered row after row: with 3 columns, the second row's first value is
        // parameter 3.
        int at = 0;
        for (const TRow& row : m_pending)
            for (size_t i = 0; i < row.size(); ++i)
                q.bindValue(at++, Bindable(row[i], m_kinds.at(qsizetype(i))));
        if (!q.exec())
            throw EDatabaseError(SqlError(q), SqlError(q), false);
        m_pending.clear();
    }
    // A null keeps its column's type: SQL Server will not turn an untyped (character) null
    // into a binary one.
    static QVariant Bindable(const TValue& v, TKind kind)
    {
        switch (v.Tag) {
        case TValue::Null:
            switch (kind) {
            case TKind::Integer: return QVariant(QMetaType::fromType<qlonglong>());
            case TKind::Float: return QVariant(QMetaType::fromType<double>());
            case TKind::Boolean: return QVariant(QMetaType::fromType<bool>());
            case TKind::DateTime: return QVariant(QMetaType::fromType<QDateTime>());
            case TKind::Blob: return QVariant(QMetaType::fromType<QByteArray>());
            case TKind::Text: return QVariant(QMetaType::fromType<QString>());
            }
            return QVariant();
        case TValue::Integer: return QVariant(qlonglong(v.Int));
        case TValue::Boolean: return QVariant(v.Int != 0);
        case TValue::Float: return QVariant(v.Real);
        // The value first passes SqlServerDateTime, so milliseconds .998 and .999 go in as .997
        // and the second stays the same.
        case TValue::DateTime: return QVariant(NaiveTime::ToDateTime(SqlServerDateTime(v.Int)));
        // Text bytes are UTF-8, as every reader leaves them.
        case TValue::Text: return QVariant(QString::fromUtf8(v.Bytes));
        case TValue::Blob: return QVariant(v.Bytes);
        }
        return QVariant();
    }

    TDatabase& m_db;
    QString m_table;
    QStringList m_columns;
    QList<TKind> m_kinds;
    bool m_identity;
    int m_batchRows;
    QSqlQuery m_full;
    std::vector<TRow> m_pending;
    bool m_inTransaction = false;
};

// The target is expected to provide a SQLite handle for a SQLite connection; on the servers the
// identity column is looked up for each table.
std::unique_ptr<TRowWriter> WriterFor(TDatabase& db, const QString& table, const QList<TColumnInfo>& columns)
{
    QStringList names;
    QList<TKind> kinds;
    for (const TColumnInfo& c : columns) {
        names << c.Name;
        kinds << c.Kind;
    }
    switch (db.Driver()) {
    case TDriverKind::SQLite:
        return std::make_unique<TSQLiteWriter>(db.SQLiteHandle(), table, names);
    case TDriverKind::PostgreSQL:
        return std::make_unique<TPostgresWriter>(db.PostgresHandle(), table, columns, IdentityColumn(db, table));
    default:
        return std::make_unique<TSqlServerWriter>(db, table, names, kinds, !IdentityColumn(db, table).isEmpty());
    }
}

// Returns the name as the server spells it, matched regardless of case, or an empty string when no
// name matches.
QString FindTable(const QStringList& names, const QString& table)
{
    for (const QString& n : names)
        if (n.compare(table, Qt::CaseInsensitive) == 0)
            return n;
    return QString();
}

// A type of its own, outside EError, so that the EError catch blocks inside the copy cannot
// swallow a cancellation.
struct TCancelled {};

// The connection settings a long copy needs on PostgreSQL: no statement time limit (the
// workstation's two minutes would stop a large COPY), dates and numbers in their exact forms,
// and texts in UTF-8 whatever the server's or the user's default: COPY sends them unconverted.
void PrepareSession(TDatabase& db)
{
    // Runs on both source and target whenever they are PostgreSQL; any other server has no
    // PostgreSQL handle and is left as it is.
    if (PGconn* conn = db.PostgresHandle())
        PgExec(conn, "set client_encoding = 'UTF8'; set statement_timeout = 0; set datestyle = 'ISO, YMD'; "
                     "set extra_float_digits = 3; set bytea_output = 'hex'");
}

} // namespace

TDatabaseCopier::TDatabaseCopier(QString sourceConnection, QString targetConnection)
    : m_source(std::move(sourceConnection)), m_target(std::move(targetConnection))
{
}

bool TDatabaseCopier::SameDatabase(const QString& a, const QString& b)
{
    // Two connections of different drivers never count as the same database.
    const TConnectionString x(a), y(b);
    if (x.Driver() != y.Driver())
        return false;
    if (x.Driver() == TDriverKind::SQLite) {
        // When both files exist, canonical paths resolve links and ".." parts; otherwise the
        // absolute paths are compared as written.
        const QFileInfo fx(x.DataSource()), fy(y.DataSource());
        if (fx.exists() && fy.exists())
            return fx.canonicalFilePath() == fy.canonicalFilePath();
        return fx.absoluteFilePath() == fy.absoluteFilePath();
    }
    // A connection string with no port is given the server's usual port, so "db1" and "db1" with
    // 5432 named explicitly match on PostgreSQL.
    const int defaultPort = x.Driver() == TDriverKind::PostgreSQL ? 5432 : 1433;
    QString hx = x.DataSource().trimmed().toLower(), hy = y.DataSource().trimmed().toLower();
    int px = x.Port(defaultPort), py = y.Port(defaultPort);
    // SQL Server's "host,port" form.
    for (auto [h, p] : {std::pair<QString*, int*>{&hx, &px}, std::pair<QString*, int*>{&hy, &py}}) {
        // For example "LOCALHOST,1500" becomes host "localhost" with port 1500, and then host
        // 127.0.0.1.
        const qsizetype comma = h->indexOf(QLatin1Char(','));
        if (comma >= 0) {
            *p = h->mid(comma + 1).trimmed().toInt();
            *h = h->left(comma).trimmed();
        }
        if (*h == QLatin1String("localhost") || *h == QLatin1String("::1"))
            *h = QStringLiteral("127.0.0.1");
    }
    // Same host, same port and the same catalog regardless of case; user names are not compared.
    return hx == hy && px == py &&
           x.Catalog().compare(y.Catalog(), Qt::CaseInsensitive) == 0;
}

// Lists the replaced tables, then one line per table with its source rows and whether the
// checksums matched (with the target's row count when they did not), then the notes and a closing
// line that depends on Verified.
QString TCopyResult::Report() const
{
    QStringList lines;
    if (!Replaced.isEmpty())
        lines << QStringLiteral("已替换目标中原有的表: %1").arg(Replaced.join(QStringLiteral(", ")));
    for (const TCopyTableResult& t : Tables)
        lines << QStringLiteral("%1: %2 行%3")
                     .arg(t.Table, -10)
                     .arg(t.SourceRows)
                     .arg(t.Matches() ? QStringLiteral(",校验一致")
                                      : QStringLiteral(",校验不一致(目标 %1 行)").arg(t.TargetRows));
    lines << Notes;
    lines << (Verified ? QStringLiteral("共复制 %1 行,用时 %2 秒,两边的行数和校验和一致。")
                             .arg(Rows)
                             .arg(Seconds, 0, 'f', 1)
                       : QStringLiteral("共复制 %1 行,但校验发现两边不一致,目标中的表已保留,请检查后再使用。")
                             .arg(Rows));
    return lines.join(QLatin1Char('\n'));
}

TCopyResult TDatabaseCopier::Run()
{
    if (SameDatabase(m_source, m_target))
        Refuse(QStringLiteral("源数据库和目标数据库是同一个数据库,没有做任何改动。"));

    TCopyResult result;
    QElapsedTimer clock;
    clock.start();

    TDatabase source;
    // OpenQuietly returns a message instead of raising, so the refusal can say which side failed.
    const QString sourceError = source.OpenQuietly(m_source, false);
    if (!sourceError.isEmpty())
        Refuse(QStringLiteral("无法连接到源数据库: %1").arg(sourceError));
    // Only the system's own tables are copied; a source without any of them is refused.
    const QStringList sourceTables = TSchema::PresentSystemTables(source);
    if (sourceTables.isEmpty())
        Refuse(QStringLiteral("源数据库中没有本系统的表,没有可复制的数据。"));
    PrepareSession(source);

    const TConnectionString targetCs(m_target);
    const bool targetIsFile = targetCs.Driver() == TDriverKind::SQLite;
    const QString targetFile = targetCs.DataSource();
    // Whether the file existed before decides whether a failure may delete it.
    const bool fileExisted = targetIsFile && QFileInfo::exists(targetFile);
    if (targetIsFile && !fileExisted) {
        const QDir folder = QFileInfo(targetFile).absoluteDir();
        if (!folder.exists() && !QDir().mkpath(folder.absolutePath()))
            Refuse(QStringLiteral("无法创建文件夹 %1").arg(folder.absolutePath()));
    }
    auto target = std::make_unique<TDatabase>();
    // The target is closed before its file is removed, and only a file this copy created is
    // removed.
    const auto removeNewFile = [&] {
        target.reset();
        if (targetIsFile && !fileExisted)
            QFile::remove(targetFile);
    };
    const QString targetError = target->OpenQuietly(m_target, targetIsFile);
    if (!targetError.isEmpty()) {
        removeNewFile();
        Refuse(QStringLiteral("无法连接到目标数据库: %1").arg(targetError));
    }
    // Until the copy starts, a refusal or failure leaves behind no file that the copy created.
    QStringList present;
    struct TPlan {
        QString Table, SourceName;
        qint64 Rows = 0;
    };
    QList<TPlan> plan;
    qint64 total = 0;
    // Until the copy starts, any failure here, ETargetHasTables included, removes a file the copy
    // created and passes the error on unchanged.
    try {
        present = TSchema::PresentSystemTables(*target);
        if (!present.isEmpty() && !m_replace)
            throw ETargetHasTables(QStringLiteral("目标数据库中已有本系统的表(%1),没有做任何改动。要替换这些表,请加 --replace。")
                                       .arg(present.join(QStringLiteral(", "))),
                                   present);
        PrepareSession(*target);
        // The rows of each table, for the progress and its estimate.
        for (const QString& table : TSchema::SystemTables()) {
            // The source may spell a table's name with different case; a table missing there is
            // planned with 0 rows and has no source name.
            TPlan p{table, FindTable(sourceTables, table), 0};
            if (!p.SourceName.isEmpty())
                p.Rows = CountRows(source, p.SourceName);
            else
                result.Notes << QStringLiteral("源数据库中没有表 %1,目标中的这张表是空的。").arg(table);
            total += p.Rows;
            plan << p;
        }
    } catch (...) {
        removeNewFile();
        throw;
    }
    // Verification reads every row once more, so for example 10,000 planned rows make a total of
    // 20,000 steps.
    total *= 2; // copied once, read back once

    const TDriverKind server = target->Driver();
    sqlite3* const lite = target->SQLiteHandle();
    qint64 done = 0;
    // Called at the start of each table and every CallbackRows rows. Cancellation is checked even
    // when no progress callback is set.
    const auto tell = [&](const QString& table, qint64 tableRows, qint64 tableTotal, bool verifying) {
        if (m_cancel && m_cancel())
            throw TCancelled();
        if (!m_progress)
            return;
        TCopyProgress p;
        p.Table = table;
        p.TableRows = tableRows;
        p.TableTotal = tableTotal;
        p.Done = done;
        p.Total = total;
        p.Verifying = verifying;
        // The estimate extrapolates the pace so far: 50,000 of 200,000 steps done after 10 s gives
        // 10 / 50,000 × 150,000 = 30 s left. It appears only after max(2000, total/100) steps and
        // more than one second.
        const double elapsed = clock.elapsed() / 1000.0;
        // The first few rows (the small tables, the connection) say nothing about the pace.
        if (done >= qMax<qint64>(CallbackRows, total / 100) && elapsed > 1.0)
            p.SecondsLeft = elapsed / double(done) * double(total - done);
        m_progress(p);
    };

    // Tells the failure path whether there are tables on the target it must remove.
    bool created = false;
    // Held outside the per-table loop so that the catch block can Abort a writer that is still
    // open.
    std::unique_ptr<TRowWriter> writer;
    QList<QList<TColumnInfo>> copiedColumns; // per table of the plan, on the target
    QStringList targetNames;
    QStringList indexes;
    // A server's tables are loaded under the staging prefix and take their names at the end; a
    // SQLite target has its one transaction instead.
    const QString stage = lite ? QString() : StagingPrefix;
    // Matched regardless of case, because a server may spell the prefix in its own case.
    const auto stagedTables = [&] {
        QStringList names;
        for (const QString& name : target->Tables())
            if (name.startsWith(StagingPrefix, Qt::CaseInsensitive))
                names << name;
        return names;
    };
    const auto dropTable = [&](const QString& name) {
        Exec(*target, server == TDriverKind::SqlServer ? SqlServerDropIfExists(name)
                                                       : QStringLiteral("drop table if exists ") + QuoteName(server, name));
    };
    // Undoes a server copy that did not finish: what it loaded goes, the target's own tables stay.
    const auto dropStaged = [&]() -> QString {
        QStringList left;
        try {
            for (const QString& name : stagedTables()) {
                try {
                    dropTable(name);
                } catch (const EError&) {
                    left << name;
                }
            }
        } catch (const EError& e) { // the connection itself is gone
            return QStringLiteral("未能删除复制了一部分的临时表(%1),下次复制时会删除。").arg(e.Message());
        }
        QString state = present.isEmpty() ? QStringLiteral("目标数据库中没有本系统的表。")
                                           : QStringLiteral("目标数据库中原有的表没有改动。");
        if (!left.isEmpty())
            state += QStringLiteral("以下临时表未能删除,下次复制时会删除: %1").arg(left.join(QStringLiteral(", ")));
        return state;
    };
    try {
        if (lite) {
            // One transaction for the whole copy: rolled back, it leaves the file as it was. A
            // larger page cache keeps the load from spilling to the file before the commit.
            SQLiteExec(lite, "pragma cache_size = -65536");
            // "begin immediate" takes the write lock at once, so no other writer can get in
            // between here and the commit.
            SQLiteExec(lite, "begin immediate");
            // The old tables are dropped inside the transaction, so a rollback brings them back.
            for (const QString& name : present)
                Exec(*target, QStringLiteral("drop table ") + QuoteName(server, name));
            created = true;
            // CreateTablesIn fills `indexes` with the index statements, which run only after every
            // table has been loaded.
            TSchema::CreateTablesIn(*target, &indexes);
        } else {
            // Left by a copy that was killed before it could clean up.
            for (const QString& name : stagedTables())
                dropTable(name);
            // Set before anything is created: should the transaction not start, each statement
            // commits on its own and a failure part-way still has tables to remove.
            created = true;
            QSqlDatabase& c = target->Connection();
            // When the transaction cannot start, the creates run one by one, which is why
            // `created` was set just before.
            const bool transaction = c.transaction();
            try {
                TSchema::CreateTablesIn(*target, &indexes,
                                        [server](const QString& s) { return StagedStatement(server, s); });
            } catch (...) {
                if (transaction)
                    c.rollback();
                throw;
            }
            // A commit that fails is raised, and the catch block drops whatever staged tables
            // exist.
            if (transaction && !c.commit())
                throw EDatabaseError(c.lastError().text(), c.lastError().text(), false);
        }
        // The names as the target spells them: staged names on a server, real ones on SQLite.
        targetNames = lite ? TSchema::PresentSystemTables(*target) : stagedTables();

        for (const TPlan& p : plan) {
            const QString targetName = FindTable(targetNames, stage + p.Table);
            QList<TColumnInfo> sourceColumns, targetColumns;
            if (!p.SourceName.isEmpty()) {
                const QList<TColumnInfo> fromSource = Columns(source, p.SourceName);
                const auto has = [](const QList<TColumnInfo>& columns, const QString& name) {
                    for (const TColumnInfo& c : columns)
                        if (c.Name.compare(name, Qt::CaseInsensitive) == 0)
                            return true;
                    return false;
                };
                // Columns an older system kept and this one does not know: the tables were just
                // created, so they are added here, or their values would be lost in the move.
                QMap<QString, QString> addErrors;
                // The target's columns are listed first so that only those it lacks are added.
                QList<TColumnInfo> targetAll = Columns(*target, targetName);
                bool added = false;
                for (const TColumnInfo& s : fromSource) {
                    if (has(targetAll, s.Name))
                        continue;
                    // The system's own PostgreSQL names are unquoted, so folded to lower case.
                    const QString name = server == TDriverKind::PostgreSQL ? s.Name.toLower() : s.Name;
                    // PostgreSQL would shorten a longer name and add a column no value reaches.
                    const int longest = server == TDriverKind::PostgreSQL ? 63 : server == TDriverKind::SqlServer ? 128 : -1;
                    if (longest > 0 && name.toUtf8().size() > longest) {
                        addErrors.insert(s.Name, QStringLiteral("列名超过 %1 字节。").arg(longest));
                        continue;
                    }
                    try {
                        Exec(*target, QStringLiteral("alter table %1 add %2 %3")
                                          .arg(QuoteName(server, targetName), QuoteName(server, name),
                                               ColumnType(server, s.Kind)));
                        added = true;
                    } catch (const EError& e) {
                        // Only the server's message is kept, not the statement that follows it
                        // after CRLF.
                        addErrors.insert(s.Name, e.Message().section(QStringLiteral("\r\n"), 0, 0));
                    }
                }
                if (added)
                    targetAll = Columns(*target, targetName);
                // Pairs source and target columns by name regardless of case, in the source's
                // order, so that index i refers to the same column on both sides; a column with no
                // match is left out and noted.
                for (const TColumnInfo& s : fromSource) {
                    bool found = false;
                    for (const TColumnInfo& t : targetAll) {
                        if (t.Name.compare(s.Name, Qt::CaseInsensitive) == 0) {
                            sourceColumns << s;
                            targetColumns << t;
                            found = true;
                            break;
                        }
                    }
                    if (!found)
                        result.Notes << QStringLiteral("表 %1 的列 %2 无法在目标中添加,未复制。%3")
                                            .arg(p.Table, s.Name, addErrors.value(s.Name));
                }
            }
            // One entry for every planned table, empty ones included, so that verification can
            // index plan, result.Tables and copiedColumns with the same number.
            copiedColumns << targetColumns;
            TCopyTableResult tr;
            tr.Table = p.Table;
            // A table missing in the source, or with no columns that match, is recorded with no
            // rows and skipped by the verification.
            if (sourceColumns.isEmpty()) {
                result.Tables << tr;
                continue;
            }
            tell(p.Table, 0, p.Rows, false);
            TChecksum sum;
            // One row buffer reused for every row of the table.
            TRow row(size_t(sourceColumns.size()));
            const auto reader = ReaderFor(source, p.SourceName, sourceColumns);
            writer = WriterFor(*target, targetName, targetColumns);
            qint64 n = 0;
            QString error;
            while (reader->Next(row)) {
                // Each value is turned into its target column's kind; a value that cannot be
                // converted stops the whole copy, and the message names the table, the 1-based row
                // number, the column and the first 60 bytes of the value.
                for (size_t i = 0; i < row.size(); ++i)
                    if (!Convert(row[i], targetColumns.at(qsizetype(i)).Kind, error))
                        throw EError(QStringLiteral("表 %1 第 %2 行的 %3 列%4: %5")
                                         .arg(p.Table)
                                         .arg(n + 1)
                                         .arg(sourceColumns.at(qsizetype(i)).Name, error,
                                              QString::fromUtf8(row[i].Bytes.left(60))));
                // The checksum is taken after conversion, so it compares with the target's rows,
                // which are read back and converted the same way.
                sum.AddRow(row);
                writer->Write(row);
                ++n;
                ++done;
                if (n % CallbackRows == 0)
                    tell(p.Table, n, p.Rows, false);
            }
            // On a server this commits the table; on SQLite the rows stay inside the one open
            // transaction.
            writer->Finish();
            writer.reset();
            tr.SourceRows = sum.Rows();
            tr.SourceSum = sum.Value();
            result.Tables << tr;
            result.Rows += n;
            // Rows added to or removed from the source while it was copied.
            done += p.Rows - n;
            tell(p.Table, n, p.Rows, false);
        }
        // The last chance to cancel before the indexes are built and the SQLite transaction
        // commits.
        if (m_cancel && m_cancel())
            throw TCancelled();
        // The index statements run once all rows are in; on SQLite they run inside the copy's
        // transaction, just before its commit.
        if (lite) {
            for (const QString& statement : indexes)
                target->Execute(statement);
            SQLiteExec(lite, "commit");
        } else {
            target->InTransaction([&] {
                for (const QString& statement : indexes)
                    target->Execute(statement);
            });
        }
    } catch (...) {
        QString reason;
        bool cancelled = false;
        try {
            // Rethrows the active exception only to sort it by type; an exception of any other
            // type leaves the reason empty.
            throw;
        } catch (const TCancelled&) {
            cancelled = true;
            reason = QStringLiteral("复制已取消。");
        } catch (const EError& e) {
            reason = QStringLiteral("复制时失败: %1").arg(e.Message());
        } catch (const std::exception& e) {
            reason = QStringLiteral("复制时失败: %1").arg(QString::fromLocal8Bit(e.what()));
        }
        // The writer's COPY or transaction is ended first, because the rollback and the drops
        // below use the same connection.
        if (writer) {
            writer->Abort();
            writer.reset();
        }
        QString state;
        if (lite) {
            // Rolls back only while a transaction is still open; it may never have begun, or the
            // commit may already have gone through.
            if (!sqlite3_get_autocommit(lite))
                sqlite3_exec(lite, "rollback", nullptr, nullptr, nullptr);
            // A file this copy created is deleted as a whole; an existing file is left as the
            // rollback restored it.
            if (targetIsFile && !fileExisted) {
                removeNewFile();
                state = QStringLiteral("目标数据库文件已删除。");
            } else if (!present.isEmpty()) {
                state = QStringLiteral("目标数据库保持复制前的样子,原有的表没有被替换。");
            } else {
                state = QStringLiteral("目标数据库中没有本系统的表。");
            }
        } else if (created) {
            // Staged tables may exist from the moment the server branch began, so they are dropped
            // and the target's own tables stay untouched.
            state = dropStaged();
        } else {
            state = present.isEmpty() ? QStringLiteral("目标数据库中没有本系统的表。")
                                      : QStringLiteral("目标数据库没有改动。");
        }
        // The message says what went wrong and what state the target is in; the flag tells a
        // cancellation from a failure.
        throw ECopyFailed(reason + QLatin1Char('\n') + state, cancelled);
    }

    // Read both sides back: the source's checksums were taken from the rows as they were read.
    // On a server this reads the staged tables, which take the system's names only afterwards.
    const QString unverified = lite ? QStringLiteral("数据已全部复制到目标数据库,但没有校验。") : QString();
    // Stays true unless some table's checksum differs.
    result.Verified = true;
    try {
        for (int t = 0; t < plan.size(); ++t) {
            TCopyTableResult& tr = result.Tables[t];
            const QList<TColumnInfo>& columns = copiedColumns.at(t);
            if (columns.isEmpty())
                continue;
            // The target is read with its own column list, the one the rows were written through.
            tell(plan.at(t).Table, 0, tr.SourceRows, true);
            TChecksum sum;
            TRow row(size_t(columns.size()));
            const auto reader = ReaderFor(*target, FindTable(targetNames, stage + plan.at(t).Table), columns);
            QString error;
            while (reader->Next(row)) {
                for (size_t i = 0; i < row.size(); ++i)
                    Convert(row[i], columns.at(qsizetype(i)).Kind, error);
                sum.AddRow(row);
                ++done;
                if (sum.Rows() % CallbackRows == 0)
                    tell(plan.at(t).Table, sum.Rows(), tr.SourceRows, true);
            }
            tr.TargetRows = sum.Rows();
            tr.TargetSum = sum.Value();
            // A mismatch clears Verified, but the copy carries on: the tables are kept and, on a
            // server, still renamed below.
            if (!tr.Matches())
                result.Verified = false;
        }
    } catch (const TCancelled&) {
        // On a server, cancelling the verification drops the staged tables, and the old tables
        // stay as they were.
        throw ECopyFailed(QStringLiteral("校验已取消。\n") + (lite ? unverified : dropStaged()), true);
    } catch (const EError& e) {
        throw ECopyFailed(QStringLiteral("校验时失败: %1\n").arg(e.Message()) + (lite ? unverified : dropStaged()),
                          false);
    }

    if (!lite) {
        // The one step that changes what the workstations see: the old tables go and the loaded
        // ones take their names together, or nothing happens.
        try {
            // The old tables are dropped and the staged ones renamed inside one transaction. A
            // staged name loses exactly the prefix's length, whatever case the server gave the
            // prefix.
            target->InTransaction([&] {
                for (const QString& name : present)
                    Exec(*target, QStringLiteral("drop table ") + QuoteName(server, name));
                for (const QString& staged : targetNames)
                    Exec(*target, RenameStatement(server, staged, staged.mid(StagingPrefix.size())));
                if (server == TDriverKind::PostgreSQL) {
                    // The indexes (the program looks some up by name) and the identity's sequence.
                    QSqlQuery q(target->Connection());
                    q.setForwardOnly(true);
                    // relkind 'i' is an index and 'S' a sequence; only relations whose names start
                    // with the prefix exactly as written are selected.
                    if (!q.exec(QStringLiteral("select c.relname, c.relkind from pg_class c join pg_namespace n "
                                               "on n.oid = c.relnamespace where n.nspname = current_schema() "
                                               "and c.relkind in ('i', 'S') and left(c.relname, %1) = '%2'")
                                    .arg(StagingPrefix.size())
                                    .arg(StagingPrefix)))
                        throw EDatabaseError(SqlError(q), SqlError(q), false);
                    QList<std::pair<QString, QString>> relations;
                    while (q.next())
                        relations.append({q.value(0).toString(), q.value(1).toString()});
                    // Releases the result, so the connection is free to run the renames.
                    q.finish();
                    for (const auto& [name, kind] : relations)
                        Exec(*target, RenameStatement(server, name, name.mid(StagingPrefix.size()),
                                                      kind == QLatin1String("S") ? QStringLiteral("sequence")
                                                                                 : QStringLiteral("index")));
                }
            });
        } catch (const EError& e) {
            // The renames did not go through; the staged tables are dropped and the message says
            // what was left on the target.
            throw ECopyFailed(QStringLiteral("复制时失败: %1\n").arg(e.Message()) + dropStaged(), false);
        }
    }
    // The tables that existed before the copy and now hold the copied data.
    result.Replaced = present;
    result.Seconds = clock.elapsed() / 1000.0;
    return result;
}
