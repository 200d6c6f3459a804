// Inserts call-in rows numbered with the shared new-number helper, as a second workstation would.
// Usage: concurrent_inserter CONNECTION_STRING COUNT TAG
#include "data/database.h"
#include "data/errors.h"
#include "data/newid.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    TDatabase db;
    const QString error = db.OpenQuietly(args.at(1), false);
    if (!error.isEmpty()) {
        QTextStream(stderr) << error << Qt::endl;
        return 1;
    }
    try {
        for (int i = 0; i < args.at(2).toInt(); ++i)
            InsertWithNewId(db, "callin",
                            "insert into callin(Id, ClientName, Caller) values (:Id, :Name, :Caller)",
                            {MakeParam("Name", args.at(3)), MakeParam("Caller", QString::number(i))});
    } catch (const EError& e) {
        QTextStream(stderr) << e.Message() << Qt::endl;
        return 1;
    }
    return 0;
}
