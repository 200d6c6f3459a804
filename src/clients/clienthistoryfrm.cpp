/*
 * Shows the repairs or the visits of the manager's current client in a grid, with two read-only
 * text boxes beside it. The kind picks the record set, the window's name and captions, and which
 * two fields the boxes show. Add, edit and drop run the matching ClientCommands from both the
 * buttons and the grid's menu, and opening a row is the same as edit. The text boxes refresh
 * whenever the record set scrolls or its current row changes.
 */
#include "clients/clienthistoryfrm.h"

#include "clients/clientcommands.h"
#include "clients/clientmgr.h"
#include "grid/dbgrid.h"
#include "grid/listframe.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TClientHistoryFrm::TClientHistoryFrm(TClientMgr* manager, TKind kind, QWidget* parent)
    : TAInfoDlgFrm(parent), m_manager(manager), m_kind(kind)
{
    const bool repairs = kind == Servicings;
    setObjectName(repairs ? QStringLiteral("FrmClientServicing") : QStringLiteral("FrmClientVisits"));
    setWindowTitle(repairs ? QStringLiteral("维修记录") : QStringLiteral("回访记录"));
    auto* row = new QHBoxLayout(Body());
    m_list = new TListFrame(Body());
    m_list->Grid()->setObjectName(QStringLiteral("DBGrid1"));
    // The two sets have different types, so one is cast to TRecordSet to give the conditional a
    // common type.
    TRecordSet* rs = repairs ? static_cast<TRecordSet*>(manager->Servicings()) : manager->Visits();
    m_list->SetRecordSet(rs, repairs ? 3 : 4);
    row->addWidget(m_list, 3);
    auto* side = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("添加"), Body());
    auto* edit = new QPushButton(QStringLiteral("修改"), Body());
    auto* drop = new QPushButton(QStringLiteral("删除"), Body());
    for (QPushButton* b : {add, edit, drop})
        buttons->addWidget(b);
    side->addLayout(buttons);
    m_memo1 = new QPlainTextEdit(Body());
    m_memo2 = new QPlainTextEdit(Body());
    for (QPlainTextEdit* m : {m_memo1, m_memo2})
        m->setReadOnly(true);
    side->addWidget(new QLabel(repairs ? QStringLiteral("故障原因") : QStringLiteral("回访内容"), Body()));
    side->addWidget(m_memo1);
    side->addWidget(new QLabel(repairs ? QStringLiteral("处理办法") : QStringLiteral("回访事项处理"), Body()));
    side->addWidget(m_memo2);
    row->addLayout(side, 2);

    const auto addCmd = [this, repairs] { repairs ? ClientCommands::AddServicing(*m_manager, this) : ClientCommands::AddVisit(*m_manager, this); };
    const auto editCmd = [this, repairs] { repairs ? ClientCommands::EditServicing(*m_manager, this) : ClientCommands::EditVisit(*m_manager, this); };
    const auto dropCmd = [this, repairs] { repairs ? ClientCommands::DropServicing(*m_manager) : ClientCommands::DropVisit(*m_manager); };
    connect(add, &QPushButton::clicked, this, addCmd);
    connect(edit, &QPushButton::clicked, this, editCmd);
    connect(drop, &QPushButton::clicked, this, dropCmd);
    // Opening a row runs the edit command, and the menu's edit entry also answers Ctrl+E.
    m_list->SetOpenCommand(editCmd);
    m_list->AddCommand(QStringLiteral("添加"), addCmd);
    m_list->AddCommand(QStringLiteral("修改"), editCmd, QKeySequence(Qt::CTRL | Qt::Key_E));
    m_list->AddCommand(QStringLiteral("删除"), dropCmd);
    m_list->AddSeparator();
    m_list->AddColumnTools(QStringLiteral("选择栏目"), QStringLiteral("保存当前栏目样式"));
    // Both signals refresh the boxes, so they follow the cursor and edits to the current row; the
    // call below fills them for the row that is current when the window opens.
    connect(rs->DataSet(), &TDataSet::Scrolled, this, &TClientHistoryFrm::ShowMemos);
    connect(rs->DataSet(), &TDataSet::RowChanged, this, &TClientHistoryFrm::ShowMemos);
    ShowMemos();
    resize(repairs ? QSize(748, 428) : QSize(610, 350));
}

void TClientHistoryFrm::ShowMemos()
{
    TRecordSet* rs = m_kind == Servicings ? static_cast<TRecordSet*>(m_manager->Servicings()) : m_manager->Visits();
    // With no open set or no rows, both boxes are cleared instead of being read from a field.
    const bool any = rs->DataSet()->Active() && !rs->DataSet()->IsEmpty();
    const QString first = m_kind == Servicings ? QStringLiteral("Reason") : QStringLiteral("VizStuff");
    const QString second = m_kind == Servicings ? QStringLiteral("Solution") : QStringLiteral("VizSolution");
    m_memo1->setPlainText(any ? rs->FieldByName(first)->AsString() : QString());
    m_memo2->setPlainText(any ? rs->FieldByName(second)->AsString() : QString());
}

TDBGrid* TClientHistoryFrm::Grid() const
{
    return m_list->Grid();
}
