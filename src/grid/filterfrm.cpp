/*
 * Builds the filter and find dialog and keeps its condition list in step with a TFilterBuilder.
 * Choosing a field refills the operator list and shows the value page for the field's kind. "生成"
 * reads the shown page into a new condition. Every change to the builder is followed by
 * SumExpresses, which rebuilds the list, and by SelectLine, which shows the chosen condition's
 * expression and checks its bracket and connector buttons. In find mode the composed filter string
 * is searched in the data set, first from the top and then in the chosen direction, and each match
 * becomes the current record.
 */
#include "grid/filterfrm.h"

#include "widgets/afrm.h"
#include "data/dataset.h"
#include "data/errors.h"
#include "data/messages.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Makes one radio button per caption inside box, with the caption's position as its id in the
// returned group. Only the button at `checked` starts checked, so a value outside the captions
// leaves all of them unchecked.
QButtonGroup* Options(QWidget* parent, QGroupBox* box, const QStringList& captions, int checked)
{
    auto* group = new QButtonGroup(parent);
    auto* row = new QHBoxLayout(box);
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i], box);
        group->addButton(b, i);
        row->addWidget(b);
        b->setChecked(i == checked);
    }
    return group;
}

// These lists are indexed by the ids of the bracket and connector buttons, so their order must
// follow the captions 左括号, 右括号, 无括号 and 并且, 或者, 无关系. SelectLine maps a condition back to a button
// with indexOf, which relies on its bracket and connector being one of these texts.
const QStringList BracketValues = {QStringLiteral("("), QStringLiteral(")"), QString()};
const QStringList ConnectorValues = {QStringLiteral(" and"), QStringLiteral(" or"), QString()};

} // namespace

