#pragma once

#include "data/errors.h"
#include "data/messages.h"

#include <QApplication>

// The application object of the window suites: an error that escapes an event handler is shown
// through the message service, as the program's own application object shows it before its
// error reports are on, so a test reads the text instead of the process ending.
class TTestApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const EAbort&) {
        } catch (const EError& e) {
            ShowError(e.Message());
        }
        return false;
    }
};
