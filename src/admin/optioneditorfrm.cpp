/*
 * Builds the options dialog. A tree of three nodes switches a stacked widget between the pick-list
 * page, the input-method page and the reminder-rules page, and OK saves all three in that order.
 * The pick-list page holds one TOptions, and its memo edits whichever list is selected. The memo's
 * text goes back into that TOptions when the selection changes, when the memo loses focus, and on
 * save. The input-method page writes through a TOptions of its own, read fresh, which is why it
 * must save after the pick-list page. The reminders page loads the rules once and writes them,
 * with this workstation's open-at-login choice, on save.
 */
#include "admin/optioneditorfrm.h"

#include "admin/options.h"
#include "clients/reminders.h"
#include "clients/remindersfrm.h"
#include "widgets/inputmethod.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QSpinBox>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

// m_options is parented to this page and lives as long as it. The connection is made before
// setCurrentRow(0), so that selecting the first list also shows it in the memo.
TPickListFra::TPickListFra(QWidget* parent) : QWidget(parent), m_options(new TOptions(nullptr, this))
{
    setObjectName(QStringLiteral("PickListFra"));
    auto* row = new QHBoxLayout(this);
    m_lists = new QListWidget(this);
    m_lists->setObjectName(QStringLiteral("ListBox1"));
    m_lists->addItems({QStringLiteral("机型"), QStringLiteral("工程师"), QStringLiteral("业务员"),
                       QStringLiteral("经销商"), QStringLiteral("回访员"), QStringLiteral("接听员")});
    m_lists->setMaximumWidth(120);
    row->addWidget(m_lists);
    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(QStringLiteral("一行一个,切勿留空行！"), this));
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->installEventFilter(this);
    column->addWidget(m_memo);
    row->addLayout(column, 1);
    connect(m_lists, &QListWidget::currentRowChanged, this, &TPickListFra::ShowList);
    m_lists->setCurrentRow(0);
}

TPickListFra::~TPickListFra() = default;

bool TPickListFra::eventFilter(QObject* watched, QEvent* event)
{
    // Focus leaving the memo, to OK or to the list for example, stores the text at once, so edits
    // are not lost if the list selection never changes.
    if (watched == m_memo && event->type() == QEvent::FocusOut)
        KeepMemo();
    return QWidget::eventFilter(watched, event);
}

