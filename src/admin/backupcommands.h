#pragma once

class QString;
class QWidget;

// The backup commands the main window runs.
namespace BackupCommands {
// "自动备份": the backup plan and the restore (right 9).
// True when a restore was made from the dialog, so the caller shows the restored data.
bool EditBackupPlan(QWidget* parent);
// Carries out the stored plan: at start-up once connected (`atExit` false) and at exit before
// the connection closes. A failed backup is shown and nothing else is affected; returns the
// backup made, or an empty text.
QString RunDueBackup(bool atExit);
// "数据库连接...": the connection dialog with its copy to another database (right 9, as the
// backups: whoever may replace the data may also move it). New settings take effect at the next
// start, which the dialog says when it stored them.
void EditConnection(QWidget* parent);
} // namespace BackupCommands
