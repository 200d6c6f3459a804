#pragma once

#include "widgets/afrm.h"

class QLineEdit;
class QPlainTextEdit;
class TCompany;

// "公司信息": the company profile.
class TCompanyInfoFrm : public TADlgFrm
{
    Q_OBJECT
public:
    explicit TCompanyInfoFrm(QWidget* parent = nullptr);
    void FromCompany(const TCompany& c);
    void ToCompany(TCompany& c) const;
    QLineEdit* CompanyEdit() const { return m_company; }

private:
    QLineEdit* m_company;
    QLineEdit* m_lawman;
    QLineEdit* m_tel;
    QLineEdit* m_fax;
    QLineEdit* m_address;
    QLineEdit* m_zip;
    QPlainTextEdit* m_profile;
};

// Shows the company dialog; `readOnly` lets the user only look. On OK the profile is saved; a
// failed save is shown, the stored profile reloaded, and the dialog shown again with the entries.
void EditInfo(TCompany& company, bool readOnly, QWidget* parent = nullptr);
