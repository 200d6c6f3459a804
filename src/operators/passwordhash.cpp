#include "operators/passwordhash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace PasswordHash {

namespace {
const QString Scheme = QStringLiteral("pbkdf2-sha256");
constexpr int Iterations = 120000;
constexpr int KeyLength = 32;
// The counts a stored hash may name. Fewer than a thousand rounds would make a stolen hash cheap
// to guess (a count of 1 is what someone lowering it by hand would write); more than ten million
// would hold the login for minutes, or, at two thousand million, for days. This program writes
// 120,000, and a later release may raise that well within the bound.
constexpr int MinIterations = 1000;
constexpr int MaxIterations = 10000000;

QByteArray Derive(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                             iterations, KeyLength);
}

// Compares without stopping at the first difference.
bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= uchar(a[i]) ^ uchar(b[i]);
    return diff == 0;
}
} // namespace

QString Make(const QString& password)
{
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), 4);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(Scheme)
        .arg(Iterations)
        .arg(QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(Derive(password, salt, Iterations).toBase64()));
}

bool IsHash(const QString& stored)
{
    // By its scheme alone: a damaged hash is still no plain password that typing it would match.
    return stored.startsWith(Scheme + QLatin1Char('$'));
}

bool Verify(const QString& password, const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != Scheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < MinIterations || iterations > MaxIterations)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    return SameBytes(Derive(password, salt, iterations), expected);
}

} // namespace PasswordHash
