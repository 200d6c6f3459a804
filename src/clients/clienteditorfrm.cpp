/*
 * Builds the client dialog's fields in one grid, limits each text field to its column's width,
 * sets the tab order and marks each control with the client column it shows. The getters and
 * setters are the only way the client list moves a record in and out of the dialog. Text goes
 * through ShowText, and the quantity is parsed and may throw. The notes swap line endings, and the
 * install and finish moments are joined from or split into date and time pickers. The purchase
 * date shows only its day, so its time of day is kept aside in m_buyTime and a record read back
 * returns the time it was given.
 */
#include "clients/clienteditorfrm.h"

#include "admin/options.h"
#include "clients/clientset.h"
#include "clients/editorfields.h"
#include "data/errors.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimeEdit>

using namespace EditorFields;

TClientEditorFrm::TClientEditorFrm(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("ClientEditorFrm"));
    setWindowTitle(QStringLiteral("用户信息"));
    QWidget* b = Body();
    auto* g = new QGridLayout(b);
    // Labels belong to the body and are left to the grid; none is kept as a member.
    const auto label = [b](const QString& text) { return new QLabel(text, b); };
    m_name = NamedEdit(b, "edtName1");
    m_lookId = NamedEdit(b, "edtLookId1");
    // The client set makes the code on the first save, as ten digits from the new Id, so it is
    // shown here but never typed.
    m_lookId->setReadOnly(true);
    m_lookId->setInputMethodHints(Qt::ImhLatinOnly); // a code of letters and digits
    m_lookId->setStyleSheet(QStringLiteral("QLineEdit { background: palette(window); }"));
    m_linkman = NamedEdit(b, "edtLinkman1");
    m_tel = NamedEdit(b, "edtTel1");
    m_addr = NamedEdit(b, "edtAddr1");
    m_zip = NamedEdit(b, "edtZip1");
    m_zip->setMaximumWidth(90);
    m_machineNo = PickList(b, "edtMachineNo1", TOptions::MachineNo);
    m_outerNo = NamedEdit(b, "edtOuterNo1");
    m_qty = NamedEdit(b, "edtQty1");
    m_buyDate = DatePicker(b, "dtpBuyDate1");
    // Until SetBuyDate is called, a purchase date read back carries the time at which the dialog
    // was built.
    m_buyTime = QTime::currentTime();
    m_invoiceNo = NamedEdit(b, "edtInvoiceNo1");
    m_saleman = PickList(b, "edtSaleman1", TOptions::Saleman);
    m_fixDate = DatePicker(b, "dtpFixDate1");
    m_fixTime = TimePicker(b, "dtpFixTime1");
    m_fixman = PickList(b, "edtFixman1", TOptions::Engineer);
    m_fixedDate = DatePicker(b, "dtpFixedDate1");
    m_fixedTime = TimePicker(b, "dtpFixedTime1");
    m_shop = PickList(b, "cmbShop1", TOptions::Shop);
    m_note = new QPlainTextEdit(b);
    m_note->setObjectName(QStringLiteral("edtNote1"));
    m_note->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_visits = new QPushButton(QStringLiteral("回访记录"), b);
    m_visits->setObjectName(QStringLiteral("btnVisit1"));
    m_servicings = new QPushButton(QStringLiteral("维修记录"), b);
    m_servicings->setObjectName(QStringLiteral("btnServicing1"));
    {
        // This set is built only to read the widths its fields declare, for example 50 for the
        // name and 6 for the zip code. It is destroyed at the end of the block.
        const TClientSet columns; // the widths of the client table's text columns
        LimitTo(m_name, columns.NameFld);
        LimitTo(m_lookId, columns.LookIdFld);
        LimitTo(m_linkman, columns.LinkmanFld);
        LimitTo(m_tel, columns.TelFld);
        LimitTo(m_addr, columns.AddrFld);
        LimitTo(m_zip, columns.ZipFld);
        LimitTo(m_machineNo, columns.MachineNoFld);
        LimitTo(m_outerNo, columns.OuterNoFld);
        LimitTo(m_invoiceNo, columns.InvoiceNoFld);
        LimitTo(m_saleman, columns.SalemanFld);
        LimitTo(m_fixman, columns.FixmanFld);
        LimitTo(m_shop, columns.ShopFld);
    }

    // The grid has seven columns: labels in 0, 2 and 4 with fields after them. Name, address and
    // notes span several columns, and the notes row (7) takes all spare height through the stretch
    // set below.
    g->addWidget(label(QStringLiteral("用户名称")), 0, 0);
    g->addWidget(m_name, 0, 1, 1, 3);
    g->addWidget(label(QStringLiteral("编码")), 0, 4);
    g->addWidget(m_lookId, 0, 5);
    g->addWidget(label(QStringLiteral("(自动)")), 0, 6);
    g->addWidget(label(QStringLiteral("联系人")), 1, 0);
    g->addWidget(m_linkman, 1, 1);
    g->addWidget(label(QStringLiteral("电话")), 1, 2);
    g->addWidget(m_tel, 1, 3, 1, 4);
    g->addWidget(label(QStringLiteral("地址")), 2, 0);
    g->addWidget(m_addr, 2, 1, 1, 3);
    g->addWidget(label(QStringLiteral("邮编")), 2, 4);
    g->addWidget(m_zip, 2, 5);
    g->addWidget(label(QStringLiteral("机型")), 3, 0);
    g->addWidget(m_machineNo, 3, 1);
    g->addWidget(label(QStringLiteral("机身编号")), 3, 2);
    g->addWidget(m_outerNo, 3, 3);
    g->addWidget(label(QStringLiteral("数量")), 3, 4);
    g->addWidget(m_qty, 3, 5);
    g->addWidget(label(QStringLiteral("购买日期")), 4, 0);
    g->addWidget(m_buyDate, 4, 1);
    g->addWidget(label(QStringLiteral("发票号码")), 4, 2);
    g->addWidget(m_invoiceNo, 4, 3);
    g->addWidget(label(QStringLiteral("业务员")), 4, 4);
    g->addWidget(m_saleman, 4, 5, 1, 2);
    g->addWidget(label(QStringLiteral("初装日期")), 5, 0);
    g->addWidget(m_fixDate, 5, 1);
    g->addWidget(label(QStringLiteral("初装时间")), 5, 2);
    g->addWidget(m_fixTime, 5, 3);
    g->addWidget(label(QStringLiteral("工程师")), 5, 4);
    g->addWidget(m_fixman, 5, 5, 1, 2);
    g->addWidget(label(QStringLiteral("装毕日期")), 6, 0);
    g->addWidget(m_fixedDate, 6, 1);
    g->addWidget(label(QStringLiteral("装毕时间")), 6, 2);
    g->addWidget(m_fixedTime, 6, 3);
    g->addWidget(label(QStringLiteral("经销商")), 6, 4);
    g->addWidget(m_shop, 6, 5, 1, 2);
    g->addWidget(label(QStringLiteral("备注")), 7, 0, Qt::AlignTop);
    g->addWidget(m_note, 7, 1, 1, 6);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_visits);
    buttons->addWidget(m_servicings);
    buttons->addStretch();
    g->addLayout(buttons, 8, 0, 1, 7);
    g->setRowStretch(7, 1);

    // Tab and Enter walk the fields row by row as they stand, the buttons last. The automatic
    // code is only read: a click selects it for copying, Tab passes it by.
    m_lookId->setFocusPolicy(Qt::ClickFocus);
    // The look code is left out of this list, so Tab never lands on it.
    QWidget* order[] = {m_name, m_linkman, m_tel, m_addr, m_zip, m_machineNo, m_outerNo, m_qty,
                        m_buyDate, m_invoiceNo, m_saleman, m_fixDate, m_fixTime, m_fixman, m_fixedDate,
                        m_fixedTime, m_shop, m_note, m_visits, m_servicings};
    // Each control is chained to the one before it, so the order runs from the name through to the
    // two history buttons.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Pairs each control with the client column it shows; the two time pickers are not listed.
    const std::pair<QWidget*, const char*> columns[] = {
        {m_name, "Name"},          {m_linkman, "Linkman"},     {m_tel, "Tel"},
        {m_addr, "Addr"},          {m_zip, "Zip"},             {m_machineNo, "MachineNo"},
        {m_outerNo, "OuterNo"},    {m_qty, "Qty"},             {m_buyDate, "BuyDate"},
        {m_invoiceNo, "InvoiceNo"}, {m_saleman, "Saleman"},    {m_fixDate, "FixDate"},
        {m_fixman, "Fixman"},      {m_fixedDate, "FixedDate"}, {m_shop, "Shop"},
        {m_note, "Note"},          {m_lookId, "LookId"}};
    for (const auto& [control, column] : columns)
        MarkColumn(control, column);
    resize(704, 501);
}


