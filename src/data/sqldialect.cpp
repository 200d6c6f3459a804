#include "data/sqldialect.h"

#include "data/datetimes.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

bool IsIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool IsIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The statement as SQLite reads it: brackets are understood as they are, "like" is
// case-insensitive for Latin letters; dates are stored as sortable texts.
class TSQLiteDialect : public TSqlDialect
{
public:
    QString DateLiteral(const QDate& date) const override
    {
        return QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd")) +
               QStringLiteral(" 00:00:00'");
    }
    QVariant BindValue(const QVariant& value) const override
    {
        switch (value.typeId()) {
        case QMetaType::QDateTime:
            return NaiveTime::StorageText(NaiveTime::FromDateTime(value.toDateTime()));
        case QMetaType::QDate:
            return NaiveTime::StorageText(NaiveTime::FromDate(value.toDate()));
        case QMetaType::Bool:
            return value.isNull() ? value : QVariant(int(value.toBool()));
        default:
            return value;
        }
    }
    // Only the extended codes of a taken primary key (1555) or unique value (2067): the plain
    // constraint code 19 stands as well for NOT NULL, CHECK and foreign keys.
    bool IsDuplicateKey(const QSqlError& error) const override
    {
        const QString code = error.nativeErrorCode();
        return code == QLatin1String("1555") || code == QLatin1String("2067");
    }
};

// PostgreSQL folds unquoted names to lower case, and the schema creates them that way; a bracketed
// name becomes a quoted lower-case name.
class TPostgreSQLDialect : public TSqlDialect
{
public:
    QVariant BindValue(const QVariant& value) const override
    {
        // Sent as plain text, the server reads it as the column's type: no time zone sneaks in.
        switch (value.typeId()) {
        case QMetaType::QDateTime:
            return value.isNull() ? QVariant(QMetaType(QMetaType::QString))
                                  : QVariant(value.toDateTime().toString(
                                        QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
        case QMetaType::QDate:
            return value.isNull()
                       ? QVariant(QMetaType(QMetaType::QString))
                       : QVariant(value.toDate().toString(QStringLiteral("yyyy-MM-dd")));
        default:
            return value;
        }
    }
    bool IsDuplicateKey(const QSqlError& error) const override
    {
        return error.nativeErrorCode() == QLatin1String("23505");
    }

protected:
    QString Identifier(const QString& name) const override
    {
        // A quote inside the name is doubled, or the server would end the name there and read
        // the rest of the statement differently.
        QString quoted = name.toLower();
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    QString LikeKeyword() const override { return QStringLiteral("ilike"); }
};

// SQL Server reads the system's statements as they are written.
class TSqlServerDialect : public TSqlDialect
{
public:
    QVariant BindValue(const QVariant& value) const override
    {
        if (value.typeId() == QMetaType::QDate && !value.isNull())
            return QDateTime(value.toDate(), QTime(0, 0));
        return value;
    }
    // Errors 2627 (a primary key or unique constraint) and 2601 (a unique index); not SQLSTATE
    // 23000, which every integrity failure shares. The driver may report the code of the last
    // message only ("The statement has been terminated", 3621), so the server's own words for
    // both errors count too.
    bool IsDuplicateKey(const QSqlError& error) const override
    {
        static const QRegularExpression number(QStringLiteral("\\d+"));
        for (auto it = number.globalMatch(error.nativeErrorCode()); it.hasNext();) {
            const QString code = it.next().captured();
            if (code == QLatin1String("2627") || code == QLatin1String("2601"))
                return true;
        }
        return error.databaseText().contains(QLatin1String("Cannot insert duplicate key"),
                                             Qt::CaseInsensitive);
    }

protected:
    bool UsesLimit() const override { return false; }
};

} // namespace

std::unique_ptr<TSqlDialect> TSqlDialect::For(TDriverKind kind)
{
    switch (kind) {
    case TDriverKind::SQLite:
        return std::make_unique<TSQLiteDialect>();
    case TDriverKind::PostgreSQL:
        return std::make_unique<TPostgreSQLDialect>();
    default:
        return std::make_unique<TSqlServerDialect>();
    }
}

QString TSqlDialect::DateLiteral(const QDate& date) const
{
    return QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}

TPreparedSql TSqlDialect::Rewrite(const QString& sql) const
{
    TPreparedSql out;
    QString& text = out.Text;
    text.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    QString limit;        // "top n" moved to the end as "limit n"
    int wordsSeen = 0;    // words outside literals, to find "select [distinct] top n"
    bool afterSelect = false;

    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quoted text or name is copied as it stands; a doubled quote stays inside.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            text += sql.mid(i, j + 1 - i);
            i = j + 1;
            afterSelect = false;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? n : end;
            text += sql.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            text += sql.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('[')) {
            const qsizetype end = sql.indexOf(QLatin1Char(']'), i + 1);
            if (end > i) {
                text += Identifier(sql.mid(i + 1, end - i - 1));
                i = end + 1;
                ++wordsSeen;
                afterSelect = false;
                continue;
            }
        }
        if (c == QLatin1Char(':')) {
            if (i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {
                text += QLatin1String("::");
                i += 2;
                continue;
            }
            if (i + 1 < n && IsIdentStart(sql.at(i + 1))) {
                qsizetype j = i + 1;
                while (j < n && IsIdentChar(sql.at(j)))
                    ++j;
                out.ParamOrder << sql.mid(i + 1, j - i - 1);
                text += QLatin1Char('?');
                i = j;
                afterSelect = false;
                continue;
            }
        }
        if (IsIdentStart(c)) {
            qsizetype j = i;
            while (j < n && IsIdentChar(sql.at(j)))
                ++j;
            const QString word = sql.mid(i, j - i);
            const QString lower = word.toLower();
            ++wordsSeen;
            if (wordsSeen == 1 && lower == QLatin1String("select")) {
                afterSelect = true;
                text += word;
                i = j;
                continue;
            }
            if (afterSelect && lower == QLatin1String("distinct")) {
                text += word;
                i = j;
                continue;
            }
            if (afterSelect && lower == QLatin1String("top") && UsesLimit()) {
                // "top n": keep the number for the end of the statement.
                qsizetype k = j;
                while (k < n && sql.at(k).isSpace())
                    ++k;
                qsizetype m = k;
                while (m < n && sql.at(m).isDigit())
                    ++m;
                if (m > k) {
                    limit = sql.mid(k, m - k);
                    while (m < n && sql.at(m).isSpace())
                        ++m;
                    i = m;
                    afterSelect = false;
                    continue;
                }
            }
            afterSelect = false;
            text += lower == QLatin1String("like") ? LikeKeyword() : word;
            i = j;
            continue;
        }
        if (!c.isSpace())
            afterSelect = false;
        text += c;
        ++i;
    }
    if (!limit.isEmpty()) {
        while (!text.isEmpty() && (text.back().isSpace() || text.back() == QLatin1Char(';')))
            text.chop(1);
        text += QStringLiteral(" limit ") + limit;
    }
    return out;
}
