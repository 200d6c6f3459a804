/*
 * Builds the standard list panel: a grid that fills a vertical layout, a pop-up menu on the grid,
 * and a filter row inserted above the grid the first time a filter box or the count label is asked
 * for. The filter boxes turn typed text into a "like" filter on the data set. The count label is
 * refreshed by the data-set and record-set signals connected in SetRecordSet. Enter and a double
 * click both run the open command if one is set. Filtering and the count do nothing until
 * SetRecordSet has been called.
 */
#include "grid/listframe.h"

#include "data/dataset.h"
#include "data/field.h"
#include "data/recordset.h"
#include "grid/dbgrid.h"
#include "grid/mqpopupmenu.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TListFrame::TListFrame(QWidget* parent) : TBaseFrame(parent)
{
    setObjectName(QStringLiteral("ListFrame"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_grid = new TDBGrid(this);
    root->addWidget(m_grid, 1);
    m_menu = new TmqPopupMenu(this);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position the signal reports is in the grid viewport's coordinates, so it is mapped from
    // the viewport to place the menu under the pointer.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_grid->viewport()->mapToGlobal(at)); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_open)
            m_open();
    });
    // Routes the grid's key presses through eventFilter below.
    m_grid->installEventFilter(this);
}

bool TListFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on a row opens it, as a double click does; it never reaches a dialog's buttons.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only a bare Enter or keypad Enter counts; with Ctrl, Shift or Alt held, the key goes on
        // to the grid as usual.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier)) {
            if (m_open)
                m_open();
            // The key is consumed even when no open command is set.
            return true;
        }
    }
    return TBaseFrame::eventFilter(watched, event);
}

void TListFrame::SetRecordSet(TRecordSet* recordSet, int gridNumber)
{
    m_recordSet = recordSet;
    m_grid->SetRecordSet(recordSet);
    m_grid->SetGridNumber(gridNumber);
    m_grid->LoadLayout(gridNumber);
    TDataSet* ds = recordSet->DataSet();
    // The count follows opening, closing, resets, inserts and removals of rows.
    for (auto signal : {&TDataSet::Opened, &TDataSet::Closed, &TDataSet::Reset})
        connect(ds, signal, this, &TListFrame::UpdateCount);
    connect(ds, &TDataSet::RowInserted, this, &TListFrame::UpdateCount);
    connect(ds, &TDataSet::RowsInserted, this, &TListFrame::UpdateCount);
    // Under a filter a batch may show no row, yet the rows held have grown.
    connect(recordSet, &TRecordSet::ReadProgress, this, &TListFrame::UpdateCount);
    connect(recordSet, &TRecordSet::ReadFinished, this, &TListFrame::UpdateCount);
    connect(ds, &TDataSet::RowRemoved, this, &TListFrame::UpdateCount);
    // Brings the label up to date at once for a data set that is already open.
    UpdateCount();
}

QGridLayout* TListFrame::FilterRow()
{
    // The row is built once; every later call reuses it.
    if (m_filterRow)
        return m_filterRow;
    m_filterPanel = new QWidget(this);
    m_filterPanel->setObjectName(QStringLiteral("FilterPanel1"));
    m_filterRow = new QGridLayout(m_filterPanel);
    m_filterRow->setContentsMargins(6, 2, 6, 2);
    // The caption label takes row 1, column 0, so each box's caption goes in row 0 above its box,
    // starting from column 1.
    m_filterRow->addWidget(new QLabel(QStringLiteral("过滤"), m_filterPanel), 1, 0);
    // The panel is inserted at index 0 of the frame's vertical layout, above the grid.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_filterPanel);
    return m_filterRow;
}

QLineEdit* TListFrame::AddFilterBox(const char* name, const QString& caption, const QString& column)
{
    QGridLayout* row = FilterRow();
    // Each box takes the next free column. With only the caption label present, columnCount is 1,
    // so the first box goes in column 1.
    const int at = row->columnCount();
    auto* box = NamedEdit(m_filterPanel, name);
    auto* label = new QLabel(caption, m_filterPanel);
    label->setBuddy(box);
    row->addWidget(label, 0, at);
    row->addWidget(box, 1, at);
    // The column is captured by value, so each box filters on its own column.
    connect(box, &QLineEdit::textChanged, this, [this, column](const QString& typed) { Filter(column, typed); });
    return box;
}

