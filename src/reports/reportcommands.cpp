/*
 * Implements the report menu commands. Summary windows are shown without blocking and returned to
 * the caller, while the statistics dialogs run modally through RunDialog and are destroyed when
 * they close. The rights checks use Rights::Reports before any window exists, so a refused command
 * creates nothing. ClientReports lists group 1 of the report table by Id and title.
 */
#include "reports/reportcommands.h"

#include "operators/operator.h"
#include "operators/rights.h"
#include "reports/frmsum.h"
#include "reports/repfixbymanfrm.h"
#include "reports/repset.h"
#include "widgets/modal.h"

#include <memory>

namespace ReportCommands {
namespace {
TFrmSum* Show(TFrmSum* window)
{
    // show() returns at once. The window stays alive as a child of `owner`, and the pointer is
    // handed back so the caller can reach it.
    window->show();
    return window;
}

void RunDialog(std::unique_ptr<TRepFixByManFrm> dialog)
{
    // The unique_ptr deletes the dialog when this returns, which is after ExecModal comes back.
    ExecModal(dialog.get());
}
} // namespace

QList<std::pair<int, QString>> ClientReports()
{
    QList<std::pair<int, QString>> reports;
    TRepSet set;
    // Group 1 holds the client reports. The list is read anew on each call, so it is empty when
    // the group has no rows.
    set.OpenGroup(1);
    TDataSet* ds = set.DataSet();
    for (ds->First(); !ds->Eof(); ds->Next())
        reports.append({int(set.IdFld->AsInteger()), set.TitleFld->AsString()});
    return reports;
}

TFrmSum* OpenFixSum(QWidget* owner)
{
    return Show(new TFrmFixSum(owner));
}

TFrmSum* OpenRepairSum(QWidget* owner)
{
    return Show(new TFrmRepairSum(owner));
}

TFrmSum* OpenRepairRecord(QWidget* owner)
{
    // A refused right gives nullptr, so callers must check before using the window.
    if (!CurrentOperator().RequireRight(Rights::Reports, false))
        return nullptr;
    return Show(new TFrmRepairRecord(owner));
}

void ShowFixStatistics(QWidget* owner)
{
    if (CurrentOperator().RequireRight(Rights::Reports, false))
        RunDialog(std::make_unique<TRepFixFrm>(owner));
}

void ShowRepairStatistics(QWidget* owner)
{
    if (CurrentOperator().RequireRight(Rights::Reports, false))
        RunDialog(std::make_unique<TRepRepairFrm>(owner));
}
} // namespace ReportCommands
