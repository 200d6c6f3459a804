#include "admin/backupcommands.h"

#include "admin/backupper.h"
#include "admin/backupplan.h"
#include "admin/frmbackup.h"
#include "data/database.h"
#include "data/errors.h"
#include "data/messages.h"
#include "operators/operator.h"
#include "operators/rights.h"
#include "widgets/modal.h"

#include <QDateTime>
#include <QDialog>

namespace BackupCommands {

void EditBackupPlan(QWidget* parent)
{
    CurrentOperator().RequireRight(Rights::Backup, true);
    TDatabase& database = TDatabase::Instance();
    TBackupPlan plan;
    plan.Load(database);
    TFrmBackup dialog(parent);
    dialog.FromPlan(plan);
    while (ExecModal(&dialog) == QDialog::Accepted) {
        TBackupPlan edited;
        dialog.ToPlan(edited);
        try {
            edited.Save(database);
            return;
        } catch (const EError& e) {
            ShowInfo(e.Message());
        }
    }
}

QString RunDueBackup(bool atExit)
{
    try {
        return Backupper::RunDuePlan(TDatabase::Instance(), atExit, QDateTime::currentDateTime());
    } catch (const EError& e) {
        ShowInfo(QStringLiteral("自动备份失败:\r\n") + e.Message());
        return {};
    }
}

} // namespace BackupCommands
