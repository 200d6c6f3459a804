#pragma once

#include <QDialog>
#include <QWidget>

class QDateEdit;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// A line edit with its control name; `password` shows "*" for each character.
QLineEdit* NamedEdit(QWidget* parent, const char* name, bool password = false);

// A date-time picker showing the date only, with a calendar, at the current moment: the period
// pickers of the list and statistics windows (the time of day is kept for "today, now").
QDateTimeEdit* NamedDatePicker(QWidget* parent, const char* name);
// A date picker with a calendar, on today's date: the date fields of editors, lists and filters.
QDateEdit* NamedDateEdit(QWidget* parent, const char* name);
// Every picker offers only the dates that every server stores: a chosen date goes into server
// statements (a period, a filter) or into a record, and SQL Server's datetime starts in 1753,
// long after Qt's first date.
void OfferStorableDates(QDateTimeEdit* picker);

// A memo's text as stored: with the CR LF line breaks of the Windows workstations that share the
// database; and the stored text shown in a memo.
QString StoredMemoText(const QPlainTextEdit* memo);
void SetStoredMemoText(QPlainTextEdit* memo, const QString& text);

// The base of every window: the system font, the help command and the keys every window
// understands: Enter moves to the next field (and confirms in the last one), Ctrl+Enter confirms,
// F1 opens the window's help. The window opens with the focus in its first field; the buttons of
// the bottom band come last in the tab order, whatever order the controls were made in.
class TaFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TaFrm(QWidget* parent = nullptr);

    // The field whose control carries the property "column" with this value (see MarkColumn)
    // takes the focus now, or when the window shows next: after a check names it as wrong.
    void FocusColumn(const QString& column);
    // Ties `control` to the data column it edits, so FocusColumn finds it.
    static void MarkColumn(QWidget* control, const char* column);

    // Opens the help page of `topic`; an empty topic means the window's name without its last
    // three characters ("LoginFrm" gives "Login").
    virtual void ShowHelp(const QString& topic = QString());
    // Switches the keyboard to the input method `name` through the desktop's input framework.
    void SwitchInputMethod(const QString& name);

    static QFont SystemFont();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Ctrl+Enter, and Enter in the last field: what confirming means here (OK in a dialog).
    virtual void Confirm() {}
    bool HandleKey(QKeyEvent* event);
    // The buttons of the bottom band, in their order; they close the tab order. With
    // `enterConfirms`, Enter in the last field confirms the window.
    void SetBandButtons(const QList<QPushButton*>& buttons, bool enterConfirms)
    {
        m_band = buttons;
        m_enterConfirms = enterConfirms;
    }
    // The fields in tab order: the controls that take the focus with Tab, without the band;
    // `usableOnly` leaves out those hidden or disabled now.
    QList<QWidget*> Fields(bool usableOnly = true) const;

private:
    void ArrangeFocus();
    void LinkLabels();
    bool IsLastField(QWidget* w) const;

    QList<QPushButton*> m_band;
    bool m_enterConfirms = false;
    QString m_focusColumn;
    bool m_shownOnce = false;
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
    // As the OK button would: nothing while it is disabled (a dialog opened for reading only).
    void Confirm() override;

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
