#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class TDataSet;

// The conditions of the filter and find dialog, and the filter text they make. Values are written
// as data: a quote in a value is doubled, so it cannot end the text early.
class TFilterBuilder
{
public:
    enum TOperator { Equal, NotEqual, Greater, Less, GreaterEqual, LessEqual, Contains,
                     NotContains, BeginsWith, NotBeginsWith, EndsWith, NotEndsWith };
    enum TValueKind { Text, Number, Boolean, Date, None };

    struct TCondition {
        QString Text;      // Name like '%abc%'
        QString Label;     // 用户名称包含"abc"
        QString Bracket;   // "(", ")" or empty
        QString Connector; // " and", " or" or empty
        QString ConnectorLabel;
    };

    static QStringList OperatorCaptions();
    static QString OperatorText(TOperator op); // "=", "like", ...
    // How many operators a field offers (12 for texts, 6 for numbers and dates, 2 for Booleans,
    // 0 for binary fields).
    static int OperatorCount(const TDataSet& dataSet, int field);
    static TValueKind ValueKind(const TDataSet& dataSet, int field);

    // Adds "field operator value"; `valueLabel` is what the label shows (a Boolean option's
    // caption), the value itself otherwise.
    void Add(const TDataSet& dataSet, int field, TOperator op, const QString& value,
             const QString& valueLabel = QString());
    void Remove(int index);
    void SetBracket(int index, const QString& bracket);
    void SetConnector(int index, const QString& connector); // " and", " or" or empty
    int Count() const { return int(m_conditions.size()); }
    const TCondition& Condition(int index) const { return m_conditions[size_t(index)]; }

    QStringList Expressions() const;
    QStringList Lines() const;
    // Every expression after a blank; a connector after the last condition is left out.
    QString GetFilterStr() const;

private:
    std::vector<TCondition> m_conditions;
};
