/*
 * Parses the report expression language into a tree of shared nodes and evaluates it against a
 * TExprContext, which supplies fields, variables, system values and aggregate results. TParser is
 * a recursive-descent parser that also records each SUM, AVG, MIN, MAX and COUNT call in the
 * expression's aggregate list, in the order written. TEvaluator walks the tree with loose typing:
 * null counts as 0, numeric text as its number, and a date plus a number as a date plus days.
 * TMemoText splits a memo's text into literal runs and bracketed expressions parsed by
 * TExpression. TDecimalSum adds values exactly as scaled 128-bit integers and switches to long
 * double once the exact total no longer fits; failures at every stage raise EError.
 */
#include "reports/reportexpr.h"

#include "data/errors.h"
#include "reports/displayformat.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>
#include <limits>

// ---------------------------------------------------------------------------------------------
// The tree

enum class TNodeKind { Literal, Field, Variable, System, Negate, Not, Binary, Call, Aggregate };
// And and Or are evaluated lazily by TEvaluator::Binary; every other operator evaluates both
// operands before it is applied.
enum class TBinOp { Add, Sub, Mul, Div, IntDiv, Mod, Eq, Ne, Lt, Gt, Le, Ge, And, Or };
// The functions known by name; Functions below maps each one's upper-case name to its entry here
// and to the argument counts a call must have.
enum class TFunc {
    Iif, FormatFloat, FormatDateTime, Copy, Length, Trim, UpperCase, LowerCase, IntToStr,
    FloatToStr, StrToInt, StrToFloat, DateToStr, TimeToStr, Round, Trunc, Abs, Pos, Now
};

// One node of a parsed expression; kind decides which of the fields below mean anything, and a
// node's operands are held as const once built.
struct TExprNode
{
    TNodeKind kind = TNodeKind::Literal;
    QVariant value;           // literal
    QString name;             // data set, variable or function name
    QString field;            // field of a data set
    // Which value a System node asks the context for.
    TSystemVar system = TSystemVar::Page;
    TBinOp op = TBinOp::Add;
    TFunc func = TFunc::Iif;
    int aggregate = -1;       // index into the expression's aggregate calls
    TAggregateKind aggregateKind = TAggregateKind::Sum;
    // An Aggregate node keeps its band and flags beside its index, so it can still be evaluated
    // from the node alone when no aggregate list is at hand.
    QString bandName;
    int flags = 0;
    QString source;           // set on an aggregate's argument: its text, for error messages
    int depth = 1;            // of the subtree, to refuse long chains before evaluation recurses
    // Operands in order: one for Negate, Not and an aggregate with an argument, two for Binary,
    // the call's arguments for Call. Shared, so an aggregate's argument subtree is the same object
    // as its TAggregateCall::argument.
    std::vector<std::shared_ptr<const TExprNode>> args;
};

using TNodePtr = std::shared_ptr<TExprNode>;

namespace {

// Deep enough for any real template; shallow enough that a hostile one cannot exhaust the stack
// of the parser, the evaluator or the tree's destructor.
constexpr int MaxDepth = 200;
// Chains such as a + b + c ... are built in a loop, not by recursion, but are still evaluated
// recursively.
constexpr int MaxTreeDepth = 1000;

// A 200-character expression is shown as its first 120 characters followed by an ellipsis.
QString Shown(const QString& text)
{
    // A long expression would drown the message the user sees.
    return text.size() > 120 ? text.left(120) + QStringLiteral("…") : text;
}

// Every parse and evaluation failure goes through here, so each message starts with the
// expression's text, shortened by Shown, in brackets.
[[noreturn]] void Fail(const QString& text, const QString& what)
{
    throw EError(QStringLiteral("表达式 [%1] %2").arg(Shown(text), what));
}

// A function's upper-case name, its kind and the inclusive range of argument counts its calls may
// have.
struct TFuncInfo
{
    const char* name;
    TFunc func;
    int minArgs, maxArgs;
};

// Searched linearly; callers upper-case the written name first, so IIF, iif and Iif all find the
// same entry.
const TFuncInfo Functions[] = {
    {"IIF", TFunc::Iif, 3, 3},
    {"FORMATFLOAT", TFunc::FormatFloat, 2, 2},
    {"FORMATDATETIME", TFunc::FormatDateTime, 2, 2},
    {"COPY", TFunc::Copy, 3, 3},
    {"LENGTH", TFunc::Length, 1, 1},
    {"TRIM", TFunc::Trim, 1, 1},
    {"UPPERCASE", TFunc::UpperCase, 1, 1},
    {"LOWERCASE", TFunc::LowerCase, 1, 1},
    {"INTTOSTR", TFunc::IntToStr, 1, 1},
    {"FLOATTOSTR", TFunc::FloatToStr, 1, 1},
    {"STRTOINT", TFunc::StrToInt, 1, 1},
    {"STRTOFLOAT", TFunc::StrToFloat, 1, 1},
    {"DATETOSTR", TFunc::DateToStr, 1, 1},
    {"TIMETOSTR", TFunc::TimeToStr, 1, 1},
    {"ROUND", TFunc::Round, 1, 1},
    {"TRUNC", TFunc::Trunc, 1, 1},
    {"ABS", TFunc::Abs, 1, 1},
    {"POS", TFunc::Pos, 2, 2},
    {"NOW", TFunc::Now, 0, 0},
};

// upperName must already be upper case; nullptr when no entry has that name.
const TFuncInfo* FindFunction(const QString& upperName)
{
    for (const TFuncInfo& f : Functions)
        if (upperName == QLatin1String(f.name))
            return &f;
    return nullptr;
}

// Sets kind and returns true only for the five aggregate names; kind is left untouched otherwise.
bool FindAggregate(const QString& upperName, TAggregateKind& kind)
{
    static const std::pair<const char*, TAggregateKind> names[] = {
        {"SUM", TAggregateKind::Sum}, {"AVG", TAggregateKind::Avg},
        {"MIN", TAggregateKind::Min}, {"MAX", TAggregateKind::Max},
        {"COUNT", TAggregateKind::Count}};
    for (const auto& [n, k] : names)
        if (upperName == QLatin1String(n)) {
            kind = k;
            return true;
        }
    return false;
}

// The names include the '#' that ParseName keeps, so PAGE# matches but PAGE does not; DATE and
// TIME have none.
bool FindSystem(const QString& upperName, TSystemVar& var)
{
    static const std::pair<const char*, TSystemVar> names[] = {
        {"PAGE#", TSystemVar::Page}, {"TOTALPAGES#", TSystemVar::TotalPages},
        {"LINE#", TSystemVar::Line}, {"DATE", TSystemVar::Date}, {"TIME", TSystemVar::Time}};
    for (const auto& [n, v] : names)
        if (upperName == QLatin1String(n)) {
            var = v;
            return true;
        }
    return false;
}

// A name starts with a letter or underscore and may go on with digits; isLetter accepts non-Latin
// letters, so Chinese names parse too.
bool IsNameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// ---------------------------------------------------------------------------------------------
// The parser: recursive descent straight over the characters, because '<' starts a field
// reference where an operand is expected and is a comparison everywhere else.

class TParser
{
public:
    // Both references must outlive the parser; each aggregate call met while parsing is appended
    // to aggregates.
    TParser(const QString& text, std::vector<TAggregateCall>& aggregates)
        : m_text(text), m_aggregates(aggregates)
    {
    }

