#pragma once

#include <QMainWindow>

class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class TMyClientFrame;

// The main window: the client list in the middle, menus, toolbar and status bar around it. It
// builds the menus (the tools and report items from the database) and connects each item to its
// subsystem's commands, which test the rights and open the windows; itself it keeps only what
// it shows: the status bar's panels and the title.
// Closing it ends the program in order: the window hides, the feedback form shows when the
// setting asks for it, the stored backup plan's backup on leaving runs after a real session
// (someone logged in), and the database connection is closed.
class TmainFrm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TmainFrm(QWidget* parent = nullptr);

    // The login command; true when someone logged in (the status bar then shows who).
    bool Login();
    // After a login with an empty password, the operator sets one; false when cancelled, which
    // ends the session.
    bool AskForPasswordIfEmpty();
    void ShowHelp(const QString& topic = QString());
    void RebuildToolsMenu();
    void RebuildReportMenus();

    QAction* Action(const QString& name) const;
    QMenu* EditMenu() const { return m_editMenu; }
    QMenu* OutputMenu() const { return m_outputMenu; }
    QMenu* PrintMenu() const { return m_printMenu; }
    // The client list's context menu, copied into "编辑(&E)" each time that menu opens.
    QMenu* ClientListMenu() const;
    TMyClientFrame* ClientFrame() const { return m_clientFrame; }
    QLabel* StatusPanel(int index) const { return m_panels[index]; }

public slots:
    void CompanyClick();
    void OptionsClick();
    void OperatorsClick();
    void ChangePasswordClick();
    void ReloginClick();
    void TipsClick();
    void AboutClick();
    void FeedbackClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* AddItem(QMenu* menu, const char* name, const QString& caption);
    void BuildToolBar();
    void BuildMenus();
    void RebuildEditMenu();
    void UpdateTitle();

    QToolBar* m_toolBar;
    QWidget* m_clientPanel;
    QMenu* m_editMenu;
    QMenu* m_outputMenu;
    QMenu* m_toolsMenu;
    QMenu* m_printMenu;
    TMyClientFrame* m_clientFrame;
    QLabel* m_panels[4];
    bool m_closing = false;
};
