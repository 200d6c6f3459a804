/*
 * Each of four entry points either calls the hook a test has set or falls through to the real Qt
 * dialog or desktop call. The matching Set function stores or replaces that hook. Passing nullptr
 * or an empty function object clears it, so the real call is used again.
 */
#include "widgets/modal.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QUrl>

namespace {
TModalHook g_hook;
TSaveFileHook g_saveHook;
TOpenHook g_openHook;
TOpenFileHook g_openFileHook;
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
    // The save hook gets only the suggested name. The title and filter reach only the real dialog.
    if (g_saveHook)
        return g_saveHook(suggested);
    return QFileDialog::getSaveFileName(parent, title, suggested, filter);
}

void SetSaveFileHook(TSaveFileHook hook)
{
    g_saveHook = std::move(hook);
}

QString AskOpenFileName(QWidget* parent, const QString& title, const QString& directory,
                        const QString& filter)
{
    // The open-file hook gets only the filter. The title and start directory reach only the real
    // dialog.
    if (g_openFileHook)
        return g_openFileHook(filter);
    return QFileDialog::getOpenFileName(parent, title, directory, filter);
}

void SetOpenFileHook(TOpenFileHook hook)
{
    g_openFileHook = std::move(hook);
}

bool OpenDocument(const QString& path)
{
    if (g_openHook)
        return g_openHook(path);
    // The path becomes a file URL first, so the desktop picks the program by the file's type.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void SetOpenHook(TOpenHook hook)
{
    g_openHook = std::move(hook);
}
