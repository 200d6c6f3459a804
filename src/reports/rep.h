#pragma once

#include "reports/reportengine.h"
#include "reports/reporttemplate.h"

#include <QObject>
#include <QString>
#include <utility>
#include <vector>

class QWidget;
class TDataSet;

// The report object a command creates to print or design one report number: it holds the
// template read from the report table, the data sets handed over under their names and the
// report variables. Short-lived: a command creates it, previews or designs, and frees it.
// Not for use off the GUI thread.
class TRep : public QObject
{
    Q_OBJECT
public:
    explicit TRep(QWidget* owner = nullptr);
    ~TRep() override;

    // An empty name is ignored; an empty value is kept as one blank, so it prints as a blank.
    void SetVariable(const QString& name, const QString& value);
    QString Variable(const QString& name) const;
    const std::vector<std::pair<QString, QString>>& Variables() const { return m_variables; }

    // Hands `dataSet` to the templates under `name`.
    void AddDataSet(const QString& name, TDataSet* dataSet);
    // The same for a detail: under each row of `masterName`, the rows whose `detailField` equals
    // the master's `masterField`.
    void AddDataSet(const QString& name, TDataSet* dataSet, const QString& masterName,
                    const QString& masterField, const QString& detailField);
    void ClearDataSets();
    const std::vector<TReportData>& DataSets() const { return m_data; }

    // Reads the stored template of `number`; a missing row or an empty template gives an empty
    // report with that number. A stored value that is not a template raises EError.
    void LoadTemplate(int number);
    // Stores the template under the current number (update, or insert of a new row).
    void SaveTemplate();
    int Number() const { return m_number; }
    // The stored title, or "报表 n" for a number without one.
    QString Title() const;
    TReportTemplate& Template() { return m_template; }

    // Loads the template and shows the preview of the prepared report; returns when it closes.
    virtual void Preview(int number);
    // Loads the template and opens the designer.
    virtual void Design(int number);

    int AddReport(const QString& title, int groupId);
    void RenameReport(int number, const QString& title);
    void DeleteReport(int number);

protected:
    QWidget* Owner() const { return m_owner; }

private:
    QWidget* m_owner;
    TReportTemplate m_template;
    int m_number = 0;
    QString m_title;
    std::vector<std::pair<QString, QString>> m_variables;
    std::vector<TReportData> m_data;
};

// A report object with the company's name, telephone, fax, address and post code and the
// operator's login name as the variables u_Company, u_Tel, u_Fax, u_Address, u_Zip, u_Operator,
// taken when it is created.
class TProjRep : public TRep
{
    Q_OBJECT
public:
    explicit TProjRep(QWidget* owner = nullptr);
};

// The report object of the list windows: previewing needs right 4, designing right 6. Without
// the right the rights message appears and nothing else happens.
class TReport : public TProjRep
{
    Q_OBJECT
public:
    explicit TReport(QWidget* owner = nullptr);
    void Preview(int number) override;
    void Design(int number) override;
};
