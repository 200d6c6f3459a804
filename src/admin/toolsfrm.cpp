/*
 * Lists the tools menu's entries by title, with each item holding its entry's Id as Qt::UserRole
 * data, and lets the user create, edit or delete them through TToolEditorFrm. Reload rebuilds the
 * whole list from a TLinkSet. Editing and deleting both start from SelectedId, which reports a
 * missing selection and returns -1, and both load the entry by Id first, so one already deleted
 * elsewhere is noticed instead of being written back.
 */
#include "admin/toolsfrm.h"

#include "admin/link.h"
#include "admin/tooleditorfrm.h"
#include "data/messages.h"
#include "widgets/modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TToolsFrm::TToolsFrm(QWidget* parent) : TAInfoDlgFrm(parent)
{
    setObjectName(QStringLiteral("ToolsFrm"));
    setWindowTitle(QStringLiteral("工具菜单设置"));
    auto* outer = new QVBoxLayout(Body());
    outer->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    outer->addLayout(row, 1);
    m_list = new QListWidget(Body());
    m_list->setObjectName(QStringLiteral("lbxLinks"));
    m_list->setUniformItemSizes(true);
    // Rows are fixed at 16 pixels, and setUniformItemSizes lets the view size them without
    // measuring each item.
    m_list->setStyleSheet(QStringLiteral("QListWidget::item { height: 16px; }"));
    row->addWidget(m_list, 1);
    auto* column = new QVBoxLayout;
    m_new = new QPushButton(QStringLiteral("创建新链接..."), Body());
    m_new->setObjectName(QStringLiteral("btnNew"));
    m_properties = new QPushButton(QStringLiteral("属性..."), Body());
    m_properties->setObjectName(QStringLiteral("btnProperties"));
    m_delete = new QPushButton(QStringLiteral("删除(&D)"), Body());
    m_delete->setObjectName(QStringLiteral("btnDelete"));
    // Without auto-default, these buttons do not become the dialog's default button when they take
    // focus.
    for (QPushButton* button : {m_new, m_properties, m_delete}) {
        button->setAutoDefault(false);
        column->addWidget(button);
    }
    for (const QString& note : {QStringLiteral("要新建链接，请单击“创建新链接”按钮。"),
                                QStringLiteral("要删除或修改项目，请先选定列表中的项目，然后单击“删除”或“属性”按钮")}) {
        // Under the list across the window: a narrow column beside it cut the texts off.
        auto* label = new QLabel(note, Body());
        label->setWordWrap(true);
        outer->addWidget(label);
    }
    column->addStretch();
    row->addLayout(column);
    connect(m_new, &QPushButton::clicked, this, &TToolsFrm::NewLink);
    connect(m_properties, &QPushButton::clicked, this, &TToolsFrm::EditSelected);
    connect(m_delete, &QPushButton::clicked, this, &TToolsFrm::DeleteSelected);
    // A double click edits the item, the same as the properties button.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &TToolsFrm::EditSelected);
    Reload();
    resize(460, 300);
}

void TToolsFrm::Reload()
{
    // Clearing first makes each call replace the items instead of appending; each row of the set
    // becomes one item, with its Id stored as item data.
    m_list->clear();
    TLinkSet links;
    TDataSet* ds = links.DataSet();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        auto* item = new QListWidgetItem(links.TitleField->AsString(), m_list);
        item->setData(Qt::UserRole, int(links.IdField->AsInteger()));
    }
}

int TToolsFrm::SelectedId() const
{
    const QListWidgetItem* item = m_list->currentItem();
    // A current item can remain after its selection is cleared, so the item must also be selected
    // to count.
    if (!item || !item->isSelected()) {
        Messages().Ask(TMessageService::Icon::Information, QStringLiteral("提示"),
                       QStringLiteral("请先从列表中选中一个项目再操作."), TMessageService::Ok, TMessageService::Ok);
        return -1;
    }
    return item->data(Qt::UserRole).toInt();
}

void TToolsFrm::NewLink()
{
    // -1 opens the editor on a new entry; the list is reloaded only when the editor is accepted.
    TToolEditorFrm editor(-1, this);
    if (ExecModal(&editor) == QDialog::Accepted)
        Reload();
}

void TToolsFrm::EditSelected()
{
    const int id = SelectedId();
    if (id == -1)
        return;
    // Deleted at another workstation since the list was read: editing it would store it again.
    if (TLink probe; !probe.Load(id)) {
        ShowInfo(QStringLiteral("该项目已被其他用户删除。"));
        Reload();
        return;
    }
    TToolEditorFrm editor(id, this);
    if (ExecModal(&editor) == QDialog::Accepted)
        m_list->currentItem()->setText(editor.Link().Title);
}

void TToolsFrm::DeleteSelected()
{
    const int id = SelectedId();
    if (id == -1)
        return;
    QListWidgetItem* item = m_list->currentItem();
    // Declining leaves both the data and the list unchanged.
    if (!ConfirmDelete(item->text()))
        return;
    TLink link;
    // A failed Load means the entry is already gone, so Delete is skipped.
    if (link.Load(id))
        link.Delete();
    delete item; // gone here as well when another workstation deleted it first
}
