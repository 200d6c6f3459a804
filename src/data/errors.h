#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The general error: a message meant for the user. Everything the system raises on purpose is one
// of these, so the application object can show it and go on.
class EError : public std::exception
{
public:
    explicit EError(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) {}
    // An error about one entry: `field` is the column whose value is wrong, so the dialog that
    // took the entry can put the focus back on it.
    EError(QString message, QString field) : EError(std::move(message)) { m_field = std::move(field); }
    const QString& Message() const { return m_message; }
    const QString& Field() const { return m_field; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QString m_field;
    QByteArray m_what;
};

// A statement the server refused. The message is the server's text, a line break and the statement.
class EDatabaseError : public EError
{
public:
    EDatabaseError(QString message, QString serverText, bool duplicateKey)
        : EError(std::move(message)), m_serverText(std::move(serverText)),
          m_duplicateKey(duplicateKey)
    {
    }
    // The server's own text, without the statement.
    const QString& ServerText() const { return m_serverText; }
    // True when the server refused the row because its key is already taken.
    bool IsDuplicateKey() const { return m_duplicateKey; }

private:
    QString m_serverText;
    bool m_duplicateKey;
};

// The silent abort: ends a command without a message (a denied right, a cancelled step).
class EAbort : public std::exception
{
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};
