#include "clients/myclientframe.h"

#include "app/modal.h"
#include "clients/clientcommandswidgets.h"
#include "clients/clientmgr.h"
#include "data/messages.h"
#include "grid/dataexporterfrm.h"
#include "grid/dbgrid.h"
#include "grid/mqpopupmenu.h"
#include "grid/sortfrm.h"
#include "operators/operator.h"
#include "operators/rights.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TMyClientFrame::TMyClientFrame(QWidget* parent)
    : TBaseFrame(parent), m_manager(new TClientMgr(nullptr, this))
{
    setObjectName(QStringLiteral("MyClientFrame"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QWidget(this);
    auto* filter = new QGridLayout(panel);
    filter->setContentsMargins(6, 2, 6, 2);
    filter->addWidget(new QLabel(QStringLiteral("过滤"), panel), 1, 0);
    filter->addWidget(new QLabel(QStringLiteral("助查码"), panel), 0, 1);
    m_edit1 = NamedEdit(panel, "Edit1");
    filter->addWidget(m_edit1, 1, 1);
    filter->addWidget(new QLabel(QStringLiteral("电话"), panel), 0, 2);
    m_edit2 = NamedEdit(panel, "Edit2");
    filter->addWidget(m_edit2, 1, 2);
    filter->addWidget(new QLabel(QStringLiteral("其他"), panel), 0, 3);
    m_item = new QComboBox(panel);
    m_item->setObjectName(QStringLiteral("cmbSrchItem1"));
    filter->addWidget(m_item, 1, 3);
    filter->addWidget(new QLabel(QStringLiteral("="), panel), 1, 4);
    m_value = NamedEdit(panel, "edtSrchValue1");
    filter->addWidget(m_value, 1, 5);
    m_count = new QLabel(panel);
    m_count->setObjectName(QStringLiteral("LblCount1"));
    filter->addWidget(m_count, 1, 6, Qt::AlignRight | Qt::AlignBottom);
    filter->setColumnStretch(6, 1);
    root->addWidget(panel);

    m_grid = new TDBGrid(this);
    m_grid->setObjectName(QStringLiteral("dgClient1"));
    root->addWidget(m_grid, 1);
    m_grid->SetRecordSet(m_manager);
    m_grid->SetGridNumber(0);
    m_grid->LoadLayout(0);

    // The grid's own menu: the client commands, sorting and the column tools.
    m_menu = new TmqPopupMenu(this);
    m_menu->AddMenuItem(QStringLiteral("添加"), false, [this] { AddClientClick(); });
    m_menu->AddMenuItem(QStringLiteral("复制当前记录"), false, [this] { CopyClientClick(); });
    m_menu->AddMenuItem(QStringLiteral("-"), false, {});
    QAction* edit = m_menu->AddMenuItem(QStringLiteral("修改"), false, [this] { EditClientClick(); });
    edit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    m_menu->AddMenuItem(QStringLiteral("删除"), false, [this] { DropClientClick(); });
    m_menu->AddMenuItem(QStringLiteral("-"), false, {});
    m_menu->AddMenuItem(QStringLiteral("排序..."), false, [this] { N46Click(); });
    m_menu->AddMenuItem(QStringLiteral("-"), false, {});
    m_menu->AddMenuItem(QStringLiteral("列选择"), false, [this] { m_grid->PickColumnsClick(); });
    m_menu->AddMenuItem(QStringLiteral("保存当前表格样式"), false, [this] { m_grid->SaveLayoutClick(); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TMyClientFrame::EditClientClick);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_grid->viewport()->mapToGlobal(at)); });

    connect(m_manager->DataSet(), &TDataSet::Opened, this, &TMyClientFrame::UpdateCount);
    m_manager->OpenAll();
    UpdateCount();

    const QList<TField*> items = {m_manager->NameFld,   m_manager->MachineNoFld, m_manager->InvoiceNoFld,
                                  m_manager->SalemanFld, m_manager->OuterNoFld, m_manager->FixmanFld,
                                  m_manager->ShopFld,   m_manager->AddrFld,     m_manager->NoteFld};
    for (TField* f : items)
        m_item->addItem(f->DisplayLabel(), f->Index());
    m_item->setCurrentIndex(0);
    m_value->clear();

    connect(m_edit1, &QLineEdit::textChanged, this, [this] { Filter(m_edit1, QStringLiteral("LookId")); });
    connect(m_edit2, &QLineEdit::textChanged, this, [this] { Filter(m_edit2, QStringLiteral("Tel")); });
    connect(m_value, &QLineEdit::textChanged, this, [this] {
        Filter(m_value, m_manager->DataSet()->Field(m_item->currentData().toInt())->FieldName());
    });
    connect(m_item, &QComboBox::activated, this, [this] { m_value->setFocus(); });
}

QString TMyClientFrame::CountText() const
{
    return m_count->text();
}

void TMyClientFrame::UpdateCount()
{
    const TDataSet* ds = m_manager->DataSet();
    m_count->setText(QStringLiteral("共 %1 条记录").arg(ds->Active() ? ds->RecordCount() : 0));
}

void TMyClientFrame::Filter(QLineEdit* box, const QString& column)
{
    // The typed text is data: a quote in it is doubled, so it filters for the quote.
    QString text = box->text();
    if (text.isEmpty()) {
        m_manager->DataSet()->SetFilter(QString());
        return;
    }
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    m_manager->DataSet()->SetFilter(QStringLiteral("%1 like '%%2%'").arg(column, text));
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
    CurrentOperator().RequireRight(Rights::DropClient, true);
    TDataSet* ds = m_manager->DataSet();
    if (!ds->Active() || ds->IsEmpty())
        return;
    if (!ConfirmDelete(m_manager->NameFld->AsString()))
        return;
    m_manager->DropCurrent();
}

void TMyClientFrame::ExportClients()
{
    CurrentOperator().RequireRight(Rights::PrintExport, true);
    if (!m_manager->DataSet()->Active()) {
        Messages().Ask(TMessageService::Icon::Information, MessageTitle(), QStringLiteral("\r\n请先打开数据集再操作.\t"),
                       TMessageService::Ok, TMessageService::Ok);
        return;
    }
    ExportDataSet(m_manager->DataSet(), this);
}

void TMyClientFrame::N46Click()
{
    TSortFrm dialog(this);
    dialog.LoadFields(m_manager->DataSet(), true);
    dialog.SetSortString(m_manager->DataSet()->Sort());
    if (ExecModal(&dialog) == QDialog::Accepted)
        m_manager->DataSet()->SetSort(dialog.SortString());
}
