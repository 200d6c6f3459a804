/*
 * Runs the backup commands of the main window. The connection and plan dialogs require the Backup
 * right. The due-backup runner shows any EError as a message and returns an empty text, so a
 * failed backup never stops start-up or exit.
 */
#include "admin/backupcommands.h"

#include "admin/backupper.h"
#include "admin/backupplan.h"
#include "admin/frmbackup.h"
#include "config/dbconfigfrm.h"
#include "data/database.h"
#include "data/errors.h"
#include "data/messages.h"
#include "operators/operator.h"
#include "operators/rights.h"
#include "widgets/modal.h"

#include <QApplication>
#include <QProgressDialog>
#include <memory>
#include <QDateTime>
#include <QDialog>

namespace BackupCommands {

void EditConnection(QWidget* parent)
{
    CurrentOperator().RequireRight(Rights::Backup, true);
    TDBConfigFrm dialog(parent);
    if (ExecModal(&dialog) == QDialog::Accepted)
        ShowInfo(QStringLiteral("新的数据库连接设置已保存,重新启动本程序后使用新的数据库。"));
}

bool EditBackupPlan(QWidget* parent)
{
    CurrentOperator().RequireRight(Rights::Backup, true);
    TDatabase& database = TDatabase::Instance();
    TBackupPlan plan;
    plan.Load(database);
    TFrmBackup dialog(parent);
    dialog.FromPlan(plan);
    // A plan that fails to save shows its message and reopens the same dialog with the edits kept.
    // Cancelling ends the loop, and the result still reports whether a restore was made.
    while (ExecModal(&dialog) == QDialog::Accepted) {
        TBackupPlan edited;
        dialog.ToPlan(edited);
        try {
            edited.Save(database);
            return dialog.Restored();
        } catch (const EError& e) {
            ShowInfo(e.Message());
        }
    }
    return dialog.Restored();
}

QString RunDueBackup(bool atExit)
{
    try {
        // A word on screen while the backup runs, so a slow one never looks like a hang.
        std::unique_ptr<QProgressDialog> note;
        const auto announce = [&] {
            // The waiting note appears only in a widget application on a real display. In a
            // console application or on the offscreen platform no window is created.
            if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || QApplication::platformName() == QLatin1String("offscreen"))
                return;
            note = std::make_unique<QProgressDialog>(QStringLiteral("正在按备份计划备份数据库,请稍候..."),
                                                     QString(), 0, 0);
            note->setWindowTitle(MessageTitle());
            note->setMinimumDuration(0);
            note->show();
            QCoreApplication::processEvents();
        };
        // The announce lambda is passed as the starting callback, so the note shows only once a
        // backup is actually due.
        return Backupper::RunDuePlan(TDatabase::Instance(), atExit, QDateTime::currentDateTime(), announce);
    } catch (const EError& e) {
        ShowInfo(QStringLiteral("自动备份失败:\r\n") + e.Message());
        // An empty text means no backup was made, just as when nothing was due.
        return {};
    }
}

} // namespace BackupCommands