void TListFrame::AddFieldFilter(const char* comboName, const char* editName, const QString& caption,
                                const QList<TField*>& fields)
{
    QGridLayout* row = FilterRow();
    // The chooser spans three columns: it sits under its caption at `at`, with "=" at at+1 and the
    // value box at at+2.
    const int at = row->columnCount();
    m_chooser = new QComboBox(m_filterPanel);
    m_chooser->setObjectName(QString::fromLatin1(comboName));
    // Each item shows the field's label and carries its name as item data, which Filter receives.
    for (TField* f : fields)
        m_chooser->addItem(f->DisplayLabel(), f->FieldName());
    m_chooser->setCurrentIndex(0);
    auto* label = new QLabel(caption, m_filterPanel);
    label->setBuddy(m_chooser);
    row->addWidget(label, 0, at);
    row->addWidget(m_chooser, 1, at);
    row->addWidget(new QLabel(QStringLiteral("="), m_filterPanel), 1, at + 1);
    m_chooserValue = NamedEdit(m_filterPanel, editName);
    row->addWidget(m_chooserValue, 1, at + 2);
    connect(m_chooserValue, &QLineEdit::textChanged, this,
            [this](const QString& typed) { Filter(m_chooser->currentData().toString(), typed); });
    // activated fires only on the operator's choice, and moves the focus to the value box for
    // typing.
    connect(m_chooser, &QComboBox::activated, this, [this] { m_chooserValue->setFocus(); });
}

void TListFrame::ShowCount(const char* name)
{
    QGridLayout* row = FilterRow();
    m_count = new QLabel(m_filterPanel);
    m_count->setObjectName(QString::fromLatin1(name));
    const int at = row->columnCount();
    row->addWidget(m_count, 1, at, Qt::AlignRight | Qt::AlignBottom);
    // The stretch on the count's column pushes the label to the right end of the row.
    row->setColumnStretch(at, 1);
    UpdateCount();
}

QString TListFrame::CountText() const
{
    return m_count ? m_count->text() : QString();
}

void TListFrame::UpdateCount()
{
    // ShowCount and SetRecordSet each call this, so the label fills in whichever of them comes
    // second.
    if (!m_count || !m_recordSet)
        return;
    const TDataSet* ds = m_recordSet->DataSet();
    // A closed data set shows 0.
    m_count->setText(QStringLiteral("共 %1 条记录").arg(ds->Active() ? ds->HeldCount() : 0));
}

void TListFrame::Filter(const QString& column, const QString& typed)
{
    if (!m_recordSet)
        return;
    TDataSet* ds = m_recordSet->DataSet();
    // Clearing the box removes whatever filter the data set has, including one set by another box.
    if (typed.isEmpty()) {
        ds->SetFilter(QString());
        return;
    }
    // The typed text is data: a quote in it is doubled, so it filters for the quote.
    QString text = typed;
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    // For example, typing O'Brien for column Name sets the filter Name like '%O''Brien%', so it
    // matches the text anywhere in the value.
    ds->SetFilter(QStringLiteral("%1 like '%%2%'").arg(column, text));
}

QAction* TListFrame::AddCommand(const QString& caption, std::function<void()> command, const QKeySequence& key)
{
    QAction* item = m_menu->AddMenuItem(caption, false, std::move(command));
    if (!key.isEmpty()) {
        // A menu that is not open takes no keys: the frame carries the item too.
        item->setShortcut(key);
        // The shortcut fires only while the focus is on the frame or a widget inside it.
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(item);
    }
    return item;
}

void TListFrame::AddSeparator()
{
    m_menu->AddMenuItem(QStringLiteral("-"), false, {});
}

void TListFrame::AddColumnTools(const QString& pickCaption, const QString& saveCaption)
{
    m_menu->AddMenuItem(pickCaption, false, [this] { m_grid->PickColumnsClick(); });
    m_menu->AddMenuItem(saveCaption, false, [this] { m_grid->SaveLayoutClick(); });
}

void TListFrame::SetOpenCommand(std::function<void()> command)
{
    // Both a double click and Enter run this; with no command set, a double click does nothing and
    // Enter is still swallowed.
    m_open = std::move(command);
}
