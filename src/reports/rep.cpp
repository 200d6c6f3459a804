/*
 * TRep collects variables and data sets from its caller, loads a report template by number through
 * ReportStore, and hands all of them with the title to a preview or designer window run modally.
 * TProjRep fills company and operator variables when it is built, and TReport checks the
 * operator's rights before previewing or designing. Design saves through a handler that writes the
 * template back under the number it was loaded from.
 */
#include "reports/rep.h"

#include "admin/company.h"
#include "data/database.h"
#include "data/errors.h"
#include "operators/operator.h"
#include "operators/rights.h"
#include "reports/designer/designerfrm.h"
#include "reports/reportpreviewfrm.h"
#include "reports/reportstore.h"
#include "widgets/modal.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

// No QObject parent; m_owner is the parent given to the preview and designer windows.
TRep::TRep(QWidget* owner) : QObject(nullptr), m_owner(owner) {}

TRep::~TRep() = default;

// Names match without regard to case: setting "U_Company" after "u_Company" replaces the value and
// keeps the first spelling. An empty value is stored as a single space, so Variable returns an
// empty string only for a name never set; an empty name is ignored.
void TRep::SetVariable(const QString& name, const QString& value)
{
    if (name.isEmpty())
        return;
    const QString stored = value.isEmpty() ? QStringLiteral(" ") : value;
    for (auto& [n, v] : m_variables) {
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            v = stored;
            return;
        }
    }
    m_variables.emplace_back(name, stored);
}

QString TRep::Variable(const QString& name) const
{
    for (const auto& [n, v] : m_variables) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return {};
}

void TRep::AddDataSet(const QString& name, TDataSet* dataSet)
{
    AddDataSet(name, dataSet, {}, {}, {});
}

// Data sets are appended in call order with no check for a repeated name.
void TRep::AddDataSet(const QString& name, TDataSet* dataSet, const QString& masterName,
                      const QString& masterField, const QString& detailField)
{
    m_data.emplace_back(name, dataSet, masterName, masterField, detailField);
}

void TRep::ClearDataSets() { m_data.clear(); }

// The template is reset first, so a number with no stored bytes leaves a blank template rather
// than the previous one; m_title is handed to the store to fill.
void TRep::LoadTemplate(int number)
{
    m_template = TReportTemplate();
    m_number = number;
    const QByteArray bytes = ReportStore::LoadTemplate(TDatabase::Instance(), number, &m_title);
    if (!bytes.isEmpty())
        m_template = TReportTemplate::Load(bytes);
}

// A blank or all-space title falls back to the report number, such as "报表 12".
QString TRep::Title() const
{
    return m_title.trimmed().isEmpty() ? QStringLiteral("报表 %1").arg(m_number) : m_title;
}

void TRep::SaveTemplate()
{
    ReportStore::SaveTemplate(TDatabase::Instance(), m_number, m_template.Save());
}

// The template is loaded again on each call, so a design saved meanwhile is what the preview
// shows.
void TRep::Preview(int number)
{
    LoadTemplate(number);
    TReportPreviewFrm preview(m_template, m_data, m_variables, Title(), m_owner);
    ExecModal(&preview);
}

namespace {

// Windows that stay on top would cover the designer; they are ordinary windows while it runs
// and get their place back afterwards, also when the designer fails.
class TStayOnTopAside
{
public:
    TStayOnTopAside()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
                continue;
            const bool visible = w->isVisible();
            m_windows.push_back({w, visible});
            w->setWindowFlag(Qt::WindowStaysOnTopHint, false);
            if (visible)
                w->show(); // changing the flags hides a window
        }
    }
    // A window deleted meanwhile leaves its QPointer null and is skipped; being a destructor, this
    // also runs when the designer throws.
    ~TStayOnTopAside()
    {
        for (const auto& [w, visible] : m_windows) {
            if (!w)
                continue;
            w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
            if (visible)
                w->show();
        }
    }
    TStayOnTopAside(const TStayOnTopAside&) = delete;
    TStayOnTopAside& operator=(const TStayOnTopAside&) = delete;

private:
    std::vector<std::pair<QPointer<QWidget>, bool>> m_windows;
};

} // namespace

// The guard is made before the designer window, so it is destroyed after that window and the
// stay-on-top flags come back only once the designer is gone.
void TRep::Design(int number)
{
    LoadTemplate(number);
    const TStayOnTopAside aside;
    TReportDesignerFrm designer(m_template, m_data, m_variables, Title(), m_owner);
    // The handler captures this; the designer is a local here, so it never outlives this object.
    designer.SetSaveHandler([this] { SaveTemplate(); });
    ExecModal(&designer);
}

int TRep::AddReport(const QString& title, int groupId)
{
    return ReportStore::AddReport(TDatabase::Instance(), title, groupId);
}

void TRep::RenameReport(int number, const QString& title)
{
    ReportStore::RenameReport(TDatabase::Instance(), number, title);
}

void TRep::DeleteReport(int number) { ReportStore::DeleteReport(TDatabase::Instance(), number); }

TProjRep::TProjRep(QWidget* owner) : TRep(owner)
{
    const TCompany& company = CurrentCompany();
    SetVariable(QStringLiteral("u_Company"), company.CompanyName);
    SetVariable(QStringLiteral("u_Tel"), company.Tel);
    SetVariable(QStringLiteral("u_Fax"), company.Fax);
    SetVariable(QStringLiteral("u_Address"), company.Address);
    SetVariable(QStringLiteral("u_Zip"), company.Zip);
    SetVariable(QStringLiteral("u_Operator"), CurrentOperator().LoginId);
}

TReport::TReport(QWidget* owner) : TProjRep(owner) {}

// Without the print and export right nothing is loaded or shown.
void TReport::Preview(int number)
{
    if (!CurrentOperator().RequireRight(Rights::PrintExport, false))
        return;
    TProjRep::Preview(number);
}

// Without the design right the designer is never opened.
void TReport::Design(int number)
{
    if (!CurrentOperator().RequireRight(Rights::PrintDesign, false))
        return;
    TProjRep::Design(number);
}
