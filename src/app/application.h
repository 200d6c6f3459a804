#pragma once

#include <QApplication>
#include <exception>

// The application object: catches every error that escapes an event handler. The silent abort
// ends its command quietly; any other error is shown and the program goes on.
class TApplication : public QApplication
{
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // From the moment the data module exists, errors are offered as error reports; before it,
    // they are shown in a plain error box.
    static void SetErrorReports(bool on);
    // Shows an error as the running program does.
    // Yes in the box opens the error report for `errorClass`.
    static void ReportError(const QString& message, const QString& errorClass = QStringLiteral("EError"));
    // The readable class name of an error, for the error report.
    static QString ErrorClass(const std::exception& e);
};
