#include "app/application.h"

#include "data/errors.h"
#include "data/messages.h"

namespace {
bool g_reports = false;
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void TApplication::SetErrorReports(bool on)
{
    g_reports = on;
}

void TApplication::ReportError(const QString& message)
{
    if (!g_reports) {
        ShowError(message);
        return;
    }
    const QString text = QStringLiteral("\r\n异常:\r\n\r\n") + message +
                         QStringLiteral("\r\n\r\n请将此问题发送到我们的网站上,谢谢!");
    Messages().Ask(TMessageService::Icon::Error, MessageTitle(), text,
                   TMessageService::Yes | TMessageService::No, TMessageService::Yes);
    // Yes will open the error report once the support windows are there.
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort&) {
    } catch (const EError& e) {
        ReportError(e.Message());
    } catch (const std::exception& e) {
        ReportError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}
