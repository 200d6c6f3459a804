#pragma once

class QWidget;
class TOperator;

// The operators' commands the main window runs: logging in, the password, the administration.
namespace OperatorCommands {
// The login: true when someone logged in (the current operator is then set).
bool LogIn(QWidget* parent);
// "更改密码": asks until the current password is right or the operator cancels; true when changed.
// `currentIsEmpty`: the operator has no password yet, so none is asked for.
bool ChangePassword(TOperator& op, QWidget* parent = nullptr, bool currentIsEmpty = false);
// After a login with an empty password: the operator sets one before going on. False when the
// operator cancelled, which ends the session.
bool RequirePassword(TOperator& op, QWidget* parent = nullptr);
// "操作员及权限" (right 2): the operators and their rights.
void ShowOperators(QWidget* parent);
} // namespace OperatorCommands
