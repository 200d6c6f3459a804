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
} // namespace BackupCommands
