#pragma once

#include <QList>
#include <QMap>
#include <QString>

// The kinds of database the system can reach, told apart by the connection string's Provider.
enum class TDriverKind { SqlServer, SQLite, PostgreSQL, Jet, Unknown };

// Provider names as they stand in connection strings.
namespace ProviderNames {
inline const QString SqlServer = QStringLiteral("SQLOLEDB.1");
inline const QString SQLite = QStringLiteral("SQLite");
inline const QString PostgreSQL = QStringLiteral("PostgreSQL");
inline const QString Jet = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
} // namespace ProviderNames

// A parsed "key=value;key=value" connection string. Keys are matched without regard to case or
// surrounding blanks; a value may be put in double quotes to hold a semicolon.
class TConnectionString
{
public:
    TConnectionString() = default;
    explicit TConnectionString(const QString& text);

    QString Value(const QString& key) const;
    bool Has(const QString& key) const;
    TDriverKind Driver() const;
    QString Provider() const { return Value(QStringLiteral("Provider")); }
    QString DataSource() const { return Value(QStringLiteral("Data Source")); }
    QString Catalog() const { return Value(QStringLiteral("Initial Catalog")); }
    QString User() const { return Value(QStringLiteral("User ID")); }
    QString Password() const { return Value(QStringLiteral("Password")); }
    // The port given with "Port", or `fallback` when missing or not a number.
    int Port(int fallback) const;
    // Every key (as written, blanks trimmed) with its value, in their order, repeated keys too:
    // what is shown of a connection string must be cut exactly where the values are read.
    struct TPart {
        QString Key;
        QString Value;
    };
    const QList<TPart>& Parts() const { return m_parts; }

    static TDriverKind DriverOf(const QString& provider);
    // A value as it must stand after "key=" to read back unchanged: in double quotes (quotes
    // doubled) when it holds a semicolon or quote or starts or ends with a blank, which an
    // unquoted value loses.
    static QString Quoted(const QString& value);
    // Builds a connection string for a SQLite file.
    static QString ForSQLiteFile(const QString& path);

private:
    QMap<QString, QString> m_values; // lower-case key -> value
    QList<TPart> m_parts;
};

// The value of `key` as the status bar and the date rule read it: the text after the first
// occurrence of the key (case-sensitive) and the one character after it, up to the next ";".
// When no ";" follows, the result is empty.
QString ConnectionValueOf(const QString& connectionString, const QString& key);
