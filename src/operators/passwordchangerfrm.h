#pragma once

#include "widgets/afrm.h"

class QLineEdit;

// "更改密码": the current password and the new one twice.
class TPasswordChangerFrm : public TADlgFrm
{
    Q_OBJECT
public:
    explicit TPasswordChangerFrm(QWidget* parent = nullptr);
    void SetUser(const QString& loginId);
    // The operator has no password yet (the prompt after such a login).
    void SetCurrentKnownEmpty();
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