    // Precedence from loosest to tightest: or, and, not, one comparison, + and -, * / div mod,
    // unary - + not, then a primary. Anything left after the top-level expression, as in '1 2', is
    // an error.
    TNodePtr ParseAll()
    {
        TNodePtr root = ParseOr();
        SkipSpace();
        if (!AtEnd())
            Error(m_pos, QStringLiteral("多余的内容"));
        return root;
    }

private:
    const QString& m_text;
    std::vector<TAggregateCall>& m_aggregates;
    qsizetype m_pos = 0;
    // Recursion depth, counted only at ParseOr, ParseNot and ParseUnary, the levels that every
    // kind of nesting passes back through.
    int m_depth = 0;
    // Parentheses and calls opened but not yet closed; only chooses which message is raised when
    // the text ends too early.
    int m_openParens = 0;

    // Raises when entering a level beyond MaxDepth and gives the level back on every exit, an
    // exception included.
    struct TDepthGuard
    {
        TParser& p;
        explicit TDepthGuard(TParser& parser) : p(parser)
        {
            if (++p.m_depth > MaxDepth)
                Fail(p.m_text, QStringLiteral("嵌套过深"));
        }
        ~TDepthGuard() { --p.m_depth; }
    };

    // pos is zero-based and shown one-based, so an error on the first character reports position
    // 1.
    [[noreturn]] void Error(qsizetype pos, const QString& what) const
    {
        Fail(m_text, QStringLiteral("第 %1 个字符处语法错误: %2").arg(pos + 1).arg(what));
    }

    bool AtEnd() const { return m_pos >= m_text.size(); }
    QChar Cur() const { return AtEnd() ? QChar() : m_text[m_pos]; }
    // A null QChar past the end lets look-ahead such as At(m_pos + 2) go without a bounds check.
    QChar At(qsizetype i) const { return i < m_text.size() ? m_text[i] : QChar(); }

