/*
 * Call-in commands: opening the list, and adding or editing an entry through the editor dialog,
 * which reopens after each failed write until one succeeds or the user cancels.
 */
#include "callin/callincommands.h"

#include "callin/callineditorfrm.h"
#include "callin/callinlistfrm.h"
#include "callin/callinmgr.h"
#include "data/errors.h"
#include "data/messages.h"
#include "operators/operator.h"
#include "operators/rights.h"
#include "widgets/modal.h"

namespace CallinCommands {

TCallinListFrm* OpenList(QWidget* parent)
{
    return TCallinListFrm::Open(parent);
}

namespace {
// Each accepted dialog tries the write; an EError shows its message, focuses the field it names
// and reopens the dialog with the input kept. Cancelling ends the loop without writing.
template <typename Write>
void EditorLoop(TCallinEditorFrm& dialog, Write write)
{
    while (ExecModal(&dialog) == QDialog::Accepted) {
        try {
            write(dialog.Entry());
            return;
        } catch (const EError& e) {
            ShowInfo(e.Message());
            dialog.FocusColumn(e.Field());
        }
    }
}
} // namespace

void AddCallin(TCallinMgr& mgr, QWidget* parent)
{
    // The right is checked before any dialog is built.
    CurrentOperator().RequireRight(Rights::Calls, true);
    TCallinEditorFrm dialog(parent);
    EditorLoop(dialog, [&mgr](const TCallinEntry& e) { mgr.AddEntry(e); });
}

void EditCallin(TCallinMgr& mgr, QWidget* parent)
{
    CurrentOperator().RequireRight(Rights::Calls, true);
    // With no current call, editing becomes adding a new entry.
    if (!mgr.HasCurrentCall())
        return AddCallin(mgr, parent);
    TCallinEditorFrm dialog(parent);
    dialog.SetEntry(mgr.CurrentEntry());
    EditorLoop(dialog, [&mgr](const TCallinEntry& e) { mgr.UpdateEntry(e); });
}

void DeleteCallin(TCallinMgr& mgr)
{
    mgr.DeleteCallin();
}

} // namespace CallinCommands
