/*
 * A dialog for editing a report text that TMemoText parses. A text box and a data tree sit side by
 * side. Choosing an entry in the tree inserts its text at the cursor and gives the focus back to
 * the text box. The text is shown with LF line ends and returned with CR LF. Both the check button
 * and CheckEntries parse that returned form and show the error's message when parsing fails.
 */
#include "reports/designer/expressioneditor.h"

#include "data/errors.h"
#include "data/messages.h"
#include "reports/designer/datatree.h"
#include "reports/reportexpr.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

TExpressionEditor::TExpressionEditor(const QString& text, const std::vector<TReportData>& data,
                                     const std::vector<std::pair<QString, QString>>& variables,
                                     QWidget* parent)
    : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("ExpressionEditor"));
    setWindowTitle(QStringLiteral("表达式编辑器"));
    resize(760, 460);
    // The widgets are all made with Body() as their parent, the area this grid lays out.
    auto* grid = new QGridLayout(Body());

    auto* textLabel = new QLabel(QStringLiteral("文本(&T):"), Body());
    m_text = new QPlainTextEdit(Body());
    m_text->setObjectName(QStringLiteral("edtText"));
    // Tab belongs to the dialog's order here, not to the text.
    m_text->setTabChangesFocus(true);
    textLabel->setBuddy(m_text);

    auto* treeLabel = new QLabel(QStringLiteral("数据(&D):"), Body());
    m_tree = new TDataTree(data, variables, Body());
    treeLabel->setBuddy(m_tree);

    m_check = new QPushButton(QStringLiteral("检查(&C)"), Body());
    m_check->setObjectName(QStringLiteral("btnCheck"));
    // Not auto-default, so it does not become the default button when it has the focus, and Enter
    // stays with the dialog's own default.
    m_check->setAutoDefault(false);

    auto* hint = new QLabel(QStringLiteral("方括号 [ ] 中为表达式；双击右侧的字段、变量插入到光标处。"),
                            Body());
    hint->setWordWrap(true);

    grid->addWidget(textLabel, 0, 0);
    grid->addWidget(treeLabel, 0, 1);
    grid->addWidget(m_text, 1, 0);
    grid->addWidget(m_tree, 1, 1);
    grid->addWidget(hint, 2, 0);
    grid->addWidget(m_check, 2, 1, Qt::AlignRight);
    // The text column gets three fifths of the spare width, the tree two fifths.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);

    SetText(text);
    connect(m_check, &QPushButton::clicked, this, [this] { Check(); });
    connect(m_tree, &TDataTree::Chosen, this, [this](const TDataTreeEntry& e) {
        Insert(e.text);
        // The focus goes back to the text box, so typing goes on at the inserted text.
        m_text->setFocus();
    });
}

QString TExpressionEditor::Text() const
{
    // The template joins lines with CR LF, as the Windows workstations wrote it.
    return m_text->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void TExpressionEditor::SetText(const QString& text)
{
    QString shown = text;
    // Only CR LF pairs become LF. The cursor then moves to the end of the text.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_text->setPlainText(shown);
    m_text->moveCursor(QTextCursor::End);
}

QString TExpressionEditor::Problem(const QString& text)
{
    // Returns the message of the first EError the parser throws, or an empty string when the text
    // parses. Other exceptions are not caught here.
    try {
        TMemoText::Parse(text);
    } catch (const EError& e) {
        return e.Message();
    }
    return {};
}

bool TExpressionEditor::Check()
{
    // Parses the CR LF form from Text(), the form that is handed back from the dialog.
    const QString problem = Problem(Text());
    if (problem.isEmpty()) {
        ShowInfo(QStringLiteral("表达式正确。"));
        return true;
    }
    ShowError(problem);
    m_text->setFocus();
    return false;
}

void TExpressionEditor::Insert(const QString& text)
{
    m_text->insertPlainText(text);
}

bool TExpressionEditor::CheckEntries()
{
    // The same check as Check but with no message on success. On failure it shows the error, puts
    // the focus on the text and returns false.
    const QString problem = Problem(Text());
    if (problem.isEmpty())
        return true;
    ShowError(problem);
    m_text->setFocus();
    return false;
}
