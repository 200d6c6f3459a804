/*
 * Compiles a filter typed by the operator into a tree of TRowFilter nodes that test the rows of a
 * TDataSet held in memory. TLexer cuts the text into tokens; TParser builds the tree by recursive
 * descent, where "or" binds looser than "and", and "not" and brackets nest. Each leaf condition
 * reads the row's value from the field's column, or through the data set when the field has no
 * column. Texts are compared as UTF-8 bytes, with only the Latin letters A to Z folded to lower
 * case. Any error raises EError naming the reason and the whole filter text.
 */
#include "data/rowfilter.h"

#include "data/dataset.h"
#include "data/datetimes.h"
#include "data/errors.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Only ASCII A to Z are folded, so every other byte, including each byte of a multi-byte UTF-8
// character, compares as it is: 'Q' becomes 'q', and a Chinese character never matches another.
inline unsigned char Fold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Length of the UTF-8 character that starts with `lead`.
inline int CharLength(unsigned char lead)
{
    // Lead bytes 0xC0 to 0xDF give 2, 0xE0 to 0xEF give 3 and 0xF0 to 0xF7 give 4. For example,
    // 0xE4 >> 4 is 0xE, so the length is 3. A continuation byte or an invalid lead counts as 1, so
    // a scan always moves forward.
    if (lead < 0x80)
        return 1;
    if ((lead >> 5) == 0x6)
        return 2;
    if ((lead >> 4) == 0xE)
        return 3;
    if ((lead >> 3) == 0x1E)
        return 4;
    return 1;
}

// Returns -1, 0 or 1 after folding. When one text is a prefix of the other, the shorter sorts
// first ("ab" < "abc"), and an empty view sorts before any text.
int CompareFolded(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = Fold(uchar(a[i])), y = Fold(uchar(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

enum class TOp { Eq, Ne, Lt, Le, Gt, Ge };

// Turns a three-way result into the truth of the operator; for example, Le with c = -1 holds and
// Gt with c = 0 does not.
bool Holds(TOp op, int c)
{
    switch (op) {
    case TOp::Eq:
        return c == 0;
    case TOp::Ne:
        return c != 0;
    case TOp::Lt:
        return c < 0;
    case TOp::Le:
        return c <= 0;
    case TOp::Gt:
        return c > 0;
    case TOp::Ge:
        return c >= 0;
    }
    return false;
}

// ---- tokens ----

struct TToken {
    // End is also what Next returns once only spaces remain. The text holds the name, the literal
    // without its quotes, the number as typed, or the operator.
    enum Kind { End, Name, Text, Number, Op, LParen, RParen } kind = End;
    QString text;
};

class TLexer
{
public:
    // Keeps a reference, not a copy, so the text must outlive the lexer; TRowFilter::Compile's
    // argument does, since the parser lives only during the call.
    explicit TLexer(const QString& source) : m_src(source) {}

    TToken Next()
    {
        while (m_pos < m_src.size() && m_src.at(m_pos).isSpace())
            ++m_pos;
        TToken t;
        if (m_pos >= m_src.size())
            return t;
        const QChar c = m_src.at(m_pos);
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            t.kind = c == QLatin1Char('(') ? TToken::LParen : TToken::RParen;
            ++m_pos;
            return t;
        }
        // Both ' and # open a text. Only a single quote escapes itself by doubling, so 'it''s'
        // gives it's, while a # text simply ends at the next #. Reaching the end of the filter
        // first raises.
        if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            t.kind = TToken::Text;
            ++m_pos;
            for (;;) {
                if (m_pos >= m_src.size())
                    Error(QStringLiteral("引号没有结束"));
                const QChar d = m_src.at(m_pos++);
                if (d == c) {
                    if (c == QLatin1Char('\'') && m_pos < m_src.size() &&
                        m_src.at(m_pos) == QLatin1Char('\'')) {
                        t.text += d;
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                t.text += d;
            }
            return t;
        }
        // [name] and "name" quote a field name up to the next closing character, with no escape,
        // so a name can hold spaces but never its own closing character.
        if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            const qsizetype end = m_src.indexOf(close, m_pos + 1);
            if (end < 0)
                Error(QStringLiteral("字段名没有结束"));
            t.kind = TToken::Name;
            t.text = m_src.mid(m_pos + 1, end - m_pos - 1);
            m_pos = end + 1;
            return t;
        }
        if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) &&
                            m_pos + 1 < m_src.size() && m_src.at(m_pos + 1).isDigit())) {
            const qsizetype start = m_pos++;
            while (m_pos < m_src.size() &&
                   (m_src.at(m_pos).isDigit() || m_src.at(m_pos) == QLatin1Char('.')))
                ++m_pos;
            t.kind = TToken::Number;
            t.text = m_src.mid(start, m_pos - start);
            return t;
        }
        // Keywords (and, or, not, like, is, null, true, false) come out as Name tokens too. The
        // parser tells them from field names by position.
        if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = m_pos;
            while (m_pos < m_src.size() &&
                   (m_src.at(m_pos).isLetterOrNumber() || m_src.at(m_pos) == QLatin1Char('_')))
                ++m_pos;
            t.kind = TToken::Name;
            t.text = m_src.mid(start, m_pos - start);
            return t;
        }
        // The two-character operators are tried before the one-character ones, so "<=" is not read
        // as "<" followed by "=".
        static const char* const ops[] = {"<>", "!=", "<=", ">=", "=", "<", ">"};
        for (const char* op : ops) {
            const QLatin1String s(op);
            if (QStringView(m_src).mid(m_pos).startsWith(s)) {
                t.kind = TToken::Op;
                t.text = s;
                m_pos += s.size();
                return t;
            }
        }
        // Error always throws, so Next never falls off its end without a token.
        Error(QStringLiteral("无法识别的字符 '%1'").arg(c));
    }

    [[noreturn]] void Error(const QString& reason) const
    {
        // The reason and the whole filter text are separated by a line break.
        throw EError(QStringLiteral("过滤条件有误: %1\r\n%2").arg(reason, m_src));
    }

