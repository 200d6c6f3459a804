#pragma once

#include "clients/reminders.h"
#include "widgets/afrm.h"

#include <QDate>
#include <QList>

class QLabel;
class QTabWidget;
class TListFrame;

// "业务提醒": one page per reminder rule that is switched on and that the operator may see (the
// visits behind right 14, the repairs behind right 13, as their histories are; the warranties
// behind none), each the system's list of the clients or repairs concerned, most urgent first,
// with the count in its tab. A double click opens the client editor (the repair editor on the
// repairs page); what was done there leaves the list at the next refresh ("刷新", F5).
class TRemindersFrm : public TWinFrm
{
    Q_OBJECT
public:
    // `today` is the day the rules are applied for (the current date unless a test says).
    explicit TRemindersFrm(QWidget* parent = nullptr, const QDate& today = QDate());

    // Opens a window owned by `owner`, shown without blocking; one already open for `owner` is
    // refreshed and brought to the front instead (it stays on top of its owner, so a second one
    // would only hide behind it). With no page to show it says why and answers nullptr.
    static TRemindersFrm* Open(QWidget* owner);
    // Closes the windows open for `owner`: after another operator logs in, they would show the
    // pages and rights of the one before.
    static void CloseAll(QWidget* owner);
    // The rules as this operator sees them: a rule whose right the operator lacks is off.
    static TReminderRules VisibleRules();

    QTabWidget* Pages() const { return m_pages; }
    int PageCount() const;
    // The page of a rule, or nullptr when it is not shown.
    TListFrame* VisitPage() const { return m_visitPage; }
    TListFrame* RepairPage() const { return m_repairPage; }
    TListFrame* WarrantyPage() const { return m_warrantyPage; }
    TDueVisitSet* Visits() const { return m_visits; }
    TOpenRepairSet* Repairs() const { return m_repairs; }
    TWarrantySet* Warranties() const { return m_warranties; }

    // Reads the rules again and every page's rows; the tabs show the new counts.
    void RefreshClick();
    // The current row of the page shown: the client editor, or the repair editor on the repairs
    // page.
    void OpenClick();
    void EditClientClick();
    // 回访登记: a new visit for the current client of the page shown (right 14).
    void AddVisitClick();
    void PrintClick();
    void DesignClick();

    void ShowHelp(const QString& topic = QString()) override;

private:
    void RunReport(bool design);
    TListFrame* AddPage(TReminderSet* set, const char* name);
    TReminderSet* CurrentSet() const;
    TListFrame* CurrentPage() const;
    void UpdateTabs();
    // The current row's client id (0 when there is none).
    int CurrentClientId() const;

    QDate m_fixedToday;
    TReminderRules m_rules;
    QLabel* m_day;
    QTabWidget* m_pages;
    TDueVisitSet* m_visits = nullptr;
    TOpenRepairSet* m_repairs = nullptr;
    TWarrantySet* m_warranties = nullptr;
    TListFrame* m_visitPage = nullptr;
    TListFrame* m_repairPage = nullptr;
    TListFrame* m_warrantyPage = nullptr;
    QList<QPair<TListFrame*, TReminderSet*>> m_all;
};

namespace ReminderCommands {
// The cfg.ini switch of this workstation: open the window at login instead of the status text.
bool OpenAtLogin();
void SetOpenAtLogin(bool open);
// The status bar's text at login for the current operator: "回访到期 12 · 维修未完 3 ·
// 保修将到期 5", empty when no rule the operator sees has any row.
QString LoginStatusText(const QDate& today = QDate());
// Builds the indexes the reminders need on a database made before they were in its schema, with
// a progress box and a message at the end; nothing is shown when none is missing. True when all
// are there afterwards.
bool BuildMissingIndexes(QWidget* parent);
} // namespace ReminderCommands
