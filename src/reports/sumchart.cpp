/*
 * Draws a bar chart from rows that a TDataSet already holds, grouped by person, by model or by
 * month. SetSource stores the data set and its field names and connects the set's Opened, Closed
 * and Reset signals to Refresh. Refresh then drops the old series and axes and rebuilds them from
 * Bars(), which totals a value field, or counts rows, per label. The combo box and SetGrouping
 * keep the grouping and the shown item in step. SetPeriod only stores the dates, so they count
 * from the next Refresh.
 */
#include "reports/sumchart.h"

#include "data/dataset.h"
#include "data/field.h"
#include "data/messages.h"
#include "widgets/modal.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Label of the bar that collects rows whose person or model text is blank after trimming.
const QString NoName = QStringLiteral("(未填)");
}

TSumChart::TSumChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SumChart"));
    auto* layout = new QVBoxLayout(this);
    auto* band = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("统计方式"), this);
    m_choice = new QComboBox(this);
    m_choice->setObjectName(QStringLiteral("ChartGrouping"));
    // The item order must match TGrouping (ByPerson, ByModel, ByMonth), since the index is cast to
    // TGrouping and back.
    m_choice->addItems({QStringLiteral("按人员"), QStringLiteral("按机型"), QStringLiteral("按月份")});
    label->setBuddy(m_choice);
    band->addWidget(label);
    band->addWidget(m_choice);
    band->addStretch();
    layout->addLayout(band);

    // The chart gets no parent here; the QChartView built from it takes ownership of it.
    m_chart = new QChart;
    // Refresh only ever draws one bar set.
    m_chart->legend()->hide();
    m_view = new QChartView(m_chart, this);
    m_view->setObjectName(QStringLiteral("ChartView"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_view, 1);

    // The menu is parented to this widget, so the pointer the lambda captures lives as long as the
    // chart.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ChartMenu"));
    QAction* exportAction = menu->addAction(QStringLiteral("导出图片..."));
    exportAction->setObjectName(QStringLiteral("ExportPng"));
    connect(exportAction, &QAction::triggered, this, &TSumChart::ExportClick);
    // popup wants screen coordinates, while the signal gives a point local to the view.
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(m_view->mapToGlobal(at)); });
    // A choice made by the user goes through SetGrouping, so the fallback from the month grouping
    // still applies.
    connect(m_choice, &QComboBox::currentIndexChanged, this,
            [this](int index) { SetGrouping(TGrouping(index)); });
}

void TSumChart::SetSource(TDataSet* dataSet, const QString& personField,
                          const QString& modelField, const QString& valueField,
                          const QString& dateField)
{
    // Drops the previous data set's connections, so its signals no longer redraw this chart.
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    m_personField = personField;
    m_modelField = modelField;
    m_valueField = valueField;
    // The month item is enabled or disabled through the item-flags role (Qt::UserRole - 1): 0
    // disables it and an invalid value restores it. CanGroupByMonth reads m_dateField, so this
    // must follow the assignment.
    m_dateField = dateField;
    // A summary row has no date: its months cannot be told apart.
    m_choice->setItemData(ByMonth, CanGroupByMonth() ? QVariant() : QVariant(0),
                          Qt::UserRole - 1);
    if (dataSet) {
        // Each of the three signals causes a full rebuild of the chart.
        for (auto signal : {&TDataSet::Opened, &TDataSet::Closed, &TDataSet::Reset})
            connect(dataSet, signal, this, &TSumChart::Refresh);
    }
    // Also runs with a null data set, which draws an empty bar set.
    Refresh();
}

void TSumChart::SetPeriod(const QDate& from, const QDate& to)
{
    // No redraw happens here; call this before the rows are opened, or call Refresh afterwards.
    m_from = from;
    m_to = to;
}

void TSumChart::SetGrouping(TGrouping grouping)
{
    // Month grouping without a date field falls back to per person, and the combo is moved to
    // match.
    if (grouping == ByMonth && !CanGroupByMonth())
        grouping = ByPerson;
    m_grouping = grouping;
    if (m_choice->currentIndex() != int(grouping)) {
        // The blocker stops currentIndexChanged from calling SetGrouping again from inside itself.
        const QSignalBlocker block(m_choice);
        m_choice->setCurrentIndex(int(grouping));
    }
    Refresh();
}

