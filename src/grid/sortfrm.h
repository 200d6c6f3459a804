#pragma once

#include "widgets/afrm.h"
#include <QStringList>

class QPushButton;
class QTableWidget;
class TDataSet;

// "排序": the fields of a list, each ascending, descending or not sorted, in order of priority.
class TSortFrm : public TaFrm
{
    Q_OBJECT
public:
    explicit TSortFrm(QWidget* parent = nullptr);

    // Offers the data fields (no memo, binary or calculated ones); hidden ones too with `all`.
    void LoadFields(const TDataSet* dataSet, bool all);
    // "Name ASC,Tel DESC": the rows with a direction, from the top.
    QString SortString() const;
    // Reads a sort text: its fields come first, in its order, with their directions. A name
    // without a direction word reads as ascending; a name that is not offered is skipped.
    void SetSortString(const QString& text);

    // Double-click: none, ascending, descending, none.
    void CycleRow(int row);
    void MoveRow(int from, int to);
    QTableWidget* Grid() const { return m_grid; }
    QString FieldNameAt(int row) const { return m_names.value(row); }
    QString DirectionAt(int row) const { return m_directions.value(row); }

private:
    void SetDirection(int row, const QString& direction);
    void UpdateButtons();

    QTableWidget* m_grid;
    QStringList m_names;
    QStringList m_directions;
    QPushButton* m_up;
    QPushButton* m_down;

protected:
    void Confirm() override { accept(); }
};
