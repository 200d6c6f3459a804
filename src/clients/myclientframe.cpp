/*
 * Sets up the client list: a grid over a TClientMgr that the frame owns, two filter boxes, a
 * field-and-value search, a row count and a pop-up menu of commands. Most commands pass the
 * manager to ClientCommands. Deletion, export and sorting are checked here first. Export and
 * sorting wait for a background read to end, so they see every row.
 */
#include "clients/myclientframe.h"

#include "widgets/modal.h"
#include "clients/clientcommands.h"
#include "clients/clientmgr.h"
#include "data/messages.h"
#include "grid/dataexporterfrm.h"
#include "grid/dbgrid.h"
#include "grid/sortfrm.h"
#include "operators/operator.h"
#include "operators/rights.h"

#include <QLineEdit>

TMyClientFrame::TMyClientFrame(QWidget* parent)
    : TListFrame(parent), m_manager(new TClientMgr(nullptr, this))
{
    setObjectName(QStringLiteral("MyClientFrame"));
    Grid()->setObjectName(QStringLiteral("dgClient1"));
    // The last argument ties each box to a client column, LookId and Tel; the field filter below
    // offers nine columns to choose from.
    m_edit1 = AddFilterBox("Edit1", QStringLiteral("助查码"), QStringLiteral("LookId"));
    m_edit2 = AddFilterBox("Edit2", QStringLiteral("电话"), QStringLiteral("Tel"));
    AddFieldFilter("cmbSrchItem1", "edtSrchValue1", QStringLiteral("其他"),
                   {m_manager->NameFld, m_manager->MachineNoFld, m_manager->InvoiceNoFld, m_manager->SalemanFld,
                    m_manager->OuterNoFld, m_manager->FixmanFld, m_manager->ShopFld, m_manager->AddrFld,
                    m_manager->NoteFld});
    ShowCount("LblCount1");
    SetRecordSet(m_manager, 0);

    // The grid's own menu: the client commands, sorting and the column tools.
    AddCommand(QStringLiteral("添加"), [this] { AddClientClick(); });
    AddCommand(QStringLiteral("复制当前记录"), [this] { CopyClientClick(); });
    AddSeparator();
    AddCommand(QStringLiteral("修改"), [this] { EditClientClick(); }, QKeySequence(Qt::CTRL | Qt::Key_E));
    AddCommand(QStringLiteral("删除"), [this] { DropClientClick(); });
    AddSeparator();
    AddCommand(QStringLiteral("排序..."), [this] { N46Click(); });
    AddSeparator();
    AddColumnTools(QStringLiteral("列选择"), QStringLiteral("保存当前表格样式"));
    // Opening a row in the grid runs the same edit command as the menu's 修改.
    SetOpenCommand([this] { EditClientClick(); });
}

void TMyClientFrame::OpenClients()
{
    m_manager->OpenAllInBackground();
}

void TMyClientFrame::AddClientClick()
{
    ClientCommands::AddClient(*m_manager, this);
}

void TMyClientFrame::CopyClientClick()
{
    ClientCommands::CopyClient(*m_manager, this);
}

void TMyClientFrame::EditClientClick()
{
    ClientCommands::EditClient(*m_manager, this);
}

void TMyClientFrame::FindClick()
{
    ClientCommands::FindClients(*m_manager, this);
}

void TMyClientFrame::DropClientClick()
{
    // The right is checked first, before the data set or the confirmation box is looked at.
    CurrentOperator().RequireRight(Rights::DropClient, true);
    TDataSet* ds = m_manager->DataSet();
    // There is nothing to delete in a closed or empty set, and returning here keeps NameFld from
    // being read without a current row.
    if (!ds->Active() || ds->IsEmpty())
        return;
    // The question names the current client; a refusal deletes nothing.
    if (!ConfirmDelete(m_manager->NameFld->AsString()))
        return;
    m_manager->DropCurrent();
}

void TMyClientFrame::ExportClients()
{
    CurrentOperator().RequireRight(Rights::PrintExport, true);
    // Every client goes out, also those still being read.
    if (!m_manager->WaitUntilComplete())
        return;
    if (!m_manager->DataSet()->Active()) {
        Messages().Ask(TMessageService::Icon::Information, MessageTitle(), QStringLiteral("\r\n请先打开数据集再操作.\t"),
                       TMessageService::Ok, TMessageService::Ok);
        return;
    }
    ExportDataSet(m_manager->DataSet(), this);
}

void TMyClientFrame::ReloadClients()
{
    OpenClients();
}

void TMyClientFrame::PrintClients(int number)
{
    ClientCommands::PrintClients(*m_manager, number, this);
}

void TMyClientFrame::DesignClientReports()
{
    ClientCommands::DesignClientReports(*m_manager, this);
}

void TMyClientFrame::N46Click()
{
    // Sorting waits for the background read, so the new order covers every row; on a false return
    // no dialog is shown.
    if (!m_manager->WaitUntilComplete())
        return;
    TSortFrm dialog(this);
    dialog.LoadFields(m_manager->DataSet(), true);
    dialog.SetSortString(m_manager->DataSet()->Sort());
    // The current sort string is shown, and it is written back only on OK; Cancel keeps the old
    // order.
    if (ExecModal(&dialog) == QDialog::Accepted)
        m_manager->DataSet()->SetSort(dialog.SortString());
}
