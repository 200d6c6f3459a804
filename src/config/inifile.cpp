/*
 * Implements TIniFile on a list of raw lines. Every read reloads the file into m_lines and replays
 * the held changes onto it, so the list is rebuilt on each call rather than kept. Writes become
 * TChange records in m_held, and Change saves at once unless an update is open. Save reloads the
 * file, applies the held changes, writes through QSaveFile only when the lines differ, and clears
 * m_held on success. Section and key names match without regard to case or surrounding blanks.
 */
#include "config/inifile.h"

#include "config/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Names are compared as UTF-8 bytes, so a name written in GBK by an older system matches only when
// it is plain ASCII.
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

bool TIniFile::Readable() const
{
    Load();
    return !m_unreadable;
}

void TIniFile::LoadFile() const
{
    m_lines.clear();
    m_unreadable = false;
    m_readError.clear();
    QFile file(m_path);
    // A missing file gives no lines and counts as readable.
    if (file.exists()) {
        QByteArray data;
        if (file.open(QIODevice::ReadOnly))
            data = file.readAll();
        // A file that exists but fails to open or read is marked unreadable and treated as empty;
        // Save checks that flag before writing anything.
        if (!file.isOpen() || file.error() != QFileDevice::NoError) {
            m_unreadable = true;
            m_readError = file.errorString();
            data.clear();
        }
        // A leading UTF-8 byte-order mark is removed so that the first line can parse as a section
        // header.
        if (data.startsWith("\xEF\xBB\xBF"))
            data.remove(0, 3);
        for (QByteArray line : data.split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            m_lines.push_back(line);
        }
        // Trailing empty lines are dropped, so the CR LF Save puts after the last line does not
        // add a blank line on each save.
        while (!m_lines.empty() && m_lines.back().isEmpty())
            m_lines.pop_back();
    }
}

void TIniFile::Load() const
{
    LoadFile();
    // Held changes are replayed in the order they were made, on top of whatever the file holds on
    // disk now.
    for (const TChange& change : m_held)
        Apply(change);
}

QString TIniFile::ReadError() const
{
    // LoadFile rather than Load, since only the state on disk decides readability.
    LoadFile();
    if (!m_unreadable)
        return QString();
    return QStringLiteral("无法读取配置文件 %1(%2)。")
        .arg(QDir::toNativeSeparators(m_path), m_readError);
}

bool TIniFile::Save()
{
    const QString unreadable = ReadError(); // loads the file
    if (!unreadable.isEmpty()) {
        m_error = unreadable + QStringLiteral("为免丢失其中的设置,没有改写它。");
        return false;
    }
    // Comparing with the state on disk means that writing a value the file already holds leaves
    // the file untouched.
    const std::vector<QByteArray> before = m_lines;
    for (const TChange& change : m_held)
        Apply(change);
    if (m_lines == before) {
        // Nothing changes: the file (or its absence) stays as it is.
        m_error.clear();
        m_held.clear();
        return true;
    }
    const bool isNew = !Exists();
    QSaveFile file(m_path);
    bool written = file.open(QIODevice::WriteOnly);
    // A new file is its owner's alone before the first (scrambled) password goes into it.
    if (written && isNew)
        written = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const QByteArray& line : m_lines) {
        if (!written)
            break;
        // Every line, the last included, ends with CR LF; a short write stops the loop and leads
        // to the failure branch.
        written = file.write(line + "\r\n") == line.size() + 2;
    }
    if (!written || !file.commit()) {
        m_error = QStringLiteral("无法写入配置文件 %1(%2)。")
                      .arg(QDir::toNativeSeparators(m_path), file.errorString());
        // The held changes stay in m_held on failure, so later reads and saves still include them.
        file.cancelWriting();
        return false;
    }
    m_error.clear();
    m_held.clear();
    return true;
}

int TIniFile::FindSection(const QByteArray& section) const
{
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const QByteArray t = m_lines[size_t(i)].trimmed();
        // The name inside the brackets is trimmed as well, so "[ Db ]" matches "db"; the first
        // matching header wins.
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
        // A line starting with "=" (eq 0) has no key and is skipped; the search stops at the next
        // header.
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

bool TIniFile::HasKey(const QString& section, const QString& key) const
{
    Load();
    const int s = FindSection(Name(section));
    return s >= 0 && FindKey(s, Name(key)) >= 0;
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
    // The value is everything after the first "=", untrimmed: the line "k = v" gives " v" for the
    // key "k".
    return line.mid(line.indexOf('=') + 1);
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    // The sentinel default tells a missing key apart from one whose value is empty.
    const QByteArray missing("\x01missing");
    const QByteArray bytes = ReadBytes(section, key, missing);
    if (bytes == missing)
        return def;
    return Gbk::IsUtf8(bytes) ? QString::fromUtf8(bytes) : Gbk::Decode(bytes);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    bool ok = false;
    // A missing key gives empty bytes, which fail toInt, so def comes back; blanks around the
    // number are ignored.
    const int value = ReadBytes(section, key, QByteArray()).trimmed().toInt(&ok);
    return ok ? value : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    // def is passed as 1 or 0, so a missing or non-numeric key returns def itself.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::Apply(const TChange& change) const
{
    int s = FindSection(change.section);
    // Erasing removes the header and every line up to the next header, blank lines included; a
    // missing section is left alone.
    if (change.eraseSection) {
        if (s < 0)
            return;
        int end = s + 1;
        while (end < int(m_lines.size()) && !m_lines[size_t(end)].trimmed().startsWith('['))
            ++end;
        m_lines.erase(m_lines.begin() + s, m_lines.begin() + end);
        return;
    }
    if (s < 0) {
        // A new section goes at the end, after a blank separator line unless the list is empty or
        // already ends blank.
        if (!m_lines.empty() && !m_lines.back().isEmpty())
            m_lines.push_back(QByteArray());
        m_lines.push_back('[' + change.section + ']');
        s = int(m_lines.size()) - 1;
    }
    const QByteArray line = change.key + '=' + change.value;
    const int at = FindKey(s, change.key);
    if (at >= 0) {
        // An existing key line is replaced whole, so its original spacing around "=" is lost.
        m_lines[size_t(at)] = line;
        return;
    }
    // After the section's last key, before any blank lines that end it.
    int end = s + 1;
    while (end < int(m_lines.size()) && !m_lines[size_t(end)].trimmed().startsWith('['))
        ++end;
    while (end > s + 1 && m_lines[size_t(end - 1)].trimmed().isEmpty())
        --end;
    m_lines.insert(m_lines.begin() + end, line);
}

bool TIniFile::Change(TChange change)
{
    m_held.push_back(std::move(change));
    // During an update every write reports success; failures show only when UpdateFile saves.
    return m_updating || Save();
}

bool TIniFile::WriteBytes(const QString& section, const QString& key, const QByteArray& value)
{
    return Change({Name(section), Name(key), value, false});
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
    return Change({Name(section), QByteArray(), QByteArray(), true});
}

void TIniFile::BeginUpdate()
{
    m_updating = true;
}

bool TIniFile::UpdateFile()
{
    m_updating = false;
    // With nothing held, nothing is saved and the file is not read.
    return m_held.empty() || Save();
}
