#pragma once

#include "data/connectionstring.h"

#include <QDate>
#include <QSqlError>
#include <QStringList>
#include <QVariant>
#include <memory>

// A statement ready for one server: its text with positional "?" markers and the parameter name
// that belongs to each marker, in order.
struct TPreparedSql {
    QString Text;
    QStringList ParamOrder;
};

// The system writes each statement once, the way SQL Server reads it: reserved words in brackets,
// "select top n", ":Name" parameters. A dialect rewrites such a statement for its server just
// before it runs, turns parameter values into what the server stores, and writes date literals.
class TSqlDialect
{
public:
    virtual ~TSqlDialect() = default;
    static std::unique_ptr<TSqlDialect> For(TDriverKind kind);

    TPreparedSql Rewrite(const QString& sql) const;
    // The literal of a day (the time of day is dropped) that compares correctly with the stored
    // date-times, so that "<= next day's literal" includes a row stamped at that midnight.
    virtual QString DateLiteral(const QDate& date) const;
    // A parameter value as the server should receive it.
    virtual QVariant BindValue(const QVariant& value) const { return value; }
    // Whether a failed statement was refused for a key already taken.
    virtual bool IsDuplicateKey(const QSqlError& error) const = 0;

    // The dates the system lets users enter: the range of SQL Server's datetime, 1753-01-01 to
    // 9999-12-31. PostgreSQL and SQLite could hold more, but a record must move unchanged from
    // the embedded database to a shared server, and the stored texts have four-digit years. The
    // range still holds 1899-12-30, the date that stands for an empty one.
    static QDate MinDate() { return QDate(1753, 1, 1); }
    static QDate MaxDate() { return QDate(9999, 12, 31); }

protected:
    // Rewrites a bracketed identifier; the default keeps the brackets.
    virtual QString Identifier(const QString& name) const { return '[' + name + ']'; }
    // Whether "select top n" must be written as "... limit n".
    virtual bool UsesLimit() const { return true; }
    // What "like" becomes (case-insensitive matching of Latin letters on every server).
    virtual QString LikeKeyword() const { return QStringLiteral("like"); }
};
