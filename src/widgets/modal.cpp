#include "widgets/modal.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QUrl>

namespace {
TModalHook g_hook;
TSaveFileHook g_saveHook;
TOpenHook g_openHook;
} // namespace

int ExecModal(QDialog* dialog)
{
    if (g_hook)
        return g_hook(dialog);
    return dialog->exec();
}

void SetModalHook(TModalHook hook)
{
    g_hook = std::move(hook);
}

QString AskSaveFileName(QWidget* parent, const QString& title, const QString& suggested,
                        const QString& filter)
{
    if (g_saveHook)
        return g_saveHook(suggested);
    return QFileDialog::getSaveFileName(parent, title, suggested, filter);
}

void SetSaveFileHook(TSaveFileHook hook)
{
    g_saveHook = std::move(hook);
}

bool OpenDocument(const QString& path)
{
    if (g_openHook)
        return g_openHook(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void SetOpenHook(TOpenHook hook)
{
    g_openHook = std::move(hook);
}
