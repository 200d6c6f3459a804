#pragma once

#include <QString>

#include <functional>

class TSplashFrm;
class TmainFrm;

// The program's way from start to the event loop: identity and build string, the splash window,
// the connection (asking for settings after each failure until one works or the user gives up),
// the main window, and the event loop.
class TStartup
{
public:
    // The whole sequence; returns the process's exit code.
    int Run();
    // Runs `step` (the start-up, from main) so that whatever it throws is shown in a message box
    // and ends the process with exit code 1, never silently; an abort the user chose ends it
    // quietly with 0.
    static int RunGuarded(const std::function<int()>& step);

    // Reads the publisher section of cfg.ini and sets the build string of this run.
    static void ReadPublisherSettings();
    // Tries the stored connection; after each failure shows the connection dialog, until a
    // connection opens (true) or the dialog is left without OK (false).
    static bool ConnectLoop(TSplashFrm* splash);
    // The main window, built once the connection stands.
    static TmainFrm* CreateMainWindow(TSplashFrm* splash);
    // After the login: a password for an operator who has none, the company dialog while the
    // profile is unfilled (for an operator who may edit it), then the daily tip when the setting
    // asks for it.
    // False when the operator would not set a password: the session ends.
    static bool RunFirstPrompts(TmainFrm* main);
};
