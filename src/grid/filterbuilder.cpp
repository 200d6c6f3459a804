/*
 * Builds a filter from conditions added one at a time. Each condition is kept twice: as filter
 * text made from the field name, an operator and the value, and as a readable line made from the
 * display label and the operator caption. Brackets and connectors are set later by index;
 * Expressions and Lines join each condition's parts, and GetFilterStr strings the expressions
 * together.
 */
#include "grid/filterbuilder.h"

#include "data/dataset.h"

QStringList TFilterBuilder::OperatorCaptions()
{
    return {QStringLiteral("等于"),     QStringLiteral("不等于"),     QStringLiteral("大于"),
            QStringLiteral("小于"),     QStringLiteral("大于等于"),   QStringLiteral("小于等于"),
            QStringLiteral("包含"),     QStringLiteral("不包含"),     QStringLiteral("以...开头"),
            QStringLiteral("不以...开头"), QStringLiteral("以...结尾"), QStringLiteral("不以...结尾")};
}

QString TFilterBuilder::OperatorText(TOperator op)
{
    // The table is indexed by TOperator in the order of OperatorCaptions; the six text-matching
    // operators share "like" and "not like", and Add writes their wildcards.
    static const char* const texts[] = {"=", "<>", ">", "<", ">=", "<=", "like", "not like",
                                        "like", "not like", "like", "not like"};
    return QString::fromLatin1(texts[op]);
}

TFilterBuilder::TValueKind TFilterBuilder::ValueKind(const TDataSet& dataSet, int field)
{
    switch (dataSet.Field(field)->Kind()) {
    case TFieldKind::String:
    case TFieldKind::WideString:
    case TFieldKind::Memo:
        return Text;
    case TFieldKind::Integer:
    case TFieldKind::Float:
        return Number;
    case TFieldKind::Boolean:
        return Boolean;
    case TFieldKind::DateTime:
        return Date;
    default:
        return None;
    }
}

int TFilterBuilder::OperatorCount(const TDataSet& dataSet, int field)
{
    // Counts leading entries of OperatorCaptions: text gets all twelve, numbers and dates the six
    // comparisons, Boolean fields only equal and not equal, and any other kind none.
    switch (ValueKind(dataSet, field)) {
    case Text:
        return 12;
    case Number:
    case Date:
        return 6;
    case Boolean:
        return 2;
    default:
        return 0;
    }
}

void TFilterBuilder::Add(const TDataSet& dataSet, int field, TOperator op, const QString& value,
                         const QString& valueLabel)
{
    const TField* f = dataSet.Field(field);
    QString quoted = value;
    // Single quotes are doubled, so the literal ends only where the code closes it: O'Neil becomes
    // 'O''Neil'.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    QString text = f->FieldName();
    switch (ValueKind(dataSet, field)) {
    case Text:
        switch (op) {
        // For example, Contains with "abc" on field Name gives Name like '%abc%'.
        case Contains: text += QStringLiteral(" like '%") + quoted + QStringLiteral("%'"); break;
        case NotContains: text += QStringLiteral(" not like '%") + quoted + QStringLiteral("%'"); break;
        case BeginsWith: text += QStringLiteral(" like '") + quoted + QStringLiteral("%'"); break;
        case NotBeginsWith: text += QStringLiteral(" not like '") + quoted + QStringLiteral("%'"); break;
        case EndsWith: text += QStringLiteral(" like '%") + quoted + QStringLiteral("'"); break;
        case NotEndsWith: text += QStringLiteral(" not like '%") + quoted + QStringLiteral("'"); break;
        default: text += QLatin1Char(' ') + OperatorText(op) + QStringLiteral(" '") + quoted + QLatin1Char('\'');
        }
        break;
    case Date:
        // The date goes in quotes of its own.
        text += QLatin1Char(' ') + OperatorText(op) + QStringLiteral(" '") + quoted + QLatin1Char('\'');
        break;
    default: {
        // A number or Boolean that is no number would break the filter: it is compared as text.
        bool isNumber = false;
        // " 12 " passes the check and is written as 12 without quotes; "abc" fails and goes in as
        // 'abc'.
        value.trimmed().toDouble(&isNumber);
        text += QLatin1Char(' ') + OperatorText(op) + QLatin1Char(' ') +
                (isNumber ? value.trimmed() : QLatin1Char('\'') + quoted + QLatin1Char('\''));
    }
    }
    const QString caption = OperatorCaptions().at(op);
    const QString shown = QLatin1Char('"') + (valueLabel.isEmpty() ? value : valueLabel) + QLatin1Char('"');
    QString label = f->DisplayLabel();
    // A caption containing "..." takes the quoted value in its place, so 以...开头 with abc reads
    // 以"abc"开头; any other caption is followed by the value, as in 等于"abc".
    label += caption.contains(QLatin1String("...")) ? QString(caption).replace(QLatin1String("..."), shown)
                                                   : caption + shown;
    // A new condition has no bracket and no connector until SetBracket and SetConnector set them.
    m_conditions.push_back({text, label, QString(), QString(), QString()});
}

void TFilterBuilder::Remove(int index)
{
    // An index out of range is ignored, here and in the two setters below.
    if (index >= 0 && index < Count())
        m_conditions.erase(m_conditions.begin() + index);
}

void TFilterBuilder::SetBracket(int index, const QString& bracket)
{
    if (index >= 0 && index < Count())
        m_conditions[size_t(index)].Bracket = bracket;
}

void TFilterBuilder::SetConnector(int index, const QString& connector)
{
    if (index < 0 || index >= Count())
        return;
    TCondition& c = m_conditions[size_t(index)];
    c.Connector = connector;
    // Only " and" and " or", with their leading space, get a label; any other connector stays in
    // the text but shows no label.
    c.ConnectorLabel = connector == QLatin1String(" and") ? QStringLiteral(" 并且")
                       : connector == QLatin1String(" or") ? QStringLiteral(" 或者")
                                                           : QString();
}

QStringList TFilterBuilder::Expressions() const
{
    QStringList out;
    for (const TCondition& c : m_conditions) {
        // "(" goes before the condition's text, and ")" goes after it and before the connector;
        // any other bracket value is dropped.
        if (c.Bracket == QLatin1String("("))
            out << QLatin1Char('(') + c.Text + c.Connector;
        else if (c.Bracket == QLatin1String(")"))
            out << c.Text + QLatin1Char(')') + c.Connector;
        else
            out << c.Text + c.Connector;
    }
    return out;
}

QStringList TFilterBuilder::Lines() const
{
    QStringList out;
    for (const TCondition& c : m_conditions) {
        if (c.Bracket == QLatin1String("("))
            out << QLatin1Char('(') + c.Label + c.ConnectorLabel;
        else if (c.Bracket == QLatin1String(")"))
            out << c.Label + QLatin1Char(')') + c.ConnectorLabel;
        else
            out << c.Label + c.ConnectorLabel;
    }
    return out;
}

QString TFilterBuilder::GetFilterStr() const
{
    QStringList expressions = Expressions();
    if (!expressions.isEmpty()) {
        // A connector with nothing after it is not passed on.
        const QString& last = m_conditions.back().Connector;
        if (!last.isEmpty())
            expressions.last().chop(last.size());
    }
    QString text;
    // Each expression is preceded by a space, so the string starts with one; with no conditions it
    // is empty.
    for (const QString& e : expressions)
        text += QLatin1Char(' ') + e;
    return text;
}
