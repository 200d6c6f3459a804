#include "admin/optioneditorfrm.h"

#include "admin/options.h"
#include "widgets/inputmethod.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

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
    if (watched == m_memo && event->type() == QEvent::FocusOut)
        KeepMemo();
    return QWidget::eventFilter(watched, event);
}

void TPickListFra::KeepMemo()
{
    if (m_shown >= 0)
        m_options->SetList(m_shown, m_memo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

void TPickListFra::ShowList(int index)
{
    KeepMemo(); // the list shown before keeps what was typed
    m_shown = index;
    if (index >= 0)
        m_memo->setPlainText(m_options->GetList(index).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TPickListFra::Save()
{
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
    options.SetList(TOptions::ImeName, m_ime->currentText());
    options.SaveLists();
}

TOptionEditorFrm::TOptionEditorFrm(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("OptionEditorFrm"));
    setWindowTitle(QStringLiteral("选项"));
    auto* row = new QHBoxLayout(Body());
    auto* tree = new QTreeWidget(Body());
    tree->setHeaderHidden(true);
    tree->setMaximumWidth(140);
    tree->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("下拉选项")}));
    tree->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("其他选项")}));
    row->addWidget(tree);
    auto* pages = new QStackedWidget(Body());
    m_pickLists = new TPickListFra(pages);
    m_other = new TOptionsOtherFra(pages);
    pages->addWidget(m_pickLists);
    pages->addWidget(m_other);
    row->addWidget(pages, 1);
    connect(tree, &QTreeWidget::currentItemChanged, this,
            [tree, pages](QTreeWidgetItem* item) { pages->setCurrentIndex(tree->indexOfTopLevelItem(item)); });
    tree->setCurrentItem(tree->topLevelItem(0));
    resize(520, 380);
}

bool TOptionEditorFrm::CheckEntries()
{
    m_pickLists->Save();
    m_other->Save();
    return true;
}