private:
    const QString& m_src;
    qsizetype m_pos = 0;
};

// ---- nodes ----

// "a and b and c ..." (or the same with "or") as one node over all its terms, so a long chain of
// conditions costs no depth when rows are matched or the filter is freed.
using TTerms = std::vector<std::unique_ptr<TRowFilter>>;

bool AllColumnsOnly(const TTerms& terms)
{
    return std::all_of(terms.begin(), terms.end(), [](const auto& t) { return t->ColumnsOnly(); });
}

class TAnd : public TRowFilter
{
public:
    explicit TAnd(TTerms terms) : m_terms(std::move(terms)) {}
    // all_of stops at the first term that fails. The parser builds a TAnd only with two or more
    // terms.
    bool Matches(int row) const override
    {
        return std::all_of(m_terms.begin(), m_terms.end(),
                           [row](const auto& term) { return term->Matches(row); });
    }
    // True only when no term anywhere below reads a field without a column.
    bool ColumnsOnly() const override { return AllColumnsOnly(m_terms); }

private:
    TTerms m_terms;
};

class TOr : public TRowFilter
{
public:
    explicit TOr(TTerms terms) : m_terms(std::move(terms)) {}
    bool Matches(int row) const override
    {
        return std::any_of(m_terms.begin(), m_terms.end(),
                           [row](const auto& term) { return term->Matches(row); });
    }
    bool ColumnsOnly() const override { return AllColumnsOnly(m_terms); }

private:
    TTerms m_terms;
};

class TNot : public TRowFilter
{
public:
    explicit TNot(std::unique_ptr<TRowFilter> a) : m_a(std::move(a)) {}
    bool Matches(int row) const override { return !m_a->Matches(row); }
    bool ColumnsOnly() const override { return m_a->ColumnsOnly(); }

private:
    std::unique_ptr<TRowFilter> m_a;
};