QList<TSumChart::TBar> TSumChart::Bars() const
{
    QList<TBar> bars;
    if (!m_dataSet || !m_dataSet->Active())
        return bars;
    const TDataSet& ds = *m_dataSet;
    // With no value field, or one FindField does not find, each row adds 1, so bars count rows.
    const TField* value = m_valueField.isEmpty() ? nullptr : ds.FindField(m_valueField);
    // QMap iterates in key order, so "yyyy-MM" keys come out in calendar order.
    QMap<QString, double> totals; // keyed by label, or by month "yyyy-MM"
    if (m_grouping == ByMonth) {
        // Every month of the period has its bar, a month without rows one of zero height.
        if (m_from.isValid() && m_to.isValid()) {
            // Starts on the first of the start month, so the end month is reached even when its
            // day is earlier. From the 20th of one month to the 5th of the month two later gives
            // three bars.
            for (QDate m(m_from.year(), m_from.month(), 1); m <= m_to; m = m.addMonths(1))
                totals.insert(m.toString(QStringLiteral("yyyy-MM")), 0);
        }
    }
    const TField* key = ds.FindField(m_grouping == ByPerson  ? m_personField
                                     : m_grouping == ByModel ? m_modelField
                                                             : m_dateField);
    // A missing key field gives no bars at all, even the zero month bars seeded above.
    if (!key)
        return bars;
    const int count = ds.RecordCount();
    for (int i = 0; i < count; ++i) {
        const int row = ds.PhysicalRow(i);
        QString label;
        if (m_grouping == ByMonth) {
            const QVariant date = ds.RowValue(row, key->Index());
            // Rows without a date are skipped, not counted. A row dated outside the period still
            // gets its own month bar.
            if (!date.isValid() || date.isNull())
                continue;
            label = date.toDateTime().date().toString(QStringLiteral("yyyy-MM"));
        } else {
            label = ds.RowText(row, key->Index()).trimmed();
            if (label.isEmpty())
                label = NoName;
        }
        // operator[] inserts 0 for a label seen for the first time.
        totals[label] += value ? ds.RowValue(row, value->Index()).toDouble() : 1.0;
    }
    // Copied in key order; the stable sort below keeps equal totals in that order.
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        bars.append({it.key(), it.value()});
    // People and models largest first; months in their order.
    if (m_grouping != ByMonth)
        std::stable_sort(bars.begin(), bars.end(),
                         [](const TBar& a, const TBar& b) { return a.Value > b.Value; });
    return bars;
}

void TSumChart::Refresh()
{
    // removeAllSeries deletes the series together with their bar sets.
    m_chart->removeAllSeries();
    // A removed axis is handed back to us, not deleted with the chart.
    for (QAbstractAxis* axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        delete axis;
    }
    const QList<TBar> bars = Bars();
    auto* set = new QBarSet(m_valueField.isEmpty() ? QStringLiteral("次数")
                                                   : QStringLiteral("数量"));
    QStringList labels;
    // top starts at 0, so negative values never pull the axis top below zero.
    double top = 0;
    for (const TBar& bar : bars) {
        *set << bar.Value;
        labels << bar.Label;
        top = std::max(top, bar.Value);
    }
    auto* series = new QBarSeries;
    series->append(set);
    series->setLabelsVisible(true);
    m_chart->addSeries(series);
    auto* categories = new QBarCategoryAxis;
    categories->append(labels);
    m_chart->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);
    // The axis reaches 10% over the tallest bar, for example 12 gives 13.2 before the nice
    // rounding. With no bar above zero, the axis spans 0 to 1.
    auto* values = new QValueAxis;
    // Round ticks (0, 5, 10 ...), so counts never read as 15.675.
    values->setRange(0, top > 0 ? top * 1.1 : 1);
    values->applyNiceNumbers();
    values->setLabelFormat(QStringLiteral("%g"));
    m_chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    // The title follows the combo text, which SetGrouping keeps matching the drawn grouping.
    m_chart->setTitle(m_choice->currentText());
}

bool TSumChart::SaveImage(const QString& path)
{
    if (m_view->width() < 200 || m_view->height() < 150)
        m_view->resize(800, 500); // a page never shown has no size of its own yet
    // grab renders the view at its current size, and the file is written as PNG whatever its
    // suffix.
    return m_view->grab().save(path, "PNG");
}

void TSumChart::ExportClick()
{
    QString path = AskSaveFileName(this, QStringLiteral("导出图片"),
                                   m_choice->currentText() + QStringLiteral(".png"),
                                   QStringLiteral("PNG 图片 (*.png)"));
    // An empty path means no file was chosen, and nothing is written.
    if (path.isEmpty())
        return;
    // Only a name without a suffix gets ".png"; a name with another suffix keeps it and still
    // holds PNG data.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".png");
    if (!SaveImage(path))
        ShowError(QStringLiteral("图片不能保存到 ") + path);
}
