/*
 * Keeps the workstation's connection settings in the "db" section of an ini file and turns them
 * into connection strings for each provider. The constructor loads every field. SaveSettings
 * writes them all in one batched file update, builds the string for the chosen provider, stores it
 * scrambled as ConnStr, and maintains the FreeTDS alias for SQL Server. GetConnectionString later
 * picks the default SQLite database, a DIP connection fetched at that moment, or that stored
 * ConnStr. Passwords, the SQLite file path and the stored string are scrambled, while other values
 * are plain text.
 */
#include "config/dbconfiger.h"

#include "data/connectionstring.h"
#include "data/errors.h"
#include "config/gbk.h"
#include "config/homefolder.h"
#include "config/httper.h"
#include "data/messages.h"
#include "data/schema.h"
#include "config/scramble.h"

#include <QFileInfo>
#include <QSysInfo>

namespace {

const QString Db = QStringLiteral("db");
// Every user-supplied value spliced into a connection string goes through this quoting.
constexpr auto Quoted = &TConnectionString::Quoted;

} // namespace

TDBConfiger::TDBConfiger(const QString& iniPath)
    : m_ini(iniPath.isEmpty() ? HomeFolder::ConfigFile() : iniPath)
{
    // Until a connection has been saved the system starts on its own default database, whatever
    // else cfg.ini holds (the login writes its section long before anyone opens this dialog).
    providerIdx = m_ini.ReadInteger(Db, QStringLiteral("providerIdx"), SQLiteFile);
    // A stored value out of range, such as 7 or -1, falls back to SQL Server rather than to the
    // default SQLite database.
    if (providerIdx < SqlServer || providerIdx > PostgreSQL)
        providerIdx = SqlServer;
    defaultCon = m_ini.ReadBool(Db, QStringLiteral("defaultCon"), true);
    mssqlServer = m_ini.ReadString(Db, QStringLiteral("mssqlServer"), QString());
    mssqlPort = m_ini.ReadInteger(Db, QStringLiteral("mssqlPort"), 1433);
    mssqlDb = m_ini.ReadString(Db, QStringLiteral("mssqlDb"), QString());
    mssqlUser = m_ini.ReadString(Db, QStringLiteral("mssqlUser"), QString());
    // Only passwords, the database file path and ConnStr are kept scrambled.
    mssqlPw = ReadScrambled(QStringLiteral("mssqlPw"));
    jetfile = ReadScrambled(QStringLiteral("jetfile"));
    jetUser = m_ini.ReadString(Db, QStringLiteral("jetUser"), QString());
    jetPw = ReadScrambled(QStringLiteral("jetPw"));
    dipUrl = m_ini.ReadString(Db, QStringLiteral("dipUrl"), QString());
    dipUser = m_ini.ReadString(Db, QStringLiteral("dipUser"), QString());
    pgServer = m_ini.ReadString(Db, QStringLiteral("pgServer"), QString());
    pgPort = m_ini.ReadInteger(Db, QStringLiteral("pgPort"), 5432);
    pgDb = m_ini.ReadString(Db, QStringLiteral("pgDb"), QString());
    pgUser = m_ini.ReadString(Db, QStringLiteral("pgUser"), QString());
    pgPw = ReadScrambled(QStringLiteral("pgPw"));
    pgSslMode = m_ini.ReadString(Db, QStringLiteral("pgSslMode"), QString());
    pgSslRootCert = m_ini.ReadString(Db, QStringLiteral("pgSslRootCert"), QString());
    mssqlEncryption = m_ini.ReadString(Db, QStringLiteral("mssqlEncryption"), QString());
}

