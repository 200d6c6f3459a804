/*
 * Builds the report manager window for one group of report templates: a list of their titles with
 * buttons to add, rename, delete, design and preview them. Each list item carries its report's Id
 * under Qt::UserRole, and Selected() reads it back for the buttons that act on a chosen report.
 * After an add, rename or delete, Refresh() reads the group's rows from the report table again, so
 * the list always matches what is stored. The work itself goes to a TProjRep, which checks no
 * rights and supplies the company and operator variables.
 */
#include "reports/repdesignerfrm.h"

#include "data/messages.h"
#include "reports/rep.h"
#include "reports/repset.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TRepDesignerFrm::TRepDesignerFrm(QWidget* parent)
    : TAInfoDlgFrm(parent), m_rep(new TProjRep(this))
{
    setObjectName(QStringLiteral("RepDesignerFrm"));
    setWindowTitle(QStringLiteral("报表管理器"));
    // The report object then goes when the window goes, which is how it lives exactly as long as
    // the window.
    m_rep->setParent(this);

    m_list = new QListWidget(Body());
    m_list->setObjectName(QStringLiteral("ListBox1"));
    // Buttons are not auto-default, so giving one focus does not make Enter press it; Enter in the
    // list is left to itemActivated.
    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, Body());
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    m_add = button("btnAdd", QStringLiteral("添加"));
    m_rename = button("btnEdit", QStringLiteral("修改"));
    m_delete = button("btnDelete", QStringLiteral("删除"));
    m_design = button("btnDesign", QStringLiteral("设计"));
    m_preview = button("btnPreview", QStringLiteral("预览"));

    auto* hint1 = new QLabel(QStringLiteral("要创建新的报表,请点击\"添加\""), Body());
    auto* hint2 = new QLabel(QStringLiteral("要修改标题、删节、设计或预览报表,请先在列表框中选中后再操作"), Body());
    hint1->setObjectName(QStringLiteral("Label1"));
    hint2->setObjectName(QStringLiteral("Label2"));
    hint2->setWordWrap(true);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_add, m_rename, m_delete, m_design, m_preview})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(m_list, 1);
    row->addLayout(buttons);
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(row, 1);
    layout->addWidget(hint1);
    layout->addWidget(hint2);
    resize(460, 360);

    connect(m_add, &QPushButton::clicked, this, &TRepDesignerFrm::AddClick);
    connect(m_rename, &QPushButton::clicked, this, &TRepDesignerFrm::RenameClick);
    connect(m_delete, &QPushButton::clicked, this, &TRepDesignerFrm::DeleteClick);
    connect(m_design, &QPushButton::clicked, this, &TRepDesignerFrm::DesignClick);
    connect(m_preview, &QPushButton::clicked, this, &TRepDesignerFrm::PreviewClick);
    // Activating an item (double-click, or Enter on some platforms) previews it, just like the
    // preview button.
    connect(m_list, &QListWidget::itemActivated, this, &TRepDesignerFrm::PreviewClick);
}

TRepDesignerFrm::~TRepDesignerFrm() = default;

void TRepDesignerFrm::SetGroupId(int groupId)
{
    m_groupId = groupId;
    Refresh();
}

void TRepDesignerFrm::Refresh()
{
    // The list is emptied and rebuilt from a fresh TRepSet, so the current selection is lost on
    // every refresh.
    m_list->clear();
    TRepSet reports;
    reports.OpenGroup(m_groupId);
    TDataSet* ds = reports.DataSet();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        auto* item = new QListWidgetItem(reports.TitleFld->AsString(), m_list);
        // The Id goes into the item, not the title, because titles may repeat while Selected()
        // needs the exact report number.
        item->setData(Qt::UserRole, reports.IdFld->AsInteger());
    }
}

bool TRepDesignerFrm::Selected(int& number, QString& title) const
{
    const QListWidgetItem* item = m_list->currentItem();
    // A current item is not enough: the list can have one that is no longer selected, which counts
    // as no choice.
    if (!item || !item->isSelected()) {
        ShowInfo(QStringLiteral("请先从左框列表中选中您要操作的项目."));
        return false;
    }
    number = item->data(Qt::UserRole).toInt();
    title = item->text();
    return true;
}

void TRepDesignerFrm::AddClick()
{
    QString title;
    // Cancelling the input leaves the table and the list unchanged; otherwise the title as entered
    // is stored under this window's group.
    if (!Messages().InputText(QStringLiteral("添加报表"), QStringLiteral("请输入报表名称:\t\t"), title, false))
        return;
    m_rep->AddReport(title, m_groupId);
    Refresh();
}

void TRepDesignerFrm::RenameClick()
{
    int number = 0;
    QString title;
    if (!Selected(number, title))
        return;
    // `title` arrives filled with the selected report's title, so the input starts with the old
    // name for editing.
    if (!Messages().InputText(QStringLiteral("修改报表标题"), QStringLiteral("请输入新的报表名称:\t\t"), title, false))
        return;
    m_rep->RenameReport(number, title);
    Refresh();
}

void TRepDesignerFrm::DeleteClick()
{
    int number = 0;
    QString title;
    if (!Selected(number, title))
        return;
    // Cancel is the default button, so pressing Enter at the warning keeps the report.
    if (Messages().Ask(TMessageService::Icon::Warning, MessageTitle(),
                       QStringLiteral("确定要删除") + title + QStringLiteral("吗?"),
                       TMessageService::Ok | TMessageService::Cancel, TMessageService::Cancel) !=
        TMessageService::Ok)
        return;
    m_rep->DeleteReport(number);
    Refresh();
}

void TRepDesignerFrm::DesignClick()
{
    int number = 0;
    QString title;
    if (Selected(number, title))
        m_rep->Design(number);
}

void TRepDesignerFrm::PreviewClick()
{
    int number = 0;
    QString title;
    if (Selected(number, title))
        m_rep->Preview(number);
}