void TClientEditorFrm::showEvent(QShowEvent* event)
{
    // The base class handles the show first. The input method is switched only for a show the
    // program asks for, not one the window system sends, such as restoring from minimized. It uses
    // the name stored in the options, trimmed of blanks.
    TADlgFrm::showEvent(event);
    // Names and addresses are typed in Chinese: the input method chosen in the options.
    if (!event->spontaneous())
        SwitchInputMethod(TOptions().GetList(TOptions::ImeName).trimmed());
}

QString TClientEditorFrm::ClientName() const { return m_name->text(); }
void TClientEditorFrm::SetClientName(const QString& v) { ShowText(m_name, v); }
QString TClientEditorFrm::Linkman() const { return m_linkman->text(); }
void TClientEditorFrm::SetLinkman(const QString& v) { ShowText(m_linkman, v); }
QString TClientEditorFrm::LookId() const { return m_lookId->text(); }
void TClientEditorFrm::SetLookId(const QString& v) { ShowText(m_lookId, v); }
QString TClientEditorFrm::Tel() const { return m_tel->text(); }
void TClientEditorFrm::SetTel(const QString& v) { ShowText(m_tel, v); }
QString TClientEditorFrm::Addr() const { return m_addr->text(); }
void TClientEditorFrm::SetAddr(const QString& v) { ShowText(m_addr, v); }
QString TClientEditorFrm::Zip() const { return m_zip->text(); }
void TClientEditorFrm::SetZip(const QString& v) { ShowText(m_zip, v); }
QString TClientEditorFrm::MachineNo() const { return m_machineNo->currentText(); }
void TClientEditorFrm::SetMachineNo(const QString& v) { ShowText(m_machineNo, v); }
QString TClientEditorFrm::InvoiceNo() const { return m_invoiceNo->text(); }
void TClientEditorFrm::SetInvoiceNo(const QString& v) { ShowText(m_invoiceNo, v); }
QString TClientEditorFrm::Saleman() const { return m_saleman->currentText(); }
void TClientEditorFrm::SetSaleman(const QString& v) { ShowText(m_saleman, v); }
QString TClientEditorFrm::OuterNo() const { return m_outerNo->text(); }
void TClientEditorFrm::SetOuterNo(const QString& v) { ShowText(m_outerNo, v); }
QString TClientEditorFrm::Fixman() const { return m_fixman->currentText(); }
void TClientEditorFrm::SetFixman(const QString& v) { ShowText(m_fixman, v); }
QString TClientEditorFrm::Shop() const { return m_shop->currentText(); }
void TClientEditorFrm::SetShop(const QString& v) { ShowText(m_shop, v); }
// The editor works with \n while the stored note keeps \r\n, so "a\nb" typed here is read back as
// "a\r\nb", and SetNote turns it back.
QString TClientEditorFrm::Note() const { return m_note->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")); }
void TClientEditorFrm::SetNote(const QString& v) { m_note->setPlainText(QString(v).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))); }