QStringList TDBConfiger::PgSslModes()
{
    // The dialog pairs these values with its captions by position, so the order matters.
    return {QString(), QStringLiteral("disable"), QStringLiteral("prefer"), QStringLiteral("require"),
            QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
}

QStringList TDBConfiger::MssqlEncryptions()
{
    // The same pairing by position applies here as for the SSL modes.
    return {QString(), QStringLiteral("off"), QStringLiteral("request"), QStringLiteral("require")};
}

// Scrambled values are GBK (GB18030) bytes both ways, as older installations wrote them. Guessing
// UTF-8 first would misread them: the GBK bytes of many Chinese characters (模 is C4 A3) are
// well-formed UTF-8 as well.
QString TDBConfiger::ReadScrambled(const QString& key) const
{
    return Gbk::Decode(ScrambleText(m_ini.ReadBytes(Db, key, QByteArray())));
}

void TDBConfiger::WriteScrambled(const QString& key, const QString& value)
{
    m_ini.WriteBytes(Db, key, ScrambleText(Gbk::Encode(value)));
}

QString TDBConfiger::GetConnectionString() const
{
    const QString unreadable = m_ini.ReadError();
    if (!unreadable.isEmpty()) {
        // Not the default database: the settings are there, only this program cannot read them.
        ShowInfo(unreadable);
        return QString();
    }
    // The default database is used only when both hold; with defaultCon still true but another
    // provider chosen, that provider's settings apply.
    if (providerIdx == SQLiteFile && defaultCon) {
        try {
            return DefaultConnectionString();
        } catch (const EError& e) {
            ShowInfo(e.Message());
            return QString();
        }
    }
    // A DIP connection is fetched on every call and is never stored.
    if (providerIdx == Dip)
        return FetchDipConnection(dipUrl, dipUser);
    // SQL Server, PostgreSQL and a chosen SQLite file all use the string built at the last save,
    // so fields changed in cfg.ini by hand do not count until the next save.
    return ReadScrambled(QStringLiteral("ConnStr"));
}

bool TDBConfiger::SaveSettings()
{
    // All writes up to UpdateFile go into one write of the file, and its result is what this
    // method returns.
    m_ini.BeginUpdate();
    m_ini.WriteString(Db, QStringLiteral("mssqlServer"), mssqlServer);
    m_ini.WriteInteger(Db, QStringLiteral("mssqlPort"), mssqlPort);
    m_ini.WriteString(Db, QStringLiteral("mssqlDb"), mssqlDb);
    m_ini.WriteString(Db, QStringLiteral("mssqlUser"), mssqlUser);
    WriteScrambled(QStringLiteral("mssqlPw"), mssqlPw);
    WriteScrambled(QStringLiteral("jetfile"), jetfile);
    m_ini.WriteString(Db, QStringLiteral("jetUser"), jetUser);
    WriteScrambled(QStringLiteral("jetPw"), jetPw);
    m_ini.WriteString(Db, QStringLiteral("dipUrl"), dipUrl);
    m_ini.WriteString(Db, QStringLiteral("dipUser"), dipUser);
    m_ini.WriteString(Db, QStringLiteral("pgServer"), pgServer);
    m_ini.WriteInteger(Db, QStringLiteral("pgPort"), pgPort);
    m_ini.WriteString(Db, QStringLiteral("pgDb"), pgDb);
    m_ini.WriteString(Db, QStringLiteral("pgUser"), pgUser);
    WriteScrambled(QStringLiteral("pgPw"), pgPw);
    m_ini.WriteString(Db, QStringLiteral("pgSslMode"), pgSslMode);
    m_ini.WriteString(Db, QStringLiteral("pgSslRootCert"), pgSslRootCert);
    m_ini.WriteString(Db, QStringLiteral("mssqlEncryption"), mssqlEncryption);
    m_ini.WriteInteger(Db, QStringLiteral("providerIdx"), providerIdx);
    m_ini.WriteBool(Db, QStringLiteral("defaultCon"), defaultCon);

    QString connection;
    // DIP and any other provider store an empty ConnStr. A default SQLite connection still stores
    // the string for jetfile, which GetConnectionString skips while defaultCon holds.
    switch (providerIdx) {
    case SqlServer:
        connection = SqlServerConnectionString(mssqlUser, mssqlPw, mssqlDb, mssqlServer, mssqlEncryption);
        // smartConnect is passed as remove, so ticking smart connect deletes the server's alias
        // instead of registering it.
        RegisterServerAlias(mssqlServer, QString::number(mssqlPort), smartConnect, mssqlEncryption);
        break;
    case SQLiteFile:
        connection = SQLiteConnectionString(jetfile);
        break;
    case PostgreSQL:
        connection = PostgreSQLConnectionString(pgServer, pgPort, pgDb, pgUser, pgPw, pgSslMode, pgSslRootCert);
        break;
    default:
        break;
    }
    WriteScrambled(QStringLiteral("ConnStr"), connection);
    return m_ini.UpdateFile();
}

bool TDBConfiger::RegisterServerAlias(const QString& server, const QString& port, bool remove,
                                      const QString& encryption)
{
    // With a blank server name there is no alias to write, and this counts as success.
    if (server.trimmed().isEmpty())
        return true;
    TIniFile file(HomeFolder::FreeTdsConfig());
    file.BeginUpdate();
    // The old section is erased first so that a port or encryption key from before does not
    // survive. When removing, this erase is the whole effect.
    file.EraseSection(server);
    if (!remove) {
        file.WriteString(server, QStringLiteral("host"), server);
        if (!port.isEmpty())
            file.WriteString(server, QStringLiteral("port"), port);
        if (!encryption.isEmpty())
            file.WriteString(server, QStringLiteral("encryption"), encryption);
    }
    return file.UpdateFile();
}

QString TDBConfiger::SqlServerConnectionString(const QString& user, const QString& password,
                                               const QString& database, const QString& server,
                                               const QString& encryption)
{
    // The host name is cut to 30 characters before it goes into the Workstation ID.
    const QString workstation = QSysInfo::machineHostName().left(30);
    QString text = QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=%1;Password=%2;"
                                  "Initial Catalog=%3;Data Source=%4;Use Procedure for Prepare=1;"
                                  "Auto Translate=True;Packet Size=4096;Workstation ID=%5;"
                                  "Use Encryption for Data=%6;Tag with column collation when possible=False")
                       .arg(Quoted(user), Quoted(password), Quoted(database), Quoted(server), Quoted(workstation),
                            encryption == QLatin1String("require") ? QStringLiteral("True") : QStringLiteral("False"));
    // For example, "request" gives Use Encryption for Data=False and then appends ";Encryption="
    // with the quoted value; only "require" gives True.
    if (!encryption.isEmpty())
        text += QStringLiteral(";Encryption=") + Quoted(encryption);
    return text;
}

