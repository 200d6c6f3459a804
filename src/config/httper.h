#pragma once

#include <QString>
#include <QStringList>

// Posts form fields to a URL and reports whether the server accepted them ("ok", exactly).
// Requests run to the end before returning (the event loop turns meanwhile); a server that does
// not answer is given up after 15 seconds to connect and 60 seconds in all.
class THttper
{
public:
    THttper() = default;

    // One form field per line, written name=value.
    QStringList Fields;

    // Encodes the fields' values (GBK bytes: letters and digits stay, a blank becomes "+",
    // every other byte %XX), posts them and returns whether the reply is exactly "ok". Nothing
    // is raised or shown; on failure `reply` is left as it was.
    bool Post(const QString& url, QString& reply);

    // Form encoding of one value.
    static QByteArray EncodeValue(const QString& value);
};

struct THttpResult {
    bool ok = false;   // an answer with a success status arrived
    QByteArray body;
    QString error;
};

// GET or POST with the system's rules: no proxy, no redirects followed, the timeouts above.
THttpResult HttpRequest(const QString& url, const QByteArray* postBody);

// The DIP service's answer: five lines (server, port, login, password, database), in UTF-8 or GBK,
// lines ended by CR LF, LF or CR. False for a reply of any other shape.
struct TDipReply {
    QString server, port, user, password, database;
};
bool ParseDipReply(const QByteArray& body, TDipReply& reply);

// Asks the DIP service at `address` for the SQL Server connection of `user`: five lines (server,
// port, login, password, database). Writes the client alias of the server and returns the
// connection string; a reply of any other shape gives an empty text without a message, and a
// failure shows "无法获得DIP连接信息,请检查网络是否畅通." and gives an empty text.
QString FetchDipConnection(const QString& address, const QString& user);