    void SkipSpace()
    {
        while (!AtEnd() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    // A keyword operator (and, or, div, mod, not) at the cursor, as a whole word.
    bool Keyword(const char* word)
    {
        SkipSpace();
        const qsizetype n = qsizetype(strlen(word));
        if (m_text.mid(m_pos, n).compare(QLatin1String(word), Qt::CaseInsensitive) != 0)
            return false;
        if (IsNameChar(At(m_pos + n)))
            return false;
        m_pos += n;
        return true;
    }

    // An exact match with no word check, so callers try longer symbols before their prefixes.
    bool Symbol(const char* sym)
    {
        SkipSpace();
        const qsizetype n = qsizetype(strlen(sym));
        if (m_text.mid(m_pos, n) != QLatin1String(sym))
            return false;
        m_pos += n;
        return true;
    }

    // The message says the character is missing when the text has ended, and expected when
    // something else stands there.
    void Expect(char c)
    {
        SkipSpace();
        if (Cur() != QLatin1Char(c)) {
            if (AtEnd())
                Error(m_pos, QStringLiteral("缺少 %1").arg(QLatin1Char(c)));
            Error(m_pos, QStringLiteral("应为 %1").arg(QLatin1Char(c)));
        }
        ++m_pos;
    }

    // Every binary node is built here so its depth is checked as soon as it exists.
    TNodePtr Binary(TBinOp op, TNodePtr a, TNodePtr b)
    {
        auto n = std::make_shared<TExprNode>();
        n->kind = TNodeKind::Binary;
        n->op = op;
        n->args = {std::move(a), std::move(b)};
        return Checked(n);
    }

    // A node is one level deeper than its deepest operand. Chains built by the loops below grow
    // one level per operator without recursing in the parser, so 'a+a+...' with a thousand
    // operators is refused here rather than by MaxDepth.
    TNodePtr Checked(TNodePtr n) const
    {
        for (const auto& a : n->args)
            n->depth = std::max(n->depth, a->depth + 1);
        if (n->depth > MaxTreeDepth)
            Fail(m_text, QStringLiteral("嵌套过深"));
        return n;
    }

    TNodePtr ParseOr()
    {
        TDepthGuard guard(*this);
        TNodePtr left = ParseAnd();
        while (Keyword("or"))
            left = Binary(TBinOp::Or, left, ParseAnd());
        return left;
    }

    // No depth guard: only ParseOr calls this, and it has already counted the level.
    TNodePtr ParseAnd()
    {
        TNodePtr left = ParseNot();
        while (Keyword("and"))
            left = Binary(TBinOp::And, left, ParseNot());
        return left;
    }

    // 'not' met here binds looser than comparison, so 'not a = b' is not (a = b); 'not not x'
    // recurses through this method.
    TNodePtr ParseNot()
    {
        TDepthGuard guard(*this);
        if (Keyword("not")) {
            auto n = std::make_shared<TExprNode>();
            n->kind = TNodeKind::Not;
            n->args = {ParseNot()};
            return Checked(n);
        }
        return ParseComparison();
    }

    // One comparison per level: in 'a < b < c' the '< c' is left over and rejected later.
    // Two-character symbols come first so '<=' is not read as '<' then '='; '<' here is always a
    // comparison because an operand has just been read.
    TNodePtr ParseComparison()
    {
        TNodePtr left = ParseAdditive();
        static const std::pair<const char*, TBinOp> ops[] = {
            {"<>", TBinOp::Ne}, {"<=", TBinOp::Le}, {">=", TBinOp::Ge},
            {"=", TBinOp::Eq},  {"<", TBinOp::Lt},  {">", TBinOp::Gt}};
        for (const auto& [sym, op] : ops)
            if (Symbol(sym))
                return Binary(op, left, ParseAdditive());
        return left;
    }

    // Left-associative and built in a loop: '10 - 3 - 2' becomes (10 - 3) - 2, which gives 5.
    TNodePtr ParseAdditive()
    {
        TNodePtr left = ParseMultiplicative();
        for (;;) {
            if (Symbol("+"))
                left = Binary(TBinOp::Add, left, ParseMultiplicative());
            else if (Symbol("-"))
                left = Binary(TBinOp::Sub, left, ParseMultiplicative());
            else
                return left;
        }
    }

    // div and mod are words, so they go through Keyword and 'a div b' needs the spaces while 'a*b'
    // does not.
    TNodePtr ParseMultiplicative()
    {
        TNodePtr left = ParseUnary();
        for (;;) {
            if (Symbol("*"))
                left = Binary(TBinOp::Mul, left, ParseUnary());
            else if (Symbol("/"))
                left = Binary(TBinOp::Div, left, ParseUnary());
            else if (Keyword("div"))
                left = Binary(TBinOp::IntDiv, left, ParseUnary());
            else if (Keyword("mod"))
                left = Binary(TBinOp::Mod, left, ParseUnary());
            else
                return left;
        }
    }

    // Unary plus is dropped. '-' and 'not' here bind tighter than any binary operator, so '-2 * 3'
    // is (-2) * 3 and '1 + not 0' adds the value of not 0.
    TNodePtr ParseUnary()
    {
        TDepthGuard guard(*this);
        if (Symbol("-")) {
            auto n = std::make_shared<TExprNode>();
            n->kind = TNodeKind::Negate;
            n->args = {ParseUnary()};
            return Checked(n);
        }
        if (Symbol("+"))
            return ParseUnary();
        if (Keyword("not")) {
            auto n = std::make_shared<TExprNode>();
            n->kind = TNodeKind::Not;
            n->args = {ParseUnary()};
            return Checked(n);
        }
        return ParsePrimary();
    }

    // A Literal node; Literal is TExprNode's default kind, so only the value is set.
    static TNodePtr Literal(QVariant v)
    {
        auto n = std::make_shared<TExprNode>();
        n->value = std::move(v);
        return n;
    }

    // Starts on the opening quote; 'it''s' gives it's. An unterminated string reports the position
    // of its opening quote, not of the end.
    QString ParseQuoted(QChar quote)
    {
        const qsizetype start = m_pos;
        ++m_pos;
        QString out;
        for (;;) {
            if (AtEnd())
                Error(start, QStringLiteral("字符串缺少结束的引号"));
            const QChar c = m_text[m_pos++];
            if (c == quote) {
                if (Cur() == quote) { // a doubled quote stands for itself
                    out += c;
                    ++m_pos;
                    continue;
                }
                return out;
            }
            out += c;
        }
    }

    // The caller has checked the first character; a single '#' is taken after the name for the
    // system names.
    QString ParseName()
    {
        const qsizetype start = m_pos;
        while (IsNameChar(Cur()))
            ++m_pos;
        if (Cur() == u'#') // Page#, Line#, TotalPages#
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    // '42' becomes a qint64, '4.2' and '1e3' doubles, and a digit run too long for qint64 a double
    // as well. '1.' stops before the point, since a point must be followed by a digit.
    TNodePtr ParseNumber()
    {
        const qsizetype start = m_pos;
        while (Cur().isDigit())
            ++m_pos;
        bool decimal = false;
        if (Cur() == u'.' && At(m_pos + 1).isDigit()) {
            decimal = true;
            ++m_pos;
            while (Cur().isDigit())
                ++m_pos;
        }
        // An exponent needs a digit, after at most one sign; in '2e' or '2e+' the e is not part of
        // the number and the name check below refuses it.
        if ((Cur() == u'e' || Cur() == u'E')
            && (At(m_pos + 1).isDigit()
                || ((At(m_pos + 1) == u'+' || At(m_pos + 1) == u'-') && At(m_pos + 2).isDigit()))) {
            decimal = true;
            m_pos += 2;
            while (Cur().isDigit())
                ++m_pos;
        }
        // '12abc' is refused rather than read as 12 followed by a name.
        if (IsNameStart(Cur()))
            Error(m_pos, QStringLiteral("数字后面不应有 %1").arg(Cur()));
        const QString digits = m_text.mid(start, m_pos - start);
        if (!decimal) {
            bool ok = false;
            const qint64 v = digits.toLongLong(&ok);
            if (ok)
                return Literal(QVariant::fromValue(v));
        }
        return Literal(digits.toDouble());
    }

    // After a data set's name and its '.': the field, quoted or plain.
    TNodePtr FieldAfterDot(const QString& dataSet)
    {
        auto n = std::make_shared<TExprNode>();
        n->kind = TNodeKind::Field;
        n->name = dataSet;
        if (Cur() == u'"')
            n->field = ParseQuoted(u'"');
        else if (IsNameStart(Cur()) || Cur().isDigit())
            n->field = ParseName();
        else
            Error(m_pos, QStringLiteral("缺少字段名"));
        return n;
    }

    // System names win over a variable of the same name and are matched without regard to case, so
    // <page#> reads the page number.
    TNodePtr NameNode(const QString& name)
    {
        TSystemVar var;
        if (FindSystem(name.toUpper(), var)) {
            auto n = std::make_shared<TExprNode>();
            n->kind = TNodeKind::System;
            n->system = var;
            return n;
        }
        auto n = std::make_shared<TExprNode>();
        n->kind = TNodeKind::Variable;
        n->name = name;
        return n;
    }

    // <d."Name">, <d.Name>, <u_Company>, <Page#>: the text up to the closing '>' outside quotes.
    TNodePtr ParseAngle()
    {
        const qsizetype open = m_pos;
        ++m_pos;
        qsizetype close = m_pos;
        QChar quote;
        for (; close < m_text.size(); ++close) {
            const QChar c = m_text[close];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'>') {
                break;
            }
        }
        if (close >= m_text.size())
            Error(open, QStringLiteral("缺少 >"));
        SkipSpace();
        TNodePtr node;
        // Only the field part may be quoted: <"d".Name> is refused.
        if (Cur() == u'"') {
            Error(m_pos, QStringLiteral("缺少数据集名"));
        } else if (IsNameStart(Cur())) {
            const QString name = ParseName();
            if (Cur() == u'.') {
                ++m_pos;
                node = FieldAfterDot(name);
            } else {
                // Variable names may hold spaces inside the angle brackets.
                while (m_pos < close && Cur() != u'"' && Cur() != u'\'')
                    ++m_pos;
                node = NameNode(m_text.mid(open + 1, m_pos - open - 1).trimmed());
            }
        } else {
            Error(m_pos, QStringLiteral("缺少名称"));
        }
        SkipSpace();
        // Catches trailing text inside the brackets, as in <d.Name x>.
        if (m_pos != close)
            Error(m_pos, QStringLiteral("应为 >"));
        m_pos = close + 1;
        return node;
    }

    // Arguments are full expressions separated by commas; '()' gives an empty list.
    std::vector<TNodePtr> ParseArgs()
    {
        // The '(' is consumed by the caller.
        std::vector<TNodePtr> args;
        ++m_openParens;
        SkipSpace();
        if (Cur() == u')') {
            ++m_pos;
            --m_openParens;
            return args;
        }
        for (;;) {
            args.push_back(ParseOr());
            SkipSpace();
            if (Cur() == u',') {
                ++m_pos;
                continue;
            }
            Expect(')');
            --m_openParens;
            return args;
        }
    }

    // Accepted forms: SUM(expr), SUM(expr, band), SUM(expr, band, flags), and COUNT(band) or
    // COUNT(band, flags), since COUNT takes no expression. The band is a plain or quoted name;
    // flags are unsigned decimal digits.
    TNodePtr ParseAggregate(TAggregateKind kind, const QString& name, qsizetype namePos)
    {
        // Reserve the slot first so that calls are listed in the order written, outer first.
        const int index = int(m_aggregates.size());
        m_aggregates.push_back(TAggregateCall{});
        m_aggregates[index].kind = kind;
        ++m_openParens;
        TNodePtr argument;
        if (kind != TAggregateKind::Count) {
            SkipSpace();
            const qsizetype start = m_pos;
            argument = ParseOr();
            // The argument's own text, for example '<d.Amount> * 2', is kept on its node because
            // that node is later evaluated alone through TExpression::Evaluate(node, context),
            // whose errors name it.
            argument->source = m_text.mid(start, m_pos - start).trimmed();
            SkipSpace();
            if (Cur() == u',')
                ++m_pos;
            else {
                Expect(')');
                --m_openParens;
                return FinishAggregate(index, argument, QString(), 0);
            }
        }
        SkipSpace();
        QString band;
        if (Cur() == u'\'' || Cur() == u'"')
            band = ParseQuoted(Cur());
        else if (IsNameStart(Cur()))
            band = ParseName();
        else if (AtEnd())
            Error(m_pos, QStringLiteral("缺少 )"));
        else
            Error(m_pos, QStringLiteral("%1 缺少数据栏的名称").arg(name));
        SkipSpace();
        int flags = 0;
        if (Cur() == u',') {
            ++m_pos;
            SkipSpace();
            const qsizetype start = m_pos;
            while (Cur().isDigit())
                ++m_pos;
            if (start == m_pos)
                Error(m_pos, QStringLiteral("%1 的第三个参数应为数字").arg(name));
            flags = m_text.mid(start, m_pos - start).toInt();
        }
        Expect(')');
        --m_openParens;
        Q_UNUSED(namePos);
        return FinishAggregate(index, argument, band, flags);
    }

    // Fills the slot reserved in ParseAggregate and builds a node carrying the same kind, band and
    // flags, so the node can stand in for the slot.
    TNodePtr FinishAggregate(int index, TNodePtr argument, const QString& band, int flags)
    {
        TAggregateCall& call = m_aggregates[index];
        call.argument = argument;
        call.bandName = band;
        call.flags = flags;
        auto n = std::make_shared<TExprNode>();
        n->kind = TNodeKind::Aggregate;
        n->aggregate = index;
        n->aggregateKind = call.kind;
        n->bandName = band;
        n->flags = flags;
        if (argument)
            n->args = {argument};
        return Checked(n);
    }

    TNodePtr ParsePrimary()
    {
        SkipSpace();
        if (AtEnd())
            Error(m_pos, m_openParens > 0 ? QStringLiteral("缺少 )")
                                          : QStringLiteral("表达式不完整"));
        const QChar c = Cur();
        if (c.isDigit())
            return ParseNumber();
        if (c == u'\'')
            return Literal(ParseQuoted(u'\''));
        // '[' groups like '(' but must be closed by ']'.
        if (c == u'(' || c == u'[') {
            ++m_pos;
            ++m_openParens;
            TNodePtr inner = ParseOr();
            Expect(c == u'(' ? ')' : ']');
            --m_openParens;
            return inner;
        }
        if (c == u'<')
            return ParseAngle();
        if (c == u'"')
            Error(m_pos, QStringLiteral("双引号只能用于字段名，文字请用单引号"));
        if (!IsNameStart(c))
            Error(m_pos, QStringLiteral("不应出现 %1").arg(c));

        const qsizetype namePos = m_pos;
        const QString name = ParseName();
        const QString upper = name.toUpper();
        // A name followed by '.' and a name or quote is a field written without angle brackets, as
        // d.Name; a '.' followed by anything else stays for later checks to refuse.
        if (Cur() == u'.' && (At(m_pos + 1) == u'"' || IsNameStart(At(m_pos + 1)))) {
            ++m_pos;
            return FieldAfterDot(name);
        }
        SkipSpace();
        TAggregateKind aggregateKind;
        // Aggregate names are tried before functions and require a '('.
        if (FindAggregate(upper, aggregateKind)) {
            if (Cur() != u'(')
                Error(m_pos, QStringLiteral("%1 缺少 (").arg(name));
            ++m_pos;
            return ParseAggregate(aggregateKind, name, namePos);
        }
        const TFuncInfo* info = FindFunction(upper);
        TSystemVar var;
        // A '(' after a name that is neither function nor aggregate means an unknown function,
        // except a system name followed at once by '()', as in Date().
        if (Cur() == u'(' && !info && !(FindSystem(upper, var) && At(m_pos + 1) == u')'))
            Fail(m_text, QStringLiteral("中未知的函数: %1").arg(name));
        // A function with no required arguments, such as Now, may be written without parentheses.
        if (info && (Cur() == u'(' || info->minArgs == 0)) {
            std::vector<TNodePtr> args;
            if (Cur() == u'(') {
                ++m_pos;
                args = ParseArgs();
            }
            if (int(args.size()) < info->minArgs || int(args.size()) > info->maxArgs)
                Error(namePos, QStringLiteral("%1 的参数个数应为 %2").arg(name).arg(info->minArgs));
            auto n = std::make_shared<TExprNode>();
            n->kind = TNodeKind::Call;
            n->func = info->func;
            n->name = name;
            n->args.assign(args.begin(), args.end());
            return Checked(n);
        }
        // A function name that needs arguments but has no '(' after it.
        if (info)
            Error(m_pos, QStringLiteral("%1 缺少 (").arg(name));
        // Reached only when ')' follows at once, as checked above, so both characters are skipped.
        if (Cur() == u'(') { // Date(), Time()
            m_pos += 2;
        }
        return NameNode(name);
    }
};

// ---------------------------------------------------------------------------------------------
// Values

bool IsNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// A ULongLong counts as an integer only up to qint64's maximum; larger ones fall to IsNumber and
// are used as doubles.
bool IsInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UChar:
        return true;
    case QMetaType::ULongLong:
        return v.toULongLong() <= quint64(std::numeric_limits<qint64>::max());
    default:
        return false;
    }
}

bool IsNumber(const QVariant& v)
{
    return IsInteger(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float
        || v.typeId() == QMetaType::ULongLong;
}

bool IsText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray
        || v.typeId() == QMetaType::QChar;
}

bool IsDateLike(const QVariant& v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime
        || v.typeId() == QMetaType::QTime;
}

// A number read from a text: integers stay integers. Empty or other text gives an invalid value.
QVariant NumberFromText(const QString& raw)
{
    // ' 42 ' gives qint64 42 and '4.5' gives 4.5; 'abc', 'inf' and 'nan' give an invalid value,
    // because only finite doubles are kept.
    const QString t = raw.trimmed();
    if (t.isEmpty())
        return {};
    bool ok = false;
    const qint64 i = t.toLongLong(&ok);
    if (ok)
        return QVariant::fromValue(i);
    const double d = t.toDouble(&ok);
    if (ok && std::isfinite(d))
        return d;
    return {};
}

// Evaluates one tree against a context. m_text serves only error messages; m_aggregates, when
// given, is the list that the tree's Aggregate indices refer to.
class TEvaluator
{
public:
    TEvaluator(TExprContext& context, const QString& text,
               const std::vector<TAggregateCall>* aggregates)
        : m_context(context), m_text(text), m_aggregates(aggregates)
    {
    }

