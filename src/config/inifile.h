#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// A Windows-style INI file read and written key by key; each write goes to the file at once.
// Values are kept as the bytes that stand after "=", so scrambled values survive untouched. Texts
// are written as UTF-8 and read as UTF-8, or as GBK when a file from an older system is not UTF-8.
// A new file is readable by its owner only.
class TIniFile
{
public:
    explicit TIniFile(const QString& path);

    const QString& Path() const { return m_path; }
    bool Exists() const;

    QByteArray ReadBytes(const QString& section, const QString& key, const QByteArray& def) const;
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // A whole number; the default when the key is missing or its text is not one.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    // True for any whole number other than 0.
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    bool HasSection(const QString& section) const;

    // Each write stores the file; false when it cannot be written.
    bool WriteBytes(const QString& section, const QString& key, const QByteArray& value);
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);
    bool WriteBool(const QString& section, const QString& key, bool value);
    bool EraseSection(const QString& section);

private:
    struct TLine {
        QByteArray text;
    };
    void Load() const;
    bool Save() const;
    // Index of the section header line, -1 when missing.
    int FindSection(const QByteArray& section) const;
    int FindKey(int sectionLine, const QByteArray& key) const;

    QString m_path;
    mutable std::vector<QByteArray> m_lines;
};
