/*
 * Builds the error-report dialog and posts what it holds. The constructor records the active
 * window and focused widget, gathers product, build, OS, company, error and time into a
 * Reports::TErrorContext, and fills an editable memo with the lines Reports::ErrorReportLines
 * makes, so the user can add answers below them. CheckEntries sends the memo through SubmitReport,
 * which the feedback form also uses.
 */
#include "support/buggerfrm.h"

#include "admin/company.h"
#include "config/product.h"
#include "data/messages.h"
#include "support/maker.h"
#include "support/reports.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TBuggerFrm::TBuggerFrm(const QString& errorClass, const QString& message, QWidget* parent)
    : TADlgFrm(parent)
{
    // Taken before this dialog becomes the active window.
    QWidget* activeForm = QApplication::activeWindow();
    QWidget* activeControl = QApplication::focusWidget();
    setObjectName(QStringLiteral("BuggerFrm"));
    setWindowTitle(QStringLiteral("错误与缺陷报告"));
    auto* layout = new QVBoxLayout(Body());
    layout->addWidget(new QLabel(QStringLiteral("<b>欢迎</b> 使用在线报告工具！"), Body()));
    layout->addWidget(new QLabel(QStringLiteral("请将以下信息反馈给我们，以便能帮助我们解决此问题："), Body()));
    m_memo = new QPlainTextEdit(Body());
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_memo, 1);
    layout->addWidget(new QLabel(QStringLiteral("请务必确定您已连上互联网.\n谢谢您的支持！我们将做得更好！"), Body()));

    Reports::TErrorContext c;
    c.ProductTitle = Product::Title;
    c.Edition = Product::Edition;
    c.Build = Product::CurrentBuild();
    c.OS = Reports::OSVersionText();
    c.CompanyName = CurrentCompany().CompanyName;
    c.ActiveForm = activeForm ? activeForm->objectName() : QString();
    c.ActiveControl = activeControl ? activeControl->objectName() : QString();
    c.ExceptionClass = errorClass;
    c.Message = message;
    const QDateTime now = QDateTime::currentDateTime();
    // The date is always yyyy-MM-dd; the clock part follows the system locale's long time format,
    // so its look depends on the user's settings.
    c.Time = now.toString(QStringLiteral("yyyy-MM-dd ")) + QLocale::system().toString(now.time(), QLocale::LongFormat);
    m_memo->setPlainText(Reports::ErrorReportLines(c).join(QLatin1Char('\n')));
    resize(560, 560);
}

QString TBuggerFrm::ReportText() const
{
    // QPlainTextEdit gives LF line ends; the report goes out with CR LF, the same line end
    // FeedbackText uses.
    return m_memo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

bool SubmitReport(const QString& text, const QString& success, void (*show)(const QString&))
{
    // SendReport returns only once the post has a result, so the wait cursor covers the whole
    // request and is taken back before any message box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString reply;
    bool notConfigured = false;
    const bool sent = Reports::SendReport(text, reply, &notConfigured);
    QApplication::restoreOverrideCursor();
    // A missing report address is told apart from a network failure; a failure with no answer text
    // from the page falls back to the generic message.
    if (sent)
        show(success);
    else if (notConfigured)
        show(Maker::NotConfigured(QStringLiteral("报告的网址")));
    else
        show(reply.isEmpty() ? Reports::SendFailedMessage() : reply);
    return sent;
}

bool TBuggerFrm::CheckEntries()
{
    // What is sent is the memo as the user left it, answers included, not the lines generated in
    // the constructor.
    return SubmitReport(ReportText(), QStringLiteral("报告成功！我们会尽快处理并与您联系，谢谢！"), ShowInfo);
}