int TClientEditorFrm::Qty() const
{
    bool ok = false;
    // Blanks around the number are ignored, so " 12 " gives 12. An empty entry, "1.5" or "abc"
    // fail the conversion and raise the error tied to the Qty column.
    const int value = m_qty->text().trimmed().toInt(&ok);
    if (!ok)
        throw EError(QStringLiteral("数量必须为整数."), QStringLiteral("Qty"));
    return value;
}

void TClientEditorFrm::SetQty(int v) { m_qty->setText(QString::number(v)); }

QDateTime TClientEditorFrm::BuyDate() const
{
    return QDateTime(m_buyDate->date(), m_buyTime);
}

void TClientEditorFrm::SetBuyDate(const QDateTime& v)
{
    // An invalid value is shown as the zero date-time at midnight, the same zero that the client
    // set's FixedTime counts empty dates as. Its time of day is kept in m_buyTime for BuyDate to
    // rejoin.
    const QDateTime value = v.isValid() ? v : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    m_buyDate->setDate(value.date());
    m_buyTime = value.time();
}

// Joined and Split move the install and finish moments between one QDateTime and the separate date
// and time pickers.
QDateTime TClientEditorFrm::FixTime() const { return Joined(m_fixDate, m_fixTime); }
void TClientEditorFrm::SetFixTime(const QDateTime& v) { Split(v, m_fixDate, m_fixTime); }
QDateTime TClientEditorFrm::FixedTime() const { return Joined(m_fixedDate, m_fixedTime); }
void TClientEditorFrm::SetFixedTime(const QDateTime& v) { Split(v, m_fixedDate, m_fixedTime); }
