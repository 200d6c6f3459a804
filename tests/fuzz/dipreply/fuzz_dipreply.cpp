// The DIP service's reply, as any server on the network may send it. Any bytes are read without
// fault; a reply taken as a connection gives a connection string from which the server, login,
// password and database read back exactly as the reply gave them, and the same five lines sent
// again, each ended by CR LF, read the same.

#include "fuzzing.h"

#include "config/dbconfiger.h"
#include "config/httper.h"
#include "data/connectionstring.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::StartApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    TDipReply reply;
    if (!ParseDipReply(body, reply))
        return 0;
    const QStringList fields = {reply.server, reply.port, reply.user, reply.password, reply.database};
    const QString detail = QStringLiteral("reply %1\nfields %2").arg(Fuzz::Shown(body), Fuzz::Shown(fields.join('|')));
    for (const QString& f : fields)
        Fuzz::Require(!f.contains(QLatin1Char('\n')) && !f.contains(QLatin1Char('\r')),
                      "a field is one line", detail);

    TDipReply again;
    Fuzz::Require(ParseDipReply((fields.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(), again) &&
                      QStringList({again.server, again.port, again.user, again.password, again.database}) == fields,
                  "the same lines read the same", detail);

    const QString text = TDBConfiger::DipConnectionString(reply.server, reply.user, reply.password, reply.database);
    const TConnectionString connection(text);
    const struct {
        const char* key;
        QString value, back;
    } values[] = {{"Data Source", reply.server, connection.DataSource()},
                  {"User ID", reply.user, connection.User()},
                  {"Password", reply.password, connection.Password()},
                  {"Initial Catalog", reply.database, connection.Catalog()}};
    for (const auto& v : values)
        Fuzz::Require(v.back == v.value, "the connection gives back what the reply said",
                      QStringLiteral("%1\nconnection %2\nkey %3\nread %4")
                          .arg(detail, Fuzz::Shown(text), v.key, Fuzz::Shown(v.back)));
    Fuzz::Require(connection.Driver() == TDriverKind::SqlServer, "the connection is to SQL Server", detail);
    return 0;
}
