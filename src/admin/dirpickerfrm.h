#pragma once

#include "widgets/afrm.h"

class QComboBox;
class QFileSystemModel;
class QLabel;
class QTreeView;

// "选择目录": a local folder, picked among the places the desktop offers and the folder tree.
class TDirPickerFrm : public TADlgFrm
{
    Q_OBJECT
public:
    explicit TDirPickerFrm(const QString& start, QWidget* parent = nullptr);
    // The full path of the folder selected, as the label under the tree shows it.
    QString Directory() const;
    void SelectDirectory(const QString& dir);
    QComboBox* Places() const { return m_places; }
    // The picker is part of the backup settings and shares their page.
    void ShowHelp(const QString& topic = QString()) override;

private:
    void PlaceChosen(int index);

    QComboBox* m_places;
    QTreeView* m_tree;
    QFileSystemModel* m_model;
    QLabel* m_path;
};

// Shows the picker at `start` and returns the folder chosen, or `start` when cancelled.
QString PickDirectory(const QString& start, QWidget* parent = nullptr);
