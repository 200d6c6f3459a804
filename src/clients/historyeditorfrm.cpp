/*
 * Builds the two dialogs of a client's history: a repair and a return visit. The repair has three
 * date-and-time pairs, an engineer and two memos; the visit has a date, a visitor and two memos.
 * Each control is named and tied to a column through MarkColumn, then filled and read only through
 * setter and getter pairs. Dates go through Split and Joined, combo text through ShowText, and
 * memos through the base dialog's stored-memo helpers. Reset sets every control to now or empty
 * before a new record is entered.
 */
#include "clients/historyeditorfrm.h"

#include "admin/options.h"
#include "clients/editorfields.h"
#include "clients/servicing.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace EditorFields;

namespace {
QPlainTextEdit* Memo(QWidget* parent, const char* name)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QString::fromLatin1(name));
    return memo;
}
} // namespace

TFrmServicingEditor::TFrmServicingEditor(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("FrmServicingEditor"));
    setWindowTitle(QStringLiteral("维修情况"));
    QWidget* b = Body();
    auto* g = new QGridLayout(b);
    m_repDate = DatePicker(b, "dtpRepDate1");
    m_repTime = TimePicker(b, "dtpRepTime1");
    m_goDate = DatePicker(b, "dtpGoDate1");
    m_goTime = TimePicker(b, "dtpGoTime1");
    m_fixedDate = DatePicker(b, "dtpFixedDate1");
    m_fixedTime = TimePicker(b, "dtpFixedTime1");
    m_fixman = PickList(b, "edtFixman1", TOptions::Engineer);
    // A temporary TServicing is built only to read the Fixman column's width, so the drop-down
    // takes no longer a name than that column allows.
    LimitTo(m_fixman, TServicing().FixmanFld);
    m_reason = Memo(b, "edtReason1");
    m_solution = Memo(b, "edtSolution1");
    int row = 0;
    // Each call lays out two grid rows, the captions and then the pickers under them, and advances
    // row by two: the first call fills rows 0 and 1, the second rows 2 and 3, the third rows 4 and
    // 5.
    const auto pair = [&](const QString& caption, QDateEdit* date, QTimeEdit* time) {
        auto* dateLabel = new QLabel(caption, b);
        auto* timeLabel = new QLabel(QStringLiteral("时间"), b);
        dateLabel->setBuddy(date);
        timeLabel->setBuddy(time);
        g->addWidget(dateLabel, row, 0);
        g->addWidget(timeLabel, row++, 1);
        g->addWidget(date, row, 0);
        g->addWidget(time, row++, 1);
    };
    pair(QStringLiteral("报修日期"), m_repDate, m_repTime);
    pair(QStringLiteral("上门日期"), m_goDate, m_goTime);
    pair(QStringLiteral("修复日期"), m_fixedDate, m_fixedTime);
    g->addWidget(new QLabel(QStringLiteral("维修工程师"), b), row++, 0);
    g->addWidget(m_fixman, row++, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("故障原因"), b), row++, 0);
    g->addWidget(m_reason, row++, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("处理办法"), b), row++, 0);
    g->addWidget(m_solution, row++, 0, 1, 2);
    // Each date with its time, row by row; the buttons come last.
    QWidget* order[] = {m_repDate, m_repTime, m_goDate, m_goTime, m_fixedDate, m_fixedTime,
                        m_fixman, m_reason, m_solution};
    // Chains neighbouring entries, so Tab moves from each control to the next in the array: eight
    // setTabOrder calls for nine controls.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    const std::pair<QWidget*, const char*> columns[] = {
        {m_repDate, "RepDate"}, {m_goDate, "GoDate"},     {m_fixedDate, "FixedDate"},
        {m_fixman, "Fixman"},   {m_reason, "Reason"},     {m_solution, "Solution"}};
    // Each date pair is marked by its date picker alone; the time pickers are tied to no column.
    for (const auto& [control, column] : columns)
        MarkColumn(control, column);
    resize(474, 504);
}

void TFrmServicingEditor::Reset()
{
    // The time is read once so that all three pairs show the same minute, rather than three reads
    // that could fall on either side of a minute change.
    const QDateTime now = QDateTime::currentDateTime();
    SetRepDate(now);
    SetGoDate(now);
    SetFixedDate(now);
    SetFixman(QString());
    SetReason(QString());
    SetSolution(QString());
}

