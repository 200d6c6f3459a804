#pragma once

#include <QMainWindow>

class QLabel;

// The main window: caption, menus, status bar. Closing it ends the program in order: the window
// hides and the database connection is closed.
class TmainFrm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TmainFrm(QWidget* parent = nullptr);
    // "帮助文件": the help of the main window.
    void ShowHelp(const QString& topic = QString());

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_dataSource;
};
