#include "data/recordset.h"

#include "data/errors.h"
#include "data/messages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <libpq-fe.h>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <sqlite3.h>
#include <thread>

namespace {

// Where the rows of a statement come from while a record set loads them.
class TRowSource
{
public:
    virtual ~TRowSource() = default;
    virtual int ColumnCount() const = 0;
    virtual QString ColumnName(int column) const = 0;
    // The kind a field takes when the record set declares none; asked after the first row.
    virtual TFieldKind ColumnKind(int column, bool haveRow) const = 0;
    virtual bool Next() = 0;
    virtual void AppendTo(int column, TColumn& target) = 0;
};

TFieldKind KindFromDeclaredType(const QByteArray& declared)
{
    const QByteArray t = declared.toUpper();
    if (t.contains("INT"))
        return TFieldKind::Integer;
    if (t.contains("BOOL") || t == "BIT")
        return TFieldKind::Boolean;
    if (t.contains("DATE") || t.contains("TIME"))
        return TFieldKind::DateTime;
    if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB") || t.contains("NUMERIC") ||
        t.contains("DECIMAL"))
        return TFieldKind::Float;
    if (t.contains("BLOB") || t.contains("BINARY"))
        return TFieldKind::Blob;
    if (t == "TEXT" || t.contains("CLOB"))
        return TFieldKind::Memo;
    return TFieldKind::WideString;
}

// Reads a SQLite statement straight through the library: texts go from SQLite's UTF-8 into the
// columns without any conversion on the way, which keeps opening a large table close to the speed
// of the library itself.
class TSQLiteSource : public TRowSource
{
public:
    TSQLiteSource(sqlite3* db, const TSqlDialect& dialect, const QString& sql,
                  const TDBParameters& params)
        : m_db(db), m_sql(sql)
    {
        const TPreparedSql prepared = dialect.Rewrite(sql);
        const QByteArray text = prepared.Text.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr);
        m_stmt.reset(stmt);
        if (rc != SQLITE_OK)
            Fail();
        for (int i = 0; i < prepared.ParamOrder.size(); ++i)
            Bind(i + 1, dialect.BindValue(ParamValue(params, prepared.ParamOrder.at(i))));
    }

    int ColumnCount() const override { return sqlite3_column_count(m_stmt.get()); }
    QString ColumnName(int column) const override
    {
        return QString::fromUtf8(sqlite3_column_name(m_stmt.get(), column));
    }
    TFieldKind ColumnKind(int column, bool haveRow) const override
    {
        const char* declared = sqlite3_column_decltype(m_stmt.get(), column);
        if (declared && *declared)
            return KindFromDeclaredType(QByteArray(declared));
        // An expression: take the kind of its first value.
        switch (haveRow ? sqlite3_column_type(m_stmt.get(), column) : SQLITE_TEXT) {
        case SQLITE_INTEGER:
            return TFieldKind::Integer;
        case SQLITE_FLOAT:
            return TFieldKind::Float;
        case SQLITE_BLOB:
            return TFieldKind::Blob;
        default:
            return TFieldKind::WideString;
        }
    }
    bool Next() override
    {
        const int rc = sqlite3_step(m_stmt.get());
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            Fail();
        return false;
    }
    void AppendTo(int column, TColumn& target) override
    {
        sqlite3_stmt* const stmt = m_stmt.get();
        switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_NULL:
            target.AppendNull();
            break;
        case SQLITE_INTEGER:
            target.AppendInteger(sqlite3_column_int64(stmt, column));
            break;
        case SQLITE_FLOAT:
            target.AppendFloat(sqlite3_column_double(stmt, column));
            break;
        case SQLITE_BLOB: {
            const void* data = sqlite3_column_blob(stmt, column);
            target.AppendBytes(QByteArrayView(static_cast<const char*>(data),
                                              sqlite3_column_bytes(stmt, column)));
            break;
        }
        default: {
            const unsigned char* data = sqlite3_column_text(stmt, column);
            target.AppendBytes(QByteArrayView(reinterpret_cast<const char*>(data),
                                              sqlite3_column_bytes(stmt, column)));
            break;
        }
        }
    }

