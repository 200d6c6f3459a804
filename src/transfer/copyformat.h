#pragma once

#include "data/connectionstring.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstring>
#include <vector>

// The pieces of a database copy that do not touch a server: values in one form whatever server
// they came from, the checksum form they are compared in, the quoting of names and the text of
// the statements each server is sent. Kept apart so they can be tried without a server.
namespace CopyFormat {

// What a column holds, decided by its declared type on the target.
enum class TKind : unsigned char { Integer, Float, Boolean, DateTime, Text, Blob };

// The kind of a declared type on any of the three servers ("varchar(50)", "timestamp", "bytea",
// "nvarchar", "bit", ...).
TKind KindOfType(const QString& declaredType);

// One value as read from a source. Integer, Boolean (0 or 1) and DateTime (naive milliseconds,
// see NaiveTime) use Int; Text is UTF-8 and Blob raw bytes in Bytes.
struct TValue {
    enum TTag : unsigned char { Null, Integer, Float, Boolean, DateTime, Text, Blob };
    TTag Tag = Null;
    qint64 Int = 0;
    double Real = 0;
    QByteArray Bytes;

    void SetNull() { Tag = Null; }
    void SetInt(TTag tag, qint64 v) { Tag = tag; Int = v; }
    void SetReal(double v) { Tag = Float; Real = v; }
    void SetBytes(TTag tag, const char* data, qsizetype size)
    {
        Tag = tag;
        // Reuses the row's buffer: no allocation per value once it is large enough.
        Bytes.resize(size);
        if (size)
            memcpy(Bytes.data(), data, size_t(size));
    }
};
using TRow = std::vector<TValue>;

// Turns `value` into the kind of its target column: SQLite keeps dates as texts and booleans as
// integers, PostgreSQL sends everything as text. Returns false (and leaves a message in `error`)
// for a value the target column cannot hold, such as a text that is no date in a date column.
bool Convert(TValue& value, TKind target, QString& error);

// The checksum of a table: the sum of one hash per row, so rows may be read back in any order.
// Each row is hashed in a form no server changes: dates to the second, numbers in their shortest
// form, booleans as 0/1, texts as their UTF-8 bytes, binary values as their bytes.
class TChecksum
{
public:
    void AddRow(const TRow& row);
    quint64 Value() const { return m_sum; }
    qint64 Rows() const { return m_rows; }

private:
    quint64 m_sum = 0;
    qint64 m_rows = 0;
    QByteArray m_buffer;
};

// A name quoted for the server (SQLite and PostgreSQL "name", SQL Server [name]), with the
// quote character doubled inside it, so a name read from a database can never end the quoting.
QString QuoteName(TDriverKind server, const QString& name);
QString QuoteNames(TDriverKind server, const QStringList& names);

// A date-time as SQLite stores it ("yyyy-MM-dd HH:mm:ss", ".zzz" when there are milliseconds),
// appended; made by hand, as a copy writes millions of them.
void AppendStorageText(QByteArray& out, qint64 ms);
// An integer appended in decimal.
void AppendInteger(QByteArray& out, qint64 n);

// PostgreSQL's COPY text format: a field appended with backslash, tab and line breaks escaped;
// and one line split back into its fields (a null field is reported in `nulls`). Returns false
// for a malformed line.
void AppendCopyField(QByteArray& line, const TValue& value);
bool SplitCopyLine(QByteArrayView line, std::vector<QByteArray>& fields, std::vector<bool>& nulls);

// PostgreSQL's binary COPY format, which spares the server parsing dates and numbers from text:
// the column types it can write and read. A table with any other type goes in text format.
enum class TPgType : unsigned char { Other, Int2, Int4, Int8, Bool, Timestamp, Date, Float4, Float8, Bytes };
// The type of a column from information_schema.columns.data_type.
TPgType PgTypeOf(const QString& dataType);
// The signature, flags and header extension that open a binary COPY.
void AppendBinaryHeader(QByteArray& out);
// The number of fields that opens each row, and the trailer after the last row.
void AppendBinaryRowStart(QByteArray& out, int fields);
void AppendBinaryTrailer(QByteArray& out);
// One field, its length first. False (with nothing appended) for a value the type cannot hold,
// such as a number too large for a smallint.
bool AppendBinaryField(QByteArray& out, const TValue& value, TPgType type);
// Reads one field at `at` and moves past it. False for a field cut short or of a length the type
// does not have.
bool ReadBinaryField(const char*& at, const char* end, TPgType type, TValue& value);
// The length of the header at the start of `data`, or -1 when it is no binary COPY header.
qsizetype BinaryHeaderLength(QByteArrayView data);

// SQL Server: rows go in batches of one parameterised insert, as many rows as its limit of 2100
// parameters per statement and 1000 rows per values list allow; 0 for a table with more columns
// than one statement can take (SqlServerMaxColumns), which cannot go in this way at all.
constexpr int SqlServerMaxColumns = 2000;
int SqlServerBatchRows(int columns);
QString SqlServerInsert(const QString& table, const QStringList& columns, int rows);
// The statement that lets explicit values into (on) or out of an identity column.
QString SqlServerIdentityInsert(const QString& table, bool on);
// A date-time (naive milliseconds) as it is bound for a SQL Server datetime column. That type
// keeps milliseconds only in steps of 1/300 s and rounds .998 and .999 up into the next second,
// which would change the second (and the date at midnight); they go in as .997 instead.
qint64 SqlServerDateTime(qint64 ms);
// Drops a table when it exists, in a form every SQL Server version reads.
QString SqlServerDropIfExists(const QString& table);

// A copy to a server loads tables under this prefix and gives them their names only once all
// are loaded and verified, in one transaction: a copy killed on the way leaves nothing under the
// system's names, and the next copy drops what it left.
inline const QString StagingPrefix = QStringLiteral("tesoral_copy_");
// A statement of the schema script ("create table NAME", "create index NAME on TABLE") made to
// create its table under the prefix. PostgreSQL's index names are unique in the whole schema,
// so they take the prefix too there (where the old tables may still hold the real ones).
QString StagedStatement(TDriverKind server, const QString& statement);
// The statement that gives a loaded table (or, on PostgreSQL, an index or sequence of it,
// `kind` "table", "index" or "sequence") its final name.
QString RenameStatement(TDriverKind server, const QString& staged, const QString& name,
                        const QString& kind = QStringLiteral("table"));

// The type of a column added to a target for a column of the source that the system does not
// know, from what the source holds in it.
QString ColumnType(TDriverKind server, TKind kind);

// A server's connection string without a password takes it from the environment `variable`
// (when set), so that it need not stand on a command line, where `ps` and the shell's history
// show it. Any other connection string is returned as it is.
QString WithPasswordFrom(const QString& connection, const char* variable);

// A connection string fit to be printed: the password replaced by asterisks; a SQLite file is
// shown as its path.
QString Masked(const QString& connectionString);

} // namespace CopyFormat
