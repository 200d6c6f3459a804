#pragma once

#include <QString>
#include <QStringList>

// Texts sent to the maker: feedback and error reports, and how they are sent.
namespace Reports {

struct TFeedback {
    QString Company, Address, Zip, Linkman, LinkTel, Email, Note;
};
// The feedback text, lines ended by CR LF.
QString FeedbackText(const TFeedback& f);

struct TErrorContext {
    QString ProductTitle, Edition, Build, OS, CompanyName, ActiveForm, ActiveControl,
        ExceptionClass, Message, Time;
};
// The lines of the error report, as the report dialog shows them.
QStringList ErrorReportLines(const TErrorContext& c);

// Posts `text` as the one field "Data" to the report page; true when the page answers "ok".
// `reply` receives the answer (empty when the request failed, or when no page is configured:
// then `notConfigured` is set).
bool SendReport(const QString& text, QString& reply, bool* notConfigured = nullptr);
// The message for a failed send without an answer.
QString SendFailedMessage();

// The Windows name table of the operating-system line.
QString WindowsVersionText(int platformId, int major, int minor, int build, const QString& servicePack);
// This machine: the distribution's name and the kernel version.
QString OSVersionText();

} // namespace Reports
