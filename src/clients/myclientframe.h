#pragma once

#include "grid/listframe.h"

class QComboBox;
class QLineEdit;
class TClientMgr;

// The main window's working area: the clients in a grid, narrowed as the operator types.
class TMyClientFrame : public TListFrame
{
    Q_OBJECT
public:
    explicit TMyClientFrame(QWidget* parent = nullptr);

    TClientMgr* Manager() const { return m_manager; }
    // Menu(), the grid's pop-up menu, is what the main window copies into "编辑(&E)".
    QLineEdit* LookIdBox() const { return m_edit1; }
    QLineEdit* TelBox() const { return m_edit2; }
    QComboBox* SearchItem() const { return FieldChooser(); }
    QLineEdit* SearchValue() const { return FieldValueBox(); }

public slots:
    // Reads the clients in the background: the first screen shows at once, the rest follows.
    // The frame reads nothing by itself: the main window asks once an operator has logged in.
    void OpenClients();
    void AddClientClick();
    void CopyClientClick();
    void EditClientClick();
    void DropClientClick();
    void FindClick();
    void ExportClients();
    void PrintClients(int number);
    // Reads the clients again (after a restore replaced the data).
    void ReloadClients();
    void DesignClientReports();
    void N46Click(); // 排序...

private:
    TClientMgr* m_manager;
    QLineEdit* m_edit1;
    QLineEdit* m_edit2;
};
