#include "operators/passwordchangerfrm.h"

#include "app/modal.h"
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
    m_user->setEnabled(false);
    m_current = NamedEdit(Body(), "edtPassword1", true);
    m_new1 = NamedEdit(Body(), "edtNewPassword1", true);
    m_new2 = NamedEdit(Body(), "edtNewPassword2", true);
    form->addRow(QStringLiteral("当前用户"), m_user);
    form->addRow(QStringLiteral("当前密码"), m_current);
    form->addRow(QStringLiteral("新密码"), m_new1);
    form->addRow(QStringLiteral("新密码验证"), m_new2);
}

void TPasswordChangerFrm::SetUser(const QString& loginId)
{
    m_user->setText(loginId);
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
    if (m_new1->text() == m_new2->text())
        return true;
    ShowError(QStringLiteral("两次输入的新密码不一样,请确认并重新输入."));
    m_new1->clear();
    m_new2->clear();
    m_new1->setFocus();
    return false;
}

void ChangePassword(TOperator& op, QWidget* parent)
{
    TPasswordChangerFrm dialog(parent);
    dialog.SetUser(op.LoginId);
    for (;;) {
        if (ExecModal(&dialog) != QDialog::Accepted)
            return;
        TOperator check = op;
        if (!check.CheckPassword(dialog.CurrentPassword())) {
            ShowInfo(QStringLiteral("当前密码验证失败,请确认并重新输入."));
            continue;
        }
        try {
            op.UpdatePassword(dialog.NewPassword());
        } catch (const EError& e) {
            ShowInfo(e.Message());
            continue;
        }
        ShowInfo(QStringLiteral("密码更改成功! 下次登陆时请使用新密码."));
        return;
    }
}
