/*
 * Provides the period dialogs of the installation and repair statistics: two date pickers and
 * preview, design and close buttons. Each preview or design asks the subclass's OpenRows for fresh
 * rows of the chosen period. When that set is open it is sorted by Fixman, and it is handed as
 * data set "d" to a short-lived TReport. That report checks the user's rights and opens the
 * subclass's report number. TRepFixFrm reads clients by installation date and TRepRepairFrm reads
 * repair records of the period.
 */
#include "reports/repfixbymanfrm.h"

#include "clients/clientset.h"
#include "data/errors.h"
#include "reports/rep.h"
#include "reports/sumset.h"

#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* Button(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // Enter on a focused button presses it, as Space does.
    button->setAutoDefault(true);
    return button;
}
} // namespace

TRepFixByManFrm::TRepFixByManFrm(QWidget* parent) : TaFrm(parent)
{
    setObjectName(QStringLiteral("RepFixByManFrm"));
    // A dialog window with only a title and a close button, without minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    DateTimePicker1 = NamedDatePicker(this, "DateTimePicker1");
    DateTimePicker2 = NamedDatePicker(this, "DateTimePicker2");
    form->addRow(QStringLiteral("起始日期"), DateTimePicker1);
    form->addRow(QStringLiteral("截止日期"), DateTimePicker2);
    layout->addLayout(form);
    auto* band = new QHBoxLayout;
    Button1 = Button(this, "Button1", QStringLiteral("预览"));
    Button2 = Button(this, "Button2", QStringLiteral("设计"));
    Button3 = Button(this, "Button3", QStringLiteral("关闭"));
    band->addStretch();
    band->addWidget(Button1);
    band->addWidget(Button2);
    band->addWidget(Button3);
    layout->addLayout(band);
    // Button3 is connected to reject, so closing through it does not count as accepting the
    // dialog.
    SetBandButtons({Button1, Button2, Button3}, true);
    connect(Button1, &QPushButton::clicked, this, &TRepFixByManFrm::PreviewClick);
    connect(Button2, &QPushButton::clicked, this, &TRepFixByManFrm::DesignClick);
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);

    // The default period runs from midnight on the 1st of the current month up to the current
    // moment. On the 1st itself this is the time since midnight.
    const QDate today = QDate::currentDate();
    SetPeriod(QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)),
              QDateTime::currentDateTime());
    // The fixed-size constraint keeps the dialog at the size its layout asks for, so it cannot be
    // resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QDateTime TRepFixByManFrm::From() const
{
    return DateTimePicker1->dateTime();
}

QDateTime TRepFixByManFrm::To() const
{
    return DateTimePicker2->dateTime();
}

void TRepFixByManFrm::SetPeriod(const QDateTime& from, const QDateTime& to)
{
    DateTimePicker1->setDateTime(from);
    DateTimePicker2->setDateTime(to);
}

void TRepFixByManFrm::ShowHelp(const QString& topic)
{
    // The dialog's own topic is used whenever the caller names none.
    TaFrm::ShowHelp(topic.isEmpty() ? QStringLiteral("RepFixByMan") : topic);
}

void TRepFixByManFrm::PreviewClick()
{
    RunReport(false);
}

void TRepFixByManFrm::DesignClick()
{
    RunReport(true);
}

void TRepFixByManFrm::RunReport(bool design)
{
    // Read for this report only, so it shows the data as they are now.
    const std::unique_ptr<TRecordSet> rows = OpenRows(From(), To());
    // A set whose opening failed stays inactive and is passed on unsorted, so the report still
    // opens, just without rows.
    if (rows->DataSet()->Active())
        rows->SetSort(QStringLiteral("Fixman"));
    // `rep` is declared after `rows`, so it is destroyed first and never outlives the data set it
    // was handed.
    TReport rep(this);
    rep.AddDataSet(QStringLiteral("d"), rows->DataSet());
    if (design)
        rep.Design(ReportNumber());
    else
        rep.Preview(ReportNumber());
}

TRepFixFrm::TRepFixFrm(QWidget* parent) : TRepFixByManFrm(parent)
{
    setObjectName(QStringLiteral("RepFixFrm"));
    setWindowTitle(QStringLiteral("安装统计"));
}

std::unique_ptr<TRecordSet> TRepFixFrm::OpenRows(const QDateTime& from, const QDateTime& to)
{
    auto rows = std::make_unique<TClientSet>(nullptr, this);
    try {
        // OpenByFixDate selects the clients whose installation date falls between the two pickers'
        // values.
        rows->OpenByFixDate(from, to);
    } catch (const EError&) {
        // Shown by the statement error box already; the report runs without rows.
        if (rows->DataSet()->Active())
            throw;
    }
    return rows;
}

TRepRepairFrm::TRepRepairFrm(QWidget* parent) : TRepFixByManFrm(parent)
{
    setObjectName(QStringLiteral("RepRepairFrm"));
    setWindowTitle(QStringLiteral("维修统计"));
}

std::unique_ptr<TRecordSet> TRepRepairFrm::OpenRows(const QDateTime& from, const QDateTime& to)
{
    auto rows = std::make_unique<TRepairRecordSet>(nullptr, this);
    // No catch here: an error from OpenPeriod leaves RunReport, and no report is shown.
    rows->OpenPeriod(from, to);
    return rows;
}
