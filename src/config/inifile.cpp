#include "config/inifile.h"

#include "config/gbk.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QByteArray Name(const QString& s)
{
    return s.toUtf8();
}

bool SameName(const QByteArray& a, const QByteArray& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

TIniFile::TIniFile(const QString& path) : m_path(path) {}

bool TIniFile::Exists() const
{
    return QFileInfo::exists(m_path);
}

void TIniFile::Load() const
{
    m_lines.clear();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray data = file.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    for (QByteArray line : data.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        m_lines.push_back(line);
    }
    while (!m_lines.empty() && m_lines.back().isEmpty())
        m_lines.pop_back();
}

bool TIniFile::Save() const
{
    const bool isNew = !Exists();
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QByteArray& line : m_lines)
        file.write(line + "\r\n");
    if (isNew)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.commit();
}

int TIniFile::FindSection(const QByteArray& section) const
{
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const QByteArray t = m_lines[size_t(i)].trimmed();
        if (t.startsWith('[') && t.endsWith(']') && SameName(t.mid(1, t.size() - 2), section))
            return i;
    }
    return -1;
}

int TIniFile::FindKey(int sectionLine, const QByteArray& key) const
{
    for (int i = sectionLine + 1; i < int(m_lines.size()); ++i) {
        const QByteArray& line = m_lines[size_t(i)];
        const QByteArray t = line.trimmed();
        if (t.startsWith('['))
            break;
        const int eq = int(line.indexOf('='));
        if (eq > 0 && SameName(line.left(eq), key))
            return i;
    }
    return -1;
}

bool TIniFile::HasSection(const QString& section) const
{
    Load();
    return FindSection(Name(section)) >= 0;
}

QByteArray TIniFile::ReadBytes(const QString& section, const QString& key,
                               const QByteArray& def) const
{
    Load();
    const int s = FindSection(Name(section));
    if (s < 0)
        return def;
    const int k = FindKey(s, Name(key));
    if (k < 0)
        return def;
    const QByteArray& line = m_lines[size_t(k)];
    return line.mid(line.indexOf('=') + 1);
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const QByteArray missing("\x01missing");
    const QByteArray bytes = ReadBytes(section, key, missing);
    if (bytes == missing)
        return def;
    return Gbk::IsUtf8(bytes) ? QString::fromUtf8(bytes) : Gbk::Decode(bytes);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    bool ok = false;
    const int value = ReadBytes(section, key, QByteArray()).trimmed().toInt(&ok);
    return ok ? value : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::WriteBytes(const QString& section, const QString& key, const QByteArray& value)
{
    Load();
    const QByteArray sec = Name(section), k = Name(key);
    int s = FindSection(sec);
    if (s < 0) {
        if (!m_lines.empty() && !m_lines.back().isEmpty())
            m_lines.push_back(QByteArray());
        m_lines.push_back('[' + sec + ']');
        s = int(m_lines.size()) - 1;
    }
    const QByteArray line = k + '=' + value;
    const int at = FindKey(s, k);
    if (at >= 0) {
        m_lines[size_t(at)] = line;
    } else {
        // After the section's last key, before any blank lines that end it.
        int end = s + 1;
        while (end < int(m_lines.size()) && !m_lines[size_t(end)].trimmed().startsWith('['))
            ++end;
        while (end > s + 1 && m_lines[size_t(end - 1)].trimmed().isEmpty())
            --end;
        m_lines.insert(m_lines.begin() + end, line);
    }
    return Save();
}

bool TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    return WriteBytes(section, key, value.toUtf8());
}

bool TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    return WriteBytes(section, key, QByteArray::number(value));
}

bool TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    return WriteBytes(section, key, value ? "1" : "0");
}

bool TIniFile::EraseSection(const QString& section)
{
    Load();
    const int s = FindSection(Name(section));
    if (s < 0)
        return true;
    int end = s + 1;
    while (end < int(m_lines.size()) && !m_lines[size_t(end)].trimmed().startsWith('['))
        ++end;
    m_lines.erase(m_lines.begin() + s, m_lines.begin() + end);
    return Save();
}