    QVariant Eval(const TExprNode& n)
    {
        switch (n.kind) {
        case TNodeKind::Literal:
            return n.value;
        case TNodeKind::Field:
            // Whatever the context returns is used as it is, null included.
            return m_context.FieldValue(n.name, n.field);
        case TNodeKind::Variable: {
            QVariant v;
            if (!m_context.Variable(n.name, v))
                Fail(m_text, QStringLiteral("中未知的变量: %1").arg(n.name));
            return v;
        }
        case TNodeKind::System:
            return System(n.system);
        case TNodeKind::Negate:
            return Negate(Eval(*n.args[0]));
        case TNodeKind::Not:
            return !Truth(Eval(*n.args[0]));
        case TNodeKind::Binary:
            return Binary(n);
        case TNodeKind::Call:
            return Call(n);
        case TNodeKind::Aggregate:
            // The index belongs to the owning expression's list; when the tree is evaluated alone
            // (an aggregate's argument, with no list) the call is rebuilt from the copies kept on
            // the node.
            if (m_aggregates && n.aggregate >= 0 && n.aggregate < int(m_aggregates->size()))
                return m_context.AggregateValue((*m_aggregates)[n.aggregate]);
            else {
                TAggregateCall call;
                call.kind = n.aggregateKind;
                if (!n.args.empty())
                    call.argument = n.args[0];
                call.bandName = n.bandName;
                call.flags = n.flags;
                return m_context.AggregateValue(call);
            }
        }
        return {};
    }

private:
    TExprContext& m_context;
    const QString& m_text;
    const std::vector<TAggregateCall>* m_aggregates;

