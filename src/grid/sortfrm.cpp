/*
 * Runs the sort dialog: a two-column table holds each offered field's caption and a direction
 * mark, while two parallel lists hold the field name and direction word of each row. LoadFields
 * fills the rows, SetSortString reorders and marks them from a sort text, the buttons,
 * drag-and-drop and double-clicks change order and direction, and SortString reads the result
 * back. After loading, changes go through MoveRow or SetDirection, which keep the table and both
 * lists aligned by row.
 */
#include "grid/sortfrm.h"

#include "widgets/afrm.h"
#include "data/dataset.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Only the exact upper-case words get a mark; any other text shows a blank cell.
QString Mark(const QString& direction)
{
    if (direction == QLatin1String("ASC"))
        return QStringLiteral("升序");
    if (direction == QLatin1String("DESC"))
        return QStringLiteral("降序");
    return QString();
}

// Items of a sort text: separated by commas or blanks, double quotes grouping one.
QStringList Items(const QString& text)
{
    QStringList items;
    QString current;
    bool quoted = false;
    for (const QChar c : text) {
        // A quote toggles grouping and is dropped, so "My Name" DESC gives the two items My Name
        // and DESC.
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        // Runs of separators give no empty items, because a word is added only when something was
        // collected.
        if (!quoted && (c == QLatin1Char(',') || c.isSpace())) {
            if (!current.isEmpty())
                items << current;
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.isEmpty())
        items << current;
    return items;
}

bool IsDirection(const QString& word)
{
    // Case-insensitive, so desc counts as a direction; SetSortString upper-cases it before
    // storing.
    return word.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0 ||
           word.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
}

// Rows dragged to another place are moved with their names and directions.
class TSortGrid : public QTableWidget
{
public:
    TSortGrid(TSortFrm* owner) : QTableWidget(owner), m_owner(owner) {}

protected:
    void dropEvent(QDropEvent* event) override
    {
        // The dragged row is taken to be the current row; a drop below the last row lands on the
        // last row.
        const int from = currentRow();
        int to = rowAt(event->position().toPoint().y());
        if (to < 0)
            to = rowCount() - 1;
        // IgnoreAction keeps the drag source from removing the dragged items after the drop;
        // MoveRow moves the row together with its name and direction instead.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (from >= 0 && to >= 0 && from != to)
            m_owner->MoveRow(from, to);
    }

private:
    TSortFrm* m_owner;
};

} // namespace

TSortFrm::TSortFrm(QWidget* parent) : TaFrm(parent)
{
    setObjectName(QStringLiteral("SortFrm"));
    setWindowTitle(QStringLiteral("排序"));
    auto* root = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_grid = new TSortGrid(this);
    m_grid->setObjectName(QStringLiteral("StringGrid1"));
    m_grid->setColumnCount(2);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setDefaultSectionSize(120);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setDragDropMode(QAbstractItemView::InternalMove);
    m_grid->setToolTip(QStringLiteral("双击可改变当前值"));
    row->addWidget(m_grid, 1);
    auto* side = new QVBoxLayout;
    m_up = new QPushButton(QStringLiteral("上移(&U)"), this);
    m_down = new QPushButton(QStringLiteral("下移(&D)"), this);
    auto* ok = new QPushButton(QStringLiteral("确定(&Y)"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消(&Q)"), this);
    ok->setDefault(true);
    for (QPushButton* b : {m_up, m_down})
        side->addWidget(b);
    side->addStretch();
    side->addWidget(ok);
    side->addWidget(cancel);
    row->addLayout(side);
    root->addLayout(row);
    auto* hint = new QLabel(QStringLiteral("提示:双击空白处切换排序方式(升/降/无),单击上下移动键调整优先顺序"), this);
    hint->setEnabled(false);
    root->addWidget(hint);
    // Up starts disabled; UpdateButtons sets both buttons once rows and a current row exist.
    m_up->setEnabled(false);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    SetBandButtons({ok, cancel}, true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_up, &QPushButton::clicked, this, [this] {
        const int r = m_grid->currentRow();
        if (r > 0)
            MoveRow(r, r - 1);
    });
    connect(m_down, &QPushButton::clicked, this, [this] {
        const int r = m_grid->currentRow();
        if (r >= 0 && r + 1 < m_grid->rowCount())
            MoveRow(r, r + 1);
    });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int r) { CycleRow(r); });
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] { UpdateButtons(); });
    resize(360, 320);
}

