/*
 * Shows modal dialogs through an optional global hook, falling back to exec().
 */
#include "app/modal.h"

#include <QDialog>

namespace {
TModalHook g_hook;
}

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
