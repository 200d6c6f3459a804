/*
 * Runs the operator commands as modal dialogs: the login, a password change, a forced password for
 * an operator whose password is empty, and the list of operators. Passwords are checked on a copy
 * of the operator, so the caller's object changes only through UpdatePassword.
 */
#include "operators/operatorcommands.h"

#include "data/errors.h"
#include "data/messages.h"
#include "operators/loginfrm.h"
#include "operators/operator.h"
#include "operators/operatoreditorfrm.h"
#include "operators/operatorsfrm.h"
#include "operators/passwordchangerfrm.h"
#include "operators/rights.h"
#include "widgets/modal.h"

namespace OperatorCommands {

bool LogIn(QWidget* parent)
{
    TLoginFrm dialog(parent);
    return ExecModal(&dialog) == QDialog::Accepted;
}

bool ChangePassword(TOperator& op, QWidget* parent, bool currentIsEmpty)
{
    TPasswordChangerFrm dialog(parent);
    dialog.SetUser(op.LoginId);
    if (currentIsEmpty)
        dialog.SetCurrentKnownEmpty();
    // The dialog is shown again after a wrong current password or a refused new one; only
    // cancelling or a stored password leaves the loop.
    for (;;) {
        if (ExecModal(&dialog) != QDialog::Accepted)
            return false;
        TOperator check = op;
        if (!check.CheckPassword(dialog.CurrentPassword())) {
            ShowInfo(QStringLiteral("当前密码验证失败,请确认并重新输入."));
            dialog.FocusColumn(QStringLiteral("CurrentPassword"));
            continue;
        }
        try {
            op.UpdatePassword(dialog.NewPassword());
        } catch (const EError& e) {
            ShowInfo(e.Message());
            dialog.FocusColumn(QStringLiteral("Password"));
            continue;
        }
        ShowInfo(QStringLiteral("密码更改成功! 下次登陆时请使用新密码."));
        return true;
    }
}

bool RequirePassword(TOperator& op, QWidget* parent)
{
    TOperator probe = op;
    // If an empty password is refused, the operator already has a real one and nothing is asked.
    if (!probe.CheckPassword(QString()))
        return true;
    ShowInfo(QStringLiteral("您的密码为空,为了数据安全,请设置一个密码."));
    return ChangePassword(op, parent, true);
}

void ShowOperators(QWidget* parent)
{
    // With abort set, a missing right throws EAbort, so the dialog is never built.
    CurrentOperator().RequireRight(Rights::Operators, true);
    TOperatorsFrm dialog(parent);
    // The main window's fifteen rights, then the list's own nine.
    for (const TRight& r : Rights::MainWindowRights())
        dialog.EditorFrm()->AddRight(r.Name, r.Number);
    for (const TRight& r : Rights::ListDialogRights())
        dialog.EditorFrm()->AddRight(r.Name, r.Number);
    ExecModal(&dialog);
}

} // namespace OperatorCommands
