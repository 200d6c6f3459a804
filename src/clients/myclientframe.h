#pragma once

#include "app/afrm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class TClientMgr;
class TDBGrid;
class TmqPopupMenu;

// The main window's working area: the clients in a grid, narrowed as the operator types.
class TMyClientFrame : public TBaseFrame
{
    Q_OBJECT
public:
    explicit TMyClientFrame(QWidget* parent = nullptr);

    TClientMgr* Manager() const { return m_manager; }
    TDBGrid* Grid() const { return m_grid; }
    // The grid's pop-up menu, which the main window copies into "编辑(&E)".
    TmqPopupMenu* Menu() const { return m_menu; }
    QLineEdit* LookIdBox() const { return m_edit1; }
    QLineEdit* TelBox() const { return m_edit2; }
    QComboBox* SearchItem() const { return m_item; }
    QLineEdit* SearchValue() const { return m_value; }
    QString CountText() const;

public slots:
    void AddClientClick();
    void CopyClientClick();
    void EditClientClick();
    void DropClientClick();
    void FindClick();
    void ExportClients();
    void N46Click(); // 排序...

private:
    void Filter(QLineEdit* box, const QString& column);
    void UpdateCount();

    TClientMgr* m_manager;
    TDBGrid* m_grid;
    TmqPopupMenu* m_menu;
    QLineEdit* m_edit1;
    QLineEdit* m_edit2;
    QComboBox* m_item;
    QLineEdit* m_value;
    QLabel* m_count;
};
