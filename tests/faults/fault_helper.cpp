// A second workstation for the fault tests, in a process of its own.
//   fault_helper write CONNECTION_STRING SQL   runs one statement; 0 when it ran, 1 with the
//                                               message on standard error when it failed
//   fault_helper lock CONNECTION_STRING        takes the write lock of a SQLite database, says
//                                               "locked" and keeps it until standard input closes
#include "data/database.h"
#include "data/errors.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    TDatabase db;
    const QString error = db.OpenQuietly(args.at(2), false);
    if (!error.isEmpty()) {
        QTextStream(stderr) << error << Qt::endl;
        return 1;
    }
    try {
        if (args.at(1) == QLatin1String("write") && args.size() > 3) {
            db.Execute(args.at(3));
            return 0;
        }
        if (args.at(1) == QLatin1String("lock")) {
            db.Execute(QStringLiteral("begin exclusive"));
            QTextStream(stdout) << "locked" << Qt::endl;
            while (std::getchar() != EOF) {
            }
            db.Execute(QStringLiteral("rollback"));
            return 0;
        }
    } catch (const EError& e) {
        QTextStream(stderr) << e.Message() << Qt::endl;
        return 1;
    }
    return 2;
}
