// cfg.ini: a file an administrator may have edited by hand, then the connection dialog's save.
// The input is the file as found, then (after NUL bytes) the values typed into the dialog.
// Every value saved, scrambled ones included, reads back as typed; every other key of the file
// reads as it did before.

#include "fuzzing.h"

#include "config/dbconfiger.h"
#include "config/inifile.h"
#include "data/connectionstring.h"

#include <QFile>

namespace {

// Writes the first NUL-separated piece of the input as cfg.ini and notes the value of every key
// that a plain line-by-line reading finds. It then fills a TDBConfiger from the other pieces and
// saves it over that file. A second TDBConfiger reads the file back, and each string and number
// saved must match. For the SQLite file and PostgreSQL providers, the stored connection string
// must name the typed source. Every key outside the [db] keys in SavedKeys must read as before,
// and inputs whose typed values hold control characters are dropped before anything is written.
struct TEntry {
    QByteArray section, key;
};

// The keys the file holds, read the plain way: "[section]" lines and "key=" lines below them.
QList<TEntry> EntriesOf(const QByteArray& file)
{
    QList<TEntry> entries;
    QByteArray section;
    // Lines end at LF, and a CR left before it is dropped, so a CRLF file gives the same keys as
    // an LF one.
    for (QByteArray line : file.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray t = line.trimmed();
        // Only the trimmed line is tested for a header, so "  [db]  " opens section "db". "[]"
        // opens the empty section, which also holds any keys above the first header.
        if (t.startsWith('[') && t.endsWith(']') && t.size() >= 2) {
            section = t.mid(1, t.size() - 2);
            continue;
        }
        // eq > 0 skips lines with no '=' and lines that start with one. The key is the untrimmed
        // text before the first '=', so leading spaces stay part of it, and a repeated key gives a
        // repeated entry.
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            entries << TEntry{section, line.left(eq)};
    }
    return entries;
}

// A value typed into a one-line field: no line breaks or other control characters.
bool Typable(const QString& s)
{
    // Tab, CR, LF and DEL each make a value untypable, while an empty value passes.
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

// These are the [db] keys the save may write, so their values are left out of the untouched check;
// Saved matches them without case.
const char* const SavedKeys[] = {"mssqlServer", "mssqlPort", "mssqlDb", "mssqlUser", "mssqlPw",
                                 "jetfile", "jetUser", "jetPw", "dipUrl", "dipUser", "pgServer",
                                 "pgPort", "pgDb", "pgUser", "pgPw", "providerIdx", "defaultCon",
                                 "ConnStr"};

bool Saved(const TEntry& e)
{
    // Both sides are trimmed and compared without case: a header "[ DB ]" gives section " DB ",
    // which still counts as db.
    if (e.section.trimmed().compare("db", Qt::CaseInsensitive) != 0)
        return false;
    for (const char* key : SavedKeys)
        if (e.key.trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::StartApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Piece 0 is the file and pieces 1 to 10 are the typed values; typed[0] to typed[9] are all
    // read below.
    const QList<QByteArray> pieces = Fuzz::Pieces(data, size, 11);
    QStringList typed;
    for (qsizetype i = 1; i < pieces.size(); ++i)
        typed << QString::fromUtf8(pieces[i]);
    for (const QString& value : typed)
        if (!Typable(value))
            return 0;

    const QString path = Fuzz::ScratchFolder() + QStringLiteral("/cfg.ini");
    // A file from an earlier run is removed first, and a failed write ends the run as broken
    // rather than as a finding.
    QFile::remove(path);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(pieces[0]) != pieces[0].size())
            Fuzz::Broken("scratch file written", path);
    }
    const QList<TEntry> entries = EntriesOf(pieces[0]);
    QList<QByteArray> before;
    {
        // Values are read before the save, in the order of entries, so before[i] pairs with
        // entries[i] at the end. The scope closes this reader before the file is rewritten.
        const TIniFile ini(path);
        for (const TEntry& e : entries)
            before << ini.ReadBytes(QString::fromUtf8(e.section), QString::fromUtf8(e.key), "\x01none");
    }

    TDBConfiger saved(path);
    // The provider follows the file length: a 10-byte file gives 10 % 3 = 1, which is PostgreSQL.
    const int provider = int(pieces[0].size() % 3);
    saved.providerIdx = provider == 0 ? TDBConfiger::SQLiteFile
                                      : provider == 1 ? TDBConfiger::PostgreSQL : TDBConfiger::Dip;
    saved.defaultCon = false;
    saved.mssqlServer = typed[0];
    saved.mssqlDb = typed[1];
    saved.mssqlUser = typed[2];
    saved.mssqlPw = typed[3];
    saved.jetfile = typed[4];
    saved.jetPw = typed[5];
    saved.dipUrl = typed[6];
    saved.pgServer = typed[7];
    saved.pgUser = typed[8];
    saved.pgPw = typed[9];
    saved.pgDb = typed[0] + typed[9];
    saved.jetUser = typed[3] + typed[5];
    saved.dipUser = typed[2];
    // qChecksum yields 0 to 65535 and pgPort is the negated input size, for example -40 for 40
    // bytes, so both positive and negative numbers must round-trip.
    saved.mssqlPort = int(qChecksum(pieces[0]));
    saved.pgPort = -int(size);
    Fuzz::Require(saved.SaveSettings(), "the settings are saved", saved.ErrorString());

    const QString detail = QStringLiteral("file before:\n%1\nfile after:\n%2")
                               .arg(Fuzz::Shown(pieces[0]), Fuzz::Shown([&] {
                                        QFile f(path);
                                        f.open(QIODevice::ReadOnly);
                                        return f.readAll();
                                    }()));
    // A fresh configer reads from the file, so every comparison goes through the saved text rather
    // than the object in memory.
    const TDBConfiger read(path);
    const struct {
        const char* name;
        QString written, back;
    } strings[] = {
        {"mssqlServer", saved.mssqlServer, read.mssqlServer}, {"mssqlDb", saved.mssqlDb, read.mssqlDb},
        {"mssqlUser", saved.mssqlUser, read.mssqlUser},       {"mssqlPw", saved.mssqlPw, read.mssqlPw},
        {"jetfile", saved.jetfile, read.jetfile},             {"jetUser", saved.jetUser, read.jetUser},
        {"jetPw", saved.jetPw, read.jetPw},                   {"dipUrl", saved.dipUrl, read.dipUrl},
        {"dipUser", saved.dipUser, read.dipUser},             {"pgServer", saved.pgServer, read.pgServer},
        {"pgDb", saved.pgDb, read.pgDb},                      {"pgUser", saved.pgUser, read.pgUser},
        {"pgPw", saved.pgPw, read.pgPw},
    };
    for (const auto& s : strings)
        Fuzz::Require(s.back == s.written, "a saved value reads back",
                      QStringLiteral("key %1\nwritten %2\nread %3\n")
                              .arg(s.name, Fuzz::Shown(s.written), Fuzz::Shown(s.back)) + detail);
    Fuzz::Require(read.providerIdx == saved.providerIdx && read.defaultCon == saved.defaultCon &&
                      read.mssqlPort == saved.mssqlPort && read.pgPort == saved.pgPort,
                  "saved numbers read back", detail);
    // Dip is left out of this check. For the other two providers, the data source must be jetfile
    // or pgServer exactly as typed.
    if (saved.providerIdx != TDBConfiger::Dip) {
        const TConnectionString connection(read.GetConnectionString());
        const QString expected = saved.providerIdx == TDBConfiger::SQLiteFile ? saved.jetfile : saved.pgServer;
        Fuzz::Require(connection.DataSource() == expected, "the stored connection names the server",
                      QStringLiteral("data source %1\nexpected %2\n")
                              .arg(Fuzz::Shown(connection.DataSource()), Fuzz::Shown(expected)) + detail);
    }

    const TIniFile ini(path);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (Saved(entries[i]))
            continue;
        // The same default as before is passed, so a key the reader cannot find compares equal as
        // long as it is still not found.
        const QByteArray after = ini.ReadBytes(QString::fromUtf8(entries[i].section),
                                               QString::fromUtf8(entries[i].key), "\x01none");
        Fuzz::Require(after == before[i], "another key is untouched",
                      QStringLiteral("[%1] %2\nbefore %3\nafter %4\n")
                              .arg(Fuzz::Shown(entries[i].section), Fuzz::Shown(entries[i].key),
                                   Fuzz::Shown(before[i]), Fuzz::Shown(after)) + detail);
    }
    return 0;
}
