/*
 * Shows the program's message service as real Qt dialogs, parented to whichever window is active.
 * Ask turns the service's icon and button flags into a QMessageBox, runs it modally and turns the
 * pressed button back into a service Button. InputText wraps QInputDialog::getText and writes back
 * only an accepted entry.
 */
#include "widgets/widgetmessages.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace {

QMessageBox::StandardButton ToStandard(TMessageService::Button b)
{
    switch (b) {
    case TMessageService::Ok:
        return QMessageBox::Ok;
    case TMessageService::Cancel:
        return QMessageBox::Cancel;
    case TMessageService::Yes:
        return QMessageBox::Yes;
    case TMessageService::No:
        return QMessageBox::No;
    }
    // Reached only for a value outside the four enumerators. NoButton adds nothing to the button
    // set.
    return QMessageBox::NoButton;
}

} // namespace

TMessageService::Button TWidgetMessages::Ask(Icon icon, const QString& title, const QString& text,
                                             int buttons, Button defaultButton)
{
    QMessageBox box(QApplication::activeWindow());
    switch (icon) {
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    box.setWindowTitle(title.isEmpty() ? QApplication::applicationDisplayName() : title);
    QString shown = text;
    // Line breaks are normalised with \r\n first and then any lone \r, so "a\r\nb" becomes "a\nb"
    // rather than "a\n\nb".
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(shown);
    QMessageBox::StandardButtons standard;
    // buttons is a bit set of Button values. For example Yes|No gives a box with just those two
    // standard buttons.
    for (Button b : {Ok, Cancel, Yes, No})
        if (buttons & b)
            standard |= ToStandard(b);
    box.setStandardButtons(standard);
    box.setDefaultButton(ToStandard(defaultButton));
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Ok;
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    default:
        // Any other result reaches here: Cancel pressed, or the box closed some other way. It
        // answers Cancel when Cancel was offered or No was not. With Yes|No it is (0)||!(1), so
        // No. With Ok alone it is (0)||!(0), so Cancel.
        return (buttons & Cancel) || !(buttons & No) ? Cancel : No;
    }
}

bool TWidgetMessages::InputText(const QString& title, const QString& prompt, QString& value,
                                bool password)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(QApplication::activeWindow(), title, prompt,
                              password ? QLineEdit::Password : QLineEdit::Normal, value, &ok);
    // On cancel the caller's value keeps what it held and false is returned.
    if (ok)
        value = text;
    return ok;
}
