#pragma once

#include "widgets/afrm.h"

class QListWidget;
class QPushButton;

// "工具菜单设置": the entries of the tools menu, to create, edit and delete.
class TToolsFrm : public TAInfoDlgFrm
{
    Q_OBJECT
public:
    explicit TToolsFrm(QWidget* parent = nullptr);

    QListWidget* List() const { return m_list; }
    QPushButton* NewButton() const { return m_new; }
    QPushButton* PropertiesButton() const { return m_properties; }
    QPushButton* DeleteButton() const { return m_delete; }

    void Reload();        // the titles of all entries, in Id order
    void NewLink();       // "创建新链接..."
    void EditSelected();  // "属性..."
    void DeleteSelected(); // "删除(&D)"

private:
    // The selected entry's Id; without one, says so and returns -1.
    int SelectedId() const;

    QListWidget* m_list;
    QPushButton* m_new;
    QPushButton* m_properties;
    QPushButton* m_delete;
};
