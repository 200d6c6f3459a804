/*
 * Sets the application's icon and desktop name and makes the application object the last catcher
 * of exceptions thrown from event handlers. notify wraps every event delivery. EAbort is
 * swallowed, the program's error classes and standard exceptions become a message plus a class
 * name, and anything else becomes an unknown error. ReportError shows a plain error box, or, once
 * SetErrorReports(true) has been called, a question offering the error report form.
 */
#include "app/application.h"

#include "data/errors.h"
#include "widgets/modal.h"
#include "data/messages.h"
#include "support/buggerfrm.h"

#include <QIcon>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace {
// Shared by every call; false until SetErrorReports turns it on.
bool g_reports = false;

// "std::runtime_error" rather than the compiler's "St13runtime_error".
QString ClassName(const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, which std::free releases; when it fails, status
    // is non-zero and the mangled name is used as it is.
    const std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                      std::free);
    return status == 0 && name ? QString::fromLatin1(name.get()) : QString::fromLatin1(type.name());
}
} // namespace

QString TApplication::ErrorClass(const std::exception& e)
{
    return ClassName(typeid(e));
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // The icon travels inside the program, so every window has it wherever the program stands;
    // the desktop entry's name lets the desktop match the windows to their menu entry.
    Q_INIT_RESOURCE(icon);
    QIcon icon;
    // Each size is a separate image, so the desktop can pick the nearest one instead of scaling a
    // single picture.
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    setDesktopFileName(QStringLiteral("tesoral"));
}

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
    // Only Yes opens the report; No or closing the box ends the handling here.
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
        ReportError(QString::fromLocal8Bit(e.what()), ErrorClass(e));
    } catch (...) {
        ReportError(QStringLiteral("发生未知错误。"), QStringLiteral("unknown"));
    }
    // Returned only when a handler threw, so the event counts as unhandled.
    return false;
}