TFilterFrm::TFilterFrm(TDataSet* dataSet, TMode mode, QWidget* parent)
    : TaFrm(parent), m_dataSet(dataSet)
{
    setObjectName(QStringLiteral("FilterFrm"));
    setWindowTitle(mode == FindMode ? QStringLiteral("定位") : QStringLiteral("过滤/筛选"));
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* fieldBox = new QGroupBox(QStringLiteral("对象"), this);
    m_fields = new QComboBox(fieldBox);
    m_fields->setObjectName(QStringLiteral("FldComboBox"));
    (new QVBoxLayout(fieldBox))->addWidget(m_fields);
    auto* opBox = new QGroupBox(QStringLiteral("运算符"), this);
    m_operators = new QComboBox(opBox);
    m_operators->setObjectName(QStringLiteral("oprtComboBox"));
    (new QVBoxLayout(opBox))->addWidget(m_operators);
    auto* valueBox = new QGroupBox(QStringLiteral("值"), this);
    valueBox->setObjectName(QStringLiteral("ValGroupBox"));
    m_values = new QStackedWidget(valueBox);
    m_text = new QLineEdit(m_values);
    m_memo = new QPlainTextEdit(m_values);
    m_date = NamedDateEdit(m_values, "ValDatePicker");
    auto* boolPage = new QWidget(m_values);
    auto* boolRow = new QHBoxLayout(boolPage);
    m_false = new QRadioButton(QStringLiteral("False"), boolPage);
    m_true = new QRadioButton(QStringLiteral("True"), boolPage);
    // False starts checked, so the Boolean page holds a choice before the user picks one.
    m_false->setChecked(true);
    boolRow->addWidget(m_false);
    boolRow->addWidget(m_true);
    // One-line controls sit at the top of their page instead of stretching over it.
    const auto topAligned = [this](QWidget* control) {
        auto* page = new QWidget(m_values);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(control);
        column->addStretch();
        return page;
    };
    // The page order is fixed: 0 line edit, 1 memo, 2 date, 3 True/False options, 4 an empty page
    // for fields that take no value. FieldChanged picks pages and AddClick reads them by these
    // numbers, so all three must agree.
    for (QWidget* w : {topAligned(m_text), static_cast<QWidget*>(m_memo), topAligned(m_date),
                       topAligned(boolPage), new QWidget(m_values)})
        m_values->addWidget(w);
    (new QVBoxLayout(valueBox))->addWidget(m_values);
    top->addWidget(fieldBox);
    top->addWidget(opBox);
    top->addWidget(valueBox, 1);
    root->addLayout(top);

    auto* middle = new QHBoxLayout;
    auto* listBox = new QGroupBox(QStringLiteral("指令列表"), this);
    m_lines = new QListWidget(listBox);
    m_lines->setObjectName(QStringLiteral("ListBox1"));
    (new QVBoxLayout(listBox))->addWidget(m_lines);
    middle->addWidget(listBox, 1);
    auto* side = new QVBoxLayout;
    auto* add = new QPushButton(QStringLiteral("生成"), this);
    auto* clear = new QPushButton(QStringLiteral("清除"), this);
    side->addWidget(add);
    side->addWidget(clear);
    side->addStretch();
    middle->addLayout(side);
    root->addLayout(middle);

    auto* bracketBox = new QGroupBox(QStringLiteral("括号"), this);
    m_brackets = Options(this, bracketBox, {QStringLiteral("左括号"), QStringLiteral("右括号"), QStringLiteral("无括号")}, 2);
    auto* connectorBox = new QGroupBox(QStringLiteral("与下一条指令的关系"), this);
    m_connectors = Options(this, connectorBox, {QStringLiteral("并且"), QStringLiteral("或者"), QStringLiteral("无关系")}, 2);
    root->addWidget(bracketBox);
    root->addWidget(connectorBox);

    auto* findRow = new QWidget(this);
    auto* findLayout = new QHBoxLayout(findRow);
    auto* directionBox = new QGroupBox(QStringLiteral("查找方向"), findRow);
    m_directions = Options(this, directionBox, {QStringLiteral("向前"), QStringLiteral("向后"), QStringLiteral("首条"), QStringLiteral("尾条")}, 0);
    m_findNext = new QPushButton(QStringLiteral("查找下一个(&F)"), findRow);
    m_findNext->setEnabled(false);
    auto* startFind = new QPushButton(QStringLiteral("开始查找"), findRow);
    auto* closeFind = new QPushButton(QStringLiteral("取消"), findRow);
    findLayout->addWidget(directionBox, 1);
    findLayout->addWidget(m_findNext);
    findLayout->addWidget(startFind);
    findLayout->addWidget(closeFind);
    root->addWidget(findRow);
    // Find mode shows the direction choice and its buttons and hides OK and Cancel; filter mode
    // does the reverse.
    findRow->setVisible(mode == FindMode);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    ok->setVisible(mode == FilterMode);
    cancel->setVisible(mode == FilterMode);
    root->addLayout(buttons);
    m_bottom = new QLabel(this);
    m_bottom->setFrameShape(QFrame::Panel);
    m_bottom->setFrameShadow(QFrame::Sunken);
    root->addWidget(m_bottom);
    if (mode == FindMode)
        setWindowFlag(Qt::WindowStaysOnTopHint);

    // Each item carries the field's index in the data set as its data, so every field, shown or
    // not, can be chosen, and currentData gives that index back.
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        m_fields->addItem(dataSet->Field(i)->DisplayLabel(), i);
    connect(m_fields, &QComboBox::currentIndexChanged, this, [this] { FieldChanged(); });
    connect(add, &QPushButton::clicked, this, &TFilterFrm::AddClick);
    connect(clear, &QPushButton::clicked, this, &TFilterFrm::ClearClick);
    // SumExpresses refills the list, which emits row changes. m_updating keeps those changes from
    // reaching SelectLine while the list is half built, so callers of SumExpresses call SelectLine
    // themselves afterwards.
    connect(m_lines, &QListWidget::currentRowChanged, this, [this](int r) {
        if (!m_updating)
            SelectLine(r);
    });
    connect(m_brackets, &QButtonGroup::idClicked, this, [this](int id) { SetBracket(BracketValues[id]); });
    connect(m_connectors, &QButtonGroup::idClicked, this, [this](int id) { SetConnector(ConnectorValues[id]); });
    connect(m_directions, &QButtonGroup::idClicked, this, [this](int id) { SetDirection(id); });
    connect(m_findNext, &QPushButton::clicked, this, &TFilterFrm::FindNext);
    connect(startFind, &QPushButton::clicked, this, &TFilterFrm::StartFind);
    connect(closeFind, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    SetBandButtons({ok, cancel}, false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The fields were added before the signal was connected, so this call fills the operators and
    // the value page for the first field.
    FieldChanged();
}

void TFilterFrm::FieldChanged()
{
    const int field = m_fields->currentData().toInt();
    m_operators->clear();
    const int count = TFilterBuilder::OperatorCount(*m_dataSet, field);
    // AddClick casts the operator combo row straight to TFilterBuilder::TOperator, so a field's
    // operators are the first `count` captions in enum order. A field that offers none is left
    // with no current row, which AddClick treats as nothing to add.
    m_operators->addItems(TFilterBuilder::OperatorCaptions().mid(0, count));
    m_operators->setCurrentIndex(count ? 0 : -1);
    const TFieldKind kind = m_dataSet->Field(field)->Kind();
    switch (TFilterBuilder::ValueKind(*m_dataSet, field)) {
    case TFilterBuilder::Text:
        // Text fields share the line edit unless they are memos. A date field resets the picker to
        // today each time it is chosen.
        m_values->setCurrentIndex(kind == TFieldKind::Memo ? 1 : 0);
        break;
    case TFilterBuilder::Number:
        m_values->setCurrentIndex(0);
        break;
    case TFilterBuilder::Date:
        m_date->setDate(QDate::currentDate());
        m_values->setCurrentIndex(2);
        break;
    case TFilterBuilder::Boolean:
        m_values->setCurrentIndex(3);
        break;
    default:
        m_values->setCurrentIndex(4);
    }
}

int TFilterFrm::OperatorIndex() const
{
    return m_operators->currentIndex();
}

void TFilterFrm::ChooseField(int field) { m_fields->setCurrentIndex(field); }
void TFilterFrm::ChooseOperator(int op) { m_operators->setCurrentIndex(op); }
// Both text pages get the value, so it is there whichever page the field's kind shows.
void TFilterFrm::SetTextValue(const QString& value) { m_text->setText(value); m_memo->setPlainText(value); }
void TFilterFrm::SetDateValue(const QDate& date) { m_date->setDate(date); }
void TFilterFrm::SetBoolValue(bool value) { (value ? m_true : m_false)->setChecked(true); }

void TFilterFrm::AddClick()
{
    const int field = m_fields->currentData().toInt();
    const int op = OperatorIndex();
    if (op < 0)
        return;
    QString value, label;
    // The value is read from whichever page FieldChanged showed. Dates are written as yyyy-MM-dd,
    // and Booleans as "1" or "0" with the chosen option's caption as the label. The empty page
    // means the field takes no value, so nothing is added.
    switch (m_values->currentIndex()) {
    case 0: value = m_text->text(); break;
    case 1: value = m_memo->toPlainText(); break;
    case 2: value = m_date->date().toString(QStringLiteral("yyyy-MM-dd")); break;
    case 3:
        value = m_true->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        label = m_true->isChecked() ? m_true->text() : m_false->text();
        break;
    default: return;
    }
    m_builder.Add(*m_dataSet, field, TFilterBuilder::TOperator(op), value, label);
    SumExpresses();
}

void TFilterFrm::SumExpresses()
{
    m_updating = true;
    const int current = m_lines->currentRow();
    m_lines->clear();
    m_lines->addItems(m_builder.Lines());
    // The row chosen before is chosen again if it still exists. After an add, the selection stays
    // where it was rather than moving to the new line.
    if (current >= 0 && current < m_lines->count())
        m_lines->setCurrentRow(current);
    m_updating = false;
}

void TFilterFrm::SelectLine(int index)
{
    // An index out of range, including -1 from an emptied list, only clears the expression label.
    if (index < 0 || index >= m_builder.Count()) {
        m_bottom->clear();
        return;
    }
    m_bottom->setText(m_builder.Expressions().at(index));
    const auto& c = m_builder.Condition(index);
    m_brackets->button(int(BracketValues.indexOf(c.Bracket)))->setChecked(true);
    m_connectors->button(int(ConnectorValues.indexOf(c.Connector)))->setChecked(true);
}

void TFilterFrm::SetBracket(const QString& bracket)
{
    const int r = m_lines->currentRow();
    if (r < 0)
        return;
    m_builder.SetBracket(r, bracket);
    SumExpresses();
    // SelectLine is called directly because m_updating hid the row change during SumExpresses; the
    // call refreshes the expression label and the radio buttons for the edited line.
    SelectLine(r);
}

void TFilterFrm::SetConnector(const QString& connector)
{
    const int r = m_lines->currentRow();
    if (r < 0)
        return;
    m_builder.SetConnector(r, connector);
    SumExpresses();
    SelectLine(r);
}

void TFilterFrm::ClearClick()
{
    const int r = m_lines->currentRow();
    if (r < 0)
        return;
    m_builder.Remove(r);
    m_bottom->clear();
    SumExpresses();
    // After a removal the first line is chosen. setCurrentRow signals only when the row actually
    // changes, so SelectLine is also called directly for the case where row 0 was already current.
    if (m_lines->count() > 0) {
        m_lines->setCurrentRow(0);
        SelectLine(0);
    }
}

QString TFilterFrm::BottomText() const
{
    return m_bottom->text();
}

void TFilterFrm::SetDirection(int direction)
{
    // The button is checked here too, so a call from outside matches a click. Choosing a direction
    // enables find next even before any search.
    m_directions->button(direction)->setChecked(true);
    m_findNext->setEnabled(true);
}

bool TFilterFrm::StartFind()
{
    // Finding looks through every row; "not found" must not mean "not arrived yet".
    if (!m_dataSet->EnsureComplete())
        return false;
    // The data set's filter is replaced by an empty one before the search, which starts at row 0
    // and steps by 1.
    m_dataSet->SetFilter(QString());
    const int row = m_dataSet->FindRow(GetFilterStr(), 0, 1);
    if (row < 0)
        ShowInfo(QStringLiteral("\r\n没有找到相匹配的记录.     "));
    else
        m_dataSet->SetRecNo(row);
    // A failed search disables find next until a later search matches or a direction is chosen
    // again.
    m_findNext->setEnabled(row >= 0);
    return row >= 0;
}

bool TFilterFrm::FindNext()
{
    if (!m_dataSet->EnsureComplete())
        return false;
    const int current = m_dataSet->RecNo();
    const int last = m_dataSet->RecordCount() - 1;
    int row = -1;
    // Forward starts one row past the current record (record 5 starts at 6), and backward starts
    // one row before it. "First" and "last" search from row 0 forward and from the last row
    // backward, whatever the current record is.
    switch (m_directions->checkedId()) {
    case 0: row = m_dataSet->FindRow(GetFilterStr(), current + 1, 1); break;
    case 1: row = m_dataSet->FindRow(GetFilterStr(), current - 1, -1); break;
    case 2: row = m_dataSet->FindRow(GetFilterStr(), 0, 1); break;
    default: row = m_dataSet->FindRow(GetFilterStr(), last, -1); break;
    }
    if (row < 0)
        ShowInfo(QStringLiteral("\r\n没有找到相匹配的下一条记录.    "));
    else
        m_dataSet->SetRecNo(row);
    m_findNext->setEnabled(row >= 0);
    return row >= 0;
}
