#include "widgets/inputmethod.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace InputMethod {

namespace {

bool g_asked = false;
TFramework g_running = TFramework::None;
QStringList g_lastCommand;

// Runs a framework's command briefly and answers its output; empty when it failed or is absent.
bool Ask(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    QProcess process;
    process.start(path, arguments);
    if (!process.waitForFinished(1000)) { // asked once a session; a framework answers at once
        process.kill();
        process.waitForFinished(500);
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

TFramework Running()
{
    if (g_asked)
        return g_running;
    g_asked = true;
    QString state;
    // fcitx5-remote prints the state (0 closed, 1 inactive, 2 active) only when the daemon runs.
    if (Ask(QStringLiteral("fcitx5-remote"), {}, &state) && !state.trimmed().isEmpty())
        g_running = TFramework::Fcitx5;
    else if (Ask(QStringLiteral("ibus"), {QStringLiteral("engine")}))
        g_running = TFramework::IBus;
    return g_running;
}

QString StatusText()
{
    switch (Running()) {
    case TFramework::Fcitx5:
        return QStringLiteral("输入法框架: Fcitx 5。打开用户信息窗口时切换到这里选定的输入法。");
    case TFramework::IBus:
        return QStringLiteral("输入法框架: IBus。打开用户信息窗口时切换到这里选定的输入法。");
    case TFramework::None:
        break;
    }
    return QStringLiteral("没有发现正在运行的输入法框架(Fcitx 5 或 IBus),此选项暂时不起作用。");
}

QStringList Installed()
{
    QStringList names;
    if (Running() == TFramework::IBus) {
        QString list;
        if (Ask(QStringLiteral("ibus"), {QStringLiteral("list-engine"), QStringLiteral("--name-only")}, &list))
            names = list.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Fcitx 5 keeps one file per input method; names of one framework mean nothing to the other.
    if (Running() == TFramework::Fcitx5)
        for (const QString& file :
             QDir(QStringLiteral("/usr/share/fcitx5/inputmethod")).entryList({QStringLiteral("*.conf")}, QDir::Files))
            names << QFileInfo(file).completeBaseName();
    for (QString& n : names)
        n = n.trimmed();
    names.removeDuplicates();
    names.sort();
    return names;
}

bool SwitchTo(const QString& name)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return false;
    QString program;
    QStringList arguments;
    switch (Running()) {
    case TFramework::Fcitx5:
        program = QStringLiteral("fcitx5-remote");
        arguments = {QStringLiteral("-s"), wanted};
        break;
    case TFramework::IBus:
        program = QStringLiteral("ibus");
        arguments = {QStringLiteral("engine"), wanted};
        break;
    case TFramework::None:
        return false;
    }
    g_lastCommand = QStringList{program} + arguments;
    const QString path = QStandardPaths::findExecutable(program);
    // The name goes as one argument, never through a shell.
    return !path.isEmpty() && QProcess::startDetached(path, arguments);
}

void SetRunningForTest(TFramework framework)
{
    g_asked = true;
    g_running = framework;
    g_lastCommand.clear();
}

QStringList LastCommandForTest()
{
    return g_lastCommand;
}

} // namespace InputMethod
