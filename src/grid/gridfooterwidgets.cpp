/*
 * Keeps the footer settings for each field, caches one text for each model column and paints those
 * texts as header sections placed under the grid's own sections. SetCell and the grid's model
 * signals call Invalidate, which only marks the cache stale and schedules a paint. Text rebuilds
 * the cache on demand through Recompute. paintEvent reads through Text, so the first paint after
 * any change shows fresh values.
 */
#include "grid/gridfooterwidgets.h"

#include "data/dataset.h"
#include "grid/mqdbgrid.h"
#include "grid/recordsetmodel.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionHeader>

TGridFooter::TGridFooter(TmqDBGrid* grid) : QWidget(grid), m_grid(grid)
{
    setObjectName(QStringLiteral("GridFooter"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
}

void TGridFooter::SetCell(const QString& fieldName, TFooterKind kind, const QString& text)
{
    // Names are stored lower-cased so that Cell and Recompute ignore letter case. Setting None
    // removes the entry, and Cell then returns a default cell whose kind is None.
    const QString key = fieldName.toLower();
    if (kind == TFooterKind::None)
        m_cells.remove(key);
    else
        m_cells.insert(key, TFooterCell{kind, text});
    Invalidate();
}

TFooterCell TGridFooter::Cell(const QString& fieldName) const
{
    return m_cells.value(fieldName.toLower());
}

void TGridFooter::Invalidate()
{
    m_dirty = true;
    update();
}

void TGridFooter::Recompute() const
{
    m_dirty = false;
    const TRecordSetModel* model = m_grid->Model();
    const TGridColumns& columns = model->Columns();
    // Every column gets a slot, empty unless its field has a cell, so m_texts lines up index for
    // index with the model's columns.
    m_texts.assign(columns.size(), QString());
    // Two columns of one field show the same value: it is worked out once.
    QHash<int, QString> done;
    for (size_t c = 0; c < columns.size(); ++c) {
        const auto cell = m_cells.constFind(columns[c].FieldName.toLower());
        if (cell == m_cells.cend())
            continue;
        auto known = done.find(columns[c].Field);
        if (known == done.end())
            known = done.insert(columns[c].Field,
                                GridFooter::Value(model->DataSet(), columns[c].Field, *cell));
        m_texts[c] = *known;
    }
}

QString TGridFooter::Text(int column) const
{
    // The size check also catches a column list that changed without an Invalidate: for example, 5
    // cached texts against 6 columns forces a recompute.
    if (m_dirty || m_texts.size() != m_grid->Model()->Columns().size())
        Recompute();
    // A column outside the cache, negative ones included, reads as empty.
    return column >= 0 && size_t(column) < m_texts.size() ? m_texts[size_t(column)] : QString();
}

QSize TGridFooter::sizeHint() const
{
    // The height is one line of the footer's font plus 8 pixels of padding; the width is left to
    // QWidget.
    return QSize(QWidget::sizeHint().width(), fontMetrics().height() + 8);
}

void TGridFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QHeaderView* header = m_grid->horizontalHeader();
    const TGridColumns& columns = m_grid->Model()->Columns();
    QStyleOptionHeader option;
    option.initFrom(this);
    // The footer wears the window colour, so it reads as a band apart from the rows.
    option.palette.setColor(QPalette::Button, palette().color(QPalette::Window));
    option.orientation = Qt::Horizontal;
    option.state |= QStyle::State_Raised;
    for (int visual = 0; visual < header->count(); ++visual) {
        // The loop runs in visual order but places each cell by its logical section's viewport
        // position, so a moved column's cell is drawn where its title is.
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical) || size_t(logical) >= columns.size())
            continue;
        option.rect = QRect(header->sectionViewportPosition(logical), 0,
                            header->sectionSize(logical), height());
        // Sections scrolled out of the footer's area are not drawn.
        if (!option.rect.intersects(rect()))
            continue;
        option.section = logical;
        option.text = Text(logical);
        const TFooterKind kind = Cell(columns[size_t(logical)].FieldName).Kind;
        const bool number = kind == TFooterKind::Count || kind == TFooterKind::Sum;
        // Counts and sums are aligned right as numbers are, and fixed texts are aligned left.
        option.textAlignment = (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        style()->drawControl(QStyle::CE_Header, &option, &painter, this);
    }
}