    QVariant System(TSystemVar var)
    {
        // The context answers first; an invalid answer for Page or Line stays invalid, and only
        // Date and Time fall back to the clock.
        QVariant v = m_context.SystemValue(var);
        // The engine may fix the report's date and time for the whole run; without it, the clock.
        if (!v.isValid() && var == TSystemVar::Date)
            v = QDate::currentDate();
        if (!v.isValid() && var == TSystemVar::Time)
            v = QTime::currentTime();
        return v;
    }

    [[noreturn]] void NotNumber(const QVariant& v)
    {
        Fail(m_text, QStringLiteral("中的值 '%1' 不是数字").arg(DisplayFormat::PlainText(v)));
    }

    // A number operand: null counts as 0, numeric text as its number.
    QVariant Number(const QVariant& v)
    {
        if (IsNull(v))
            return QVariant::fromValue(qint64(0));
        if (IsInteger(v))
            return QVariant::fromValue(v.toLongLong());
        if (IsNumber(v))
            return v.toDouble();
        if (v.typeId() == QMetaType::Bool)
            return QVariant::fromValue(qint64(v.toBool() ? 1 : 0));
        if (IsText(v)) {
            const QVariant n = NumberFromText(v.toString());
            if (n.isValid())
                return n;
        }
        NotNumber(v);
    }

    double Double(const QVariant& v) { return Number(v).toDouble(); }

    // Doubles are rounded half away from zero, so 2.5 gives 3; a magnitude of 9.2e18 or more, just
    // under qint64's limit, or NaN fails the check and raises.
    qint64 Integer(const QVariant& v)
    {
        const QVariant n = Number(v);
        if (n.typeId() == QMetaType::LongLong)
            return n.toLongLong();
        const double d = std::round(n.toDouble());
        if (!(std::fabs(d) < 9.2e18))
            NotNumber(v);
        return qint64(d);
    }

