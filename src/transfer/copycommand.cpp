#include "transfer/copycommand.h"

#include "data/connectionstring.h"
#include "data/schema.h"
#include "transfer/copyformat.h"
#include "transfer/databasecopier.h"

#include <QElapsedTimer>
#include <QTextStream>
#include <csignal>

namespace {

// Ctrl+C (or a TERM from a service manager) asks the copy to stop, so it can take back what it
// created instead of leaving half a database; a second Ctrl+C ends the program at once.
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int)
{
    g_interrupted = 1;
}

struct TInterruptGuard {
    struct sigaction previousInt {}, previousTerm {};
    TInterruptGuard()
    {
        g_interrupted = 0;
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previousInt);
        sigaction(SIGTERM, &action, &previousTerm);
    }
    ~TInterruptGuard()
    {
        sigaction(SIGINT, &previousInt, nullptr);
        sigaction(SIGTERM, &previousTerm, nullptr);
    }
};

QString Duration(double seconds)
{
    if (seconds < 0)
        return QStringLiteral("?");
    const qint64 s = qint64(seconds + 0.5);
    if (s < 60)
        return QStringLiteral("%1 秒").arg(s);
    if (s < 3600)
        return QStringLiteral("%1 分 %2 秒").arg(s / 60).arg(s % 60);
    return QStringLiteral("%1 小时 %2 分").arg(s / 3600).arg(s % 3600 / 60);
}

} // namespace

int RunCopyDatabaseCommand(const QString& source, const QString& target, bool replace,
                           QTextStream& out, QTextStream& err)
{
    const QString from = CopyFormat::WithPasswordFrom(TSchema::TargetConnectionString(source), "TESORAL_SOURCE_PASSWORD");
    const QString to = CopyFormat::WithPasswordFrom(TSchema::TargetConnectionString(target), "TESORAL_TARGET_PASSWORD");
    // Connection strings carry passwords: only the masked form reaches the terminal.
    out << "源:   " << CopyFormat::Masked(from) << Qt::endl
        << "目标: " << CopyFormat::Masked(to) << Qt::endl;

    TDatabaseCopier copier(from, to);
    copier.SetReplace(replace);
    const TInterruptGuard interrupts;
    copier.SetCancel([] { return g_interrupted != 0; });
    QElapsedTimer sincePrint;
    sincePrint.start();
    QString lastDone;
    bool verifying = false;
    const auto line = [&](const TCopyProgress& p) {
        out << (p.Verifying ? "校验 " : "复制 ") << p.Table << ": " << p.TableRows << '/'
            << p.TableTotal << " 行, 合计 " << p.Done << '/' << p.Total << ", 约剩 "
            << Duration(p.SecondsLeft) << Qt::endl;
        sincePrint.restart();
    };
    // A line for each table copied, and every two seconds while a large one is under way.
    copier.SetProgress([&](const TCopyProgress& p) {
        if (p.Verifying && !verifying) {
            verifying = true;
            out << "正在读回两边的数据校验..." << Qt::endl;
            sincePrint.restart();
        } else if (!p.Verifying && p.TableRows >= p.TableTotal && p.Table != lastDone) {
            lastDone = p.Table;
            line(p);
        } else if (sincePrint.elapsed() >= 2000) {
            line(p);
        }
    });
    try {
        const TCopyResult result = copier.Run();
        out << result.Report() << Qt::endl;
        return result.Verified ? 0 : 1;
    } catch (const EError& e) {
        err << e.Message() << Qt::endl;
        return 1;
    }
}
