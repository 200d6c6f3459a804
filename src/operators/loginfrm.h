#pragma once

#include "widgets/afrm.h"
#include "operators/operator.h"

class QComboBox;
class QLineEdit;

// "登陆": the login id (proposed from the last login, or "sa") and the password. OK closes only
// when they match; the current operator is then the one who logged in.
class TLoginFrm : public TADlgFrm
{
    Q_OBJECT
public:
    explicit TLoginFrm(QWidget* parent = nullptr);
    QComboBox* LoginIdBox() const { return m_loginId; }
    QLineEdit* PasswordEdit() const { return m_password; }

protected:
    bool CheckEntries() override;

private:
    QComboBox* m_loginId;
    QLineEdit* m_password;
    TOperator m_operator;
};
