#pragma once

#include "widgets/afrm.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;
struct TBackupPlan;

// "备份设置与恢复": the backup plan and its directory, a backup made now, and the restore.
class TFrmBackup : public TADlgFrm
{
    Q_OBJECT
public:
    explicit TFrmBackup(QWidget* parent = nullptr);
    void FromPlan(const TBackupPlan& plan);
    void ToPlan(TBackupPlan& plan) const;

    int SelectedType() const;
    QLineEdit* DirEdit() const { return m_dir; }
    QPushButton* RestoreButton() const { return m_restore; }
    QPushButton* BackupNowButton() const { return m_backupNow; }

    // The restore of one chosen file: asks first, then reports success or the failure. Works at
    // once, whatever OK or Cancel does later.
    void RestoreFrom(const QString& file);
    // True once a restore succeeded in this dialog: the windows showing data must read it again.
    bool Restored() const { return m_restored; }
    // Makes a backup now into the directory the edit names; returns its path, empty on failure
    // (which is shown).
    QString BackupNow();
    // The page is named after the whole window, not after it less its last three letters.
    void ShowHelp(const QString& topic = QString()) override;

private:
    bool m_restored = false;
    void ChooseDirectory();
    void ChooseRestoreFile();

    QButtonGroup* m_plan;
    QLineEdit* m_dir;
    QPushButton* m_restore;
    QPushButton* m_backupNow;
};
