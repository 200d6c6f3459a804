#pragma once

#include "widgets/afrm.h"

class QLineEdit;
class TOperator;

// "更改密码": the current password and the new one twice.
class TPasswordChangerFrm : public TADlgFrm
{
    Q_OBJECT
public:
    explicit TPasswordChangerFrm(QWidget* parent = nullptr);
    void SetUser(const QString& loginId);
    QString CurrentPassword() const;
    QString NewPassword() const;

protected:
    bool CheckEntries() override;

private:
    QLineEdit* m_user;
    QLineEdit* m_current;
    QLineEdit* m_new1;
    QLineEdit* m_new2;
};

// The password change command: asks until the current password is right or the user cancels.
// True when the password was changed.
bool ChangePassword(TOperator& op, QWidget* parent = nullptr);
// After a login with an empty password: the operator sets one before going on. False when the
// operator cancelled, which ends the session.
bool RequirePassword(TOperator& op, QWidget* parent = nullptr);
