/*
 * Converts and encodes values for copying a database between servers. KindOfType sorts declared
 * column types into kinds, Convert reshapes a TValue into the target kind, and the COPY helpers
 * write and read PostgreSQL's text and binary COPY formats field by field. TChecksum sums a hash
 * per row so the two sides can be compared; the SqlServer helpers build batched inserts and
 * identity, drop and rename statements, while StagedStatement and RenameStatement put objects
 * under StagingPrefix and rename them later. WithPasswordFrom and Masked add a password from the
 * environment and hide it for printing.
 */
#include "transfer/copyformat.h"

#include "data/datetimes.h"

#include <QDate>
#include <QHashFunctions>
#include <QRegularExpression>
#include <charconv>
#include <cstring>
#include <limits>
#include <type_traits>
#include <cmath>

namespace CopyFormat {

TKind KindOfType(const QString& declaredType)
{
    // Checks run in order on the trimmed, lowered type and the first match wins: "tinyint" is
    // Integer, "datetime2" DateTime, "decimal(10,2)" Float, "varbinary(max)" Blob, and anything
    // unmatched such as "varchar(50)" is Text.
    const QString t = declaredType.trimmed().toLower();
    if (t.contains(QLatin1String("int")))
        return TKind::Integer;
    if (t.contains(QLatin1String("bool")) || t == QLatin1String("bit"))
        return TKind::Boolean;
    if (t.contains(QLatin1String("date")) || t.contains(QLatin1String("time")))
        return TKind::DateTime;
    if (t.contains(QLatin1String("real")) || t.contains(QLatin1String("floa")) ||
        t.contains(QLatin1String("doub")) || t.contains(QLatin1String("numeric")) ||
        t.contains(QLatin1String("decimal")) || t.contains(QLatin1String("money")))
        return TKind::Float;
    if (t.contains(QLatin1String("blob")) || t.contains(QLatin1String("binary")) ||
        t == QLatin1String("bytea") || t == QLatin1String("image"))
        return TKind::Blob;
    return TKind::Text;
}

namespace {

bool TextToBool(QByteArrayView text, qint64& out)
{
    // The usual spellings are accepted, case-insensitive and after trimming, with "-1" also read
    // as true; any other text is refused.
    const QByteArray t = text.trimmed().toByteArray().toLower();
    if (t == "1" || t == "t" || t == "true" || t == "y" || t == "yes" || t == "-1") {
        out = 1;
        return true;
    }
    if (t == "0" || t == "f" || t == "false" || t == "n" || t == "no") {
        out = 0;
        return true;
    }
    return false;
}

// The shortest text that reads back as the same double: 0.1 stays "0.1" in a text column.
QByteArray FloatText(double v)
{
    // 32 bytes hold the shortest form of any double, so to_chars has room for every value.
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    return QByteArray(buf, end - buf);
}

} // namespace

void AppendInteger(QByteArray& out, qint64 n)
{
    // 24 bytes fit the longest qint64 text, "-9223372036854775808" at 20 characters.
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    out.append(buf, end - buf);
}

void AppendStorageText(QByteArray& out, qint64 ms)
{
    // Floor division into a Julian day and the milliseconds inside it: ms = -1 gives the previous
    // day and inDay = MsPerDay - 1, which prints as 23:59:59.999.
    qint64 day = ms / NaiveTime::MsPerDay;
    qint64 inDay = ms % NaiveTime::MsPerDay;
    if (inDay < 0) {
        --day;
        inDay += NaiveTime::MsPerDay;
    }
    int y = 0, m = 0, d = 0;
    QDate::fromJulianDay(day).getDate(&y, &m, &d);
    if (y < 0 || y > 9999) { // outside what the stored texts can hold: left to Qt's own form
        out += NaiveTime::StorageText(ms).toLatin1();
        return;
    }
    const auto two = [](char* at, int v) {
        at[0] = char('0' + v / 10);
        at[1] = char('0' + v % 10);
    };
    char buf[23];
    // The year is written as two pairs of digits: year 345 becomes "03" and "45".
    two(buf, y / 100);
    two(buf + 2, y % 100);
    buf[4] = '-';
    two(buf + 5, m);
    buf[7] = '-';
    two(buf + 8, d);
    buf[10] = ' ';
    const int seconds = int(inDay / 1000);
    two(buf + 11, seconds / 3600);
    buf[13] = ':';
    two(buf + 14, seconds / 60 % 60);
    buf[16] = ':';
    two(buf + 17, seconds % 60);
    const int millis = int(inDay % 1000);
    // A whole second gives 19 characters; otherwise ".zzz" follows, e.g. 5 ms gives ".005" (0
    // hundreds, then "05").
    if (millis == 0) {
        out.append(buf, 19);
        return;
    }
    buf[19] = '.';
    buf[20] = char('0' + millis / 100);
    two(buf + 21, millis % 100);
    out.append(buf, 23);
}

bool Convert(TValue& value, TKind target, QString& error)
{
    // Null fits every kind and is left as it is.
    if (value.Tag == TValue::Null)
        return true;
    // Every refusal happens before value is touched, so a refused value keeps its old tag and
    // contents.
    const auto refuse = [&](const char* what) {
        error = QString::fromUtf8(what);
        return false;
    };
    switch (target) {
    case TKind::Integer:
        switch (value.Tag) {
        case TValue::Integer:
            return true;
        case TValue::Boolean:
            // A Boolean keeps its number in Int, so only the tag changes.
            value.Tag = TValue::Integer;
            return true;
        case TValue::Float:
            // Only whole values within ±9e18 are taken, inside qint64's range of about ±9.22e18:
            // 3.0 becomes 3, 3.5 is refused.
            if (std::trunc(value.Real) != value.Real || std::fabs(value.Real) > 9.0e18)
                return refuse("不是整数");
            value.SetInt(TValue::Integer, qint64(value.Real));
            return true;
        case TValue::Text: {
            bool ok = false;
            // Surrounding spaces are allowed, so " 42 " reads as 42; "4.2" is refused.
            const qint64 n = QByteArrayView(value.Bytes).trimmed().toLongLong(&ok);
            if (!ok)
                return refuse("不是整数");
            value.SetInt(TValue::Integer, n);
            return true;
        }
        default:
            return refuse("不是整数");
        }
    case TKind::Float:
        switch (value.Tag) {
        case TValue::Float:
            return true;
        case TValue::Integer:
        case TValue::Boolean:
            value.SetReal(double(value.Int));
            return true;
        case TValue::Text: {
            bool ok = false;
            const double d = QByteArrayView(value.Bytes).trimmed().toDouble(&ok);
            if (!ok)
                return refuse("不是数值");
            value.SetReal(d);
            return true;
        }
        default:
            return refuse("不是数值");
        }
    case TKind::Boolean:
        switch (value.Tag) {
        case TValue::Boolean:
            return true;
        case TValue::Integer:
            // Any nonzero integer becomes true: 5 gives 1, 0 gives 0.
            value.SetInt(TValue::Boolean, value.Int != 0);
            return true;
        case TValue::Text: {
            qint64 b = 0;
            if (!TextToBool(value.Bytes, b))
                return refuse("不是逻辑值");
            value.SetInt(TValue::Boolean, b);
            return true;
        }
        default:
            return refuse("不是逻辑值");
        }
    case TKind::DateTime:
        switch (value.Tag) {
        case TValue::DateTime:
            return true;
        case TValue::Text: {
            qint64 ms = 0;
            // What counts as a date text is up to NaiveTime::Parse; a text it rejects is refused
            // here.
            if (!NaiveTime::Parse(QByteArrayView(value.Bytes), ms))
                return refuse("不是日期");
            value.SetInt(TValue::DateTime, ms);
            return true;
        }
        default:
            return refuse("不是日期");
        }
    case TKind::Text:
        switch (value.Tag) {
        case TValue::Text:
            return true;
        // Blob and Text share Bytes, so a blob becomes text by its tag alone, bytes unchanged.
        case TValue::Blob:
            value.Tag = TValue::Text;
            return true;
        case TValue::Integer:
        case TValue::Boolean:
            // Numbers and dates are rendered into Bytes and then reach the common retag below;
            // Null never gets here because it returned first.
            value.Bytes.resize(0);
            AppendInteger(value.Bytes, value.Int);
            break;
        case TValue::Float:
            value.Bytes = FloatText(value.Real);
            break;
        case TValue::DateTime:
            value.Bytes.resize(0);
            AppendStorageText(value.Bytes, value.Int);
            break;
        default:
            break;
        }
        value.Tag = TValue::Text;
        return true;
    case TKind::Blob:
        if (value.Tag == TValue::Blob)
            return true;
        // Only text can become a blob, keeping its bytes; numbers, booleans and dates are refused.
        if (value.Tag == TValue::Text) {
            value.Tag = TValue::Blob;
            return true;
        }
        return refuse("不是二进制数据");
    }
    return true;
}

namespace {

// Qt's hash of the row's bytes (hardware-assisted where the processor has it), then mixed, so
// that the sum of many rows does not cancel out patterns of the plain hash. Both sides of a copy
// are hashed in the same process, which is all a seeded hash needs.
quint64 Hash(const QByteArray& bytes)
{
    quint64 h = quint64(qHashBits(bytes.constData(), size_t(bytes.size()), 0x5bd1e995u));
    // The length is mixed in as well; the shifts and multiplies after it spread each input bit
    // over the whole result.
    h ^= quint64(bytes.size()) * 0x9e3779b97f4a7c15ull;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

void AppendNumber(QByteArray& out, qint64 n)
{
    AppendInteger(out, n);
}

} // namespace

void TChecksum::AddRow(const TRow& row)
{
    QByteArray& b = m_buffer;
    b.resize(0); // keeps its capacity for the next row
    for (const TValue& v : row) {
        // Each value tagged and, for bytes, preceded by its length: ("ab","c") and ("a","bc")
        // must differ.
        switch (v.Tag) {
        case TValue::Null:
            b += 'N';
            break;
        case TValue::Integer:
        case TValue::Boolean:
            b += 'I';
            // Integer and Boolean share the 'I' tag, so true and 1 add the same hash.
            AppendNumber(b, v.Int);
            break;
        case TValue::Float:
            b += 'F';
            // Whole values below 9e15 are written as integers, others to 15 significant digits, so
            // doubles that print alike at 15 digits add the same hash; the 'F' tag still keeps 3.0
            // apart from integer 3.
            if (std::trunc(v.Real) == v.Real && std::fabs(v.Real) < 9.0e15)
                AppendNumber(b, qint64(v.Real));
            else
                b += QByteArray::number(v.Real, 'g', 15);
            break;
        case TValue::DateTime: {
            // To the second: SQL Server keeps milliseconds only in steps of 1/300 s.
            b += 'D';
            // Floored to whole seconds: -1 ms counts as second -1, as 999 ms counts as second 0.
            qint64 seconds = v.Int / 1000;
            if (v.Int % 1000 < 0)
                --seconds;
            AppendNumber(b, seconds);
            break;
        }
        case TValue::Text:
        case TValue::Blob:
            // Text and Blob share 'B', so a text column on one side matches a blob column with the
            // same bytes on the other.
            b += 'B';
            AppendNumber(b, v.Bytes.size());
            b += ':';
            b += v.Bytes;
            break;
        }
        b += ';';
    }
    // Rows are summed, not chained, so the total does not depend on the order rows arrive in; a
    // row added twice adds its hash twice.
    m_sum += Hash(b);
    ++m_rows;
}

QString QuoteName(TDriverKind server, const QString& name)
{
    // SQL Server brackets the name and doubles "]", so a]b becomes [a]]b]; every other server gets
    // double quotes with '"' doubled.
    if (server == TDriverKind::SqlServer) {
        QString n = name;
        n.replace(QLatin1Char(']'), QLatin1String("]]"));
        return QLatin1Char('[') + n + QLatin1Char(']');
    }
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString QuoteNames(TDriverKind server, const QStringList& names)
{
    QStringList quoted;
    quoted.reserve(names.size());
    for (const QString& n : names)
        quoted << QuoteName(server, n);
    // Joined by commas without spaces, e.g. [a],[b].
    return quoted.join(QLatin1Char(','));
}

void AppendCopyField(QByteArray& line, const TValue& value)
{
    // Writes one field in PostgreSQL's COPY text format; no tab is added here between fields.
    switch (value.Tag) {
    case TValue::Null:
        // \N marks a null; SplitCopyLine reads it back as null only when it is the whole field.
        line += "\\N";
        return;
    case TValue::Integer:
        AppendInteger(line, value.Int);
        return;
    case TValue::Boolean:
        line += value.Int ? 't' : 'f';
        return;
    case TValue::Float:
        line += FloatText(value.Real);
        return;
    case TValue::DateTime:
        AppendStorageText(line, value.Int);
        return;
    case TValue::Blob:
        // bytea's hex input, its backslash doubled for COPY.
        line += "\\\\x";
        line += value.Bytes.toHex();
        return;
    case TValue::Text:
        break;
    }
    // Text is copied in runs between the four bytes COPY text treats specially, each of which
    // becomes a backslash escape: a<TAB>b comes out as a, \t, b.
    const char* p = value.Bytes.constData();
    const char* const end = p + value.Bytes.size();
    const char* run = p;
    for (; p != end; ++p) {
        const char c = *p;
        const char* escape = nullptr;
        switch (c) {
        case '\\': escape = "\\\\"; break;
        case '\t': escape = "\\t"; break;
        case '\n': escape = "\\n"; break;
        case '\r': escape = "\\r"; break;
        default: continue;
        }
        line.append(run, p - run);
        line += escape;
        run = p + 1;
    }
    line.append(run, end - run);
}

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Splits one COPY text line at tabs and undoes the escapes. fields and nulls keep their buffers
// from the previous call and are cut to the field count at the end. It fails only on a line ending
// in a lone backslash. For "1<TAB>\N<TAB>a\tb" the result is "1", a null, and "a<TAB>b".
bool SplitCopyLine(QByteArrayView line, std::vector<QByteArray>& fields, std::vector<bool>& nulls)
{
    size_t field = 0;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (true) {
        if (field >= fields.size()) {
            fields.emplace_back();
            nulls.push_back(false);
        }
        QByteArray& out = fields[field];
        out.resize(0);
        nulls[field] = false;
        // \N is null only as the whole field: "\Nx" is read as the escape \N followed by x, giving
        // the text "Nx".
        if (i + 1 < n + 0 && line[i] == '\\' && line[i + 1] == 'N' &&
            (i + 2 == n || line[i + 2] == '\t')) {
            nulls[field] = true;
            i += 2;
        } else {
            // Plain bytes are taken in runs up to the next backslash or tab.
            while (i < n && line[i] != '\t') {
                const char c = line[i];
                if (c != '\\') {
                    const qsizetype start = i;
                    while (i < n && line[i] != '\\' && line[i] != '\t')
                        ++i;
                    out.append(line.data() + start, i - start);
                    continue;
                }
                if (++i >= n)
                    return false;
                const char e = line[i++];
                switch (e) {
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'v': out += '\v'; break;
                // \x takes one or two hex digits, so "\x4" gives byte 4; "\x" with no digit after
                // it gives a plain x.
                case 'x': {
                    int v = 0, digits = 0;
                    while (digits < 2 && i < n && HexDigit(line[i]) >= 0) {
                        v = v * 16 + HexDigit(line[i++]);
                        ++digits;
                    }
                    if (digits == 0)
                        out += 'x';
                    else
                        out += char(v);
                    break;
                }
                default:
                    // Octal takes up to three digits: "\101" gives byte 65.
                    if (e >= '0' && e <= '7') {
                        int v = e - '0', digits = 1;
                        while (digits < 3 && i < n && line[i] >= '0' && line[i] <= '7') {
                            v = v * 8 + (line[i++] - '0');
                            ++digits;
                        }
                        out += char(v);
                    } else {
                        // Any other escaped byte stands for itself, so a doubled backslash gives
                        // one backslash.
                        out += e;
                    }
                }
            }
        }
        ++field;
        // A line ending in a tab gets one more, empty field; an empty line gives one empty,
        // non-null field.
        if (i >= n)
            break;
        ++i; // the tab
    }
    fields.resize(field);
    nulls.resize(field);
    return true;
}

TPgType PgTypeOf(const QString& dataType)
{
    // Only these exact names map to a type; e.g. "timestamp with time zone", "numeric" or "uuid"
    // give Other, which both binary field helpers refuse.
    const QString t = dataType.trimmed().toLower();
    if (t == QLatin1String("smallint"))
        return TPgType::Int2;
    if (t == QLatin1String("integer"))
        return TPgType::Int4;
    if (t == QLatin1String("bigint"))
        return TPgType::Int8;
    if (t == QLatin1String("boolean"))
        return TPgType::Bool;
    if (t == QLatin1String("timestamp without time zone"))
        return TPgType::Timestamp;
    if (t == QLatin1String("date"))
        return TPgType::Date;
    if (t == QLatin1String("real"))
        return TPgType::Float4;
    if (t == QLatin1String("double precision"))
        return TPgType::Float8;
    // Text and bytea share Bytes: either way the field body is the raw bytes.
    if (t == QLatin1String("text") || t == QLatin1String("character varying") ||
        t == QLatin1String("character") || t == QLatin1String("bytea"))
        return TPgType::Bytes;
    return TPgType::Other;
}

namespace {

constexpr char BinarySignature[] = "PGCOPY\n\377\r\n"; // and a zero byte: 11 bytes
// PostgreSQL counts dates from 2000-01-01, the naive milliseconds from the start of the Julian
// days.
constexpr qint64 PgEpochDay = 2451545;
constexpr qint64 PgEpochMs = PgEpochDay * NaiveTime::MsPerDay;

// Writes v most significant byte first: qint16 -1 gives FF FF, qint32 4 gives 00 00 00 04.
template <typename T> void AppendBig(QByteArray& out, T v)
{
    using U = std::make_unsigned_t<T>;
    U u = U(v);
    char buf[sizeof(T)];
    for (int i = int(sizeof(T)) - 1; i >= 0; --i) {
        buf[i] = char(u & 0xff);
        u = U(u >> 8);
    }
    out.append(buf, sizeof(T));
}

// Reads sizeof(T) bytes most significant first; the caller must check that that many bytes are
// there.
template <typename T> T ReadBig(const char* p)
{
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        u = U((u << 8) | quint8(p[i]));
    return T(u);
}

// Rounds toward minus infinity: FloorDiv(-1, 1000) is -1, where -1 / 1000 is 0.
qint64 FloorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if (a % b < 0)
        --q;
    return q;
}

} // namespace

void AppendBinaryHeader(QByteArray& out)
{
    // Signature, flags and extension length make 19 bytes, the length BinaryHeaderLength gives for
    // a header without extension.
    out.append(BinarySignature, 11);
    AppendBig<qint32>(out, 0); // flags: no OIDs
    AppendBig<qint32>(out, 0); // no header extension
}

void AppendBinaryRowStart(QByteArray& out, int fields)
{
    // Each row starts with its field count as a 16-bit number; the trailer below is a count of -1.
    AppendBig<qint16>(out, qint16(fields));
}

void AppendBinaryTrailer(QByteArray& out)
{
    AppendBig<qint16>(out, -1);
}

bool AppendBinaryField(QByteArray& out, const TValue& v, TPgType type)
{
    // Every field is a 32-bit length followed by that many bytes; a null is length -1 with no
    // bytes.
    if (v.Tag == TValue::Null) {
        AppendBig<qint32>(out, -1);
        return true;
    }
    switch (type) {
    case TPgType::Int2:
        // A value that does not fit the column's width is refused rather than cut: 40000 for an
        // Int2 column returns false.
        if (v.Int < -32768 || v.Int > 32767)
            return false;
        AppendBig<qint32>(out, 2);
        AppendBig<qint16>(out, qint16(v.Int));
        return true;
    case TPgType::Int4:
        if (v.Int < std::numeric_limits<qint32>::min() || v.Int > std::numeric_limits<qint32>::max())
            return false;
        AppendBig<qint32>(out, 4);
        AppendBig<qint32>(out, qint32(v.Int));
        return true;
    case TPgType::Int8:
        AppendBig<qint32>(out, 8);
        AppendBig<qint64>(out, v.Int);
        return true;
    case TPgType::Bool:
        AppendBig<qint32>(out, 1);
        out += char(v.Int ? 1 : 0);
        return true;
    case TPgType::Timestamp:
        AppendBig<qint32>(out, 8);
        // Microseconds since the PostgreSQL epoch: v.Int equal to PgEpochMs gives 0, and one
        // second later gives 1,000,000.
        AppendBig<qint64>(out, (v.Int - PgEpochMs) * 1000);
        return true;
    case TPgType::Date:
        AppendBig<qint32>(out, 4);
        // Whole days from the epoch, floored, so a late hour still gives its own day: PgEpochMs -
        // 1 gives day -1.
        AppendBig<qint32>(out, qint32(FloorDiv(v.Int, NaiveTime::MsPerDay) - PgEpochDay));
        return true;
    case TPgType::Float4: {
        // The double is narrowed to float first, so digits beyond float precision are lost in a
        // real column.
        const float f = float(v.Real);
        quint32 bits;
        // The IEEE bits are sent big-endian, like every other number in the binary format.
        memcpy(&bits, &f, 4);
        AppendBig<qint32>(out, 4);
        AppendBig<quint32>(out, bits);
        return true;
    }
    case TPgType::Float8: {
        quint64 bits;
        memcpy(&bits, &v.Real, 8);
        AppendBig<qint32>(out, 8);
        AppendBig<quint64>(out, bits);
        return true;
    }
    case TPgType::Bytes:
        AppendBig<qint32>(out, qint32(v.Bytes.size()));
        out += v.Bytes;
        return true;
    case TPgType::Other:
        break;
    }
    // Other types, like out-of-range integers above, return false.
    return false;
}

// Reads one field at `at` and advances it. The 4-byte length and then the whole body must lie
// before end; `at` moves past the field before the body's size is checked against the type, so a
// wrong length still consumes the field.
bool ReadBinaryField(const char*& at, const char* end, TPgType type, TValue& v)
{
    if (end - at < 4)
        return false;
    const qint32 length = ReadBig<qint32>(at);
    at += 4;
    if (length == -1) {
        v.SetNull();
        return true;
    }
    if (length < 0 || end - at < length)
        return false;
    const char* p = at;
    at += length;
    const auto fixed = [&](qint32 size) { return length == size; };
    switch (type) {
    case TPgType::Int2:
        if (!fixed(2))
            return false;
        v.SetInt(TValue::Integer, ReadBig<qint16>(p));
        return true;
    case TPgType::Int4:
        if (!fixed(4))
            return false;
        v.SetInt(TValue::Integer, ReadBig<qint32>(p));
        return true;
    case TPgType::Int8:
        if (!fixed(8))
            return false;
        v.SetInt(TValue::Integer, ReadBig<qint64>(p));
        return true;
    case TPgType::Bool:
        if (!fixed(1))
            return false;
        v.SetInt(TValue::Boolean, *p != 0);
        return true;
    case TPgType::Timestamp:
        if (!fixed(8))
            return false;
        // Microseconds back to milliseconds, floored, so a sub-millisecond part moves toward the
        // earlier time: -1 µs gives -1 ms.
        v.SetInt(TValue::DateTime, FloorDiv(ReadBig<qint64>(p), 1000) + PgEpochMs);
        return true;
    case TPgType::Date:
        if (!fixed(4))
            return false;
        // Days back to a midnight in milliseconds; both Date and Timestamp come back tagged
        // DateTime.
        v.SetInt(TValue::DateTime, (qint64(ReadBig<qint32>(p)) + PgEpochDay) * NaiveTime::MsPerDay);
        return true;
    case TPgType::Float4: {
        if (!fixed(4))
            return false;
        const quint32 bits = ReadBig<quint32>(p);
        float f;
        memcpy(&f, &bits, 4);
        v.SetReal(double(f));
        return true;
    }
    case TPgType::Float8: {
        if (!fixed(8))
            return false;
        const quint64 bits = ReadBig<quint64>(p);
        double d;
        memcpy(&d, &bits, 8);
        v.SetReal(d);
        return true;
    }
    case TPgType::Bytes:
        v.SetBytes(TValue::Text, p, length); // the caller tells text from binary by the column
        return true;
    case TPgType::Other:
        break;
    }
    return false;
}

qsizetype BinaryHeaderLength(QByteArrayView data)
{
    // The header is the 11-byte signature, a 4-byte flags word and a 4-byte extension length at
    // offset 15, 19 bytes in all, then the extension: with extension 0 the rows start at 19, with
    // 8 at 27. Too short or unmatched data gives -1.
    if (data.size() < 19 || memcmp(data.data(), BinarySignature, 11) != 0)
        return -1;
    const qint32 extension = ReadBig<qint32>(data.data() + 15);
    if (extension < 0 || data.size() < 19 + extension)
        return -1;
    return 19 + extension;
}

int SqlServerBatchRows(int columns)
{
    // 2100 parameters at most per statement; a little is left for the driver's own.
    if (columns > SqlServerMaxColumns)
        return 0;
    // SqlServerMaxColumns divided by the column count, at most 1000 rows and at least 1; zero
    // columns count as one. A table wider than SqlServerMaxColumns gives 0, since not even one row
    // fits.
    return qMax(1, qMin(1000, SqlServerMaxColumns / qMax(1, columns)));
}

QString SqlServerInsert(const QString& table, const QStringList& columns, int rows)
{
    QString marks = QStringLiteral("(");
    for (int i = 0; i < columns.size(); ++i)
        marks += i ? QStringLiteral(",?") : QStringLiteral("?");
    marks += QLatin1Char(')');
    // For table t, columns a and b and rows 2 this gives "insert into [t] ([a],[b]) values
    // (?,?),(?,?)".
    QString sql = QStringLiteral("insert into %1 (%2) values ")
                      .arg(QuoteName(TDriverKind::SqlServer, table),
                           QuoteNames(TDriverKind::SqlServer, columns));
    // Reserves room for each row's marks and its comma at once.
    sql.reserve(sql.size() + rows * (marks.size() + 1));
    for (int r = 0; r < rows; ++r) {
        if (r)
            sql += QLatin1Char(',');
        sql += marks;
    }
    return sql;
}

QString SqlServerIdentityInsert(const QString& table, bool on)
{
    return QStringLiteral("set identity_insert %1 %2")
        .arg(QuoteName(TDriverKind::SqlServer, table), on ? QStringLiteral("on") : QStringLiteral("off"));
}

qint64 SqlServerDateTime(qint64 ms)
{
    qint64 inSecond = ms % 1000;
    if (inSecond < 0)
        inSecond += 1000;
    // Milliseconds within the second, made non-negative first. .998 and .999 become .997, so
    // 59.999 is sent as 59.997 and stays in its second instead of the server's 1/300 s rounding
    // carrying it into the next one.
    return inSecond >= 998 ? ms - (inSecond - 997) : ms;
}

QString SqlServerDropIfExists(const QString& table)
{
    // The quoted name also goes inside a string literal, where a quote is doubled.
    const QString quoted = QuoteName(TDriverKind::SqlServer, table);
    QString literal = quoted;
    literal.replace(QLatin1Char('\''), QLatin1String("''"));
    // For o'k the test reads object_id(N'[o''k]', N'U') and the drop reads drop table [o'k].
    return QStringLiteral("if object_id(N'%1', N'U') is not null drop table %2").arg(literal, quoted);
}

QString StagedStatement(TDriverKind server, const QString& statement)
{
    // Only plain names match, optionally opened by "[": a letter or underscore, then word
    // characters. Quoted, schema-qualified or other names leave the statement unchanged.
    static const QRegularExpression table(
        QStringLiteral(R"(^(\s*create\s+table\s+)(\[?)([A-Za-z_]\w*))"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression index(
        QStringLiteral(R"(^(\s*create\s+(?:unique\s+)?index\s+)(\[?)([A-Za-z_]\w*)(\]?\s+on\s+)(\[?)([A-Za-z_]\w*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = statement;
    QRegularExpressionMatch m = index.match(statement);
    // The table after "on" always gets StagingPrefix; the index name gets it only on PostgreSQL.
    // "create index ix on T(a)" becomes "create index " + name + " on " + StagingPrefix + "T(a)".
    if (m.hasMatch()) {
        const QString name = server == TDriverKind::PostgreSQL ? StagingPrefix + m.captured(3) : m.captured(3);
        return out.replace(0, m.capturedLength(0),
                           m.captured(1) + m.captured(2) + name + m.captured(4) + m.captured(5) +
                               StagingPrefix + m.captured(6));
    }
    m = table.match(statement);
    // "create table T (a int)" becomes "create table " + StagingPrefix + "T (a int)"; only the
    // matched head is replaced and the rest is kept as written.
    if (m.hasMatch())
        return out.replace(0, m.capturedLength(0), m.captured(1) + m.captured(2) + StagingPrefix + m.captured(3));
    return out;
}

QString RenameStatement(TDriverKind server, const QString& staged, const QString& name, const QString& kind)
{
    if (server == TDriverKind::SqlServer) {
        // sp_rename reads its first argument as a (quotable) name and takes the second as it is.
        QString from = QuoteName(server, staged), to = name;
        from.replace(QLatin1Char('\''), QLatin1String("''"));
        to.replace(QLatin1Char('\''), QLatin1String("''"));
        return QStringLiteral("exec sp_rename N'%1', N'%2', N'OBJECT'").arg(from, to);
    }
    // Other servers: alter <kind> <staged> rename to <name>, both names quoted.
    return QStringLiteral("alter %1 %2 rename to %3").arg(kind, QuoteName(server, staged), QuoteName(server, name));
}

QString ColumnType(TDriverKind server, TKind kind)
{
    // Any server other than PostgreSQL and SQL Server gets the last choice in each line: Integer
    // gives integer, Float gives real, Blob gives blob.
    const bool pg = server == TDriverKind::PostgreSQL, ms = server == TDriverKind::SqlServer;
    switch (kind) {
    case TKind::Integer: return pg || ms ? QStringLiteral("bigint") : QStringLiteral("integer");
    case TKind::Float: return pg ? QStringLiteral("double precision") : ms ? QStringLiteral("float") : QStringLiteral("real");
    case TKind::Boolean: return ms ? QStringLiteral("bit") : QStringLiteral("boolean");
    case TKind::DateTime: return pg ? QStringLiteral("timestamp") : QStringLiteral("datetime");
    case TKind::Text: return ms ? QStringLiteral("nvarchar(max)") : QStringLiteral("text");
    case TKind::Blob: return pg ? QStringLiteral("bytea") : ms ? QStringLiteral("varbinary(max)") : QStringLiteral("blob");
    }
    return QStringLiteral("text");
}

QString WithPasswordFrom(const QString& connection, const char* variable)
{
    const TConnectionString cs(connection);
    // A password is added only to a server connection without a Password key, and only when the
    // environment variable is set, even to an empty value.
    if (cs.Driver() == TDriverKind::SQLite || cs.Has(QStringLiteral("Password")) || !qEnvironmentVariableIsSet(variable))
        return connection;
    QString password = qEnvironmentVariable(variable);
    // Quoted with inner quotes doubled, so p"q becomes "p""q"; a ";" is added after the existing
    // text when needed, so "Server=x" gives Server=x;Password="p""q";.
    password = QLatin1Char('"') + password.replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
    QString out = connection.trimmed();
    if (!out.isEmpty() && !out.endsWith(QLatin1Char(';')))
        out += QLatin1Char(';');
    return out + QStringLiteral("Password=") + password + QLatin1Char(';');
}

QString Masked(const QString& connectionString)
{
    const TConnectionString cs(connectionString);
    // A SQLite connection is shown as its data source alone.
    if (cs.Driver() == TDriverKind::SQLite)
        return cs.DataSource();
    // Rebuilt from the values exactly as the connection reads them: a scanner of its own here
    // once ended a value at a different ";" than the parser did and printed the password.
    QStringList parts;
    for (const TConnectionString::TPart& part : cs.Parts()) {
        // Any key that so much as names a password is hidden: a stray ";" before it makes the
        // parser read "junk;Password" as one key, which no connection uses but a reader would.
        const QString lower = part.Key.toLower();
        QString value = part.Value;
        // Other values are quoted again when they hold a ";" or start with a quote, so the printed
        // string splits into the same parts.
        if (lower.contains(QLatin1String("password")) || lower.contains(QLatin1String("pwd")))
            value = QStringLiteral("****");
        else if (value.contains(QLatin1Char(';')) || value.startsWith(QLatin1Char('"')))
            value = QLatin1Char('"') + value.replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
        parts << part.Key + QLatin1Char('=') + value;
    }
    return parts.join(QLatin1Char(';'));
}

} // namespace CopyFormat
