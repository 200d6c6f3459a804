#pragma once

#include "grid/gridcolumns.h"

#include "widgets/afrm.h"

class QTableWidget;

// The column chooser: every column of a grid with "√" when shown; a click toggles it.
class TehVisibleFrm : public TaFrm
{
    Q_OBJECT
public:
    explicit TehVisibleFrm(const TGridColumns& columns, QWidget* parent = nullptr);
    // The marks, row by row, when OK was pressed.
    QList<bool> Shown() const;
    void Toggle(int row);
    QTableWidget* List() const { return m_list; }

private:
    QTableWidget* m_list;

protected:
    void Confirm() override { accept(); }
};