// Base of the conditions on one field: reads the row's value straight from its column, or from
// the calculation for a calculated field.
class TFieldCondition : public TRowFilter
{
public:
    // m_column is null for a field without a column, and then every value goes through the data
    // set.
    bool ColumnsOnly() const override { return m_column != nullptr; }

protected:
    TFieldCondition(const TDataSet& ds, int field)
        : m_ds(ds), m_field(field), m_column(ds.Column(field)),
          m_kind(ds.Field(field)->Kind())
    {
    }
    bool IsNull(int row) const
    {
        return m_column ? m_column->IsNull(row) : m_ds.RowIsNull(row, m_field);
    }
    // The row's value as UTF-8 text (texts as stored, other kinds as shown).
    QByteArrayView TextOf(int row, QByteArray& scratch) const
    {
        // A text field with a column gives a view on the stored bytes without copying. Any other
        // field's shown text is converted into `scratch`, which must outlive the returned view, so
        // each caller declares its own scratch in Matches.
        if (m_column && IsTextKind(m_kind))
            return m_column->Bytes(row);
        scratch = m_ds.RowText(row, m_field).toUtf8();
        return QByteArrayView(scratch);
    }
    const TDataSet& m_ds;
    int m_field;
    const TColumn* m_column;
    TFieldKind m_kind;
};

class TLike : public TFieldCondition
{
public:
    // For example, "%abc%" gives the needle "abc" and a plain search, while "%a_c%" keeps the
    // general LikeMatch. A '*' at either end counts as '%'.
    TLike(const TDataSet& ds, int field, const QString& pattern, bool negate)
        : TFieldCondition(ds, field), m_pattern(pattern.toUtf8()), m_negate(negate)
    {
        // '%text%' without other wildcards is a plain search for the text.
        const QByteArray inner = m_pattern.mid(1, m_pattern.size() - 2);
        if (m_pattern.size() >= 2 && IsAny(m_pattern.front()) && IsAny(m_pattern.back()) &&
            !HasWildcard(inner)) {
            m_contains = true;
            m_needle = inner;
            for (char& c : m_needle) {
                // m_folds becomes true for any Latin letter, upper case (folding changes it) or
                // lower case, because either may meet an upper-case letter in the text.
                m_folds = m_folds || Fold(uchar(c)) != uchar(c) || (c >= 'a' && c <= 'z');
                c = char(Fold(uchar(c)));
            }
        }
    }
    // A null value fails both "like" and "not like". Otherwise `hit != m_negate` turns the result
    // over for "not like".
    bool Matches(int row) const override
    {
        if (IsNull(row))
            return false; // neither like nor not like holds for an empty value
        QByteArray scratch;
        const QByteArrayView text = TextOf(row, scratch);
        const bool hit = m_contains ? Contains(text)
                                    : LikeMatch(text.data(), text.size(), m_pattern.constData(),
                                                m_pattern.size());
        return hit != m_negate;
    }

private:
    static bool IsAny(char c) { return c == '%' || c == '*'; }
    static bool HasWildcard(const QByteArray& s)
    {
        for (char c : s)
            if (c == '%' || c == '*' || c == '_' || c == '?')
                return true;
        return false;
    }
    // An empty needle, from "%%", matches every non-null text. A needle longer than the text never
    // does.
    bool Contains(QByteArrayView text) const
    {
        const qsizetype n = m_needle.size();
        if (n == 0)
            return true;
        if (n > text.size())
            return false;
        const char* needle = m_needle.constData();
        if (!m_folds) {
            // Without Latin letters case plays no part: the bytes are compared as they are. The
            // needle's last byte is looked for first: in Chinese text the first byte of a
            // character is one of a few, the last one of many.
            const char end = needle[n - 1];
            // The search for the last byte starts at index n - 1, so the candidate start at - (n -
            // 1) never lies before the text. With a 3-byte needle it starts at index 2.
            const char* at = text.data() + n - 1;
            const char* const stop = text.data() + text.size();
            while (at < stop) {
                at = static_cast<const char*>(std::memchr(at, end, size_t(stop - at)));
                if (!at)
                    return false;
                if (std::memcmp(at - (n - 1), needle, size_t(n - 1)) == 0)
                    return true;
                ++at;
            }
            return false;
        }
        // With Latin letters, every start is tried, folding the text's bytes against the needle
        // that was folded once in the constructor.
        const unsigned char first = uchar(needle[0]);
        for (qsizetype i = 0; i + n <= text.size(); ++i) {
            if (Fold(uchar(text[i])) != first)
                continue;
            qsizetype k = 1;
            while (k < n && Fold(uchar(text[i + k])) == uchar(needle[k]))
                ++k;
            if (k == n)
                return true;
        }
        return false;
    }
    // The pattern is kept in UTF-8 so that LikeMatch can walk it beside the text's bytes.
    QByteArray m_pattern;
    bool m_negate;
    bool m_contains = false;
    QByteArray m_needle; // case folded
    bool m_folds = false;  // it holds Latin letters
};

