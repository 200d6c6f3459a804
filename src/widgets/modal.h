#pragma once

#include <functional>

class QDialog;

// Every modal dialog of the system is shown through ExecModal, so tests can answer dialogs
// without a modal loop: a hook, when set, is called instead of exec() and returns the result.
int ExecModal(QDialog* dialog);
using TModalHook = std::function<int(QDialog*)>;
void SetModalHook(TModalHook hook);

class QString;
class QWidget;

// Asking for a file to write and opening a finished document go through hooks as well, so tests
// choose the file and no desktop program is started.
QString AskSaveFileName(QWidget* parent, const QString& title, const QString& suggested,
                        const QString& filter);
using TSaveFileHook = std::function<QString(const QString& suggested)>;
void SetSaveFileHook(TSaveFileHook hook);
// Asking for an existing file to read, hookable in the same way.
QString AskOpenFileName(QWidget* parent, const QString& title, const QString& directory,
                        const QString& filter);
using TOpenFileHook = std::function<QString(const QString& filter)>;
void SetOpenFileHook(TOpenFileHook hook);
// Opens a file with the desktop's default program; false when none took it.
bool OpenDocument(const QString& path);
using TOpenHook = std::function<bool(const QString& path)>;
void SetOpenHook(TOpenHook hook);