void TSortFrm::LoadFields(const TDataSet* dataSet, bool all)
{
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        const TField* f = dataSet->Field(i);
        if (f->Calculated() || f->Kind() == TFieldKind::Memo || f->Kind() == TFieldKind::Blob)
            continue;
        if (!f->Visible() && !all)
            continue;
        // The name and direction lists grow with the table, so row r of each describes the same
        // field.
        const int r = m_grid->rowCount();
        m_grid->insertRow(r);
        m_grid->setItem(r, 0, new QTableWidgetItem(f->DisplayLabel()));
        m_grid->setItem(r, 1, new QTableWidgetItem(QString()));
        m_names << f->FieldName();
        m_directions << QString();
    }
    UpdateButtons();
}

void TSortFrm::SetDirection(int row, const QString& direction)
{
    m_directions[row] = direction;
    m_grid->item(row, 1)->setText(Mark(direction));
}

void TSortFrm::SetSortString(const QString& text)
{
    const QStringList items = Items(text);
    int k = 0;
    for (int i = 0; i < items.size(); ++i) {
        const QString name = items[i];
        QString direction = QStringLiteral("ASC");
        // A direction word right after a name is consumed with it; for example, "Name, Tel DESC"
        // gives Name ASC, then Tel DESC.
        if (i + 1 < items.size() && IsDirection(items[i + 1]))
            direction = items[++i].toUpper();
        const int row = int(std::find_if(m_names.begin(), m_names.end(), [&](const QString& n) {
                                return n.compare(name, Qt::CaseInsensitive) == 0;
                            }) - m_names.begin());
        if (row >= m_names.size())
            continue; // not offered: skipped
        SetDirection(row, direction);
        // Each found field moves to slot k, so the text's fields take the top rows in its order;
        // for example, rows A, B, C with the text "C, A" become C, A, B.
        MoveRow(row, k++);
    }
}

QString TSortFrm::SortString() const
{
    QString text;
    for (int i = 0; i < m_names.size(); ++i)
        if (!m_directions[i].isEmpty())
            text += QLatin1Char(',') + m_names[i] + QLatin1Char(' ') + m_directions[i];
    // mid(1) drops the leading comma; Name ASC and Tel DESC give "Name ASC,Tel DESC", and a table
    // without directions gives an empty text.
    return text.mid(1);
}

void TSortFrm::CycleRow(int row)
{
    if (row < 0 || row >= m_names.size())
        return;
    const QString& d = m_directions[row];
    SetDirection(row, d.isEmpty() ? QStringLiteral("ASC") : d == QLatin1String("ASC") ? QStringLiteral("DESC") : QString());
}

void TSortFrm::MoveRow(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= m_names.size() || to >= m_names.size())
        return;
    // The texts are copied before removeRow deletes the row's items; `to` then indexes the row's
    // final place, the same meaning QStringList::move uses for the two lists.
    const QString caption = m_grid->item(from, 0)->text();
    const QString mark = m_grid->item(from, 1)->text();
    m_grid->removeRow(from);
    m_grid->insertRow(to);
    m_grid->setItem(to, 0, new QTableWidgetItem(caption));
    m_grid->setItem(to, 1, new QTableWidgetItem(mark));
    m_names.move(from, to);
    m_directions.move(from, to);
    // The moved row becomes current, so repeated Up or Down presses keep moving the same field.
    m_grid->setCurrentCell(to, 0);
    UpdateButtons();
}

void TSortFrm::UpdateButtons()
{
    // Up needs a row above and Down a row below; with no current row (-1) both are disabled.
    const int r = m_grid->currentRow();
    m_up->setEnabled(r > 0);
    m_down->setEnabled(r >= 0 && r + 1 < m_grid->rowCount());
}
