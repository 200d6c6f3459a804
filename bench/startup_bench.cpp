// Start-up figures on a SQLite database, each beside its goal:
//   - start of the program to the login dialog: this program starts itself as a child that runs
//     the program's start-up (TStartup::Run, as `tesoral` does) and reports the moment the login
//     dialog is about to show; measured from just before the child is started, so loading the
//     libraries counts. The same on a new, empty database is printed as the reference;
//   - login to the first screen of clients: from the login accepted to the main window shown
//     with the first rows of the client list painted;
//   - login to the whole list held.
// Each figure is the best of RUNS runs (default 3). The windows are drawn off screen.
//
//   startup_bench DATABASE_FILE [RUNS]
#include "app/mainfrm.h"
#include "app/startup.h"
#include "benchutil.h"
#include "clients/clientmgr.h"
#include "clients/myclientframe.h"
#include "config/homefolder.h"
#include "data/messages.h"
#include "data/schema.h"
#include "grid/dbgrid.h"
#include "operators/loginfrm.h"
#include "widgets/modal.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>

namespace {

qint64 MonotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Boxes are answered with their default, never shown.
class TQuietMessages : public TMessageService
{
public:
    Button Ask(Icon, const QString&, const QString& text, int, Button defaultButton) override
    {
        QTextStream(stderr) << text << Qt::endl;
        return defaultButton;
    }
    bool InputText(const QString&, const QString&, QString&, bool) override { return false; }
};

// The child: the program's start-up in a home folder whose default database is DATABASE_FILE.
int RunChild(const QString& file)
{
    QTemporaryDir home;
    HomeFolder::SetOverride(home.path());
    QDir().mkpath(QFileInfo(HomeFolder::DefaultDatabase()).absolutePath());
    QFile::link(QFileInfo(file).absoluteFilePath(), HomeFolder::DefaultDatabase());
    int argc = 1;
    char name[] = "tesoral";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    TQuietMessages messages;
    SetMessageService(&messages);
    QTextStream out(stdout);
    QElapsedTimer sinceLogin;
    bool listDone = false;
    // Runs the events until the client list shows its first rows, then until it holds them all.
    const auto waitForList = [&] {
        if (listDone)
            return;
        listDone = true;
        TmainFrm* main = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<TmainFrm*>(w))
                main = m;
        if (!main)
            return;
        TDBGrid* grid = main->ClientFrame()->Grid();
        // An empty list has no first row: its first screen is the list read.
        while (!main->isVisible() ||
               (grid->model()->rowCount() == 0 && main->ClientFrame()->Manager()->Reading()))
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        grid->viewport()->repaint(); // the first screen painted, not only held
        out << "first_screen " << sinceLogin.nsecsElapsed() << Qt::endl;
        while (main->ClientFrame()->Manager()->Reading())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        out << "whole_list " << sinceLogin.nsecsElapsed() << " "
            << main->ClientFrame()->Manager()->DataSet()->HeldCount() << Qt::endl;
    };
    SetModalHook([&](QDialog* dialog) -> int {
        if (auto* login = qobject_cast<TLoginFrm*>(dialog)) {
            out << "login_dialog " << MonotonicNs() << Qt::endl;
            // Shown and painted, as the operator sees it, before the login is typed.
            login->show();
            login->repaint();
            QApplication::processEvents();
            login->LoginIdBox()->setEditText(QStringLiteral("sa"));
            login->PasswordEdit()->setText(QString());
            login->accept();
            sinceLogin.start();
            // Without a prompt after the login, the list is waited for in the event loop.
            QTimer::singleShot(0, [&] {
                waitForList();
                QApplication::exit(0);
            });
            return login->result();
        }
        waitForList(); // a prompt after the login (a password for sa, the tips)
        return int(QDialog::Rejected);
    });
    const int code = TStartup().Run();
    SetMessageService(nullptr);
    return code;
}

struct TRun {
    double toLogin = 0;
    double firstScreen = 0;
    double wholeList = 0;
    int rows = 0;
};

TRun RunOnce(const QString& file)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(QProcess::nullDevice());
    const qint64 start = MonotonicNs();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), file});
    child.waitForFinished(-1);
    TRun run;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "login_dialog")
            run.toLogin = (parts[1].toLongLong() - start) / 1e9;
        else if (parts[0] == "first_screen")
            run.firstScreen = parts[1].toLongLong() / 1e9;
        else if (parts[0] == "whole_list" && parts.size() > 2) {
            run.wholeList = parts[1].toLongLong() / 1e9;
            run.rows = parts[2].toInt();
        }
    }
    return run;
}

TRun Best(const QString& file, int runs)
{
    TRun best{1e9, 1e9, 1e9, 0};
    for (int i = 0; i < runs; ++i) {
        const TRun run = RunOnce(file);
        best.toLogin = qMin(best.toLogin, run.toLogin);
        best.firstScreen = qMin(best.firstScreen, run.firstScreen);
        best.wholeList = qMin(best.wholeList, run.wholeList);
        best.rows = run.rows;
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 2 && qstrcmp(argv[1], "--child") == 0)
        return RunChild(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        BenchOut() << "usage: startup_bench DATABASE_FILE [RUNS]" << Qt::endl;
        return 2;
    }
    const QString file = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const int runs = argc > 2 ? qMax(1, atoi(argv[2])) : 3;
    QTemporaryDir emptyDir;
    const QString empty = emptyDir.filePath(QStringLiteral("empty.db"));
    TSchema::CreateDatabase(empty);

    const TRun reference = Best(empty, runs);
    const TRun full = Best(file, runs);
    BenchOut() << "database: SQLite " << QFileInfo(file).fileName() << ", " << full.rows
               << " clients, best of " << runs << " runs" << Qt::endl;
    Line("start_to_login_dialog", full.toLogin, "s",
         QStringLiteral("empty database %1 s; goal < 0.3 s").arg(reference.toLogin, 0, 'f', 3));
    Line("login_to_first_screen", full.firstScreen, "s", QStringLiteral("goal < 0.3 s"));
    Line("login_to_whole_list", full.wholeList, "s", QStringLiteral("read in the background"));
    return 0;
}
