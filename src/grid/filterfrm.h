#pragma once

#include "grid/filterbuilder.h"

#include "widgets/afrm.h"

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TDataSet;

// "过滤/筛选" (or "定位" to find): conditions built one at a time from a field, an operator and a
// value, joined by "and" / "or" and grouped by brackets.
class TFilterFrm : public TaFrm
{
    Q_OBJECT
public:
    enum TMode { FilterMode, FindMode };
    TFilterFrm(TDataSet* dataSet, TMode mode, QWidget* parent = nullptr);

    QString GetFilterStr() const { return m_builder.GetFilterStr(); }
    void SumExpresses();
    TFilterBuilder& Builder() { return m_builder; }

    // The controls, for the keyboard and for tests.
    void ChooseField(int field);
    void ChooseOperator(int op);
    void SetTextValue(const QString& value);
    void SetDateValue(const QDate& date);
    void SetBoolValue(bool value);
    void AddClick();   // "生成"
    void ClearClick(); // "清除"
    void SelectLine(int index);
    void SetBracket(const QString& bracket);
    void SetConnector(const QString& connector);
    QListWidget* Lines() const { return m_lines; }
    QString BottomText() const;
    // Find mode: 0 forward, 1 backward, 2 first, 3 last.
    void SetDirection(int direction);
    bool StartFind();
    bool FindNext();

private:
    void FieldChanged();
    int OperatorIndex() const;

    TDataSet* m_dataSet;
    TFilterBuilder m_builder;
    QComboBox* m_fields;
    QComboBox* m_operators;
    QStackedWidget* m_values;
    QLineEdit* m_text;
    QPlainTextEdit* m_memo;
    QDateEdit* m_date;
    QRadioButton* m_false;
    QRadioButton* m_true;
    QListWidget* m_lines;
    QButtonGroup* m_brackets;
    QButtonGroup* m_connectors;
    QButtonGroup* m_directions;
    QPushButton* m_findNext;
    QLabel* m_bottom;
    bool m_updating = false;

protected:
    void Confirm() override { accept(); }
};
