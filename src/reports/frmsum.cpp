/*
 * Builds the summary windows: a period band with two date pickers and the query and output
 * buttons, over tabs that show the window's summary record set in a grid and on a chart. Each
 * descendant's constructor calls Setup once, which hands the set to the grid and the chart and
 * loads the grid layout by number. Query passes the period to the chart and reopens the set over
 * it. Print and design run the report with the grid's number on the set's data set, sorted for the
 * template meanwhile. One pop-up menu serves both the grid's context menu and the output button.
 */
#include "reports/frmsum.h"

#include "data/dataset.h"
#include "grid/dbgrid.h"
#include "grid/mqpopupmenu.h"
#include "reports/rep.h"
#include "reports/sumchart.h"
#include "reports/sumset.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>

TFrmSum::TFrmSum(QWidget* parent) : TWinFrm(parent)
{
    setObjectName(QStringLiteral("FrmSum"));
    resize(760, 480);
    auto* layout = new QVBoxLayout(this);
    auto* band = new QHBoxLayout;
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    DateTimePicker1 = NamedDatePicker(this, "DateTimePicker1");
    auto* to = new QLabel(QStringLiteral("至"), this);
    DateTimePicker2 = NamedDatePicker(this, "DateTimePicker2");
    Button1 = new QPushButton(QStringLiteral("查询"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("输出"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Label1->setBuddy(DateTimePicker1);
    to->setBuddy(DateTimePicker2);
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(DateTimePicker1),
                       static_cast<QWidget*>(to), static_cast<QWidget*>(DateTimePicker2),
                       static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2)})
        band->addWidget(w);
    band->addStretch();
    layout->addLayout(band);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("Pages"));
    DBGrid1 = new TDBGrid(m_pages);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_chart = new TSumChart(m_pages);
    m_pages->addTab(DBGrid1, QStringLiteral("表格"));
    m_pages->addTab(m_chart, QStringLiteral("图表"));
    layout->addWidget(m_pages, 1);

    PopupMenu1 = new TmqPopupMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->AddMenuItem(QStringLiteral("打印"), false, [this] { PrintClick(); });
    N2 = PopupMenu1->AddMenuItem(QStringLiteral("打印设计..."), false, [this] { DesignClick(); });
    N3 = PopupMenu1->AddMenuItem(QStringLiteral("-"), false, {});
    N4 = PopupMenu1->AddMenuItem(QStringLiteral("保存表格样式"), false,
                                 [this] { DBGrid1->SaveLayoutClick(); });
    N1->setObjectName(QStringLiteral("N1"));
    N2->setObjectName(QStringLiteral("N2"));
    N3->setObjectName(QStringLiteral("N3"));
    N4->setObjectName(QStringLiteral("N4"));

    // The window's menu replaces the grid's tools menu.
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in its viewport's coordinates, so it is mapped from the
    // viewport.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(at));
    });
    connect(Button1, &QPushButton::clicked, this, &TFrmSum::QueryClick);
    connect(Button2, &QPushButton::clicked, this, &TFrmSum::OutputClick);

    // Default period: midnight on the first of this month to now; on the 17th at 14:05 the pickers
    // read the 1st 00:00 to the 17th 14:05.
    const QDate today = QDate::currentDate();
    SetPeriod(QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)),
              QDateTime::currentDateTime());
}

void TFrmSum::Setup(const QString& caption, const QString& periodLabel, TSumSet* set,
                    int gridNumber, const QString& valueField, const QString& dateField)
{
    setWindowTitle(caption);
    Label1->setText(periodLabel);
    m_set = set;
    // Reparenting ties the set's lifetime to the window, so the descendants' `new` needs no
    // delete.
    set->setParent(this);
    DBGrid1->SetRecordSet(set);
    DBGrid1->SetGridNumber(gridNumber);
    // The grid number chooses both the saved layout here and the report template in RunReport.
    DBGrid1->LoadLayout(gridNumber);
    // Descendants pass either a value field (tQty for the summaries) or a date field (FixedDate
    // for the record window), leaving the other empty.
    m_chart->SetSource(set->DataSet(), QStringLiteral("Fixman"), QStringLiteral("MachineNo"),
                       valueField, dateField);
    // Setup runs after the constructor's SetPeriod, so the chart starts with the default month.
    m_chart->SetPeriod(From().date(), To().date());
}

