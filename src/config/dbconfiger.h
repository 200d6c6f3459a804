#pragma once

#include "config/inifile.h"

#include <QString>
#include <QStringList>

// The connection settings of this workstation, section "db" of cfg.ini, and the connection
// string they give. Providers: 0 SQL Server (through FreeTDS), 1 a SQLite database file,
// 2 DIP (the connection fetched from an address), 3 PostgreSQL.
class TDBConfiger
{
public:
    enum TProvider { SqlServer = 0, SQLiteFile = 1, Dip = 2, PostgreSQL = 3 };

    // Opens cfg.ini in the home folder (or `iniPath`) and reads the settings. Without a stored
    // provider (no connection saved yet) the provider is the default SQLite database.
    explicit TDBConfiger(const QString& iniPath = QString());

    int providerIdx = SQLiteFile;
    bool defaultCon = true;
    QString mssqlServer;
    int mssqlPort = 1433;
    QString mssqlDb;
    QString mssqlUser;
    QString mssqlPw;
    QString jetfile;
    QString jetUser;
    QString jetPw;
    QString dipUrl;
    QString dipUser;
    QString pgServer;
    int pgPort = 5432;
    QString pgDb;
    QString pgUser;
    QString pgPw;
    // TLS: the sslmode libpq is given (empty: libpq's own default, "prefer") and the file of the
    // root certificates that verify-ca and verify-full check the server against; FreeTDS's
    // encryption setting for SQL Server (empty: FreeTDS's default).
    QString pgSslMode;
    QString pgSslRootCert;
    QString mssqlEncryption;
    bool smartConnect = false; // "采用智能连接" when OK was pressed; never stored

    // The connection string to try now: the default database, the one fetched for DIP, or the
    // one stored at the last save.
    QString GetConnectionString() const;
    // Writes every setting and the new stored connection string in one save of cfg.ini, and
    // registers or removes the SQL Server alias. False when cfg.ini could not be written
    // (ErrorString says why); the new settings then still count for this run.
    bool SaveSettings();
    QString ErrorString() const { return m_ini.ErrorString(); }

    // The alias of a SQL Server name in the FreeTDS file of the home folder: a section named
    // after the server with its host and port. `remove` deletes it. False when the file cannot
    // be written (the caller decides whether that matters).
    static bool RegisterServerAlias(const QString& server, const QString& port, bool remove,
                                    const QString& encryption = QString());

    static QString SqlServerConnectionString(const QString& user, const QString& password,
                                             const QString& database, const QString& server,
                                             const QString& encryption = QString());
    static QString SQLiteConnectionString(const QString& file);
    static QString PostgreSQLConnectionString(const QString& server, int port,
                                              const QString& database, const QString& user,
                                              const QString& password,
                                              const QString& sslMode = QString(),
                                              const QString& sslRootCert = QString());
    // The choices the dialog offers; the first, empty, leaves the driver's default.
    static QStringList PgSslModes();
    static QStringList MssqlEncryptions();
    static QString DipConnectionString(const QString& server, const QString& user,
                                       const QString& password, const QString& database);
    // The default database, created with the system's tables when it does not exist yet.
    // Raises EError when it cannot be created.
    static QString DefaultConnectionString();

    TIniFile& Ini() { return m_ini; }

private:
    QString ReadScrambled(const QString& key) const;
    void WriteScrambled(const QString& key, const QString& value);

    TIniFile m_ini;
};
