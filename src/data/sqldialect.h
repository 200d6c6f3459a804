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

protected:
    // Rewrites a bracketed identifier; the default keeps the brackets.
    virtual QString Identifier(const QString& name) const { return '[' + name + ']'; }
    // Whether "select top n" must be written as "... limit n".
    virtual bool UsesLimit() const { return true; }
    // What "like" becomes (case-insensitive matching of Latin letters on every server).
    virtual QString LikeKeyword() const { return QStringLiteral("like"); }
};