// Reading joins the date with the picker's hours and minutes; writing an invalid value shows the
// zero date at midnight, through Split.
QDateTime TFrmServicingEditor::RepDate() const { return Joined(m_repDate, m_repTime); }
void TFrmServicingEditor::SetRepDate(const QDateTime& v) { Split(v, m_repDate, m_repTime); }
QDateTime TFrmServicingEditor::GoDate() const { return Joined(m_goDate, m_goTime); }
void TFrmServicingEditor::SetGoDate(const QDateTime& v) { Split(v, m_goDate, m_goTime); }
QDateTime TFrmServicingEditor::FixedDate() const { return Joined(m_fixedDate, m_fixedTime); }
void TFrmServicingEditor::SetFixedDate(const QDateTime& v) { Split(v, m_fixedDate, m_fixedTime); }
// An editable box's currentText is whatever is typed, whether or not it is one of the list's
// items.
QString TFrmServicingEditor::Fixman() const { return m_fixman->currentText(); }
void TFrmServicingEditor::SetFixman(const QString& v) { ShowText(m_fixman, v); }
QString TFrmServicingEditor::Reason() const { return StoredMemoText(m_reason); }
void TFrmServicingEditor::SetReason(const QString& v) { SetStoredMemoText(m_reason, v); }
QString TFrmServicingEditor::Solution() const { return StoredMemoText(m_solution); }
void TFrmServicingEditor::SetSolution(const QString& v) { SetStoredMemoText(m_solution, v); }

TFrmVisitEditor::TFrmVisitEditor(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("FrmVisitEditor"));
    setWindowTitle(QStringLiteral("回访"));
    QWidget* b = Body();
    auto* column = new QVBoxLayout(b);
    m_date = DatePicker(b, "dtpVizDate1");
    m_vizman = PickList(b, "edtVizman1", TOptions::Visitman);
    LimitTo(m_vizman, TVisit().VizmanFld);
    m_stuff = Memo(b, "edtVizStuff1");
    m_solution = Memo(b, "edtVizSolution1");
    const std::pair<QWidget*, const char*> columns[] = {
        {m_date, "VizDate"}, {m_vizman, "Vizman"}, {m_stuff, "VizStuff"}, {m_solution, "VizSolution"}};
    for (const auto& [control, column] : columns)
        MarkColumn(control, column);
    column->addWidget(new QLabel(QStringLiteral("回访日期"), b));
    column->addWidget(m_date);
    column->addWidget(new QLabel(QStringLiteral("回访人员"), b));
    column->addWidget(m_vizman);
    column->addWidget(new QLabel(QStringLiteral("回访内容"), b));
    column->addWidget(m_stuff);
    column->addWidget(new QLabel(QStringLiteral("回访事项处理"), b));
    column->addWidget(m_solution);
    resize(482, 395);
}

void TFrmVisitEditor::Reset()
{
    SetVizDate(QDateTime::currentDateTime());
    SetVizman(QString());
    SetVizStuff(QString());
    SetVizSolution(QString());
}

// Keeps only the day: a visit entered at 14:30 reads back as that day at 00:00.
QDateTime TFrmVisitEditor::VizDate() const { return QDateTime(m_date->date(), QTime(0, 0)); }
void TFrmVisitEditor::SetVizDate(const QDateTime& v)
{
    // Unlike the repair pickers, an invalid value falls back to today, not to the zero date.
    m_date->setDate(v.isValid() ? v.date() : QDate::currentDate());
}
QString TFrmVisitEditor::Vizman() const { return m_vizman->currentText(); }
void TFrmVisitEditor::SetVizman(const QString& v) { ShowText(m_vizman, v); }
QString TFrmVisitEditor::VizStuff() const { return StoredMemoText(m_stuff); }
void TFrmVisitEditor::SetVizStuff(const QString& v) { SetStoredMemoText(m_stuff, v); }
QString TFrmVisitEditor::VizSolution() const { return StoredMemoText(m_solution); }
void TFrmVisitEditor::SetVizSolution(const QString& v) { SetStoredMemoText(m_solution, v); }
