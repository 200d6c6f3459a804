#pragma once

#include <QString>

// Every message box and input box of the system goes through one service, so the windows can show
// real boxes and the tests can read the texts and answer them without a modal loop.
class TMessageService
{
public:
    enum class Icon { Information, Warning, Error, Question };
    enum Button { Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };

    virtual ~TMessageService() = default;
    // Shows `text` with the given buttons (a combination of Button) and returns the one chosen;
    // closing the box counts as Cancel (or No where there is no Cancel).
    virtual Button Ask(Icon icon, const QString& title, const QString& text, int buttons,
                       Button defaultButton) = 0;
    // Asks for one line of text; false when cancelled. `value` holds the proposal on entry.
    virtual bool InputText(const QString& title, const QString& prompt, QString& value,
                           bool password) = 0;
};

// The service in use. Without a window system installed, messages go to standard error and every
// question takes its default answer.
TMessageService& Messages();
// Installs a service (the window system's, or a test double); nullptr restores the default.
// The caller keeps ownership.
void SetMessageService(TMessageService* service);
// Title shown on message boxes (the product title once start-up has set it).
QString MessageTitle();
void SetMessageTitle(const QString& title);

// The information box: a line break, the text, and a tab that pads the box.
void ShowInfo(const QString& text);
// A plain error box with one OK button.
void ShowError(const QString& text);
// The delete confirmation; true only when OK is chosen. An empty `what` asks about the current row.
bool ConfirmDelete(const QString& what);