// For a text field with a column, an empty stored text counts as null too. So "name is null" also
// matches "", and "is not null" leaves it out.
class TIsNull : public TFieldCondition
{
public:
    TIsNull(const TDataSet& ds, int field, bool negate) : TFieldCondition(ds, field), m_negate(negate)
    {
    }
    bool Matches(int row) const override
    {
        bool empty = IsNull(row);
        if (!empty && m_column && IsTextKind(m_kind))
            empty = m_column->Bytes(row).isEmpty();
        return empty != m_negate;
    }

private:
    bool m_negate;
};

// Built for text kinds and for any kind that is not a number, a Boolean or a date. A null compares
// as an empty text, so "name = ''" matches a null, and "name < 'b'" matches it as well.
class TTextCompare : public TFieldCondition
{
public:
    TTextCompare(const TDataSet& ds, int field, TOp op, const QString& literal)
        : TFieldCondition(ds, field), m_op(op), m_literal(literal.toUtf8())
    {
    }
    bool Matches(int row) const override
    {
        // An empty text and a missing one compare alike.
        QByteArray scratch;
        const QByteArrayView text = IsNull(row) ? QByteArrayView() : TextOf(row, scratch);
        return Holds(m_op, CompareFolded(text, QByteArrayView(m_literal)));
    }

private:
    TOp m_op;
    QByteArray m_literal;
};

// Also serves Boolean fields, with the literal read as 1 or 0. A null matches no operator, "<>"
// included.
class TNumberCompare : public TFieldCondition
{
public:
    TNumberCompare(const TDataSet& ds, int field, TOp op, double literal)
        : TFieldCondition(ds, field), m_op(op), m_literal(literal)
    {
    }
    bool Matches(int row) const override
    {
        if (IsNull(row))
            return false;
        double v;
        if (m_column)
            v = m_kind == TFieldKind::Float ? m_column->Float(row) : double(m_column->Integer(row));
        else
            v = m_ds.RowValue(row, m_field).toDouble();
        return Holds(m_op, v < m_literal ? -1 : (v > m_literal ? 1 : 0));
    }

private:
    TOp m_op;
    double m_literal;
};

// Compares the column's stored integer with the literal as read by NaiveTime::Parse. A field
// without a column is converted through NaiveTime::FromDateTime, so both sides stand on the same
// scale.
class TDateCompare : public TFieldCondition
{
public:
    TDateCompare(const TDataSet& ds, int field, TOp op, qint64 literal)
        : TFieldCondition(ds, field), m_op(op), m_literal(literal)
    {
    }
    bool Matches(int row) const override
    {
        if (IsNull(row))
            return false;
        const qint64 v = m_column ? m_column->Integer(row)
                                  : NaiveTime::FromDateTime(m_ds.RowValue(row, m_field).toDateTime());
        return Holds(m_op, v < m_literal ? -1 : (v > m_literal ? 1 : 0));
    }

private:
    TOp m_op;
    qint64 m_literal;
};

// ---- parser ----

class TParser
{
public:
    // Reads the first token at once, so m_tok always holds the current token not yet consumed.
    TParser(const QString& text, const TDataSet& ds) : m_lexer(text), m_ds(ds) { Advance(); }

