/*
 * Carries the program's HTTP exchanges. HttpRequest sends one GET or POST and blocks by running a
 * local event loop until the reply finishes or a timer aborts it; the other functions build on it.
 * THttper::Post turns its name=value Fields into a GBK form body, with EncodeValue escaping each
 * value, and accepts only a reply of exactly "ok". FetchDipConnection asks a service for five
 * lines, parses them with ParseDipReply, registers the server alias and builds a connection string
 * from them.
 */
#include "config/httper.h"

#include "config/dbconfiger.h"
#include "config/gbk.h"
#include "data/messages.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {
constexpr int ConnectTimeoutMs = 15000;
constexpr int RequestTimeoutMs = 60000;

// CR LF is replaced before lone CR so one line break never becomes two; one trailing newline is
// dropped, so "a\r\nb\r\n" gives two lines, and empty text gives no lines rather than one empty
// line.
QStringList SplitLines(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    if (t.isEmpty())
        return {};
    return t.split(QLatin1Char('\n'));
}
} // namespace

THttpResult HttpRequest(const QString& url, const QByteArray* postBody)
{
    THttpResult result;
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request{QUrl::fromEncoded(url.toUtf8())};
    // Redirects are not followed, and a status outside 200–299 is turned into an error below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply;
    if (postBody) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded"));
        reply = manager.post(request, *postBody);
    } else {
        reply = manager.get(request);
    }
    QEventLoop loop;
    QTimer connectTimer, totalTimer;
    connectTimer.setSingleShot(true);
    totalTimer.setSingleShot(true);
    bool timedOut = false;
    // Either timer aborts the reply, which makes it emit finished and so quits the loop; timedOut
    // lets the result name the timeout instead of the abort error.
    const auto giveUp = [&] {
        timedOut = true;
        reply->abort();
    };
    QObject::connect(&connectTimer, &QTimer::timeout, &loop, giveUp);
    QObject::connect(&totalTimer, &QTimer::timeout, &loop, giveUp);
    // The first headers stop the connect timer, so the shorter limit covers only the wait for a
    // first answer and the longer one the whole exchange.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &connectTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connectTimer.start(ConnectTimeoutMs);
    totalTimer.start(RequestTimeoutMs);
    // Skipping exec for a reply that is already finished avoids waiting for a finished signal that
    // has already gone out.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The status is 0 when no HTTP answer came; the order of checks puts a timeout before a
    // network error, and a network error before a bad status.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (timedOut)
        result.error = QStringLiteral("timed out");
    else if (reply->error() != QNetworkReply::NoError)
        result.error = reply->errorString();
    else if (status < 200 || status >= 300)
        result.error = QStringLiteral("HTTP %1").arg(status);
    else {
        result.ok = true;
        result.body = reply->readAll();
    }
    reply->deleteLater();
    return result;
}

// For example "a b&" gives "a+b%26"; a byte below 0x10 is padded to two digits, so a tab gives
// %09.
QByteArray THttper::EncodeValue(const QString& value)
{
    QByteArray out;
    for (const char c : Gbk::Encode(value)) {
        const uchar b = uchar(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9'))
            out += char(b);
        else if (b == ' ')
            out += '+';
        else
            out += '%' + QByteArray::number(b, 16).toUpper().rightJustified(2, '0');
    }
    return out;
}

bool THttper::Post(const QString& url, QString& reply)
{
    QList<QByteArray> encoded;
    for (int i = 0; i < Fields.size(); ++i) {
        const QString& line = Fields.at(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        // A field without "=" or with an empty value, such as "flag=", is sent as its whole line
        // in GBK, unescaped and left unchanged in Fields.
        if (value.isEmpty()) {
            encoded << Gbk::Encode(line);
            continue;
        }
        const QByteArray bytes = Gbk::Encode(name) + '=' + EncodeValue(value);
        Fields[i] = QString::fromLatin1(bytes); // the list holds the encoded form afterwards
        encoded << bytes;
    }
    // The pieces are joined with "&", and trimming removes whitespace at either end of the body.
    const QByteArray body = encoded.join('&').trimmed();
    const THttpResult result = HttpRequest(url, &body);
    if (!result.ok)
        return false;
    // A valid UTF-8 body is read as UTF-8, anything else as GBK; reply is set even when it is not
    // "ok".
    reply = Gbk::IsUtf8(result.body) ? QString::fromUtf8(result.body) : Gbk::Decode(result.body);
    return reply == QLatin1String("ok");
}

bool ParseDipReply(const QByteArray& body, TDipReply& reply)
{
    const QString text = Gbk::IsUtf8(body) ? QString::fromUtf8(body) : Gbk::Decode(body);
    const QStringList lines = SplitLines(text);
    // Any count other than five, an empty body included, rejects the reply and leaves reply
    // untouched.
    if (lines.size() != 5)
        return false;
    reply = TDipReply{lines[0], lines[1], lines[2], lines[3], lines[4]};
    return true;
}

QString FetchDipConnection(const QString& address, const QString& user)
{
    // The user name travels percent-encoded, so "&", "#" or a blank reach the server intact.
    const QString url = address + QStringLiteral("?user=") +
                        QString::fromLatin1(Gbk::Encode(user).toPercentEncoding());
    const THttpResult result = HttpRequest(url, nullptr);
    if (!result.ok) {
        ShowInfo(QStringLiteral("无法获得DIP连接信息,请检查网络是否畅通."));
        return QString();
    }
    TDipReply reply;
    if (!ParseDipReply(result.body, reply))
        return QString();
    // A failure to register the alias is reported with the same message as a network failure.
    if (!TDBConfiger::RegisterServerAlias(reply.server, reply.port, false)) {
        ShowInfo(QStringLiteral("无法获得DIP连接信息,请检查网络是否畅通."));
        return QString();
    }
    return TDBConfiger::DipConnectionString(reply.server, reply.user, reply.password, reply.database);
}
