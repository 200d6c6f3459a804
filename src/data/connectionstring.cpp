/*
 * Parses "key=value;" text into an ordered list of parts, keeping each key as written, and into a
 * lower-case key map that keeps the first value of each key. Value, Has, Port and Driver all read
 * that map. Quoted produces text that the parser reads back as the same value. ConnectionValueOf
 * skips the parser and scans the raw text itself.
 */
#include "data/connectionstring.h"

TConnectionString::TConnectionString(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Each pass reads one "key=value" segment. Text after the last '=' that has no '=' of its own
    // is dropped.
    while (i < n) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            break;
        const QString written = text.mid(i, eq - i).trimmed();
        const QString key = written.toLower();
        qsizetype j = eq + 1;
        // Only plain spaces are skipped here, so a quote preceded by a tab does not start a quoted
        // value.
        while (j < n && text.at(j) == QLatin1Char(' '))
            ++j;
        QString value;
        if (j < n && text.at(j) == QLatin1Char('"')) {
            // Quoted value: "" stands for one quote.
            ++j;
            while (j < n) {
                if (text.at(j) == QLatin1Char('"')) {
                    if (j + 1 < n && text.at(j + 1) == QLatin1Char('"')) {
                        value += QLatin1Char('"');
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += text.at(j++);
            }
            // Anything between the closing quote and the next ';' is discarded.
            const qsizetype semi = text.indexOf(QLatin1Char(';'), j);
            i = semi < 0 ? n : semi + 1;
        } else {
            const qsizetype semi = text.indexOf(QLatin1Char(';'), j);
            // For example, "Port= 5432 ;" gives "5432". Without a ';' the value runs to the end of
            // the text.
            value = text.mid(j, semi < 0 ? -1 : semi - j).trimmed();
            i = semi < 0 ? n : semi + 1;
        }
        // A segment with an empty key, such as "=x", is skipped entirely.
        if (!key.isEmpty()) {
            m_parts.append({written, value});
            // With "Port=1;port=2", Parts keeps both segments but Value("Port") gives "1".
            if (!m_values.contains(key))
                m_values.insert(key, value);
        }
    }
}

QString TConnectionString::Value(const QString& key) const
{
    return m_values.value(key.toLower());
}

bool TConnectionString::Has(const QString& key) const
{
    return m_values.contains(key.toLower());
}

int TConnectionString::Port(int fallback) const
{
    bool ok = false;
    const int port = Value(QStringLiteral("Port")).toInt(&ok);
    // "Port=0", "Port=-5" and "Port=abc" all give the fallback.
    return ok && port > 0 ? port : fallback;
}

TDriverKind TConnectionString::DriverOf(const QString& provider)
{
    const QString p = provider.trimmed();
    // Matching a prefix lets "SQLOLEDB.1" match, while SQLite and PostgreSQL need the exact name.
    if (p.startsWith(QLatin1String("SQLOLEDB"), Qt::CaseInsensitive))
        return TDriverKind::SqlServer;
    if (p.compare(ProviderNames::SQLite, Qt::CaseInsensitive) == 0)
        return TDriverKind::SQLite;
    if (p.compare(ProviderNames::PostgreSQL, Qt::CaseInsensitive) == 0)
        return TDriverKind::PostgreSQL;
    if (p.startsWith(QLatin1String("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive))
        return TDriverKind::Jet;
    return TDriverKind::Unknown;
}

TDriverKind TConnectionString::Driver() const
{
    return DriverOf(Provider());
}

QString TConnectionString::Quoted(const QString& value)
{
    // The parser trims unquoted values, so a value with edge blanks must be quoted to survive.
    const bool blankAtEnd = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    if (!blankAtEnd && !value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')))
        return value;
    QString v = value;
    v.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

QString TConnectionString::ForSQLiteFile(const QString& path)
{
    return QStringLiteral("Provider=%1;Data Source=%2;").arg(ProviderNames::SQLite, Quoted(path));
}

QString ConnectionValueOf(const QString& connectionString, const QString& key)
{
    const qsizetype at = connectionString.indexOf(key, 0, Qt::CaseSensitive);
    if (at < 0 || key.isEmpty())
        return QString();
    // The +1 skips the '='. For "Data Source=a.db;" the result is "a.db", and for "Data
    // Source=a.db" it is empty.
    const QString rest = connectionString.mid(at + key.size() + 1);
    const qsizetype semi = rest.indexOf(QLatin1Char(';'));
    return semi < 0 ? QString() : rest.left(semi);
}
