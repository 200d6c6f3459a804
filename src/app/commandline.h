#pragma once

#include <QString>
#include <QStringList>

// The program's command line. Every option is one row of the table in commandline.cpp, which
// both the parser and the help text read, so a new option is one row there and one branch where
// its action is carried out.
struct TCommandLine
{
    enum class Action { Run, Help, Version, Paths, CreateDatabase, CopyDatabase, Error };

    Action action = Action::Run;
    QString home;         // --home DIR, empty when not given
    QStringList values;   // the action's own values (TARGET; SOURCE and TARGET)
    bool replace = false; // --replace
    QString error;        // for Action::Error: what is wrong, in Chinese and English

    // `args` without the program's name. With `qtOptions` the single-dash words that Qt's
    // application object reads (-platform NAME, -style NAME, -reverse ...) are passed over, and
    // so is a plain word right after one, since it may be that option's value; without it they
    // are errors, as they are once the application object has taken its own out.
    static TCommandLine Parse(const QStringList& args, bool qtOptions);
    // The options, each in Chinese and in English.
    static QString Usage();
    // Whether the action runs without a window system.
    bool IsTool() const { return action != Action::Run; }
};