QString TDBConfiger::SQLiteConnectionString(const QString& file)
{
    return TConnectionString::ForSQLiteFile(file);
}

QString TDBConfiger::PostgreSQLConnectionString(const QString& server, int port,
                                                const QString& database, const QString& user,
                                                const QString& password, const QString& sslMode,
                                                const QString& sslRootCert)
{
    // The text ends in ';' so that the optional SSL parts can be appended directly.
    QString text = QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;"
                                  "User ID=%4;Password=%5;")
                       .arg(Quoted(server), QString::number(port), Quoted(database), Quoted(user),
                            Quoted(password));
    if (!sslMode.isEmpty())
        text += QStringLiteral("SSL Mode=%1;").arg(Quoted(sslMode));
    if (!sslRootCert.isEmpty())
        text += QStringLiteral("SSL Root Certificate=%1;").arg(Quoted(sslRootCert));
    return text;
}

QString TDBConfiger::DipConnectionString(const QString& server, const QString& user,
                                         const QString& password, const QString& database)
{
    return QStringLiteral("Provider=SQLOLEDB.1;Data Source=%1;User ID=%2;Password=%3;"
                          "Initial Catalog=%4;Persist Security Info=True")
        .arg(Quoted(server), Quoted(user), Quoted(password), Quoted(database));
}

QString TDBConfiger::DefaultConnectionString()
{
    const QString file = HomeFolder::DefaultDatabase();
    // The schema is created only when the file is missing; an existing file is used as it is.
    if (!QFileInfo::exists(file))
        TSchema::CreateDatabase(file);
    return SQLiteConnectionString(file);
}