void TPickListFra::KeepMemo()
{
    // Lists are stored with CRLF and edited with LF. Converting both ways keeps a round trip
    // unchanged: "A\r\nB" shows as two lines and comes back as "A\r\nB". Nothing is written while
    // m_shown is -1, before any list has been shown.
    if (m_shown >= 0)
        m_options->SetList(m_shown, m_memo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

void TPickListFra::ShowList(int index)
{
    // KeepMemo must run before m_shown moves on, or the text would be filed under the newly chosen
    // list.
    KeepMemo(); // the list shown before keeps what was typed
    m_shown = index;
    // With no selection (-1) the memo keeps its old text, but m_shown is -1, so that text is never
    // written back.
    if (index >= 0)
        m_memo->setPlainText(m_options->GetList(index).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TPickListFra::Save()
{
    // Text still in the memo reaches the TOptions before SaveLists compares and writes.
    KeepMemo();
    m_options->SaveLists();
}

TOptionsOtherFra::TOptionsOtherFra(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OptionsOtherFra"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QStringLiteral("<b>中文输入法</b><hr>"), this));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("默认"), this));
    m_ime = new QComboBox(this);
    m_ime->setObjectName(QStringLiteral("ComboBox1"));
    m_ime->setEditable(true);
    m_ime->addItems(InputMethod::Installed());
    // This page reads its own copy of the lists when it is built; trimming drops a stored trailing
    // line break from the shown name.
    TOptions options;
    m_ime->setEditText(options.GetList(TOptions::ImeName).trimmed());
    row->addWidget(m_ime, 1);
    column->addLayout(row);
    auto* status = new QLabel(InputMethod::StatusText(), this);
    status->setObjectName(QStringLiteral("lblImeStatus1"));
    status->setWordWrap(true);
    column->addWidget(status);
    column->addStretch();
}

void TOptionsOtherFra::Save()
{
    TOptions options; // reads what the pick-list page has just stored
    // Only ImeName changes here. The other lists equal what this fresh object read, so SaveLists
    // writes that one row alone.
    options.SetList(TOptions::ImeName, m_ime->currentText());
    options.SaveLists();
}

TReminderOptionsFra::TReminderOptionsFra(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReminderOptionsFra"));
    // The rules are read once; until Save, the boxes are the only copy.
    const TReminderRules rules = TReminderRules::Load();
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QStringLiteral("<b>业务提醒</b><hr>"), this));
    auto* grid = new QGridLayout;
    const auto check = [this](const char* name, const QString& caption, bool on) {
        auto* box = new QCheckBox(caption, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(on);
        return box;
    };
    // setRange comes before setValue, so a stored value outside the range is clamped: a stored 0
    // months shows as 1.
    const auto spin = [this](const char* name, int value, int min, int max) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(min, max);
        box->setValue(value);
        return box;
    };
    // Every label of a period names its box, so the accelerator and a screen reader find it, and
    // goes grey with it when its rule is off.
    QList<QPair<QCheckBox*, QWidget*>> followers;
    // Each label registers itself as a follower of its rule's check box, alongside the field it
    // names.
    const auto label = [this, &followers](const QString& text, QSpinBox* buddy, QCheckBox* rule) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        followers.append({rule, l});
        return l;
    };
    // A period of 0 months would list every client as due a visit, and a warranty of 0 months
    // has ended on the day of purchase; 0 days are meaningful (reported today, ending today).
    // One row: the caption linked to its field, the field, and the unit; all follow the rule.
    const auto row = [&](int at, const QString& caption, QSpinBox* field, const QString& unit,
                         QCheckBox* rule) {
        // Caption in column 1, field in column 2, unit in column 3; column 0 holds the rule's
        // check box, added by the caller.
        grid->addWidget(label(caption, field, rule), at, 1);
        grid->addWidget(field, at, 2);
        grid->addWidget(label(unit, field, rule), at, 3);
        followers.append({rule, field});
    };
    m_visitOn = check("chkVisitOn1", QStringLiteral("回访到期"), rules.VisitOn);
    m_visitMonths = spin("spnVisitMonths1", rules.VisitMonths, 1, 120);
    grid->addWidget(m_visitOn, 0, 0);
    row(0, QStringLiteral("距上次回访(未回访过的距安装完成)满(&M)"), m_visitMonths, QStringLiteral("个月"), m_visitOn);
    m_repairOn = check("chkRepairOn1", QStringLiteral("维修未完"), rules.RepairOn);
    m_repairDays = spin("spnRepairDays1", rules.RepairDays, 0, 365);
    grid->addWidget(m_repairOn, 1, 0);
    row(1, QStringLiteral("报修后满(&D)"), m_repairDays, QStringLiteral("天仍未修复"), m_repairOn);
    m_warrantyOn = check("chkWarrantyOn1", QStringLiteral("保修将到期"), rules.WarrantyOn);
    m_warrantyMonths = spin("spnWarrantyMonths1", rules.WarrantyMonths, 1, 120);
    m_warrantyDays = spin("spnWarrantyDays1", rules.WarrantyDays, 0, 365);
    grid->addWidget(m_warrantyOn, 2, 0);
    row(2, QStringLiteral("保修期(自购买日期起)(&P)"), m_warrantyMonths, QStringLiteral("个月"), m_warrantyOn);
    // The warranty rule has two rows, months and days, and all their widgets follow the same check
    // box.
    row(3, QStringLiteral("到期前(&B)"), m_warrantyDays, QStringLiteral("天内提醒"), m_warrantyOn);
    grid->setColumnStretch(4, 1);
    column->addLayout(grid);
    // Each follower takes its rule's current state, then stays in step through toggled, so it is
    // enabled exactly when the box is checked.
    for (const auto& [on, widget] : followers) {
        widget->setEnabled(on->isChecked());
        connect(on, &QCheckBox::toggled, widget, &QWidget::setEnabled);
    }
    column->addWidget(new QLabel(QStringLiteral("<b>本机</b><hr>"), this));
    m_openAtLogin = check("chkOpenAtLogin1", QStringLiteral("登录后直接打开“业务提醒”窗口(否则在状态栏显示提醒数量)"),
                          ReminderCommands::OpenAtLogin());
    column->addWidget(m_openAtLogin);
    column->addStretch();
}

void TReminderOptionsFra::Save()
{
    // The rules are built wholly from the boxes, so Save writes every value the page shows,
    // changed or not.
    TReminderRules rules;
    rules.VisitOn = m_visitOn->isChecked();
    rules.VisitMonths = m_visitMonths->value();
    rules.RepairOn = m_repairOn->isChecked();
    rules.RepairDays = m_repairDays->value();
    rules.WarrantyOn = m_warrantyOn->isChecked();
    rules.WarrantyMonths = m_warrantyMonths->value();
    rules.WarrantyDays = m_warrantyDays->value();
    rules.Save();
    // A database made before the reminders lacks their indexes; building them takes a while and
    // an owner's rights, so it is done here, by an administrator, and never at a login.
    ReminderCommands::BuildMissingIndexes(this);
    // This workstation's setting is written only when the box differs from it.
    if (m_openAtLogin->isChecked() != ReminderCommands::OpenAtLogin())
        ReminderCommands::SetOpenAtLogin(m_openAtLogin->isChecked());
}

TOptionEditorFrm::TOptionEditorFrm(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("OptionEditorFrm"));
    setWindowTitle(QStringLiteral("选项"));
    auto* row = new QHBoxLayout(Body());
    auto* tree = m_tree = new QTreeWidget(Body());
    tree->setHeaderHidden(true);
    tree->setMaximumWidth(140);
    tree->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("下拉选项")}));
    tree->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("其他选项")}));
    tree->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("业务提醒")}));
    row->addWidget(tree);
    // The tree's node index selects the page, so the stack's order must match the nodes.
    // m_reminders is created before m_other is added but added after it, which keeps the order
    // pick lists, other options, reminders.
    auto* pages = new QStackedWidget(Body());
    m_pickLists = new TPickListFra(pages);
    m_other = new TOptionsOtherFra(pages);
    pages->addWidget(m_pickLists);
    m_reminders = new TReminderOptionsFra(pages);
    pages->addWidget(m_other);
    pages->addWidget(m_reminders);
    row->addWidget(pages, 1);
    connect(tree, &QTreeWidget::currentItemChanged, this,
            [tree, pages](QTreeWidgetItem* item) { pages->setCurrentIndex(tree->indexOfTopLevelItem(item)); });
    // Makes the pick-list page the one shown first.
    tree->setCurrentItem(tree->topLevelItem(0));
    resize(640, 400);
}

void TOptionEditorFrm::ShowPage(int index)
{
    m_tree->setCurrentItem(m_tree->topLevelItem(index));
}

bool TOptionEditorFrm::CheckEntries()
{
    // The pick-list page must save first: the other-options page reads a fresh TOptions that has
    // to see what was just written. True is returned whenever no save raises.
    m_pickLists->Save();
    m_other->Save();
    m_reminders->Save();
    return true;
}
