#pragma once

#include "reports/reportengine.h"
#include "widgets/afrm.h"

#include <utility>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class TDataTree;

// The text of a text object with its [expression] parts, the data tree beside it to insert
// fields, variables and system values, and a check of every part before it is taken.
class TExpressionEditor : public TADlgFrm
{
    Q_OBJECT
public:
    TExpressionEditor(const QString& text, const std::vector<TReportData>& data,
                      const std::vector<std::pair<QString, QString>>& variables,
                      QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);
    // Empty when every [..] part parses, else what is wrong.
    static QString Problem(const QString& text);
    // Says "表达式正确。" or the problem; true when correct.
    bool Check();
    // Inserts a memo text ([d."Name"]) at the cursor.
    void Insert(const QString& text);
    TDataTree* Tree() const { return m_tree; }

protected:
    bool CheckEntries() override;

private:
    QPlainTextEdit* m_text;
    TDataTree* m_tree;
    QPushButton* m_check;
};