    // Anything left after the top-level chain is refused; for example, the stray ")" in "a = 1)".
    std::unique_ptr<TRowFilter> Parse()
    {
        auto result = ParseOr();
        if (m_tok.kind != TToken::End)
            m_lexer.Error(QStringLiteral("多余的内容 \"%1\"").arg(m_tok.text));
        return result;
    }

private:
    void Advance() { m_tok = m_lexer.Next(); }
    // The comparison ignores case, so "AND", "And" and "and" are one keyword.
    bool IsWord(const char* word) const
    {
        return m_tok.kind == TToken::Name && m_tok.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    // "a = 1 or b = 2 and c = 3" becomes TOr[a = 1, TAnd[b = 2, c = 3]]. A single term comes back
    // alone, with no wrapping node.
    std::unique_ptr<TRowFilter> ParseOr()
    {
        TTerms terms;
        terms.push_back(ParseAnd());
        while (IsWord("or")) {
            Advance();
            terms.push_back(ParseAnd());
        }
        if (terms.size() == 1)
            return std::move(terms.front());
        return std::make_unique<TOr>(std::move(terms));
    }
    std::unique_ptr<TRowFilter> ParseAnd()
    {
        TTerms terms;
        terms.push_back(ParseUnary());
        while (IsWord("and")) {
            Advance();
            terms.push_back(ParseUnary());
        }
        if (terms.size() == 1)
            return std::move(terms.front());
        return std::make_unique<TAnd>(std::move(terms));
    }
    // m_depth counts only the open brackets and nots on the current path, and each is decremented
    // when its level returns. A plain condition returns early without touching it, so the 101st
    // nested level raises.
    std::unique_ptr<TRowFilter> ParseUnary()
    {
        // Each bracket and each "not" goes one level deeper into the parser, the matching and the
        // freeing; a filter typed (or pasted) with thousands of them would exhaust the stack.
        if ((IsWord("not") || m_tok.kind == TToken::LParen) && ++m_depth > MaxDepth)
            m_lexer.Error(QStringLiteral("括号或 not 嵌套超过 %1 层").arg(MaxDepth));
        std::unique_ptr<TRowFilter> result;
        if (IsWord("not")) {
            Advance();
            result = std::make_unique<TNot>(ParseUnary());
        } else if (m_tok.kind == TToken::LParen) {
            Advance();
            result = ParseOr();
            if (m_tok.kind != TToken::RParen)
                m_lexer.Error(QStringLiteral("缺少右括号"));
            Advance();
        } else {
            return ParseCondition();
        }
        --m_depth;
        return result;
    }
    // Accepts "field [not] like text", "field is [not] null", "field op null" and "field op
    // literal". The field must exist in the data set when the filter is compiled.
    std::unique_ptr<TRowFilter> ParseCondition()
    {
        if (m_tok.kind != TToken::Name)
            m_lexer.Error(QStringLiteral("此处应为字段名"));
        const TField* field = m_ds.FindField(m_tok.text);
        if (!field)
            m_lexer.Error(QStringLiteral("字段 %1 不存在").arg(m_tok.text));
        const int index = field->Index();
        Advance();

        bool negate = false;
        if (IsWord("not")) {
            negate = true;
            Advance();
            if (!IsWord("like"))
                m_lexer.Error(QStringLiteral("not 之后应为 like"));
        }
        if (IsWord("like")) {
            Advance();
            // A number token is allowed as a pattern, so "code like 12" compares the text "12"
            // exactly.
            if (m_tok.kind != TToken::Text && m_tok.kind != TToken::Number)
                m_lexer.Error(QStringLiteral("like 之后应为带引号的文字"));
            const QString pattern = m_tok.text;
            Advance();
            return std::make_unique<TLike>(m_ds, index, pattern, negate);
        }
        if (IsWord("is")) {
            Advance();
            if (IsWord("not")) {
                negate = true;
                Advance();
            }
            if (!IsWord("null"))
                m_lexer.Error(QStringLiteral("is 之后应为 null"));
            Advance();
            return std::make_unique<TIsNull>(m_ds, index, negate);
        }
        if (m_tok.kind != TToken::Op)
            m_lexer.Error(QStringLiteral("字段 %1 之后应为比较符或 like").arg(field->FieldName()));
        const TOp op = OpOf(m_tok.text);
        Advance();
        // "= null" and "<> null" become the same TIsNull nodes as "is null" and "is not null". Any
        // other operator with null raises.
        if (IsWord("null")) {
            Advance();
            if (op != TOp::Eq && op != TOp::Ne)
                m_lexer.Error(QStringLiteral("null 只能用 = 或 <> 比较"));
            return std::make_unique<TIsNull>(m_ds, index, op == TOp::Ne);
        }
        // true and false arrive as Name tokens whose text is passed on unchanged. A Boolean field
        // converts them, while a text field compares the words as text.
        if (m_tok.kind != TToken::Text && m_tok.kind != TToken::Number && !IsWord("true") &&
            !IsWord("false"))
            m_lexer.Error(QStringLiteral("比较符之后应为数值或带引号的文字"));
        const QString literal = m_tok.text;
        Advance();
        return MakeCompare(*field, op, literal);
    }

    std::unique_ptr<TRowFilter> MakeCompare(const TField& field, TOp op, const QString& literal)
    {
        const int index = field.Index();
        switch (field.Kind()) {
        case TFieldKind::Integer:
        case TFieldKind::Float: {
            bool ok = false;
            const double value = literal.trimmed().toDouble(&ok);
            if (!ok)
                m_lexer.Error(QStringLiteral("\"%1\" 不是数值").arg(literal));
            return std::make_unique<TNumberCompare>(m_ds, index, op, value);
        }
        case TFieldKind::Boolean: {
            const QVariant b = TColumn::Convert(literal, TFieldKind::Boolean);
            if (!b.isValid())
                m_lexer.Error(QStringLiteral("\"%1\" 不是逻辑值").arg(literal));
            return std::make_unique<TNumberCompare>(m_ds, index, op, b.toBool() ? 1 : 0);
        }
        case TFieldKind::DateTime: {
            qint64 ms = 0;
            if (!NaiveTime::Parse(literal, ms))
                m_lexer.Error(QStringLiteral("\"%1\" 不是日期").arg(literal));
            return std::make_unique<TDateCompare>(m_ds, index, op, ms);
        }
        default:
            return std::make_unique<TTextCompare>(m_ds, index, op, literal);
        }
    }

    // Only the lexer's seven operators reach this, and ">=" is the one left for the last return.
    static TOp OpOf(const QString& op)
    {
        if (op == QLatin1String("="))
            return TOp::Eq;
        if (op == QLatin1String("<>") || op == QLatin1String("!="))
            return TOp::Ne;
        if (op == QLatin1String("<"))
            return TOp::Lt;
        if (op == QLatin1String("<="))
            return TOp::Le;
        if (op == QLatin1String(">"))
            return TOp::Gt;
        return TOp::Ge;
    }

    static constexpr int MaxDepth = 100;

    TLexer m_lexer;
    const TDataSet& m_ds;
    TToken m_tok;
    int m_depth = 0;
};

} // namespace

