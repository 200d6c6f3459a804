/*
 * Routes every message and input box through one replaceable service. When none is installed, a
 * console fallback prints the text to standard error and answers questions itself. The helpers
 * below all use the shared title set through SetMessageTitle.
 */
#include "data/messages.h"

#include <QTextStream>
#include <cstdio>

namespace {

class TConsoleMessages : public TMessageService
{
public:
    Button Ask(Icon, const QString& title, const QString& text, int, Button defaultButton) override
    {
        QTextStream err(stderr);
        err << (title.isEmpty() ? QString() : title + QStringLiteral(": ")) << text.trimmed()
            << Qt::endl;
        // Never waits for input: the caller's default button is the answer.
        return defaultButton;
    }
    // Input is always treated as cancelled.
    bool InputText(const QString&, const QString&, QString&, bool) override { return false; }
};

TConsoleMessages g_console;
TMessageService* g_service = nullptr;
QString g_title;

} // namespace

TMessageService& Messages()
{
    // Uses the console fallback whenever no service is installed or it was reset to nullptr.
    return g_service ? *g_service : g_console;
}

void SetMessageService(TMessageService* service)
{
    g_service = service;
}

QString MessageTitle()
{
    return g_title;
}

void SetMessageTitle(const QString& title)
{
    g_title = title;
}

void ShowInfo(const QString& text)
{
    Messages().Ask(TMessageService::Icon::Information, g_title,
                   QStringLiteral("\r\n") + text + QStringLiteral("\t"), TMessageService::Ok,
                   TMessageService::Ok);
}

void ShowError(const QString& text)
{
    Messages().Ask(TMessageService::Icon::Error, g_title, text, TMessageService::Ok,
                   TMessageService::Ok);
}

bool ConfirmDelete(const QString& what)
{
    const QString subject = what.isEmpty() ? QStringLiteral("当前记录") : what;
    // The leading "\r" and trailing tabs pad the box, as in ShowInfo.
    const QString text = QStringLiteral("\r您确定要删除 %1 吗?\t\t").arg(subject);
    return Messages().Ask(TMessageService::Icon::Warning, g_title, text,
                          TMessageService::Ok | TMessageService::Cancel,
                          TMessageService::Ok) == TMessageService::Ok;
}
