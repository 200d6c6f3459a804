/*
 * Builds the password-change dialog as a form of four line edits on the dialog body: the login,
 * shown read-only, then the current password, then the new password typed twice. The caller fills
 * the login with SetUser and may call SetCurrentKnownEmpty to disable the current-password field.
 * CheckEntries overrides the base dialog's hook and refuses an empty or mismatched new password.
 * CurrentPassword and NewPassword then return the typed text as it stands.
 */
#include "operators/passwordchangerfrm.h"

#include "widgets/modal.h"
#include "data/errors.h"
#include "data/messages.h"
#include "operators/operator.h"

#include <QFormLayout>
#include <QLineEdit>

TPasswordChangerFrm::TPasswordChangerFrm(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("PasswordChangerFrm"));
    setWindowTitle(QStringLiteral("更改密码"));
    auto* form = new QFormLayout(Body());
    m_user = NamedEdit(Body(), "edtUser1");
    // The login is only shown and is never edited here.
    m_user->setEnabled(false);
    m_current = NamedEdit(Body(), "edtPassword1", true);
    m_new1 = NamedEdit(Body(), "edtNewPassword1", true);
    m_new2 = NamedEdit(Body(), "edtNewPassword2", true);
    MarkColumn(m_current, "CurrentPassword");
    MarkColumn(m_new1, "Password");
    form->addRow(QStringLiteral("当前用户"), m_user);
    form->addRow(QStringLiteral("当前密码"), m_current);
    form->addRow(QStringLiteral("新密码"), m_new1);
    form->addRow(QStringLiteral("新密码验证"), m_new2);
}

void TPasswordChangerFrm::SetUser(const QString& loginId)
{
    m_user->setText(loginId);
}

void TPasswordChangerFrm::SetCurrentKnownEmpty()
{
    // Nothing to type there: the dialog starts on the new password.
    m_current->clear();
    m_current->setEnabled(false);
    m_current->setPlaceholderText(QStringLiteral("(空)"));
}

QString TPasswordChangerFrm::CurrentPassword() const
{
    return m_current->text();
}

QString TPasswordChangerFrm::NewPassword() const
{
    return m_new1->text();
}

bool TPasswordChangerFrm::CheckEntries()
{
    // The empty check runs before the match check, so two empty boxes are refused as empty rather
    // than accepted as equal.
    if (m_new1->text().isEmpty()) {
        // An empty password lets anyone in under this name.
        ShowError(QStringLiteral("新密码不能为空,请输入新密码."));
        m_new1->setFocus();
        return false;
    }
    if (m_new1->text() == m_new2->text())
        return true;
    ShowError(QStringLiteral("两次输入的新密码不一样,请确认并重新输入."));
    // On a mismatch both new-password boxes are cleared, so the user types the pair again from the
    // start.
    m_new1->clear();
    m_new2->clear();
    m_new1->setFocus();
    return false;
}

