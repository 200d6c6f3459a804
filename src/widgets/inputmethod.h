#pragma once

#include <QString>
#include <QStringList>

// Switching the keyboard's input method through the desktop's input framework: Fcitx 5 (its
// fcitx5-remote command) or IBus (its ibus command), whichever is running. Without either, a
// switch does nothing and says so.
namespace InputMethod {

enum class TFramework { None, Fcitx5, IBus };

// The framework running in this session; asked once and remembered.
TFramework Running();
// A line for the options page: which framework switches, or that none is running.
QString StatusText();
// The input methods the running framework offers, for the options page's list.
QStringList Installed();
// Switches to the input method `name`; false when nothing could switch (no framework, no name).
bool SwitchTo(const QString& name);

// For tests: pretend a framework is (or is not) running, and see the commands a switch runs.
void SetRunningForTest(TFramework framework);
QStringList LastCommandForTest();

} // namespace InputMethod
