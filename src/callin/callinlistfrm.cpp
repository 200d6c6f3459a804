/*
 * Builds the call-in list window. It has date pickers with an open button and a functions menu
 * above the grid, three read-only memos below it, and a TCallinMgr parented to the window that
 * serves as the grid's records. The open button reopens the manager for the picked period. Add,
 * edit and delete from the menu or a double-click go through CallinCommands. The memos are
 * refilled from the current row whenever the data set opens, closes, scrolls, resets, changes
 * state, or has rows inserted, removed or changed.
 */
#include "callin/callinlistfrm.h"

#include "callin/callincommands.h"
#include "callin/callinmgr.h"
#include "data/dataset.h"
#include "grid/dbgrid.h"
#include "grid/mqpopupmenu.h"

#include <QCursor>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TCallinListFrm::TCallinListFrm(QWidget* parent) : TTblFrm(parent)
{
    setObjectName(QStringLiteral("CallinListFrm"));
    // The caption appears in the title label instead of the window title.
    setWindowTitle(QString());
    TitleLabel()->setText(QStringLiteral("来电记录"));

    auto* top = new QWidget(this);
    auto* topRow = new QHBoxLayout(top);
    m_from = NamedDateEdit(top, "DateTimePicker1");
    m_to = NamedDateEdit(top, "DateTimePicker2");
    auto* open = new QPushButton(QStringLiteral("打开"), top);
    open->setObjectName(QStringLiteral("BtnOpen1"));
    m_functions = new QPushButton(QStringLiteral("功能 ▼"), top);
    m_functions->setObjectName(QStringLiteral("BtnFunctions1"));
    auto* fromLabel = new QLabel(QStringLiteral("日期"), top);
    fromLabel->setBuddy(m_from);
    topRow->addWidget(fromLabel);
    topRow->addWidget(m_from);
    topRow->addWidget(new QLabel(QStringLiteral("至"), top));
    topRow->addWidget(m_to);
    topRow->addWidget(open);
    topRow->addWidget(m_functions);
    topRow->addStretch(1);
    AddAboveGrid(top);

    auto* bottom = new QWidget(this);
    auto* bottomRow = new QHBoxLayout(bottom);
    // memo builds one caption-over-text column in the bottom row, read-only and capped at 110
    // pixels high so the grid keeps most of the height. The three columns sit side by side.
    const auto memo = [bottom, bottomRow](const QString& caption, const char* name) {
        auto* column = new QVBoxLayout;
        auto* box = new QPlainTextEdit(bottom);
        box->setObjectName(QString::fromLatin1(name));
        box->setReadOnly(true);
        box->setTabChangesFocus(true);
        box->setMaximumHeight(110);
        column->addWidget(new QLabel(caption, bottom));
        column->addWidget(box);
        bottomRow->addLayout(column);
        return box;
    };
    m_question = memo(QStringLiteral("来电内容"), "DBMemo1");
    m_deals = memo(QStringLiteral("对来电内容的处理"), "DBMemo2");
    m_result = memo(QStringLiteral("处理结果"), "DBMemo3");
    AddBelowGrid(bottom);

    // Parented to the window, so each window's rows are deleted with it.
    m_mgr = new TCallinMgr(nullptr, this);
    TDBGrid* grid = Grid();
    grid->SetRecordSet(m_mgr);
    TDataSet* ds = m_mgr->DataSet();
    // Connected before the first OpenPeriod, so loading today's calls already refreshes the memos.
    for (auto signal : {&TDataSet::Opened, &TDataSet::Closed, &TDataSet::Scrolled,
                        &TDataSet::Reset, &TDataSet::StateChanged})
        connect(ds, signal, this, &TCallinListFrm::ShowCurrentTexts);
    // These signals are in a second loop because an initializer list needs one element type, and
    // their member-pointer types differ from the first group. ShowCurrentTexts takes no arguments,
    // so it can receive either group.
    for (auto signal : {&TDataSet::RowInserted, &TDataSet::RowRemoved, &TDataSet::RowChanged})
        connect(ds, signal, this, &TCallinListFrm::ShowCurrentTexts);
    grid->SetGridNumber(1);
    grid->LoadLayout(1);
    // Both ends are now, so the query covers today from midnight up to and including the next
    // midnight.
    m_mgr->OpenPeriod(QDateTime::currentDateTime(), QDateTime::currentDateTime());
    grid->SetFooterVisible(true);
    // The footer shows a count over the ClientName column.
    grid->SetFooter(QStringLiteral("ClientName"), TFooterKind::Count);
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { EditClick(); });

    m_menu = new TmqPopupMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_menu->AddMenuItem(QStringLiteral("添加"), false, [this] { AddClick(); });
    m_menu->AddMenuItem(QStringLiteral("修改"), false, [this] { EditClick(); });
    m_menu->AddMenuItem(QStringLiteral("删除"), false, [this] { DeleteClick(); });
    m_menu->AddMenuItem(QStringLiteral("-"), false, {});
    m_menu->AddMenuItem(QStringLiteral("打印"), false, [this] { PrintList(); });
    m_menu->AddMenuItem(QStringLiteral("打印设计..."), false, [this] { DesignPrint(); });
    m_menu->AddMenuItem(QStringLiteral("-"), false, {});
    m_menu->AddMenuItem(QStringLiteral("导出到Excel文件"), false, [grid] { grid->SaveToExcelClick(); });
    m_menu->AddMenuItem(QStringLiteral("导出到Html网页文件"), false, [grid] { grid->SaveToHtmlClick(); });
    m_menu->AddMenuItem(QStringLiteral("-"), false, {});
    m_menu->AddMenuItem(QStringLiteral("选择栏目"), false, [grid] { grid->PickColumnsClick(); });
    m_menu->AddMenuItem(QStringLiteral("保存当前表格样式"), false, [grid] { grid->SaveLayoutClick(); });
    // This menu replaces the grid's own tools menu.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Right-clicking opens the menu at the mouse cursor.
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this] { m_menu->popup(QCursor::pos()); });
    connect(m_functions, &QPushButton::clicked, this, [this] {
        // mapToGlobal turns the button's bottom-left corner into screen coordinates, so the menu
        // drops down just below the button.
        m_menu->popup(m_functions->mapToGlobal(m_functions->rect().bottomLeft()));
    });
    connect(open, &QPushButton::clicked, this, &TCallinListFrm::OpenClick);
    // Called once directly, so the memos are set even if no data-set signal fired during
    // construction.
    ShowCurrentTexts();
}

