#pragma once

#include "widgets/afrm.h"

class QLineEdit;
class QListWidget;

// "操作员属性": login name, password twice, personal data and the rights check list. The
// password boxes never show a stored password: for an existing operator they start empty, and
// leaving them empty keeps the password.
class TOperatorEditorFrm : public TADlgFrm
{
    Q_OBJECT
public:
    explicit TOperatorEditorFrm(QWidget* parent = nullptr);

    QString UserId() const;
    void SetUserId(const QString& id); // a non-empty id locks the login name
    QString Passwd() const;
    void SetPasswd(const QString& password);
    QString EmpName() const;
    void SetEmpName(const QString& v);
    QString EmpTel() const;
    void SetEmpTel(const QString& v);
    QString EmpNote() const;
    void SetEmpNote(const QString& v);
    QString Rights() const;
    void SetRights(const QString& rightsText);

    void AddRight(const QString& caption, int number);
    void ClearAll();
    QListWidget* RightsList() const { return m_rights; }

protected:
    bool CheckEntries() override;

private:
    QLineEdit* m_userId;
    QLineEdit* m_password1;
    QLineEdit* m_password2;
    QLineEdit* m_name;
    QLineEdit* m_contact;
    QLineEdit* m_note;
    QListWidget* m_rights;
};
