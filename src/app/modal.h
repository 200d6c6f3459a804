#pragma once

#include <functional>

class QDialog;

// Every modal dialog of the system is shown through ExecModal, so tests can answer dialogs
// without a modal loop: a hook, when set, is called instead of exec() and returns the result.
int ExecModal(QDialog* dialog);
using TModalHook = std::function<int(QDialog*)>;
void SetModalHook(TModalHook hook);
