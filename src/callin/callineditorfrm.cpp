/*
 * Builds the dialog for one incoming call and moves its values between the widgets and a
 * TCallinEntry. The constructor creates each control under its object name and caps the text
 * lengths at the column widths of a default TCallinSet. It lays the single-line fields out in the
 * two left grid columns and stacks the three memos on the right, then marks each control with its
 * callin column name. Entry reads every getter into one struct, and SetEntry pushes a struct back
 * through the setters, so the properties and the struct go through the same code.
 */
#include "callin/callineditorfrm.h"

#include "admin/options.h"
#include "clients/editorfields.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimeEdit>

using namespace EditorFields;

namespace {
// Multi-line field for a stored text. Tab changes focus instead of being typed into the memo, so
// the keyboard order runs on through the dialog.
QPlainTextEdit* Memo(QWidget* parent, const char* name)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setTabChangesFocus(true);
    return memo;
}
} // namespace

TCallinEditorFrm::TCallinEditorFrm(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("CallinEditorFrm"));
    setWindowTitle(QStringLiteral("来电"));
    QWidget* b = Body();
    // A TCallinSet built only to read its field widths. LimitTo caps each edit at the width
    // declared there: 50 for the client name, and 30 each for phone, caller and receptionist.
    const TCallinSet widths;
    m_clientName = NamedEdit(b, "edtClientName1");
    LimitTo(m_clientName, widths.ClientNameFld);
    m_phoneNo = NamedEdit(b, "edtPhoneNo1");
    LimitTo(m_phoneNo, widths.PhoneNoFld);
    m_caller = NamedEdit(b, "edtCaller1");
    LimitTo(m_caller, widths.CallerFld);
    m_receptionist = PickList(b, "cmbReceptionist1", TOptions::Receptionist);
    LimitTo(m_receptionist, widths.ReceptionistFld);
    m_date = DatePicker(b, "dtpCallDate1");
    m_time = TimePicker(b, "dtpCallTime1");
    m_question = Memo(b, "MemQuestion1");
    m_deals = Memo(b, "MemDeals1");
    m_results = Memo(b, "MemResults1");

    auto* g = new QGridLayout(b);
    int row = 0;
    // left puts a caption on its own row above its control, both spanning grid columns 0 and 1.
    // row advances twice per call, so the four fields fill rows 0 to 7.
    const auto left = [&](const QString& caption, QWidget* control) {
        auto* label = new QLabel(caption, b);
        label->setBuddy(control);
        g->addWidget(label, row++, 0, 1, 2);
        g->addWidget(control, row++, 0, 1, 2);
    };
    left(QStringLiteral("来电单位"), m_clientName);
    left(QStringLiteral("来电号码"), m_phoneNo);
    left(QStringLiteral("来电人员"), m_caller);
    left(QStringLiteral("接听人员"), m_receptionist);
    auto* dateLabel = new QLabel(QStringLiteral("来电时间"), b);
    dateLabel->setBuddy(m_date);
    g->addWidget(dateLabel, row++, 0, 1, 2);
    // Date and time share row 9, one in each left column.
    g->addWidget(m_date, row, 0);
    g->addWidget(m_time, row++, 1);
    // Row 10 is empty on the left but lies inside the span of the third memo on the right, so
    // extra height goes there and grows the results memo.
    g->setRowStretch(row, 1);
    int memoRow = 0;
    // right puts each caption in column 2 with its memo below, spanning three rows. memoRow moves
    // 4 per memo, so the captions land on rows 0, 4 and 8 and the memos on rows 1–3, 5–7 and 9–11.
    const auto right = [&](const QString& caption, QPlainTextEdit* memo) {
        auto* label = new QLabel(caption, b);
        label->setBuddy(memo);
        g->addWidget(label, memoRow++, 2);
        g->addWidget(memo, memoRow, 2, 3, 1);
        memoRow += 3;
    };
    right(QStringLiteral("来电内容"), m_question);
    right(QStringLiteral("对来电内容的处理"), m_deals);
    right(QStringLiteral("处理结果"), m_results);
    // Only column 2 stretches, so widening the dialog widens the memos while the left fields keep
    // their size.
    g->setColumnStretch(2, 1);

    // Tab order follows the visual order, with each pair linking one widget to the next: nine
    // widgets need eight calls.
    QWidget* order[] = {m_clientName, m_phoneNo, m_caller, m_receptionist, m_date, m_time,
                        m_question, m_deals, m_results};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The time edit is left out because the date edit already stands for the whole CallDate
    // column.
    const std::pair<QWidget*, const char*> columns[] = {
        {m_clientName, "ClientName"}, {m_phoneNo, "PhoneNo"}, {m_caller, "Caller"},
        {m_receptionist, "Receptionist"}, {m_date, "CallDate"}, {m_question, "Question"},
        {m_deals, "Deals"}, {m_results, "Result"}};
    for (const auto& [control, column] : columns)
        MarkColumn(control, column);
    SetCallDate(QDateTime::currentDateTime());
    resize(560, 420);
}

QString TCallinEditorFrm::ClientName() const { return m_clientName->text(); }
void TCallinEditorFrm::SetClientName(const QString& v) { ShowText(m_clientName, v); }
QString TCallinEditorFrm::PhoneNo() const { return m_phoneNo->text(); }
void TCallinEditorFrm::SetPhoneNo(const QString& v) { ShowText(m_phoneNo, v); }
QString TCallinEditorFrm::Caller() const { return m_caller->text(); }
void TCallinEditorFrm::SetCaller(const QString& v) { ShowText(m_caller, v); }
QString TCallinEditorFrm::Receptionist() const { return m_receptionist->currentText(); }
void TCallinEditorFrm::SetReceptionist(const QString& v) { ShowText(m_receptionist, v); }
QDateTime TCallinEditorFrm::CallDate() const { return Joined(m_date, m_time); }
void TCallinEditorFrm::SetCallDate(const QDateTime& v)
{
    // An invalid stamp, such as a default-constructed QDateTime, falls back to now, so the pickers
    // are always given a valid value.
    Split(v.isValid() ? v : QDateTime::currentDateTime(), m_date, m_time);
}
// The memo texts pass through StoredMemoText and SetStoredMemoText in both directions, so reading
// and writing stay symmetric.
QString TCallinEditorFrm::Question() const { return StoredMemoText(m_question); }
void TCallinEditorFrm::SetQuestion(const QString& v) { SetStoredMemoText(m_question, v); }
QString TCallinEditorFrm::Deals() const { return StoredMemoText(m_deals); }
void TCallinEditorFrm::SetDeals(const QString& v) { SetStoredMemoText(m_deals, v); }
QString TCallinEditorFrm::Results() const { return StoredMemoText(m_results); }
void TCallinEditorFrm::SetResults(const QString& v) { SetStoredMemoText(m_results, v); }

TCallinEntry TCallinEditorFrm::Entry() const
{
    // Values follow TCallinEntry's member order. Reordering the struct's members would silently
    // swap values between fields of the same type.
    return {ClientName(), PhoneNo(), Caller(), Receptionist(), CallDate(), Question(), Deals(), Results()};
}

// Each member goes through its setter, so an invalid CallDate here also lands on the current time.
void TCallinEditorFrm::SetEntry(const TCallinEntry& e)
{
    SetClientName(e.ClientName);
    SetPhoneNo(e.PhoneNo);
    SetCaller(e.Caller);
    SetReceptionist(e.Receptionist);
    SetCallDate(e.CallDate);
    SetQuestion(e.Question);
    SetDeals(e.Deals);
    // The struct's member is Result, while the editor's property is Results.
    SetResults(e.Result);
}
