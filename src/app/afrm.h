#pragma once

#include <QDialog>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

// A line edit with its control name; `password` shows "*" for each character.
QLineEdit* NamedEdit(QWidget* parent, const char* name, bool password = false);

// The base of every window: the system font, the help command and the keys every window
// understands: Enter moves to the next field, Ctrl+Enter confirms, F1 opens the window's help.
class TaFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TaFrm(QWidget* parent = nullptr);

    // Opens the help page of `topic`; an empty topic means the window's name without its last
    // three characters ("LoginFrm" gives "Login").
    virtual void ShowHelp(const QString& topic = QString());
    // Switching the keyboard's input method is left to the desktop's input framework here.
    void SwitchInputMethod(const QString& name);

    static QFont SystemFont();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Ctrl+Enter: what confirming means in this window (OK in a dialog).
    virtual void Confirm() {}
    bool HandleKey(QKeyEvent* event);
};

// The standard dialog: content above, and a bottom band with 确定(&O), 取消 and 帮助.
class TADlgFrm : public TaFrm
{
    Q_OBJECT
public:
    explicit TADlgFrm(QWidget* parent = nullptr);
    // Where a derived dialog puts its controls.
    QWidget* Body() const { return m_body; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    // Closes with OK when the entries pass CheckEntries.
    void accept() override;

protected:
    // A derived dialog checks its entries here and may refuse to close (false).
    virtual bool CheckEntries() { return true; }
    void Confirm() override { accept(); }

private:
    QWidget* m_body;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// The standard information window: content above, 关闭 and 帮助 below.
class TAInfoDlgFrm : public TaFrm
{
    Q_OBJECT
public:
    explicit TAInfoDlgFrm(QWidget* parent = nullptr);
    QWidget* Body() const { return m_body; }

private:
    QWidget* m_body;
};

// A window shown without blocking the main window; stays on top and frees itself when closed.
class TWinFrm : public TaFrm
{
    Q_OBJECT
public:
    explicit TWinFrm(QWidget* parent = nullptr);
};

// A panel embedded in a window, with the system font.
class TBaseFrame : public QWidget
{
    Q_OBJECT
public:
    explicit TBaseFrame(QWidget* parent = nullptr);
};
