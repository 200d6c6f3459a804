#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// A Windows-style INI file. Values are kept as the bytes that stand after "=", so scrambled values
// survive untouched. Texts are written as UTF-8 and read as UTF-8, or as GBK when a file from an
// older system is not UTF-8. A new file is readable by its owner only.
//
// Every read sees the file as it is now, with the changes this object still holds. A write goes to
// the file at once, unless an update is open (BeginUpdate): then the changes are held and
// UpdateFile stores them all in one save. A save writes a temporary file and renames it into
// place, so the file is never left half written; a file that exists but cannot be read is never
// written over, since that would lose every setting it holds.
class TIniFile
{
public:
    explicit TIniFile(const QString& path);

    const QString& Path() const { return m_path; }
    bool Exists() const;
    // False when the file exists but cannot be read; reads then give their defaults.
    bool Readable() const;
    // Why the last save failed, in words for the user; empty when it did not.
    const QString& ErrorString() const { return m_error; }
    // Why the file cannot be read, in words for the user; empty when it can.
    QString ReadError() const;

    QByteArray ReadBytes(const QString& section, const QString& key, const QByteArray& def) const;
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // A whole number; the default when the key is missing or its text is not one.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    // True for any whole number other than 0.
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    bool HasSection(const QString& section) const;
    bool HasKey(const QString& section, const QString& key) const;

    // Each write stores the file (false when that fails, see ErrorString), or is held while an
    // update is open.
    bool WriteBytes(const QString& section, const QString& key, const QByteArray& value);
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);
    bool WriteBool(const QString& section, const QString& key, bool value);
    bool EraseSection(const QString& section);

    // Holds the writes that follow until UpdateFile.
    void BeginUpdate();
    // Stores every held change in one save and ends the update. On failure the changes stay held
    // (reads still see them) and ErrorString says why.
    bool UpdateFile();

private:
    struct TChange {
        QByteArray section;
        QByteArray key;
        QByteArray value;
        bool eraseSection = false;
    };
    // Reads the file into m_lines; Load also replays the held changes on it.
    void LoadFile() const;
    void Load() const;
    bool Save();
    bool Change(TChange change);
    void Apply(const TChange& change) const;
    // Index of the section header line, -1 when missing.
    int FindSection(const QByteArray& section) const;
    int FindKey(int sectionLine, const QByteArray& key) const;

    QString m_path;
    mutable std::vector<QByteArray> m_lines;
    mutable bool m_unreadable = false;
    mutable QString m_readError;
    QString m_error;
    std::vector<TChange> m_held;
    bool m_updating = false;
};
