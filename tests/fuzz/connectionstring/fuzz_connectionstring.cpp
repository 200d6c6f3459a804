// Connection strings: read from cfg.ini, from the DIP service and from the command line, and built
// by the system from what users typed. Any text is read without fault; every value the system
// puts into a connection string, whatever ";", quotes, "=" or blanks it holds, reads back
// unchanged.

#include "fuzzing.h"

#include "config/dbconfiger.h"
#include "data/connectionstring.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::StartApplication();
    return 0;
}

// Reading arbitrary text must not fail: the whole input is parsed and its results are thrown away,
// so only a fault while reading can end this block.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString whole = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        const TConnectionString any(whole);
        any.Driver();
        any.Port(1);
        ConnectionValueOf(whole, QStringLiteral("Data Source"));
    }

    // Splits the input at NUL bytes into server, user, password and database: "srv\0sa" gives
    // server "srv", user "sa" and an empty password and database, and any further NULs stay inside
    // the database.
    const QList<QByteArray> pieces = Fuzz::Pieces(data, size, 4);
    const QString server = QString::fromUtf8(pieces[0]), user = QString::fromUtf8(pieces[1]),
                  password = QString::fromUtf8(pieces[2]), database = QString::fromUtf8(pieces[3]);
    // Pairs each builder's text with the driver it must read back as; the DIP builder is expected
    // to give a SQL Server connection.
    const struct {
        const char* builder;
        QString text;
        TDriverKind driver;
    } built[] = {
        {"SQL Server", TDBConfiger::SqlServerConnectionString(user, password, database, server),
         TDriverKind::SqlServer},
        {"PostgreSQL", TDBConfiger::PostgreSQLConnectionString(server, 5432, database, user, password),
         TDriverKind::PostgreSQL},
        {"DIP", TDBConfiger::DipConnectionString(server, user, password, database), TDriverKind::SqlServer},
    };
    for (const auto& b : built) {
        const TConnectionString read(b.text);
        const QString detail = QStringLiteral("built for %1: %2").arg(b.builder, Fuzz::Shown(b.text));
        Fuzz::Require(read.Driver() == b.driver, "the provider reads back", detail);
        // The same four keys are checked for every builder, PostgreSQL included, so each builder
        // must quote or escape ";", "=", quotes and blanks so that the reader undoes them exactly.
        const struct {
            const char* key;
            QString value, back;
        } values[] = {{"Data Source", server, read.DataSource()},
                      {"User ID", user, read.User()},
                      {"Password", password, read.Password()},
                      {"Initial Catalog", database, read.Catalog()}};
        for (const auto& v : values)
            Fuzz::Require(v.back == v.value, "a value reads back unchanged",
                          QStringLiteral("%1\nkey %2\nvalue %3\nread %4")
                              .arg(detail, v.key, Fuzz::Shown(v.value), Fuzz::Shown(v.back)));
    }
    // The server piece is reused as a file path, and the SQLite text must read back as the same
    // path.
    const QString sqlite = TConnectionString::ForSQLiteFile(server);
    const TConnectionString file(sqlite);
    Fuzz::Require(file.Driver() == TDriverKind::SQLite && file.DataSource() == server,
                  "a database file's path reads back unchanged",
                  QStringLiteral("path %1\nbuilt %2\nread %3")
                      .arg(Fuzz::Shown(server), Fuzz::Shown(sqlite), Fuzz::Shown(file.DataSource())));
    return 0;
}