    // Text is read as true or false in any case, as empty for false, or as a number where nonzero
    // is true; any other value raises.
    bool Truth(const QVariant& v)
    {
        if (IsNull(v))
            return false;
        if (v.typeId() == QMetaType::Bool)
            return v.toBool();
        if (IsNumber(v))
            return v.toDouble() != 0;
        if (IsText(v)) {
            const QString t = v.toString().trimmed();
            if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                return true;
            if (t.isEmpty() || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                return false;
            const QVariant n = NumberFromText(t);
            if (n.isValid())
                return n.toDouble() != 0;
        }
        Fail(m_text, QStringLiteral("中的值 '%1' 不是真假值").arg(DisplayFormat::PlainText(v)));
    }

    // The smallest qint64 has no positive counterpart, so its negation becomes a double.
    QVariant Negate(const QVariant& v)
    {
        const QVariant n = Number(v);
        if (n.typeId() == QMetaType::LongLong) {
            const qint64 i = n.toLongLong();
            if (i != std::numeric_limits<qint64>::min())
                return QVariant::fromValue(-i);
        }
        return -n.toDouble();
    }

    // A bare time is placed on the fixed day 1899-12-30, so times compare and subtract as times on
    // one day. Text is tried as ISO, then 'yyyy-MM-dd hh:mm:ss', then an ISO date alone; other
    // values give an invalid QDateTime.
    static QDateTime ToDateTime(const QVariant& v)
    {
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().startOfDay();
        if (v.typeId() == QMetaType::QTime)
            return QDateTime(QDate(1899, 12, 30), v.toTime());
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime();
        if (IsText(v)) {
            const QString t = v.toString().trimmed();
            QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
            if (!dt.isValid())
                dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            if (!dt.isValid()) {
                const QDate d = QDate::fromString(t, Qt::ISODate);
                if (d.isValid())
                    dt = d.startOfDay();
            }
            return dt;
        }
        return {};
    }

    // Adding days to a date, as the templates do with Date + 1.
    QVariant DateArithmetic(const QVariant& date, const QVariant& days, bool subtract)
    {
        // A QDate plus a whole number stays a QDate; Date + 0.5 instead becomes a QDateTime twelve
        // hours (43200000 ms) past midnight, as does any QDateTime or QTime operand.
        const double d = Double(days) * (subtract ? -1 : 1);
        if (date.typeId() == QMetaType::QDate && d == std::trunc(d))
            return date.toDate().addDays(qint64(d));
        return ToDateTime(date).addMSecs(qint64(std::llround(d * 86400000.0)));
    }

    QVariant Arithmetic(TBinOp op, const QVariant& a, const QVariant& b)
    {
        // Tried in this order: '+' with any text operand joins both operands' plain texts, so text
        // wins even over numbers and dates.
        if (op == TBinOp::Add && (IsText(a) || IsText(b)))
            return DisplayFormat::PlainText(a) + DisplayFormat::PlainText(b);
        if ((op == TBinOp::Add || op == TBinOp::Sub) && IsDateLike(a) && !IsDateLike(b))
            return DateArithmetic(a, b, op == TBinOp::Sub);
        if (op == TBinOp::Add && IsDateLike(b) && !IsDateLike(a))
            return DateArithmetic(b, a, false);
        // Two date-like values subtract to days as a double: two datetimes 36 hours apart give
        // 1.5.
        if (op == TBinOp::Sub && IsDateLike(a) && IsDateLike(b))
            return double(ToDateTime(b).msecsTo(ToDateTime(a))) / 86400000.0;

        const QVariant x = Number(a), y = Number(b);
        const bool ints = x.typeId() == QMetaType::LongLong && y.typeId() == QMetaType::LongLong;
        if (op == TBinOp::IntDiv || op == TBinOp::Mod) {
            // Both sides are rounded to integers first, so 7.6 div 2 divides 8 by 2.
            const qint64 i = Integer(x), j = Integer(y);
            if (j == 0)
                Fail(m_text, QStringLiteral("除数为零"));
            // Mod by -1 is always 0, and the quotient is the negation, which avoids the smallest
            // qint64 divided by -1.
            if (j == -1) // the one quotient that does not fit
                return op == TBinOp::Mod ? QVariant::fromValue(qint64(0)) : Negate(x);
            return QVariant::fromValue(op == TBinOp::Mod ? i % j : i / j);
        }
        if (op == TBinOp::Div) {
            // '/' always gives a double, even for two integers: 7 / 2 is 3.5.
            if (y.toDouble() == 0)
                Fail(m_text, QStringLiteral("除数为零"));
            return x.toDouble() / y.toDouble();
        }
        // Integer +, - and * stay qint64 unless they overflow; 9223372036854775807 + 1 then falls
        // through to double arithmetic.
        if (ints) {
            const qint64 i = x.toLongLong(), j = y.toLongLong();
            qint64 r = 0;
            bool overflow = false;
            switch (op) {
            case TBinOp::Add: overflow = __builtin_add_overflow(i, j, &r); break;
            case TBinOp::Sub: overflow = __builtin_sub_overflow(i, j, &r); break;
            default: overflow = __builtin_mul_overflow(i, j, &r); break;
            }
            if (!overflow)
                return QVariant::fromValue(r);
        }
        const double i = x.toDouble(), j = y.toDouble();
        switch (op) {
        case TBinOp::Add: return i + j;
        case TBinOp::Sub: return i - j;
        default: return i * j;
        }
    }

    // -1, 0, 1.
    int Compare(const QVariant& a, const QVariant& b)
    {
        const auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
        const bool aNull = IsNull(a), bNull = IsNull(b);
        if (aNull && bNull)
            return 0;
        const auto numeric = [](const QVariant& v) {
            return IsNumber(v) || v.typeId() == QMetaType::Bool;
        };
        const auto numberOrNull = [&](const QVariant& v) { return IsNull(v) || numeric(v); };
        if ((numeric(a) && numberOrNull(b)) || (numeric(b) && numberOrNull(a))
            || (numeric(a) && IsText(b) && NumberFromText(b.toString()).isValid())
            || (numeric(b) && IsText(a) && NumberFromText(a.toString()).isValid())) {
            const QVariant x = Number(a), y = Number(b);
            if (x.typeId() == QMetaType::LongLong && y.typeId() == QMetaType::LongLong)
                return sign(x.toLongLong(), y.toLongLong());
            return sign(x.toDouble(), y.toDouble());
        }
        if (IsDateLike(a) && IsDateLike(b))
            return sign(ToDateTime(a), ToDateTime(b));
        // All other pairs, null with text included, compare by plain text, case-sensitively, and
        // the result is folded to -1, 0 or 1.
        return sign(QString::compare(DisplayFormat::PlainText(a), DisplayFormat::PlainText(b)), 0);
    }

    QVariant Binary(const TExprNode& n)
    {
        // The right side is evaluated only when needed, so 'x <> 0 and 10 / x > 1' does not divide
        // by zero when x is 0.
        if (n.op == TBinOp::And)
            return Truth(Eval(*n.args[0])) && Truth(Eval(*n.args[1]));
        if (n.op == TBinOp::Or)
            return Truth(Eval(*n.args[0])) || Truth(Eval(*n.args[1]));
        const QVariant a = Eval(*n.args[0]);
        const QVariant b = Eval(*n.args[1]);
        switch (n.op) {
        case TBinOp::Eq: return Compare(a, b) == 0;
        case TBinOp::Ne: return Compare(a, b) != 0;
        case TBinOp::Lt: return Compare(a, b) < 0;
        case TBinOp::Gt: return Compare(a, b) > 0;
        case TBinOp::Le: return Compare(a, b) <= 0;
        case TBinOp::Ge: return Compare(a, b) >= 0;
        default: return Arithmetic(n.op, a, b);
        }
    }

    QString Text(const QVariant& v) { return DisplayFormat::PlainText(v); }

    QVariant Call(const TExprNode& n)
    {
        // Arguments are evaluated only when a case asks for them, each time it asks.
        const auto arg = [&](int i) { return Eval(*n.args[size_t(i)]); };
        switch (n.func) {
        case TFunc::Iif:
            // Only the chosen branch is evaluated, so IIF(x = 0, 0, 10 / x) does not fail on zero.
            return Truth(arg(0)) ? arg(1) : arg(2);
        case TFunc::FormatFloat: {
            const QString fmt = Text(arg(0));
            return DisplayFormat::FormatFloat(fmt, Double(arg(1)));
        }
        case TFunc::FormatDateTime: {
            const QString fmt = Text(arg(0));
            const QVariant v = arg(1);
            if (IsNull(v))
                return QString();
            const QDateTime dt = ToDateTime(v);
            if (!dt.isValid())
                Fail(m_text, QStringLiteral("中的值 '%1' 不是日期").arg(Text(v)));
            return DisplayFormat::FormatDateTime(fmt, dt);
        }
        // Positions are one-based: Copy('abcdef', 2, 3) gives 'bcd', an index below 1 counts as 1,
        // and an index past the end or a count of 0 or less gives ''.
        case TFunc::Copy: {
            const QString s = Text(arg(0));
            qint64 index = Integer(arg(1));
            const qint64 count = Integer(arg(2));
            if (index < 1)
                index = 1;
            if (count <= 0 || index > s.size())
                return QString();
            return s.mid(qsizetype(index - 1), qsizetype(std::min<qint64>(count, s.size())));
        }
        case TFunc::Length:
            // Counts UTF-16 code units, as QString::size does.
            return QVariant::fromValue(qint64(Text(arg(0)).size()));
        case TFunc::Trim:
            return Text(arg(0)).trimmed();
        case TFunc::UpperCase:
            return Text(arg(0)).toUpper();
        case TFunc::LowerCase:
            return Text(arg(0)).toLower();
        case TFunc::IntToStr:
            return QString::number(Integer(arg(0)));
        case TFunc::FloatToStr:
            return Text(Number(arg(0)));
        // Only whole numbers pass: '1.5' raises rather than truncating.
        case TFunc::StrToInt: {
            const QVariant v = arg(0);
            bool ok = false;
            const qint64 i = Text(v).trimmed().toLongLong(&ok);
            if (!ok)
                Fail(m_text, QStringLiteral("中的值 '%1' 不是整数").arg(Text(v)));
            return QVariant::fromValue(i);
        }
        case TFunc::StrToFloat: {
            const QVariant v = arg(0);
            const QVariant num = IsNumber(v) ? v : NumberFromText(Text(v));
            if (!num.isValid())
                NotNumber(v);
            return num.toDouble();
        }
        case TFunc::DateToStr: {
            const QVariant v = arg(0);
            if (IsNull(v))
                return QString();
            const QDateTime dt = ToDateTime(v);
            if (!dt.isValid())
                Fail(m_text, QStringLiteral("中的值 '%1' 不是日期").arg(Text(v)));
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        }
        case TFunc::TimeToStr: {
            const QVariant v = arg(0);
            if (IsNull(v))
                return QString();
            const QDateTime dt = ToDateTime(v);
            if (!dt.isValid())
                Fail(m_text, QStringLiteral("中的值 '%1' 不是时间").arg(Text(v)));
            return dt.time().toString(QStringLiteral("hh:mm:ss"));
        }
        // An integer comes back unchanged. Round(2.5) gives 3 and Round(-2.5) gives -3; a result
        // beyond qint64's range stays a double.
        case TFunc::Round:
        case TFunc::Trunc: {
            const QVariant v = Number(arg(0));
            if (v.typeId() == QMetaType::LongLong)
                return v;
            // Half away from zero: what a reader of a money total expects, unlike banker's
            // rounding.
            const double d = n.func == TFunc::Round ? std::round(v.toDouble())
                                                    : std::trunc(v.toDouble());
            if (std::fabs(d) < 9.2e18)
                return QVariant::fromValue(qint64(d));
            return d;
        }
        case TFunc::Abs: {
            const QVariant v = Number(arg(0));
            // Through Negate, so Abs of the smallest qint64 becomes a double.
            if (v.typeId() == QMetaType::LongLong && v.toLongLong() < 0)
                return Negate(v);
            if (v.typeId() == QMetaType::Double)
                return std::fabs(v.toDouble());
            return v;
        }
        // The needle comes first: Pos('b', 'abc') gives 2, and a missing needle gives 0 because
        // indexOf returns -1.
        case TFunc::Pos:
            return QVariant::fromValue(qint64(Text(arg(1)).indexOf(Text(arg(0))) + 1));
        // Reads the clock at each evaluation; unlike Date and Time, the context is not asked.
        case TFunc::Now:
            return QDateTime::currentDateTime();
        }
        return {};
    }
};

// Searches the whole tree, aggregate arguments included.
bool UsesSystem(const TExprNode& n, TSystemVar var)
{
    if (n.kind == TNodeKind::System && n.system == var)
        return true;
    for (const auto& a : n.args)
        if (UsesSystem(*a, var))
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TExpression TExpression::Parse(const QString& text)
{
    // The parser binds to e's own copies of the text and the aggregate list; the nodes are shared
    // pointers, so moving e on return keeps the tree and the list pointing at the same argument
    // nodes.
    TExpression e;
    e.m_text = text;
    TParser parser(e.m_text, e.m_aggregates);
    e.m_root = parser.ParseAll();
    return e;
}

QVariant TExpression::Evaluate(TExprContext& context) const
{
    // A default-constructed expression has no tree and evaluates to an invalid value.
    if (!m_root)
        return {};
    TEvaluator evaluator(context, m_text, &m_aggregates);
    return evaluator.Eval(*m_root);
}

// For a node taken out of a tree, such as an aggregate's argument; the node's source text names it
// in errors and aggregate indices are ignored.
QVariant TExpression::Evaluate(const TExprNode& node, TExprContext& context)
{
    TEvaluator evaluator(context, node.source, nullptr);
    return evaluator.Eval(node);
}

// True when the value appears anywhere, as in '[Page# + 1]'.
bool TExpression::Uses(TSystemVar var) const
{
    return m_root && UsesSystem(*m_root, var);
}

// True only when the whole expression is that value, as in '[Page#]' and not '[Page# + 1]'.
bool TExpression::Is(TSystemVar var) const
{
    return m_root && m_root->kind == TNodeKind::System && m_root->system == var;
}

// ---------------------------------------------------------------------------------------------

TMemoText TMemoText::Parse(const QString& text)
{
    // 'Total: [<d.Sum>] yuan' gives three parts: the literal 'Total: ', the expression, and the
    // literal ' yuan'.
    TMemoText memo;
    const auto addLiteral = [&memo](const QString& s) {
        if (s.isEmpty())
            return;
        // A literal joins the previous part when that part is a literal too, which happens after
        // an empty '[]' is skipped.
        if (!memo.m_parts.empty() && memo.m_parts.back().expression.IsNull())
            memo.m_parts.back().literal += s;
        else
            memo.m_parts.push_back(TPart{s, {}});
    };
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'[', pos);
        if (open < 0) {
            addLiteral(text.mid(pos));
            break;
        }
        addLiteral(text.mid(pos, open - pos));
        // Brackets nest, so '[IIF(a, [b], c)]' is one expression; brackets inside quotes are not
        // counted.
        int depth = 0;
        QChar quote;
        qsizetype close = open;
        for (; close < text.size(); ++close) {
            const QChar c = text[close];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'\'' || c == u'"') {
                quote = c;
            } else if (c == u'[') {
                ++depth;
            } else if (c == u']' && --depth == 0) {
                break;
            }
        }
        // A '[' with no matching ']' raises and names its one-based position.
        if (close >= text.size())
            throw EError(QStringLiteral("文本“%1”中第 %2 个字符处的 [ 缺少对应的 ]")
                             .arg(Shown(text))
                             .arg(open + 1));
        const QString inner = text.mid(open + 1, close - open - 1);
        // An empty pair prints nothing rather than failing the whole report.
        if (!inner.trimmed().isEmpty())
            memo.m_parts.push_back(TPart{QString(), TExpression::Parse(inner)});
        pos = close + 1;
    }
    return memo;
}

