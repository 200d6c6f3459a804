#pragma once

#include "widgets/afrm.h"
#include "clients/clientsearch.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QTabWidget;

// "查找": what the clients sought have, on the client page or on the repair page.
class TClientFinderFrm : public TADlgFrm
{
    Q_OBJECT
public:
    explicit TClientFinderFrm(QWidget* parent = nullptr);
    // The page shown when OK was pressed, and its entries.
    TClientCriteria Criteria() const;
    QTabWidget* Pages() const { return m_pages; }

private:
    struct TRange {
        QCheckBox* box;
        QDateEdit* from;
        QDateEdit* to;
    };
    TRange AddRange(QWidget* page, class QGridLayout* grid, int row, const char* box, const QString& caption,
                    const char* from, const char* to);

    QTabWidget* m_pages;
    QLineEdit *m_name, *m_tel, *m_outerNo, *m_reason, *m_solution;
    QComboBox *m_shop, *m_fixman, *m_machineNo, *m_saleman, *m_repairman;
    TRange m_buy, m_fix, m_rep, m_go, m_repair;
};
