#pragma once

#include "widgets/afrm.h"

class QLabel;
class QStatusBar;
class QVBoxLayout;
class TDBGrid;
class TRep;

// The list window with a title band: a banner with the bold title, the grid over the rows a
// descendant attaches, and a status bar. Printing hands the grid's rows to the report whose
// number is the grid's number, as the data set "d".
class TTblFrm : public TWinFrm
{
    Q_OBJECT
public:
    explicit TTblFrm(QWidget* parent = nullptr);

    QLabel* TitleLabel() const { return m_title; }
    TDBGrid* Grid() const { return m_grid; }
    QStatusBar* StatusBar() const { return m_status; }

    // The designer on the grid's report (right 6).
    virtual void DesignPrint();
    // The preview of the grid's report (right 4).
    virtual void PrintList();
    // Gives `rep` the grid's rows under the name "d".
    void HandRowsTo(TRep& rep) const;

protected:
    // A band of the descendant's between the banner and the grid, or between the grid and the
    // status bar.
    void AddAboveGrid(QWidget* band);
    void AddBelowGrid(QWidget* band);

private:
    QVBoxLayout* m_layout;
    QLabel* m_title;
    TDBGrid* m_grid;
    QStatusBar* m_status;
};
