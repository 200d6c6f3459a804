/*
 * A dialog for the backup plan and directory, an immediate backup, and a restore from a chosen
 * file. FromPlan and ToPlan move the plan between the radio group and the directory edit; each
 * radio button's id equals its TBackupPlan::TType value. "立即备份" and "恢复" call Backupper on the
 * shared database instance and report the outcome in a message box. The dialog itself saves no
 * plan. A restore that raised nothing sets m_restored.
 */
#include "admin/frmbackup.h"

#include "admin/backupper.h"
#include "admin/backupplan.h"
#include "admin/dirpickerfrm.h"
#include "data/database.h"
#include "data/errors.h"
#include "data/messages.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// An information box whose only button is OK, used for every outcome this dialog reports.
void Report(const QString& text)
{
    Messages().Ask(TMessageService::Icon::Information, MessageTitle(), text, TMessageService::Ok,
                   TMessageService::Ok);
}
} // namespace

TFrmBackup::TFrmBackup(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("FrmBackup"));
    setWindowTitle(QStringLiteral("备份设置与恢复"));
    auto* row = new QHBoxLayout(Body());
    auto* picture = new QLabel(Body());
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(64, 64));
    picture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    picture->setFrameShape(QFrame::StyledPanel);
    picture->setMinimumWidth(90);
    row->addWidget(picture);
    auto* column = new QVBoxLayout;
    row->addLayout(column, 1);

    auto* planBox = new QGroupBox(QStringLiteral("备份计划"), Body());
    planBox->setObjectName(QStringLiteral("rgpBackup"));
    auto* planLayout = new QVBoxLayout(planBox);
    m_plan = new QButtonGroup(this);
    // The order matches TType: button i gets id i, so 0 is None, 1 AtExit, 2 Mondays and 3
    // FirstOfMonth.
    const QStringList items{QStringLiteral("不备份"), QStringLiteral("每次系统退出时备份"),
                            QStringLiteral("每周星期一备份"), QStringLiteral("每月一号备份")};
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i], planBox);
        m_plan->addButton(radio, i);
        planLayout->addWidget(radio);
    }
    column->addWidget(planBox);

    auto* dirBox = new QGroupBox(QStringLiteral("备份目录"), Body());
    auto* dirLayout = new QVBoxLayout(dirBox);
    auto* dirRow = new QHBoxLayout;
    m_dir = NamedEdit(dirBox, "edtBackDir1");
    m_dir->setMaxLength(255); // the column's width
    auto* browse = new QPushButton(QStringLiteral("..."), dirBox);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    browse->setFixedWidth(32);
    dirRow->addWidget(m_dir, 1);
    dirRow->addWidget(browse);
    dirLayout->addLayout(dirRow);
    dirLayout->addWidget(new QLabel(QStringLiteral("注意：这里指的是数据库所在机器的目录."), dirBox));
    m_backupNow = new QPushButton(QStringLiteral("立即备份"), dirBox);
    m_backupNow->setObjectName(QStringLiteral("btnBackupNow"));
    dirLayout->addWidget(m_backupNow, 0, Qt::AlignLeft);
    column->addWidget(dirBox);

    // "恢复" stands at the left end of the bottom band, before OK, Cancel and Help.
    m_restore = new QPushButton(QStringLiteral("恢复"), this);
    m_restore->setObjectName(QStringLiteral("btnRestore"));
    auto* help = findChild<QPushButton*>(QStringLiteral("HelpBtn1"));
    // When the bottom band holding OK is a box layout, the restore button moves into it at
    // position 0. Otherwise it stays a child of the dialog.
    if (auto* band = qobject_cast<QBoxLayout*>(OkButton()->parentWidget()->layout())) {
        m_restore->setParent(OkButton()->parentWidget());
        band->insertWidget(0, m_restore);
    }
    SetBandButtons({m_restore, OkButton(), CancelButton(), help}, true);

    connect(browse, &QPushButton::clicked, this, &TFrmBackup::ChooseDirectory);
    connect(m_restore, &QPushButton::clicked, this, &TFrmBackup::ChooseRestoreFile);
    // A lambda is used because the slot's returned path is not needed here.
    connect(m_backupNow, &QPushButton::clicked, this, [this] { BackupNow(); });
    // None is checked until FromPlan sets the stored plan.
    m_plan->button(0)->setChecked(true);
    resize(480, 330);
}

void TFrmBackup::FromPlan(const TBackupPlan& plan)
{
    // A type with no button, such as 7 or -1, shows as None.
    if (QAbstractButton* item = m_plan->button(plan.TypeId))
        item->setChecked(true);
    else
        m_plan->button(TBackupPlan::None)->setChecked(true);
    m_dir->setText(plan.BackDir);
}

void TFrmBackup::ToPlan(TBackupPlan& plan) const
{
    plan.TypeId = SelectedType();
    // Normalising here means, for example, that "/srv/bak" becomes "/srv/bak/". TBackupPlan::Save
    // normalises again, which leaves a text that already ends with a separator as it is.
    plan.BackDir = TBackupPlan::NormaliseDir(m_dir->text());
}

int TFrmBackup::SelectedType() const
{
    // checkedId gives -1 when no button is checked, which is clamped to 0, meaning None.
    return qMax(0, m_plan->checkedId());
}

void TFrmBackup::ChooseDirectory()
{
    // A cancelled picker returns the current text, so the edit stays unchanged.
    m_dir->setText(PickDirectory(m_dir->text(), this));
}

void TFrmBackup::ChooseRestoreFile()
{
    // The file dialog browses this machine, starting at the directory text, even though the backup
    // directory refers to the database's machine.
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("恢复"), m_dir->text(),
                                                      QStringLiteral("备份文件(*.bak);;所有文件(*)"));
    if (!file.isEmpty())
        RestoreFrom(file);
}

void TFrmBackup::RestoreFrom(const QString& file)
{
    // Cancel is the default button, so pressing Enter does not start a restore.
    if (Messages().Ask(TMessageService::Icon::Warning, MessageTitle(),
                       QStringLiteral("\r\n您确定要进行数据恢复操作吗?\t"),
                       TMessageService::Ok | TMessageService::Cancel, TMessageService::Cancel)
        != TMessageService::Ok)
        return;
    try {
        // A failed restore is reported after a line break, and m_restored stays as it was.
        Backupper::RestoreDatabase(TDatabase::Instance(), file);
    } catch (const EError& e) {
        Report(QStringLiteral("\r\n") + e.Message());
        return;
    }
    // Set only after a restore that raised nothing.
    m_restored = true;
    Report(QStringLiteral("\r\n恢复操作执行成功!"));
}

QString TFrmBackup::BackupNow()
{
    try {
        // The file name comes from the current time, and the path is the one MakeBackup returns.
        // On failure the empty text returned tells the caller no backup was made.
        const QString path = Backupper::MakeBackup(TDatabase::Instance(), m_dir->text(),
                                                   QDateTime::currentDateTime());
        Report(QStringLiteral("\r\n备份完成:%1").arg(path));
        return path;
    } catch (const EError& e) {
        Report(QStringLiteral("\r\n备份失败:") + e.Message());
        return {};
    }
}

void TFrmBackup::ShowHelp(const QString& topic)
{
    TADlgFrm::ShowHelp(topic.isEmpty() ? QStringLiteral("FrmBackup") : topic);
}
