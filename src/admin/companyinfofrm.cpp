/*
 * Shows the company profile in a form of line edits plus a multi-line profile field. FromCompany
 * and ToCompany copy the fields between the widgets and a TCompany. EditInfo runs the dialog
 * modally and saves on OK. When a save fails it reports the error, reloads the stored row and
 * shows the dialog again with the user's entries.
 */
#include "admin/companyinfofrm.h"

#include "admin/company.h"
#include "widgets/modal.h"
#include "data/errors.h"
#include "data/messages.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

TCompanyInfoFrm::TCompanyInfoFrm(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("CompanyInfoFrm"));
    setWindowTitle(QStringLiteral("公司信息"));
    auto* form = new QFormLayout(Body());
    m_company = NamedEdit(Body(), "EdtCompany1");
    m_lawman = NamedEdit(Body(), "EdtLawMan1");
    m_tel = NamedEdit(Body(), "EdtTel1");
    m_fax = NamedEdit(Body(), "EdtFax1");
    m_address = NamedEdit(Body(), "EdtAddress1");
    m_zip = NamedEdit(Body(), "edtZip1");
    // The column widths of the Company table: what fits on one server fits on every server.
    for (const auto& [edit, width] : {std::pair{m_company, 100}, std::pair{m_lawman, 50}, std::pair{m_tel, 50},
                                      std::pair{m_fax, 50}, std::pair{m_address, 100}, std::pair{m_zip, 10}})
        edit->setMaxLength(width);
    // The column names are the same ones CheckWidths passes as an error's field, which EditInfo
    // hands to FocusColumn.
    for (const auto& [edit, column] :
         {std::pair{m_company, "CompanyName"}, std::pair{m_lawman, "Manager"}, std::pair{m_tel, "Tel"},
          std::pair{m_fax, "Fax"}, std::pair{m_address, "Address"}, std::pair{m_zip, "Zip"}})
        MarkColumn(edit, column);
    // The profile has no length cap; its column is kept as a memo.
    m_profile = new QPlainTextEdit(Body());
    m_profile->setObjectName(QStringLiteral("MemIntrol1"));
    m_profile->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    form->addRow(QStringLiteral("企业名称"), m_company);
    form->addRow(QStringLiteral("负责人"), m_lawman);
    form->addRow(QStringLiteral("联系电话"), m_tel);
    form->addRow(QStringLiteral("传真号码"), m_fax);
    form->addRow(QStringLiteral("地址"), m_address);
    form->addRow(QStringLiteral("邮编"), m_zip);
    form->addRow(QStringLiteral("公司简介"), m_profile);
    resize(460, 420);
}

void TCompanyInfoFrm::FromCompany(const TCompany& c)
{
    m_company->setText(c.CompanyName);
    m_lawman->setText(c.Manager);
    m_tel->setText(c.Tel);
    m_fax->setText(c.Fax);
    m_address->setText(c.Address);
    m_zip->setText(c.Zip);
    m_profile->setPlainText(c.Profile);
}

void TCompanyInfoFrm::ToCompany(TCompany& c) const
{
    c.CompanyName = m_company->text();
    c.Manager = m_lawman->text();
    c.Tel = m_tel->text();
    c.Fax = m_fax->text();
    c.Address = m_address->text();
    c.Zip = m_zip->text();
    c.Profile = m_profile->toPlainText();
}

void EditInfo(TCompany& company, bool readOnly, QWidget* parent)
{
    TCompanyInfoFrm dialog(parent);
    dialog.OkButton()->setEnabled(!readOnly);
    dialog.FromCompany(company);
    // A read-only dialog leaves the loop on any close, since its OK is disabled. Cancel always
    // ends the loop without saving.
    while (ExecModal(&dialog) == QDialog::Accepted && !readOnly) {
        // Entries go into a copy, so a failed save leaves `company` as it was.
        TCompany edited = company;
        dialog.ToCompany(edited);
        try {
            edited.Save();
            company = edited;
            return;
        } catch (const EError& e) {
            ShowInfo(e.Message());
            dialog.FocusColumn(e.Field()); // back on the field at fault, when the error names one
            // Reloading refreshes the stored baseline, so the next OK compares against the row as
            // it now stands. The entries stay on screen because FromCompany is not called again.
            company.Load();
        }
    }
}
