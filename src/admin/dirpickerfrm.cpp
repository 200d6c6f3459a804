/*
 * A folder picker made of three parts: a list of places (home, then mounted volumes), a tree of
 * directories from a file system model, and a label with the current path. Choosing a place or
 * moving in the tree updates the label, and Directory returns that label's text in native
 * separators. PickDirectory wraps the dialog and falls back to the start value.
 */
#include "admin/dirpickerfrm.h"

#include "widgets/modal.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

TDirPickerFrm::TDirPickerFrm(const QString& start, QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("DirPickerFrm"));
    setWindowTitle(QStringLiteral("选择目录"));
    auto* layout = new QVBoxLayout(Body());
    layout->addWidget(new QLabel(QStringLiteral("请选择备份目录"), Body()));
    m_places = new QComboBox(Body());
    m_places->setObjectName(QStringLiteral("cbxDrive"));
    // Home first, then every volume the machine has mounted, as the desktop's file windows list them.
    m_places->addItem(QStringLiteral("主目录 (%1)").arg(QDir::homePath()), QDir::homePath());
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Volumes that are invalid or not ready are left out of the list.
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QString root = volume.rootPath();
        // The volume name is shown alone when it equals the root path, otherwise as "name (root)".
        const QString name = volume.displayName() == root ? root
                                                          : QStringLiteral("%1 (%2)").arg(volume.displayName(), root);
        // Entries are matched by their root path, so a root that is listed twice, or that equals
        // the home path, is added only once.
        if (m_places->findData(root) < 0)
            m_places->addItem(name, root);
    }
    layout->addWidget(m_places);
    m_model = new QFileSystemModel(this);
    // The tree lists only directories and drive roots, never files or the "." and ".." entries.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QDir::rootPath());
    m_tree = new QTreeView(Body());
    m_tree->setObjectName(QStringLiteral("DirTree"));
    m_tree->setModel(m_model);
    // Only the name column stays; the size, type and date columns are hidden.
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_tree->hideColumn(column);
    m_tree->header()->hide();
    layout->addWidget(m_tree, 1);
    m_path = new QLabel(Body());
    m_path->setObjectName(QStringLiteral("lblPath"));
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_path);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { m_path->setText(QDir::toNativeSeparators(m_model->filePath(current))); });
    connect(m_places, &QComboBox::activated, this, &TDirPickerFrm::PlaceChosen);
    SelectDirectory(start.isEmpty() ? QDir::homePath() : start);
    resize(420, 460);
}

void TDirPickerFrm::PlaceChosen(int index)
{
    SelectDirectory(m_places->itemData(index).toString());
}

void TDirPickerFrm::SelectDirectory(const QString& dir)
{
    // A start the machine lacks (a server's directory, say) opens at its nearest existing parent.
    QString path = QDir::cleanPath(QDir::fromNativeSeparators(dir));
    // A missing path walks up one level at a time. For example, "/srv/bak/tesoral" missing on this
    // machine becomes "/srv/bak", then "/srv", stopping at the first existing directory or at the
    // root.
    while (!path.isEmpty() && !QFileInfo(path).isDir() && path != QDir::rootPath())
        path = QFileInfo(path).path();
    // If the walk ends on an empty path or a root that is not a directory, the picker falls back
    // to home.
    if (!QFileInfo(path).isDir())
        path = QDir::homePath();
    const QModelIndex index = m_model->index(path);
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
    // The label is set directly, because setCurrentIndex emits currentChanged only when the
    // current index actually changes.
    m_path->setText(QDir::toNativeSeparators(path));
}

QString TDirPickerFrm::Directory() const
{
    return m_path->text();
}

QString PickDirectory(const QString& start, QWidget* parent)
{
    TDirPickerFrm picker(start, parent);
    // A cancel or an empty label returns `start`, so a caller can assign the result
    // unconditionally, as TFrmBackup::ChooseDirectory does.
    if (ExecModal(&picker) != QDialog::Accepted || picker.Directory().isEmpty())
        return start;
    return picker.Directory();
}

void TDirPickerFrm::ShowHelp(const QString& topic)
{
    // An empty topic opens the backup settings page.
    TADlgFrm::ShowHelp(topic.isEmpty() ? QStringLiteral("FrmBackup") : topic);
}
