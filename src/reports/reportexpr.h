#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

// The expressions inside a memo's [ ... ] parts: parsed once when the template is read, evaluated
// per row. Values are QVariants: qint64 and double numbers, QString, bool, QDateTime, QDate, and
// an invalid QVariant for null.

struct TExprNode; // the parsed tree, private to reportexpr.cpp

enum class TSystemVar { Page, TotalPages, Line, Date, Time };
enum class TAggregateKind { Sum, Count, Avg, Min, Max };

// One aggregate call found in an expression, such as SUM(<d."Qty">,MasterData1). The engine
// keeps one accumulator per call, tied to the data band whose rows it counts.
struct TAggregateCall
{
    TAggregateKind kind = TAggregateKind::Sum;
    std::shared_ptr<const TExprNode> argument; // null for COUNT(band)
    QString bandName;                          // the data band named in the call; empty when none
    int id = -1;                               // set by the engine, handed back to AggregateValue
    // The call's third argument: 1 counts rows of invisible bands too, 2 keeps the total running
    // over the whole report instead of restarting with each group.
    int flags = 0;
};

// What an expression asks of the engine while it is evaluated.
class TExprContext
{
public:
    virtual ~TExprContext() = default;
    // The value of a field of a registered data set at its current row. Raises EError when the
    // data set or the field does not exist.
    virtual QVariant FieldValue(const QString& dataSet, const QString& field) = 0;
    // A report variable or data-set-less name: true and the value when known.
    virtual bool Variable(const QString& name, QVariant& value) = 0;
    virtual QVariant SystemValue(TSystemVar var) = 0;
    virtual QVariant AggregateValue(const TAggregateCall& call) = 0;
};

// A raised error while parsing or evaluating: the expression's text and what is wrong with it.
// The engine adds the template's and the object's names before the user sees it.

class TExpression
{
public:
    TExpression() = default;
    // Parses one expression (the text between [ and ]). Raises EError naming the problem.
    static TExpression Parse(const QString& text);

    bool IsNull() const { return !m_root; }
    const QString& Text() const { return m_text; }
    // Raises EError when a name or function is unknown or the operands do not fit.
    QVariant Evaluate(TExprContext& context) const;
    // Evaluates a node of an aggregate call's argument.
    static QVariant Evaluate(const TExprNode& node, TExprContext& context);

    // Aggregate calls inside, in the order written; the engine sets their ids.
    std::vector<TAggregateCall>& Aggregates() { return m_aggregates; }
    const std::vector<TAggregateCall>& Aggregates() const { return m_aggregates; }
    bool Uses(TSystemVar var) const;
    // True when the whole expression is the one system variable `var` ([Page#], [TotalPages#]).
    bool Is(TSystemVar var) const;

private:
    std::shared_ptr<const TExprNode> m_root;
    QString m_text;
    std::vector<TAggregateCall> m_aggregates;
};

// A memo's text split into literal parts and [expression] parts. Brackets inside quoted strings
// and nested brackets ([IIF(a,[b],c)]) belong to the expression.
class TMemoText
{
public:
    struct TPart
    {
        QString literal;        // when expression is null
        TExpression expression;
    };

    // Raises EError naming the expression that does not parse.
    static TMemoText Parse(const QString& text);
    std::vector<TPart>& Parts() { return m_parts; }
    const std::vector<TPart>& Parts() const { return m_parts; }
    bool HasExpressions() const;

private:
    std::vector<TPart> m_parts;
};

// Exact decimal arithmetic for totals: amounts are added as scaled integers, never as doubles.
class TDecimalSum
{
public:
    void Add(const QVariant& value); // numbers and numeric texts; null ignored
    QVariant Value() const;          // qint64 when every value was whole, else double rounded
    int Count() const { return m_count; }
    void Reset();

private:
    __int128 m_units = 0; // value * 10^m_scale
    int m_scale = 0;
    int m_count = 0;
    bool m_overflow = false;
    long double m_fallback = 0;
};
