/*
 * Builds the operator editor that both the add and the properties commands use: a form of line
 * edits beside a check list of rights, which the caller fills with AddRight. Each right is held as
 * a number in its item's user data and turned to and from the stored text by Rights::Text and
 * Rights::Contains. Because one editor object serves one command after another, ClearAll runs
 * before each use. SetUserId then locks the login name for an existing operator, and CheckEntries
 * reads that lock to tell an edit from an addition.
 */
#include "operators/operatoreditorfrm.h"

#include "data/messages.h"
#include "operators/rights.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// A double click on a right changes it once. The list's own handling of the second click comes
// on top of any handler of the double-click signal, so the double click is taken here instead.
class TDoubleClickToggles : public QObject
{
public:
    // The filter is parented to the list, so it is destroyed together with it.
    explicit TDoubleClickToggles(QListWidget* list) : QObject(list), m_list(list) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Any other event passes on to the list unchanged.
        if (event->type() != QEvent::MouseButtonDblClick)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Returning true swallows the double click even over empty space, so the list never
        // handles it itself, and an item's check flips exactly once.
        if (QListWidgetItem* item = m_list->itemAt(mouse->position().toPoint()))
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return true;
    }

private:
    QListWidget* m_list;
};

} // namespace

TOperatorEditorFrm::TOperatorEditorFrm(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("OperatorEditorFrm"));
    setWindowTitle(QStringLiteral("操作员属性"));
    auto* row = new QHBoxLayout(Body());
    auto* form = new QFormLayout;
    m_userId = NamedEdit(Body(), "edtUserId1");
    MarkColumn(m_userId, "LoginId");
    m_password1 = NamedEdit(Body(), "edtPassword1", true);
    m_password2 = NamedEdit(Body(), "edtPassword2", true);
    MarkColumn(m_password1, "Password");
    m_name = NamedEdit(Body(), "edtName1");
    m_contact = NamedEdit(Body(), "edtContact1");
    m_note = NamedEdit(Body(), "edtNote1");
    // The column widths of the operator table (the password is stored hashed, any length).
    for (const auto& [edit, width] : {std::pair{m_userId, 50}, std::pair{m_name, 50}, std::pair{m_contact, 100},
                                      std::pair{m_note, 255}})
        edit->setMaxLength(width);
    form->addRow(QStringLiteral("登陆名"), m_userId);
    form->addRow(QStringLiteral("密码"), m_password1);
    form->addRow(QStringLiteral("验证密码"), m_password2);
    auto* rule = new QFrame(Body());
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    form->addRow(rule);
    form->addRow(QStringLiteral("姓名"), m_name);
    form->addRow(QStringLiteral("联系方式"), m_contact);
    form->addRow(QStringLiteral("备注"), m_note);
    row->addLayout(form, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("权限"), Body()));
    m_rights = new QListWidget(Body());
    m_rights->setObjectName(QStringLiteral("CheckListBox1"));
    m_rights->setMinimumWidth(200);
    // The filter goes on the viewport because a scroll area's mouse events arrive there, not at
    // the list widget itself.
    m_rights->viewport()->installEventFilter(new TDoubleClickToggles(m_rights));
    right->addWidget(m_rights);
    row->addLayout(right);
    m_rights->clear();
    // At this point the list has no rights yet, so ClearAll only empties the edits and enables and
    // focuses the login name.
    ClearAll();
    resize(560, 420);
}

QString TOperatorEditorFrm::UserId() const { return m_userId->text(); }

void TOperatorEditorFrm::SetUserId(const QString& id)
{
    m_userId->setText(id);
    // An empty id leaves the box enabled, so CheckEntries still treats the editor as adding a new
    // operator.
    if (!id.isEmpty()) {
        m_userId->setEnabled(false); // an operator's login name never changes
        m_password1->setFocus();
    }
}

QString TOperatorEditorFrm::Passwd() const { return m_password1->text(); }

// Both boxes get the same text, so CheckEntries finds them matching as long as neither is changed.
void TOperatorEditorFrm::SetPasswd(const QString& password)
{
    m_password1->setText(password);
    m_password2->setText(password);
}

QString TOperatorEditorFrm::EmpName() const { return m_name->text(); }
void TOperatorEditorFrm::SetEmpName(const QString& v) { m_name->setText(v); }
QString TOperatorEditorFrm::EmpTel() const { return m_contact->text(); }
void TOperatorEditorFrm::SetEmpTel(const QString& v) { m_contact->setText(v); }
QString TOperatorEditorFrm::EmpNote() const { return m_note->text(); }
void TOperatorEditorFrm::SetEmpNote(const QString& v) { m_note->setText(v); }

QString TOperatorEditorFrm::Rights() const
{
    // Collects the numbers of the checked items in list order and lets Rights::Text turn them into
    // the stored form.
    QList<int> granted;
    for (int i = 0; i < m_rights->count(); ++i)
        if (m_rights->item(i)->checkState() == Qt::Checked)
            granted << m_rights->item(i)->data(Qt::UserRole).toInt();
    return Rights::Text(granted);
}

void TOperatorEditorFrm::SetRights(const QString& rightsText)
{
    for (int i = 0; i < m_rights->count(); ++i) {
        QListWidgetItem* item = m_rights->item(i);
        // A right whose number is in the text is checked and every other one unchecked, so an
        // empty text clears every check.
        item->setCheckState(Rights::Contains(rightsText, item->data(Qt::UserRole).toInt())
                                ? Qt::Checked
                                : Qt::Unchecked);
    }
}

void TOperatorEditorFrm::AddRight(const QString& caption, int number)
{
    auto* item = new QListWidgetItem(caption, m_rights);
    // The number is kept in Qt::UserRole, where Rights() and SetRights() read it back; the zero
    // width in the size hint leaves the width to the list.
    item->setData(Qt::UserRole, number);
    item->setCheckState(Qt::Unchecked);
    item->setSizeHint(QSize(0, 20));
}

void TOperatorEditorFrm::ClearAll()
{
    for (QLineEdit* e : {m_userId, m_password1, m_password2, m_name, m_contact, m_note})
        e->clear();
    // The rights stay in the list; only their checks are cleared, so AddRight is not repeated.
    SetRights(QString());
    m_userId->setEnabled(true);
    m_userId->setFocus(); // the editor serves one command after another: each starts at the top
}

bool TOperatorEditorFrm::CheckEntries()
{
    if (m_userId->text().isEmpty()) {
        ShowInfo(QStringLiteral("必须填写登陆名."));
        m_userId->setFocus();
        return false;
    }
    // A new operator gets a password: an empty one lets anyone in under the name. (When an
    // operator is edited, empty boxes keep the stored password.)
    if (m_userId->isEnabled() && m_password1->text().isEmpty()) {
        ShowInfo(QStringLiteral("密码不能为空."));
        m_password1->setFocus();
        return false;
    }
    // When an operator is edited, both boxes may be empty together and still pass. On a mismatch
    // both boxes are cleared, so the password is typed twice again.
    if (m_password1->text() != m_password2->text()) {
        ShowInfo(QStringLiteral("两次输入的密码不一样,请重新输入."));
        m_password1->clear();
        m_password2->clear();
        m_password1->setFocus();
        return false;
    }
    return true;
}