QDateTime TFrmSum::From() const
{
    return DateTimePicker1->dateTime();
}

QDateTime TFrmSum::To() const
{
    return DateTimePicker2->dateTime();
}

void TFrmSum::SetPeriod(const QDateTime& from, const QDateTime& to)
{
    DateTimePicker1->setDateTime(from);
    DateTimePicker2->setDateTime(to);
}

void TFrmSum::ShowHelp(const QString& topic)
{
    TWinFrm::ShowHelp(topic.isEmpty() ? QStringLiteral("FrmSum") : topic);
}

void TFrmSum::QueryClick()
{
    // The chart takes only the dates, while the set is opened over the full date and time of both
    // pickers.
    m_chart->SetPeriod(From().date(), To().date());
    m_set->OpenPeriod(From(), To());
}

void TFrmSum::OutputClick()
{
    // Drops the menu from the button's lower-left corner.
    PopupMenu1->popup(Button2->mapToGlobal(QPoint(0, Button2->height())));
}

void TFrmSum::PrintClick()
{
    RunReport(false);
}

void TFrmSum::DesignClick()
{
    RunReport(true);
}

void TFrmSum::RunReport(bool design)
{
    TDataSet* ds = m_set->DataSet();
    // The template groups by the sort column; the grid gets its own order back afterwards.
    const QString printSort = ds->Active() ? PrintSort() : QString();
    const QString kept = ds->Sort();
    const bool resort = !printSort.isEmpty() && printSort != kept;
    // A bookmark is taken only when the sort changes, since only then can the current row move.
    const TDataSet::TBookmark current = resort ? ds->GetBookmark() : TDataSet::NoBookmark;
    if (resort)
        ds->SetSort(printSort);
    // The guard restores the grid's sort and row even when Design or Preview leaves by an
    // exception. The bookmark is checked first because a bookmark can be invalid.
    const auto restore = qScopeGuard([&] {
        if (resort) {
            ds->SetSort(kept);
            if (ds->BookmarkValid(current))
                ds->GotoBookmark(current);
        }
    });
    TReport rep(this);
    // The data set is handed to the report under the name "d".
    rep.AddDataSet(QStringLiteral("d"), ds);
    if (design)
        rep.Design(DBGrid1->GridNumber());
    else
        rep.Preview(DBGrid1->GridNumber());
}

TFrmFixSum::TFrmFixSum(QWidget* parent) : TFrmSum(parent)
{
    setObjectName(QStringLiteral("FrmFixSum"));
    Setup(QStringLiteral("安装汇总表"), QStringLiteral("安装日期"), new TFixSumSet, 101,
          QStringLiteral("tQty"), QString());
    // Footer row: "合计" in the Fixman column and the sum of tQty beneath it.
    Grid()->SetFooter(QStringLiteral("Fixman"), TFooterKind::Text, QStringLiteral("合计"));
    Grid()->SetFooter(QStringLiteral("tQty"), TFooterKind::Sum);
    Grid()->SetFooterVisible(true);
}

TFrmRepairSum::TFrmRepairSum(QWidget* parent) : TFrmSum(parent)
{
    setObjectName(QStringLiteral("FrmRepairSum"));
    Setup(QStringLiteral("维修汇总表"), QStringLiteral("修复日期"), new TRepairSumSet, 102,
          QStringLiteral("tQty"), QString());
    Grid()->SetFooter(QStringLiteral("Fixman"), TFooterKind::Text, QStringLiteral("合计"));
    Grid()->SetFooter(QStringLiteral("tQty"), TFooterKind::Sum);
    Grid()->SetFooterVisible(true);
}

TFrmRepairRecord::TFrmRepairRecord(QWidget* parent) : TFrmSum(parent)
{
    setObjectName(QStringLiteral("FrmRepairRecord"));
    // This window has no value field and charts by FixedDate. It keeps the base PrintSort, so it
    // prints in the grid's own order.
    Setup(QStringLiteral("维修查询"), QStringLiteral("修复日期"), new TRepairRecordSet, 103,
          QString(), QStringLiteral("FixedDate"));
    Grid()->SetFooter(QStringLiteral("ClientName"), TFooterKind::Text, QStringLiteral("合计"));
    // Footer counts the rows in the ClientAddr column.
    Grid()->SetFooter(QStringLiteral("ClientAddr"), TFooterKind::Count);
    Grid()->SetFooterVisible(true);
}
