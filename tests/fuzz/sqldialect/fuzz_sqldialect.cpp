// The statement rewriting for SQLite, PostgreSQL and SQL Server. A statement is written once the
// SQL Server way; after rewriting for a server, that server must read the same quoted literals,
// byte for byte, and count as many parameters as the rewriting handed out names for.

#include "fuzzing.h"

#include "data/sqldialect.h"

namespace {

// How a server (or the system, writing its statements) splits a statement's text.
struct TRules {
    const char* name;
    bool brackets;       // [name]
    bool bracketEscape;  // ]] inside [name] is one ]
    bool backticks;      // `name`
    bool nestedComments; // /* /* */ */ is one comment
    bool namedParams;    // :name, @name, $name count as parameters besides ?
};

const TRules System{"the system", true, false, false, false, false};
const TRules SQLite{"SQLite", true, false, true, false, true};
const TRules PostgreSQL{"PostgreSQL", false, false, false, true, false};
const TRules SqlServer{"SQL Server", true, true, false, true, false};

struct TReading {
    QStringList literals; // '...' as written, quotes included
    int params = 0;
    QString foreign;      // outside quotes: a marker the system does not write (?, @, $, ::)
    bool nested = false;  // a block comment holds "/*"
    bool open = false;    // a quote or comment left open at the end
};

bool IsIdent(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Reads up to the closing `close`, a doubled `close` standing for one when `doubled`.
qsizetype QuotedEnd(const QString& s, qsizetype i, QChar close, bool doubled, bool& open)
{
    qsizetype j = i + 1;
    while (j < s.size()) {
        if (s.at(j) == close) {
            if (doubled && j + 1 < s.size() && s.at(j + 1) == close) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    open = true;
    return s.size();
}

TReading Read(const QString& s, const TRules& rules)
{
    TReading r;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        const QChar next = i + 1 < n ? s.at(i + 1) : QChar();
        if (c == QLatin1Char('\'')) {
            const qsizetype end = QuotedEnd(s, i, c, true, r.open);
            r.literals << s.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('"')) {
            i = QuotedEnd(s, i, c, true, r.open);
        } else if (c == QLatin1Char('[') && rules.brackets) {
            i = QuotedEnd(s, i, QLatin1Char(']'), rules.bracketEscape, r.open);
            // "]]" is SQL Server's way to put "]" in a name; the system has no such names.
            if (!rules.bracketEscape && i < n && s.at(i) == QLatin1Char(']'))
                r.foreign += QStringLiteral("]]");
        } else if (c == QLatin1Char('`') && rules.backticks) {
            i = QuotedEnd(s, i, c, true, r.open);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            const qsizetype end = s.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            int depth = 1;
            qsizetype j = i + 2;
            while (j < n && depth > 0) {
                if (s.at(j) == QLatin1Char('*') && j + 1 < n && s.at(j + 1) == QLatin1Char('/')) {
                    --depth;
                    j += 2;
                } else if (s.at(j) == QLatin1Char('/') && j + 1 < n && s.at(j + 1) == QLatin1Char('*')) {
                    r.nested = true;
                    if (rules.nestedComments)
                        ++depth;
                    j += 2;
                } else {
                    ++j;
                }
            }
            r.open = r.open || depth > 0;
            i = j;
        } else if (c == QLatin1Char('?')) {
            ++r.params;
            r.foreign += c;
            ++i;
            while (rules.namedParams && i < n && s.at(i).isDigit())
                ++i;
        } else if ((c == QLatin1Char(':') || c == QLatin1Char('@') || c == QLatin1Char('$')) &&
                   IsIdent(next)) {
            if (rules.namedParams)
                ++r.params;
            if (c != QLatin1Char(':') || next.isDigit())
                r.foreign += c;
            ++i;
            while (i < n && IsIdent(s.at(i)))
                ++i;
        } else if (IsIdent(c)) {
            while (i < n && IsIdent(s.at(i)))
                ++i;
        } else {
            if (c == QLatin1Char(':') && next == QLatin1Char(':'))
                r.foreign += QStringLiteral("::");
            if (c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('@'))
                r.foreign += c;
            ++i;
        }
    }
    return r;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const TReading written = Read(sql, System);
    // The system marks parameters ":Name" only, nests no comments, closes every quote and puts no
    // "]" in a name; other
    // texts are no statement it writes (a server refuses one left open anyway), so there is
    // nothing to compare for them.
    const bool comparable = written.foreign.isEmpty() && !written.nested && !written.open;
    const struct {
        TDriverKind kind;
        const TRules& rules;
    } servers[] = {{TDriverKind::SQLite, SQLite},
                   {TDriverKind::PostgreSQL, PostgreSQL},
                   {TDriverKind::SqlServer, SqlServer}};
    for (const auto& server : servers) {
        const TPreparedSql prepared = TSqlDialect::For(server.kind)->Rewrite(sql);
        if (!comparable)
            continue;
        const TReading read = Read(prepared.Text, server.rules);
        const QString detail = QStringLiteral("server %1\nstatement %2\nrewritten %3")
                                   .arg(server.rules.name, Fuzz::Shown(sql), Fuzz::Shown(prepared.Text));
        Fuzz::Require(read.literals == written.literals, "the server reads the same literals",
                      detail + QStringLiteral("\nwritten %1\nread %2")
                                   .arg(Fuzz::Shown(written.literals.join(QLatin1Char('|'))),
                                        Fuzz::Shown(read.literals.join(QLatin1Char('|')))));
        Fuzz::Require(read.params == prepared.ParamOrder.size(),
                      "the server counts as many parameters as were named",
                      detail + QStringLiteral("\nnamed %1, counted %2")
                                   .arg(prepared.ParamOrder.size())
                                   .arg(read.params));
    }
    return 0;
}
