#pragma once

#include "grid/gridfooter.h"

#include <QHash>
#include <QWidget>
#include <vector>

class TmqDBGrid;

// The footer row of a list grid: one cell under each shown column, lined up with the columns as
// they are resized, moved, hidden and scrolled sideways. What a cell shows is set per field; the
// values follow the rows the grid shows (opened, added, deleted, changed, sorted, filtered) and are
// worked out again only when the row is painted or read after such a change.
class TGridFooter : public QWidget
{
    Q_OBJECT
public:
    explicit TGridFooter(TmqDBGrid* grid);

    // What the cells under the columns of `fieldName` show (letter case ignored).
    void SetCell(const QString& fieldName, TFooterKind kind, const QString& text);
    TFooterCell Cell(const QString& fieldName) const;
    // The text under grid column `column` (a model column), as painted.
    QString Text(int column) const;
    // The rows changed: the values are worked out again before they are shown.
    void Invalidate();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Recompute() const;

    TmqDBGrid* m_grid;
    QHash<QString, TFooterCell> m_cells; // by lower-case field name
    mutable std::vector<QString> m_texts;
    mutable bool m_dirty = true;
};
