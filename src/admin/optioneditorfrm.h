#pragma once

#include "widgets/afrm.h"

class QCheckBox;
class QComboBox;
class QSpinBox;
class QListWidget;
class QPlainTextEdit;
class QStackedWidget;
class TOptions;

// "下拉选项": the six pick lists, one entry per line.
class TPickListFra : public QWidget
{
    Q_OBJECT
public:
    explicit TPickListFra(QWidget* parent = nullptr);
    ~TPickListFra() override;
    void ShowList(int index);
    void KeepMemo(); // the memo's text into the list shown
    void Save();
    QListWidget* Lists() const { return m_lists; }
    QPlainTextEdit* Memo() const { return m_memo; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TOptions* m_options;
    QListWidget* m_lists;
    QPlainTextEdit* m_memo;
    int m_shown = -1;
};

// "其他选项": the input method the client editor switches to.
class TOptionsOtherFra : public QWidget
{
    Q_OBJECT
public:
    explicit TOptionsOtherFra(QWidget* parent = nullptr);
    void Save();
    QComboBox* InputMethod() const { return m_ime; }

private:
    QComboBox* m_ime;
};

// "业务提醒": each reminder rule's switch and periods (the settings table, for every workstation),
// and whether this workstation opens the reminders window at login (its cfg.ini).
class TReminderOptionsFra : public QWidget
{
    Q_OBJECT
public:
    explicit TReminderOptionsFra(QWidget* parent = nullptr);
    void Save();
    QCheckBox* VisitOn() const { return m_visitOn; }
    QSpinBox* VisitMonths() const { return m_visitMonths; }
    QCheckBox* RepairOn() const { return m_repairOn; }
    QSpinBox* RepairDays() const { return m_repairDays; }
    QCheckBox* WarrantyOn() const { return m_warrantyOn; }
    QSpinBox* WarrantyMonths() const { return m_warrantyMonths; }
    QSpinBox* WarrantyDays() const { return m_warrantyDays; }
    QCheckBox* OpenAtLogin() const { return m_openAtLogin; }

private:
    QCheckBox *m_visitOn, *m_repairOn, *m_warrantyOn, *m_openAtLogin;
    QSpinBox *m_visitMonths, *m_repairDays, *m_warrantyMonths, *m_warrantyDays;
};

// "选项": the pick lists and other options.
class TOptionEditorFrm : public TADlgFrm
{
    Q_OBJECT
public:
    explicit TOptionEditorFrm(QWidget* parent = nullptr);
    TPickListFra* PickLists() const { return m_pickLists; }
    TOptionsOtherFra* Other() const { return m_other; }
    TReminderOptionsFra* Reminders() const { return m_reminders; }
    // Shows the page of tree node `index` (0 pick lists, 1 other options, 2 business reminders).
    void ShowPage(int index);

protected:
    bool CheckEntries() override; // stores both pages

private:
    TPickListFra* m_pickLists;
    TOptionsOtherFra* m_other;
    TReminderOptionsFra* m_reminders;
    class QTreeWidget* m_tree;
};