TCallinListFrm* TCallinListFrm::Open(QWidget* owner)
{
    auto* window = new TCallinListFrm(owner);
    window->show();
    return window;
}

void TCallinListFrm::OpenClick()
{
    // Each picker's full dateTime is passed, but OpenPeriod uses only the dates.
    m_mgr->OpenPeriod(m_from->dateTime(), m_to->dateTime());
}

void TCallinListFrm::AddClick() { CallinCommands::AddCallin(*m_mgr, this); }
void TCallinListFrm::EditClick() { CallinCommands::EditCallin(*m_mgr, this); }
void TCallinListFrm::DeleteClick() { CallinCommands::DeleteCallin(*m_mgr); }

void TCallinListFrm::ShowCurrentTexts()
{
    // Without an active, non-empty data set, all three memos are emptied instead of reading
    // fields.
    const bool has = m_mgr->HasCurrentCall();
    const auto show = [](QPlainTextEdit* box, const QString& text) {
        // CRLF line ends become single LF before display. A copy is made because replace changes
        // its string in place and text is const.
        box->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    };
    show(m_question, has ? m_mgr->QuestionFld->AsString() : QString());
    show(m_deals, has ? m_mgr->DealsFld->AsString() : QString());
    show(m_result, has ? m_mgr->ResultFld->AsString() : QString());
}
