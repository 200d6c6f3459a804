/*
 * Serves scripted HTTP replies to tests. The server binds a free localhost port that Url reports,
 * and each accepted socket feeds Serve. Serve buffers bytes until a whole request arrives, records
 * it in requests and answers with the oldest reply queued by Reply.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

// A tiny HTTP server on 127.0.0.1 for tests: answers every request with the next prepared reply
// and keeps the requests it received.
class THttpStub : public QObject
{
public:
    THttpStub()
    {
        // Port 0 lets the system choose a free port.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Serve(socket); });
        });
    }
    QString Url(const QString& path = "/") const
    {
        return QString("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    void Reply(const QByteArray& body, int status = 200) { m_replies << qMakePair(status, body); }

    QList<QByteArray> requests; // request line, headers and body as received

private:
    void Serve(QTcpSocket* socket)
    {
        m_pending += socket->readAll();
        const int headerEnd = int(m_pending.indexOf("\r\n\r\n"));
        // Headers are incomplete, so keep the bytes and wait for the next readyRead.
        if (headerEnd < 0)
            return;
        int length = 0;
        for (const QByteArray& line : m_pending.left(headerEnd).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toInt();
        // Example: headers ending at offset 100 with Content-Length 5 need 109 buffered bytes.
        if (m_pending.size() < headerEnd + 4 + length)
            return;
        requests << m_pending.left(headerEnd + 4 + length);
        m_pending.clear();
        // With no queued reply, the client gets a 404 with an empty body.
        const auto reply = m_replies.isEmpty() ? qMakePair(404, QByteArray()) : m_replies.takeFirst();
        socket->write("HTTP/1.1 " + QByteArray::number(reply.first) + " X\r\nContent-Length: " +
                      QByteArray::number(reply.second.size()) +
                      "\r\nConnection: close\r\n\r\n" + reply.second);
        socket->disconnectFromHost();
    }
    QTcpServer m_server;
    QByteArray m_pending;
    QList<QPair<int, QByteArray>> m_replies;
};
