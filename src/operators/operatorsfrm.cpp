/*
 * Shows the operators as an icon list with Add, Properties and Delete buttons. It runs each
 * command through one editor dialog and one operator set, both created with this dialog and owned
 * by it. The list is filled once from the set's rows and afterwards changed by hand after each
 * successful add or delete, while the set keeps its own rows up to date. Properties and Delete
 * first Locate the selected login id in the set, because the set's current record is what the
 * editor is filled from and what the check for changes elsewhere compares.
 */
#include "operators/operatorsfrm.h"

#include "widgets/modal.h"
#include "data/errors.h"
#include "data/messages.h"
#include "operators/operatoreditorfrm.h"
#include "operators/operatorset.h"
#include "operators/rights.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TOperatorsFrm::TOperatorsFrm(QWidget* parent)
    : TAInfoDlgFrm(parent), m_editor(new TOperatorEditorFrm(this)), m_operators(new TOperatorSet(nullptr, this))
{
    setObjectName(QStringLiteral("OperatorsFrm"));
    setWindowTitle(QStringLiteral("操作员及权限"));
    auto* layout = new QVBoxLayout(Body());
    auto* top = new QHBoxLayout;
    auto* picture = new QLabel(Body());
    picture->setPixmap(style()->standardIcon(QStyle::SP_DirHomeIcon).pixmap(16, 16));
    top->addWidget(picture);
    auto* listLabel = new QLabel(QStringLiteral("用户列表"), Body());
    top->addWidget(listLabel, 1);
    auto* add = new QPushButton(QStringLiteral("添加"), Body());
    add->setObjectName(QStringLiteral("btnAdd1"));
    m_properties = new QPushButton(QStringLiteral("属性"), Body());
    m_properties->setObjectName(QStringLiteral("btnProperties1"));
    m_delete = new QPushButton(QStringLiteral("删除"), Body());
    m_delete->setObjectName(QStringLiteral("btnDelete1"));
    top->addWidget(add);
    top->addWidget(m_properties);
    top->addWidget(m_delete);
    layout->addLayout(top);
    m_icons = new QListWidget(Body());
    m_icons->setObjectName(QStringLiteral("ListView1"));
    m_icons->setViewMode(QListView::IconMode);
    m_icons->setIconSize(QSize(32, 32));
    m_icons->setResizeMode(QListView::Adjust);
    m_icons->setMovement(QListView::Static);
    layout->addWidget(m_icons);
    listLabel->setBuddy(m_icons);
    setTabOrder(m_icons, add); // the list first: Enter on a button would start a command
    m_icons->setFocus();

    const QIcon person = style()->standardIcon(QStyle::SP_FileDialogContentsView);
    TDataSet* ds = m_operators->DataSet();
    // Each item's text is the login id, which the commands later hand to Locate.
    for (int i = 0; i < ds->RecordCount(); ++i)
        new QListWidgetItem(person, ds->RowText(ds->PhysicalRow(i), m_operators->UserIdField->Index()), m_icons);

    connect(add, &QPushButton::clicked, this, &TOperatorsFrm::AddClick);
    connect(m_properties, &QPushButton::clicked, this, &TOperatorsFrm::PropertiesClick);
    connect(m_delete, &QPushButton::clicked, this, &TOperatorsFrm::DeleteClick);
    connect(m_icons, &QListWidget::itemDoubleClicked, this, &TOperatorsFrm::PropertiesClick);
    connect(m_icons, &QListWidget::itemSelectionChanged, this, &TOperatorsFrm::SelectionChanged);
    // Called once here, so the buttons start disabled until something is selected.
    SelectionChanged();
    resize(480, 360);
}

TOperatorsFrm::~TOperatorsFrm() = default;

void TOperatorsFrm::SelectionChanged()
{
    const bool selected = !m_icons->selectedItems().isEmpty();
    m_properties->setEnabled(selected);
    m_delete->setEnabled(selected);
}

void TOperatorsFrm::AddClick()
{
    m_editor->ClearAll();
    // A refused entry shows the message and reopens the editor with what was typed, focused on the
    // named column or else the login name; cancelling ends the command with nothing added.
    while (ExecModal(m_editor) == QDialog::Accepted) {
        try {
            m_operators->AddOperator(m_editor->UserId(), m_editor->Passwd(), m_editor->EmpName(),
                                     m_editor->EmpTel(), m_editor->EmpNote(), m_editor->Rights());
        } catch (const EError& e) {
            ShowInfo(e.Message());
            m_editor->FocusColumn(e.Field().isEmpty() ? QStringLiteral("LoginId") : e.Field());
            continue;
        }
        // The icon is added only after AddOperator returned, under the id as typed.
        new QListWidgetItem(style()->standardIcon(QStyle::SP_FileDialogContentsView), m_editor->UserId(), m_icons);
        return;
    }
}

void TOperatorsFrm::PropertiesClick()
{
    QListWidgetItem* item = m_icons->currentItem();
    // The current item can exist while nothing is selected, so both are checked; an id the set no
    // longer holds ends the command without a message.
    if (!item || !item->isSelected() || !m_operators->Locate(item->text()))
        return;
    m_editor->ClearAll();
    m_editor->SetUserId(m_operators->UserIdField->AsString());
    m_editor->SetPasswd(QString()); // a stored password is never shown; empty keeps it
    m_editor->SetEmpName(m_operators->NameField->AsString());
    m_editor->SetEmpTel(m_operators->ContactField->AsString());
    m_editor->SetEmpNote(m_operators->NoteField->AsString());
    m_editor->SetRights(m_operators->RightsField->AsString());
    // An error shows its message and reopens the editor with the entries kept; cancelling leaves
    // the stored operator as it was.
    while (ExecModal(m_editor) == QDialog::Accepted) {
        try {
            m_operators->UpdateOperator(m_editor->UserId(), m_editor->Passwd(), m_editor->EmpName(),
                                        m_editor->EmpTel(), m_editor->EmpNote(), m_editor->Rights());
        } catch (const EError& e) {
            ShowInfo(e.Message());
            m_editor->FocusColumn(e.Field());
            continue;
        }
        // The list shows only login ids, which cannot change in the editor, so no item needs
        // updating.
        return;
    }
}

void TOperatorsFrm::DeleteClick()
{
    QListWidgetItem* item = m_icons->currentItem();
    if (!item || !item->isSelected() || !m_operators->Locate(item->text()))
        return;
    if (!ConfirmDelete(item->text()))
        return;
    m_operators->DeleteOperator(item->text()); // a failure reaches the application's handler
    // The item is removed only after DeleteOperator returned; if it throws, the item stays in the
    // list.
    delete item;
}

