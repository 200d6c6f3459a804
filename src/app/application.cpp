#include "app/application.h"

#include "data/errors.h"
#include "app/modal.h"
#include "data/messages.h"
#include "support/buggerfrm.h"

#include <typeinfo>

namespace {
bool g_reports = false;
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void TApplication::SetErrorReports(bool on)
{
    g_reports = on;
}

void TApplication::ReportError(const QString& message, const QString& errorClass)
{
    if (!g_reports) {
        ShowError(message);
        return;
    }
    const QString text = QStringLiteral("\r\n异常:\r\n\r\n") + message +
                         QStringLiteral("\r\n\r\n请将此问题发送到我们的网站上,谢谢!");
    if (Messages().Ask(TMessageService::Icon::Error, MessageTitle(), text,
                       TMessageService::Yes | TMessageService::No,
                       TMessageService::Yes) != TMessageService::Yes)
        return;
    TBuggerFrm report(errorClass, message);
    ExecModal(&report);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort&) {
    } catch (const EDatabaseError& e) {
        ReportError(e.Message(), QStringLiteral("EDatabaseError"));
    } catch (const EError& e) {
        ReportError(e.Message(), QStringLiteral("EError"));
    } catch (const std::exception& e) {
        ReportError(QString::fromLocal8Bit(e.what()), QString::fromLatin1(typeid(e).name()));
    }
    return false;
}