// True when any part holds an expression, false for plain text or an empty memo.
bool TMemoText::HasExpressions() const
{
    for (const TPart& p : m_parts)
        if (!p.expression.IsNull())
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------

namespace {

// A value needing more than 9 decimals after its trailing zeros are dropped, such as 1e-10, is not
// added exactly but moves the sum to long double.
constexpr int MaxSumScale = 9;

__int128 Pow10(int n)
{
    __int128 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// "-12.50", "1.5e-07", "3e+20" as digits times a power of ten. False when the text is no number.
bool ParseDecimal(const QString& raw, __int128& units, int& scale)
{
    const QString t = raw.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    __int128 digits = 0;
    int decimals = 0, count = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit()) {
            if (count >= 36)
                return false;
            digits = digits * 10 + c.digitValue();
            if (digits != 0)
                ++count;
            if (point)
                ++decimals;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    int exponent = 0;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        bool ok = false;
        exponent = t.mid(i + 1).toInt(&ok);
        if (!ok)
            return false;
        i = t.size();
    }
    // Rejects trailing characters and texts without digits such as '.' or '-'; '0' and '0.00' have
    // no nonzero digit but pass through the check for '0'.
    if (i != t.size() || (count == 0 && !t.contains(u'0')))
        return false;
    int s = decimals - exponent;
    // A positive exponent larger than the decimals is multiplied into the digits, still within the
    // 36-digit limit.
    while (s < 0) {
        if (++count > 36)
            return false;
        digits *= 10;
        ++s;
    }
    // Trailing zeros after the point do not make a value less whole.
    while (s > 0 && digits % 10 == 0) {
        digits /= 10;
        --s;
    }
    units = negative ? -digits : digits;
    scale = s;
    return true;
}

// The exact value as the nearest long double, used once the sum leaves exact arithmetic.
long double ToLongDouble(__int128 units, int scale)
{
    return static_cast<long double>(units) / static_cast<long double>(Pow10(scale));
}

} // namespace

// Values are turned into decimal text and summed exactly: 0.1 and 0.2 become 1 and 2 at scale 1,
// total 3 at scale 1, and Value returns 0.3 rather than 0.30000000000000004. Null adds nothing and
// is not counted.
void TDecimalSum::Add(const QVariant& value)
{
    if (IsNull(value))
        return;
    QString text;
    if (IsInteger(value))
        text = QString::number(value.toLongLong());
    else if (value.typeId() == QMetaType::ULongLong)
        text = QString::number(value.toULongLong());
    else if (IsNumber(value))
        text = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    else if (IsText(value))
        text = value.toString();
    else
        throw EError(QStringLiteral("合计的值 '%1' 不是数字").arg(DisplayFormat::PlainText(value)));

    __int128 units = 0;
    int scale = 0;
    if (!ParseDecimal(text, units, scale)) {
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        // A text must parse as a decimal; only a non-text value that parses just as a double, such
        // as inf, nan or 1e300, goes on to the long double.
        if (!ok || IsText(value))
            throw EError(QStringLiteral("合计的值 '%1' 不是数字").arg(text));
        // inf and nan: nothing exact left to keep
        if (!m_overflow) {
            // On the first switch the exact total so far becomes the long double's starting value;
            // from then on every value goes there.
            m_fallback = ToLongDouble(m_units, m_scale);
            m_overflow = true;
        }
        m_fallback += d;
        ++m_count;
        return;
    }
    // m_count counts every non-null value added, whether it is kept exactly or not.
    ++m_count;
    if (!m_overflow && scale <= MaxSumScale) {
        __int128 total = m_units;
        int totalScale = m_scale;
        bool overflow = false;
        // Both sides are brought to the larger scale: 12.5 (125, scale 1) plus 0.03 (3, scale 2)
        // becomes 1250 + 3 = 1253 at scale 2, which is 12.53.
        if (scale > totalScale) {
            overflow = __builtin_mul_overflow(total, Pow10(scale - totalScale), &total);
            totalScale = scale;
        } else if (scale < totalScale) {
            overflow = __builtin_mul_overflow(units, Pow10(totalScale - scale), &units);
        }
        if (!overflow)
            overflow = __builtin_add_overflow(total, units, &total);
        // Keep well inside 128 bits so that a later rescale has room.
        const __int128 limit = Pow10(36);
        if (!overflow && total < limit && total > -limit) {
            m_units = total;
            m_scale = totalScale;
            return;
        }
    }
    if (!m_overflow) {
        m_fallback = ToLongDouble(m_units, m_scale);
        m_overflow = true;
    }
    m_fallback += ToLongDouble(units, scale);
}

QVariant TDecimalSum::Value() const
{
    // Once in long double, the result is a double and no longer exact.
    if (m_overflow)
        return double(m_fallback);
    const __int128 maxInt = std::numeric_limits<qint64>::max();
    // A whole total that fits comes back as qint64, so summing integers keeps an integer.
    if (m_scale == 0 && m_units <= maxInt && m_units >= -maxInt - 1)
        return QVariant::fromValue(qint64(m_units));
    // Through the decimal text, so the double is the nearest one to the exact total.
    __int128 u = m_units < 0 ? -m_units : m_units;
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(u % 10)));
        u /= 10;
    } while (u != 0);
    // Leading zeros let the point be inserted: units 5 at scale 3 give '5', padded to '0005', then
    // '0.005'.
    while (digits.size() <= m_scale)
        digits.prepend(u'0');
    if (m_scale > 0)
        digits.insert(digits.size() - m_scale, u'.');
    if (m_units < 0)
        digits.prepend(u'-');
    return digits.toDouble();
}

// Returns to the empty state: an exact zero, nothing counted, long double mode off.
void TDecimalSum::Reset()
{
    m_units = 0;
    m_scale = 0;
    m_count = 0;
    m_overflow = false;
    m_fallback = 0;
}
