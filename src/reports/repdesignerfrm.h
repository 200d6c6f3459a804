#pragma once

#include "widgets/afrm.h"

class QLabel;
class QListWidget;
class QPushButton;
class TProjRep;

// The report manager ("报表管理器"): the templates of one group, with commands to add, rename,
// delete, design and preview them. Its report object lives as long as the window; the caller
// hands its data sets to Rep() before showing it. No rights are checked here.
class TRepDesignerFrm : public TAInfoDlgFrm
{
    Q_OBJECT
public:
    explicit TRepDesignerFrm(QWidget* parent = nullptr);
    ~TRepDesignerFrm() override;

    int GroupId() const { return m_groupId; }
    // Setting the group refreshes the list.
    void SetGroupId(int groupId);
    TProjRep* Rep() const { return m_rep; }

    QListWidget* List() const { return m_list; }

    void AddClick();
    void RenameClick();
    void DeleteClick();
    void DesignClick();
    void PreviewClick();

private:
    void Refresh();
    // The number of the selected report; false (after the message) when nothing is selected.
    bool Selected(int& number, QString& title) const;

    int m_groupId = 0;
    TProjRep* m_rep;
    QListWidget* m_list;
    QPushButton* m_add;
    QPushButton* m_rename;
    QPushButton* m_delete;
    QPushButton* m_design;
    QPushButton* m_preview;
};