private:
    void Bind(int index, const QVariant& value)
    {
        sqlite3_stmt* const stmt = m_stmt.get();
        int rc = SQLITE_OK;
        if (!value.isValid() || value.isNull()) {
            rc = sqlite3_bind_null(stmt, index);
        } else {
            switch (value.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, index, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = value.toByteArray();
                rc = sqlite3_bind_blob64(stmt, index, b.constData(), sqlite3_uint64(b.size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = value.toString().toUtf8();
                rc = sqlite3_bind_text64(stmt, index, t.constData(), sqlite3_uint64(t.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            Fail();
    }
    [[noreturn]] void Fail()
    {
        const QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
        throw EDatabaseError(text + QStringLiteral("\r\n") + m_sql, text, false);
    }

    struct TFinalize {
        void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
    };

    sqlite3* m_db;
    QString m_sql;
    // Finalized however the source ends, also when a bind fails in the constructor.
    std::unique_ptr<sqlite3_stmt, TFinalize> m_stmt;
};

// Reads a PostgreSQL statement through libpq on the connection Qt opened, row by row (single-row
// mode, so a large list never sits in memory twice), each value copied from its text as it
// arrives.
class TPostgresSource : public TRowSource
{
public:
    TPostgresSource(PGconn* conn, const TSqlDialect& dialect, const QString& sql, const TDBParameters& params)
        : m_conn(conn), m_sql(sql)
    {
        const TPreparedSql prepared = dialect.Rewrite(sql);
        const QByteArray text = DollarParams(prepared.Text).toUtf8();
        std::vector<QByteArray> values;
        std::vector<const char*> pointers;
        values.reserve(size_t(prepared.ParamOrder.size()));
        for (const QString& name : prepared.ParamOrder) {
            const QVariant value = dialect.BindValue(ParamValue(params, name));
            if (!value.isValid() || value.isNull()) {
                values.emplace_back();
                pointers.push_back(nullptr);
                continue;
            }
            if (value.typeId() == QMetaType::Bool)
                values.push_back(value.toBool() ? "true" : "false");
            else if (value.typeId() == QMetaType::QByteArray)
                values.push_back("\\x" + value.toByteArray().toHex());
            else
                values.push_back(value.toString().toUtf8());
            pointers.push_back(values.back().constData());
        }
        if (!PQsendQueryParams(conn, text.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr,
                               nullptr, 0))
            Fail(QString::fromUtf8(PQerrorMessage(conn)));
        PQsetSingleRowMode(conn);
        try {
            m_result = PQgetResult(conn);
            Check();
        } catch (...) {
            // No destructor runs for a constructor that throws: the results the server still
            // owes would keep the connection busy ("another command is already in progress").
            Drain();
            throw;
        }
    }
    ~TPostgresSource() override { Drain(); }

    int ColumnCount() const override { return PQnfields(m_result); }
    QString ColumnName(int column) const override { return QString::fromUtf8(PQfname(m_result, column)); }
    TFieldKind ColumnKind(int column, bool) const override
    {
        switch (PQftype(m_result, column)) {
        case 20: case 21: case 23: case 26:
            return TFieldKind::Integer;
        case 700: case 701: case 1700:
            return TFieldKind::Float;
        case 16:
            return TFieldKind::Boolean;
        case 1082: case 1114: case 1184:
            return TFieldKind::DateTime;
        case 17:
            return TFieldKind::Blob;
        case 25:
            return TFieldKind::Memo;
        default:
            return TFieldKind::WideString;
        }
    }
    bool Next() override
    {
        if (m_first) {
            m_first = false;
            return PQresultStatus(m_result) == PGRES_SINGLE_TUPLE;
        }
        PQclear(m_result);
        m_result = PQgetResult(m_conn);
        Check();
        return PQresultStatus(m_result) == PGRES_SINGLE_TUPLE;
    }
    void AppendTo(int column, TColumn& target) override
    {
        if (PQgetisnull(m_result, 0, column)) {
            target.AppendNull();
            return;
        }
        const QByteArrayView value(PQgetvalue(m_result, 0, column), PQgetlength(m_result, 0, column));
        switch (target.Kind()) {
        case TFieldKind::Integer: {
            bool ok = false;
            const qlonglong n = value.toLongLong(&ok);
            if (ok)
                target.AppendInteger(n);
            else
                target.AppendBytes(value);
            break;
        }
        case TFieldKind::Boolean:
            target.AppendBoolean(!value.isEmpty() && (value[0] == 't' || value[0] == '1'));
            break;
        case TFieldKind::Blob: {
            // Hex or escape form, whichever bytea_output the connection asked for (Qt's driver
            // asks for the escape form).
            size_t size = 0;
            const auto* text =
                reinterpret_cast<const unsigned char*>(PQgetvalue(m_result, 0, column));
            const std::unique_ptr<unsigned char, void (*)(void*)> bytes(
                PQunescapeBytea(text, &size), PQfreemem);
            if (!bytes)
                throw std::bad_alloc();
            target.AppendBytes(
                QByteArrayView(reinterpret_cast<const char*>(bytes.get()), qsizetype(size)));
            break;
        }
        default:
            target.AppendBytes(value);
        }
    }

private:
    // "?" markers become $1, $2 ... (quoted texts and names are left alone).
    static QString DollarParams(const QString& text)
    {
        QString out;
        out.reserve(text.size() + 8);
        int n = 0;
        QChar quote;
        for (const QChar c : text) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                out += c;
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
                out += c;
            } else if (c == QLatin1Char('?')) {
                out += QLatin1Char('$') + QString::number(++n);
            } else {
                out += c;
            }
        }
        return out;
    }
    // The connection is Qt's: leave it idle for the next statement, however this one ended.
    void Drain()
    {
        // Left in the middle of its rows (an error of ours while reading): the server is asked
        // to stop sending, so a long read ends at once instead of being read to its end.
        if (m_result && PQresultStatus(m_result) == PGRES_SINGLE_TUPLE) {
            if (PGcancel* cancel = PQgetCancel(m_conn)) {
                char error[256];
                PQcancel(cancel, error, int(sizeof error));
                PQfreeCancel(cancel);
            }
        }
        PQclear(m_result);
        m_result = nullptr;
        while (PGresult* rest = PQgetResult(m_conn))
            PQclear(rest);
    }
    void Check()
    {
        if (!m_result)
            Fail(QString::fromUtf8(PQerrorMessage(m_conn)));
        const ExecStatusType status = PQresultStatus(m_result);
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK)
            Fail(QString::fromUtf8(PQresultErrorMessage(m_result)).trimmed());
    }
    [[noreturn]] void Fail(const QString& text)
    {
        throw EDatabaseError(text + QStringLiteral("\r\n") + m_sql, text, false);
    }

    PGconn* m_conn;
    QString m_sql;
    PGresult* m_result = nullptr;
    bool m_first = true;
};

// Reads any other server through Qt's driver, one row at a time.
class TQtSource : public TRowSource
{
public:
    TQtSource(QSqlQuery query, const QString& sql)
        : m_query(std::move(query)), m_record(m_query.record()), m_sql(sql)
    {
    }
    ~TQtSource() override { m_query.finish(); }

    int ColumnCount() const override { return m_record.count(); }
    QString ColumnName(int column) const override { return m_record.fieldName(column); }
    TFieldKind ColumnKind(int column, bool) const override
    {
        switch (m_record.field(column).metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return TFieldKind::Integer;
        case QMetaType::Double:
        case QMetaType::Float:
            return TFieldKind::Float;
        case QMetaType::Bool:
            return TFieldKind::Boolean;
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            return TFieldKind::DateTime;
        case QMetaType::QByteArray:
            return TFieldKind::Blob;
        default:
            return TFieldKind::WideString;
        }
    }
    bool Next() override
    {
        if (m_query.next())
            return true;
        // Qt ends the rows alike whether they ran out or the server broke off (a statement
        // timeout, say): only the error tells a cut list from a whole one.
        const QSqlError error = m_query.lastError();
        if (error.type() == QSqlError::NoError)
            return false;
        QString text = error.databaseText().trimmed();
        if (text.isEmpty())
            text = error.text().trimmed();
        throw EDatabaseError(text + QStringLiteral("\r\n") + m_sql, text, false);
    }
    void AppendTo(int column, TColumn& target) override
    {
        const QVariant value = m_query.value(column);
        if (value.isNull())
            target.AppendNull();
        else if (value.typeId() == QMetaType::QString && IsTextKind(target.Kind()))
            target.AppendBytes(value.toString().toUtf8());
        else
            target.AppendVariant(value);
    }

private:
    QSqlQuery m_query;
    QSqlRecord m_record;
    QString m_sql;
};

// A field as the statement's rows are read into it, known without the data set (the reader
// thread has none).
struct TFieldDecl {
    QString name;
    TFieldKind kind;
    bool calculated;
};

// The fields a statement fills, and which of its columns feeds each (-1 for a calculated field).
struct TFieldPlan {
    std::vector<TFieldDecl> fields;
    std::vector<int> feed;
};

// `declared` nullptr: every column of the statement becomes a field, a repeated name numbered.
TFieldPlan PlanFields(const TRowSource& source, bool haveRow, const std::vector<TFieldDecl>* declared)
{
    TFieldPlan plan;
    if (!declared) {
        QSet<QString> taken;
        for (int c = 0; c < source.ColumnCount(); ++c) {
            QString name = source.ColumnName(c);
            for (int n = 1; taken.contains(name.trimmed().toLower()); ++n)
                name = source.ColumnName(c) + QStringLiteral("_%1").arg(n);
            taken.insert(name.trimmed().toLower());
            plan.fields.push_back({name, source.ColumnKind(c, haveRow), false});
            plan.feed.push_back(c);
        }
        return plan;
    }
    QHash<QString, int> columnOf;
    for (int c = source.ColumnCount() - 1; c >= 0; --c)
        columnOf.insert(source.ColumnName(c).toLower(), c);
    plan.fields = *declared;
    for (const TFieldDecl& field : *declared) {
        if (field.calculated) {
            plan.feed.push_back(-1);
            continue;
        }
        const auto it = columnOf.constFind(field.name.toLower());
        if (it == columnOf.constEnd())
            throw EError(QStringLiteral("找不到字段 %1").arg(field.name));
        plan.feed.push_back(*it);
    }
    return plan;
}

std::unique_ptr<TRowSource> MakeSource(TDatabase& database, const QString& sql,
                                       const TDBParameters& params)
{
    database.EnsureOpen();
    sqlite3* const sqlite = database.DirectReads() ? database.SQLiteHandle() : nullptr;
    pg_conn* const postgres = database.DirectReads() ? database.PostgresHandle() : nullptr;
    if (sqlite)
        return std::make_unique<TSQLiteSource>(sqlite, database.Dialect(), sql, params);
    if (postgres)
        return std::make_unique<TPostgresSource>(postgres, database.Dialect(), sql, params);
    return std::make_unique<TQtSource>(database.Select(sql, params), sql);
}

// Appends the current row and those after it to `columns` (one per field), at most `limit` rows;
// `haveRow` tells whether a row is left over. Returns the rows appended.
template <typename ColumnOf>
int ReadRows(TRowSource& source, const std::vector<int>& feed, ColumnOf&& columnOf, bool& haveRow,
             int limit)
{
    int rows = 0;
    for (; haveRow && rows < limit; haveRow = source.Next()) {
        for (int f = 0; f < int(feed.size()); ++f) {
            TColumn& column = columnOf(f);
            if (feed[size_t(f)] < 0)
                column.AppendNull();
            else
                source.AppendTo(feed[size_t(f)], column);
        }
        ++rows;
    }
    return rows;
}

// Rows read by the reader thread, waiting for the GUI thread. The first batch of a reading also
// brings the fields.
struct TReadBatch {
    bool first = false;
    std::vector<TFieldDecl> fields;
    std::vector<std::unique_ptr<TColumn>> columns;
    int rows = 0;
};

// The first batch is small, so that the first screen shows as soon as the statement gives its
// first rows; later ones are larger, so that a million rows cost few hand-overs. A batch is also
// handed over after a while, so that a slow server still shows its rows coming.
constexpr int FirstBatchRows = 100;
constexpr int LargestBatchRows = 32768;
constexpr int BatchMilliseconds = 200;

TReadWaitService* g_readWait = nullptr;

class TSilentWait : public TReadWaitService
{
public:
    void Begin() override {}
    bool Progress(int) override { return true; }
    void End() override {}
};

TReadWaitService& ReadWait()
{
    static TSilentWait silent;
    return g_readWait ? *g_readWait : silent;
}

} // namespace

void SetReadWaitService(TReadWaitService* service)
{
    g_readWait = service;
}

// What the GUI thread and a reader thread share. Everything but `stop` and `thread` is guarded by
// `mutex`.
class TReadChannel
{
public:
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::unique_ptr<TReadBatch>> batches;
    bool posted = false; // a call to take the batches is on its way to the GUI thread
    bool done = false;
    bool failed = false;
    QString error; // the server's text of a failed reading
    // The reader's connection while it is open, so that the GUI thread can break off a statement.
    sqlite3* sqlite = nullptr;
    PGcancel* cancel = nullptr;
    std::atomic<bool> stop{false};
    std::thread thread;

    void Interrupt()
    {
        const std::lock_guard lock(mutex);
        if (sqlite)
            sqlite3_interrupt(sqlite);
        if (cancel) {
            char error[256];
            PQcancel(cancel, error, int(sizeof error));
        }
    }
    // With `mutex` held: wakes a waiting GUI thread, and asks the event loop to take the batches
    // unless it has been asked already.
    void Announce(QObject* receiver)
    {
        changed.notify_all();
        if (posted)
            return;
        posted = true;
        QMetaObject::invokeMethod(receiver, "OnRowsArrived", Qt::QueuedConnection);
    }
};

namespace {

// The reader thread. It owns `database` and the statement on it; it touches nothing of the record
// set but the channel, and `receiver` only to post to it (the record set joins this thread before
// it goes away).
void ReadInBackground(const std::shared_ptr<TReadChannel>& channel, QObject* receiver,
                      const QString& connectionString, bool directReads, const QString& sql,
                      const TDBParameters& params, const std::vector<TFieldDecl>& declared,
                      bool isDeclared)
{
    TReadChannel& ch = *channel;
    bool failed = false;
    QString error;
    {
        TDatabase database;
        database.SetDirectReads(directReads);
        try {
            const QString openError = database.OpenQuietly(connectionString, false);
            if (!openError.isEmpty())
                throw EDatabaseError(openError, openError, false);
            {
                const std::lock_guard lock(ch.mutex);
                ch.sqlite = database.SQLiteHandle();
                if (PGconn* conn = database.PostgresHandle())
                    ch.cancel = PQgetCancel(conn);
            }
            if (!ch.stop) {
                std::unique_ptr<TRowSource> source = MakeSource(database, sql, params);
                bool haveRow = source->Next();
                const TFieldPlan plan = PlanFields(*source, haveRow, isDeclared ? &declared : nullptr);
                int limit = FirstBatchRows;
                bool first = true;
                QElapsedTimer clock;
                do {
                    auto batch = std::make_unique<TReadBatch>();
                    batch->first = first;
                    if (first)
                        batch->fields = plan.fields;
                    for (const TFieldDecl& field : plan.fields)
                        batch->columns.push_back(std::make_unique<TColumn>(field.kind));
                    clock.start();
                    const auto columnOf = [&](int f) -> TColumn& { return *batch->columns[size_t(f)]; };
                    while (haveRow && batch->rows < limit && !ch.stop &&
                           (batch->rows == 0 || clock.elapsed() < BatchMilliseconds))
                        batch->rows += ReadRows(*source, plan.feed, columnOf, haveRow,
                                                std::min(256, limit - batch->rows));
                    if (ch.stop)
                        break;
                    const std::lock_guard lock(ch.mutex);
                    ch.batches.push_back(std::move(batch));
                    ch.Announce(receiver);
                    first = false;
                    limit = std::min(limit * 4, LargestBatchRows);
                } while (haveRow && !ch.stop);
                source.reset(); // before the connection closes; a PostgreSQL read cut short is cancelled
            }
        } catch (const EError& e) {
            const auto* dbError = dynamic_cast<const EDatabaseError*>(&e);
            failed = true;
            error = dbError ? dbError->ServerText() : e.Message();
        } catch (const std::exception& e) {
            failed = true;
            error = QString::fromLocal8Bit(e.what());
        }
        const std::lock_guard lock(ch.mutex);
        ch.sqlite = nullptr;
        if (ch.cancel)
            PQfreeCancel(ch.cancel);
        ch.cancel = nullptr;
    }
    const std::lock_guard lock(ch.mutex);
    ch.done = true;
    // A statement broken off on purpose is no failure to show.
    ch.failed = failed && !ch.stop;
    ch.error = error;
    ch.Announce(receiver);
}

TRecordSet* g_shared = nullptr;

void ReleaseShared()
{
    delete g_shared;
    g_shared = nullptr;
}

} // namespace

TRecordSet::TRecordSet(TDatabase* database, QObject* parent)
    : QObject(parent), m_database(database ? database : &TDatabase::Instance()),
      m_dataSet(new TDataSet(this))
{
    m_dataSet->SetCompleter([this] { return WaitUntilComplete(); });
}

TRecordSet::~TRecordSet()
{
    Halt();
}

TField* TRecordSet::AddField(TFieldKind kind, const QString& name, const QString& caption,
                             bool shown, int width)
{
    m_declared = true;
    return m_dataSet->AddField(kind, name, caption, shown, width);
}

void TRecordSet::Load(const QString& sql, const TDBParameters& params)
{
    std::unique_ptr<TRowSource> source = MakeSource(*m_database, sql, params);
    m_dataSet->BeginLoad();
    bool haveRow = source->Next();
    std::vector<TFieldDecl> declared;
    if (m_declared)
        for (int f = 0; f < m_dataSet->FieldCount(); ++f) {
            const TField* field = m_dataSet->Field(f);
            declared.push_back({field->FieldName(), field->Kind(), field->Calculated()});
        }
    const TFieldPlan plan = PlanFields(*source, haveRow, m_declared ? &declared : nullptr);
    if (!m_declared) {
        m_dataSet->ClearFields();
        for (const TFieldDecl& field : plan.fields)
            m_dataSet->AddField(field.kind, field.name, field.name, true, -1);
    }
    const int rows = ReadRows(
        *source, plan.feed, [this](int f) -> TColumn& { return m_dataSet->LoadColumn(f); }, haveRow,
        std::numeric_limits<int>::max());
    source.reset(); // releases the statement, and with it any read lock
    m_dataSet->EndLoad(rows);
}

void TRecordSet::ShowStatementError(const QString& sql, const QString& reason)
{
    ShowInfo(QStringLiteral("SQL语句错误,原文如下:\r\n") + sql +
             QStringLiteral("\r\n\r\n错误提示:\r\n") + reason);
}

int TRecordSet::Open(const QString& sql, const TDBParameters& params)
{
    StopReading();
    m_sqlText = sql;
    m_readComplete = true;
    try {
        try {
            Load(sql, params);
        } catch (const EDatabaseError&) {
            // A read changes nothing, so it runs once more when the connection was found lost
            // (the server restarted) and could be opened again.
            if (!m_database->ReopenIfLost())
                throw;
            Load(sql, params);
        }
    } catch (const EError& e) {
        m_dataSet->Close();
        const auto* dbError = dynamic_cast<const EDatabaseError*>(&e);
        ShowStatementError(sql, dbError ? dbError->ServerText() : e.Message());
    }
    return m_dataSet->RecordCount();
}

void TRecordSet::OpenInBackground(const QString& sql, const TDBParameters& params)
{
    StopReading();
    m_sqlText = sql;
    m_readComplete = false;
    m_dataSet->BeginLoad();
    std::vector<TFieldDecl> declared;
    if (m_declared)
        for (int f = 0; f < m_dataSet->FieldCount(); ++f) {
            const TField* field = m_dataSet->Field(f);
            declared.push_back({field->FieldName(), field->Kind(), field->Calculated()});
        }
    auto channel = std::make_shared<TReadChannel>();
    channel->thread = std::thread(ReadInBackground, channel, this, m_database->ConnectionString(),
                                  m_database->DirectReads(), sql, params, std::move(declared),
                                  m_declared);
    m_channel = std::move(channel);
}

void TRecordSet::OnRowsArrived()
{
    TakeBatches();
}

bool TRecordSet::TakeBatches()
{
    if (!m_channel)
        return true;
    if (m_taking) // called again from a slot of the rows being appended
        return false;
    const std::shared_ptr<TReadChannel> channel = m_channel;
    m_taking = true;
    std::deque<std::unique_ptr<TReadBatch>> batches;
    bool done;
    {
        const std::lock_guard lock(channel->mutex);
        batches.swap(channel->batches);
        channel->posted = false;
        done = channel->done;
    }
    try {
        for (const auto& batch : batches) {
            if (m_channel != channel)
                break; // a slot stopped the reading or opened another statement
            if (!batch->first && !m_dataSet->Active()) {
                // Closed from outside while the rows came: nobody wants the rest.
                m_taking = false;
                StopReading();
                return true;
            }
            if (batch->first && !m_declared) {
                m_dataSet->ClearFields();
                for (const TFieldDecl& field : batch->fields)
                    m_dataSet->AddField(field.kind, field.name, field.name, true, -1);
            }
            for (int f = 0; f < int(batch->columns.size()); ++f)
                m_dataSet->LoadColumn(f).AppendRows(*batch->columns[size_t(f)]);
            if (batch->first)
                m_dataSet->EndLoad(batch->rows);
            else
                m_dataSet->AppendLoaded(batch->rows);
        }
    } catch (...) {
        m_taking = false;
        throw;
    }
    m_taking = false;
    if (m_channel != channel)
        return !m_channel;
    if (!done) {
        if (!batches.empty())
            emit ReadProgress(m_dataSet->HeldCount());
        return false;
    }
    bool failed;
    QString error;
    {
        const std::lock_guard lock(channel->mutex);
        failed = channel->failed;
        error = channel->error;
    }
    Halt();
    if (failed) {
        // As Open does: a list cut short never passes for a whole one.
        m_dataSet->Close();
        emit ReadFinished(false);
        ShowStatementError(m_sqlText, error);
        return true;
    }
    m_readComplete = true;
    m_dataSet->EndGrowing();
    emit ReadFinished(true);
    return true;
}

bool TRecordSet::WaitUntilComplete()
{
    if (!m_channel)
        return true;
    if (m_taking)
        return false;
    const std::shared_ptr<TReadChannel> channel = m_channel;
    TReadWaitService& wait = ReadWait();
    wait.Begin();
    // The wait box may run events, and with them the slot that takes the batches: the reading can
    // end there as well as here.
    while (m_channel == channel && !TakeBatches()) {
        {
            std::unique_lock lock(channel->mutex);
            channel->changed.wait_for(lock, std::chrono::milliseconds(100),
                                      [&] { return !channel->batches.empty() || channel->done; });
        }
        if (!wait.Progress(m_dataSet->HeldCount()))
            break;
    }
    wait.End();
    return !m_channel && m_readComplete;
}

void TRecordSet::Halt()
{
    if (!m_channel)
        return;
    const std::shared_ptr<TReadChannel> channel = std::move(m_channel);
    m_channel.reset();
    channel->stop = true;
    channel->Interrupt();
    if (channel->thread.joinable())
        channel->thread.join();
}

void TRecordSet::StopReading()
{
    if (!m_channel)
        return;
    Halt();
    // The rows that arrived stay; under a sort, those at the end take their places.
    m_dataSet->EndGrowing();
    emit ReadFinished(false);
}

void TRecordSet::DeleteRecord()
{
    if (m_dataSet->Active() && !m_dataSet->IsEmpty())
        m_dataSet->Delete();
}

void TRecordSet::DeleteAll()
{
    m_dataSet->DisableControls();
    try {
        while (m_dataSet->RecordCount() > 0)
            m_dataSet->Delete();
    } catch (...) {
        m_dataSet->EnableControls();
        throw;
    }
    m_dataSet->EnableControls();
}

void TRecordSet::CheckTextWidths() const
{
    for (int i = 0; i < m_dataSet->FieldCount(); ++i) {
        const TField* field = m_dataSet->Field(i);
        if (field->Calculated() || field->Size() <= 0)
            continue;
        // Counted in UTF-16 units, as SQL Server counts nvarchar; PostgreSQL counts characters,
        // never more.
        const qsizetype length = field->AsString().size();
        if (length > field->Size())
            throw EError(QStringLiteral("%1最多只能有 %2 个字符,现在是 %3 个,请改短后再保存.")
                             .arg(field->DisplayLabel())
                             .arg(field->Size())
                             .arg(length),
                         field->FieldName());
    }
}

QString TRecordSet::JoinValues(TField* field, const QString& separator)
{
    if (!m_dataSet->Active() || m_dataSet->IsEmpty())
        return QString();
    m_dataSet->First();
    QString result = field->AsString();
    m_dataSet->Next();
    while (!m_dataSet->Eof()) {
        result += separator + field->AsString();
        m_dataSet->Next();
    }
    return result;
}

void TRecordSet::SetSort(const QString& sortText)
{
    m_dataSet->SetSort(sortText);
}

TRecordSet& SharedRecordSet()
{
    if (!g_shared) {
        g_shared = new TRecordSet;
        if (QCoreApplication::instance())
            qAddPostRoutine(ReleaseShared);
    }
    return *g_shared;
}
