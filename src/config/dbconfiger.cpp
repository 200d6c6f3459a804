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
constexpr auto Quoted = &TConnectionString::Quoted;

} // namespace

TDBConfiger::TDBConfiger(const QString& iniPath)
    : m_ini(iniPath.isEmpty() ? HomeFolder::ConfigFile() : iniPath)
{
    // Until a connection has been saved the system starts on its own default database, whatever
    // else cfg.ini holds (the login writes its section long before anyone opens this dialog).
    providerIdx = m_ini.ReadInteger(Db, QStringLiteral("providerIdx"), SQLiteFile);
    if (providerIdx < SqlServer || providerIdx > PostgreSQL)
        providerIdx = SqlServer;
    defaultCon = m_ini.ReadBool(Db, QStringLiteral("defaultCon"), true);
    mssqlServer = m_ini.ReadString(Db, QStringLiteral("mssqlServer"), QString());
    mssqlPort = m_ini.ReadInteger(Db, QStringLiteral("mssqlPort"), 1433);
    mssqlDb = m_ini.ReadString(Db, QStringLiteral("mssqlDb"), QString());
    mssqlUser = m_ini.ReadString(Db, QStringLiteral("mssqlUser"), QString());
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
    if (providerIdx == SQLiteFile && defaultCon) {
        try {
            return DefaultConnectionString();
        } catch (const EError& e) {
            ShowInfo(e.Message());
            return QString();
        }
    }
    if (providerIdx == Dip)
        return FetchDipConnection(dipUrl, dipUser);
    return ReadScrambled(QStringLiteral("ConnStr"));
}

bool TDBConfiger::SaveSettings()
{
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
    m_ini.WriteInteger(Db, QStringLiteral("providerIdx"), providerIdx);
    m_ini.WriteBool(Db, QStringLiteral("defaultCon"), defaultCon);

    QString connection;
    switch (providerIdx) {
    case SqlServer:
        connection = SqlServerConnectionString(mssqlUser, mssqlPw, mssqlDb, mssqlServer);
        RegisterServerAlias(mssqlServer, QString::number(mssqlPort), smartConnect);
        break;
    case SQLiteFile:
        connection = SQLiteConnectionString(jetfile);
        break;
    case PostgreSQL:
        connection = PostgreSQLConnectionString(pgServer, pgPort, pgDb, pgUser, pgPw);
        break;
    default:
        break;
    }
    WriteScrambled(QStringLiteral("ConnStr"), connection);
    return m_ini.UpdateFile();
}

bool TDBConfiger::RegisterServerAlias(const QString& server, const QString& port, bool remove)
{
    if (server.trimmed().isEmpty())
        return true;
    TIniFile file(HomeFolder::FreeTdsConfig());
    file.BeginUpdate();
    file.EraseSection(server);
    if (!remove) {
        file.WriteString(server, QStringLiteral("host"), server);
        if (!port.isEmpty())
            file.WriteString(server, QStringLiteral("port"), port);
    }
    return file.UpdateFile();
}

QString TDBConfiger::SqlServerConnectionString(const QString& user, const QString& password,
                                               const QString& database, const QString& server)
{
    const QString workstation = QSysInfo::machineHostName().left(30);
    return QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=%1;Password=%2;"
                          "Initial Catalog=%3;Data Source=%4;Use Procedure for Prepare=1;"
                          "Auto Translate=True;Packet Size=4096;Workstation ID=%5;"
                          "Use Encryption for Data=False;Tag with column collation when possible=False")
        .arg(Quoted(user), Quoted(password), Quoted(database), Quoted(server), Quoted(workstation));
}

QString TDBConfiger::SQLiteConnectionString(const QString& file)
{
    return TConnectionString::ForSQLiteFile(file);
}

QString TDBConfiger::PostgreSQLConnectionString(const QString& server, int port,
                                                const QString& database, const QString& user,
                                                const QString& password)
{
    return QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;"
                          "User ID=%4;Password=%5;")
        .arg(Quoted(server), QString::number(port), Quoted(database), Quoted(user),
             Quoted(password));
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
    if (!QFileInfo::exists(file))
        TSchema::CreateDatabase(file);
    return SQLiteConnectionString(file);
}