// Tracing pattern "a%c" on text "abbc": 'a' matches, and '%' remembers its start at text index 1.
// 'c' then fails against 'b' twice, each time letting the star absorb one more character. At index
// 3 'c' matches, the text ends with the pattern used up, and the result is true.
bool LikeMatch(const char* text, qsizetype textSize, const char* pattern, qsizetype patternSize)
{
    // Greedy matching with one remembered star, as for shell patterns.
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < textSize) {
        if (p < patternSize) {
            const char pc = pattern[p];
            if (pc == '%' || pc == '*') {
                starP = p++;
                starT = t;
                continue;
            }
            if (pc == '_' || pc == '?') {
                // '_' and '?' take one whole UTF-8 character, so they match a three-byte Chinese
                // character. The step is clamped to the text's end.
                t = std::min(textSize, t + CharLength(uchar(text[t])));
                ++p;
                continue;
            }
            if (Fold(uchar(pc)) == Fold(uchar(text[t]))) {
                ++t;
                ++p;
                continue;
            }
        }
        if (starP < 0)
            return false;
        p = starP + 1;
        // On a mismatch, the last star absorbs one more whole character and matching resumes right
        // after it. Without a star, any mismatch fails.
        starT = std::min(textSize, starT + CharLength(uchar(text[starT])));
        t = starT;
    }
    // Stars left at the end of the pattern match the empty rest of the text; any other pattern
    // left over fails.
    while (p < patternSize && (pattern[p] == '%' || pattern[p] == '*'))
        ++p;
    return p == patternSize;
}

// Errors raise before any node is returned. The nodes keep a reference to `dataSet`, and column
// pointers taken from it now, so the filter must not outlive it.
std::unique_ptr<TRowFilter> TRowFilter::Compile(const QString& text, const TDataSet& dataSet)
{
    TParser parser(text, dataSet);
    return parser.Parse();
}
