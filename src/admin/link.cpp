/*
 * Reads, writes and opens the entries of the tools menu held in the link table. Load fills a TLink
 * and keeps a snapshot of the stored values in m_read. Update and Delete add a condition built
 * from that snapshot, so their statement reaches the row only while it still holds what was read.
 * Launch decides how an entry would open without opening it. Run reports a missing or unopenable
 * target, and otherwise hands the launch to the opener set by SetLinkOpener, or to the desktop
 * when none is set. TLinkSet is a record set over all rows for list views.
 */
#include "admin/link.h"

#include "data/errors.h"
#include "data/messages.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// A function-local static, so it exists on first use whatever the order of static initialisation;
// it is empty until SetLinkOpener gives it a function.
TLinkOpener& Opener()
{
    static TLinkOpener opener;
    return opener;
}

// Run rules out Missing before calling this, and Missing falls through to false anyway.
bool OpenOnDesktop(const TLinkLaunch& launch)
{
    switch (launch.kind) {
    case TLinkLaunch::Url:
        return QDesktopServices::openUrl(QUrl::fromUserInput(launch.target));
    case TLinkLaunch::Document:
        return QDesktopServices::openUrl(QUrl::fromLocalFile(launch.target));
    case TLinkLaunch::Program:
        // An argument list and no shell: nothing in the stored parameters can become a command.
        return QProcess::startDetached(launch.target, launch.arguments);
    case TLinkLaunch::Missing:
        break;
    }
    return false;
}

// Id must stay the first parameter, because Insert removes the first entry to let the database
// assign the Id.
TDBParameters Params(const TLink& link)
{
    return {MakeParam(QStringLiteral("Id"), link.Id),
            MakeParam(QStringLiteral("GroupId"), link.GroupId),
            MakeParam(QStringLiteral("Title"), link.Title),
            MakeParam(QStringLiteral("lpFile"), link.lpFile),
            MakeParam(QStringLiteral("lpParameters"), link.lpParameters),
            MakeParam(QStringLiteral("Note"), link.Note)};
}

} // namespace

void SetLinkOpener(TLinkOpener opener)
{
    Opener() = std::move(opener);
}

bool TLink::Load(int id)
{
    TRecordSet& rs = SharedRecordSet();
    // Anything but exactly one row counts as not found; the members are set only after this check,
    // so a failed Load leaves them as they were.
    if (rs.Open(QStringLiteral("select * from link where Id=:Id"), {MakeParam(QStringLiteral("Id"), id)}) != 1)
        return false;
    Id = int(rs.FieldByName(QStringLiteral("Id"))->AsInteger());
    GroupId = int(rs.FieldByName(QStringLiteral("GroupId"))->AsInteger());
    Title = rs.FieldByName(QStringLiteral("Title"))->AsString();
    lpFile = rs.FieldByName(QStringLiteral("lpFile"))->AsString();
    lpParameters = rs.FieldByName(QStringLiteral("lpParameters"))->AsString();
    Note = rs.FieldByName(QStringLiteral("Note"))->AsString();
    // As stored, nulls included: the members cannot tell a null group from group 0.
    m_read = Stored();
    for (TReadValue& v : m_read)
        v.Value = rs.FieldByName(v.Column)->Value();
    return true;
}

// The columns that Update and Delete compare against the row. Id is not among them, since it
// already keys the where clause. Load overwrites each Value with the raw field, and after Update
// the member values just written stand in.
TReadValues TLink::Stored() const
{
    return {{QStringLiteral("GroupId"), TFieldKind::Integer, GroupId},
            {QStringLiteral("Title"), TFieldKind::WideString, Title},
            {QStringLiteral("lpFile"), TFieldKind::WideString, lpFile},
            {QStringLiteral("lpParameters"), TFieldKind::WideString, lpParameters},
            {QStringLiteral("Note"), TFieldKind::WideString, Note}};
}

void TLink::CheckWidths() const
{
    // Lengths are counted in QString UTF-16 units: a 101-unit Title throws before any SQL runs,
    // and the column name travels with the error.
    for (const auto& [value, caption, column, width] :
         {std::tuple{&Title, "标题", "Title", 100}, std::tuple{&lpFile, "文件地址", "lpFile", 255},
          std::tuple{&lpParameters, "网址", "lpParameters", 255}, std::tuple{&Note, "描述", "Note", 255}}) {
        if (value->size() > width)
            throw EError(QStringLiteral("\"%1\" 最多只能有 %2 个字符。").arg(QString::fromUtf8(caption)).arg(width),
                         QString::fromLatin1(column));
    }
}

void TLink::Insert()
{
    CheckWidths();
    TDBParameters params = Params(*this);
    params.removeFirst(); // the database gives the Id
    TDatabase::Instance().Execute(
        QStringLiteral("insert into link(GroupId,Title,lpFile,lpParameters,[Note])"
                       "values(:GroupId,:Title,:lpFile,:lpParameters,:Note)"),
        params);
}

void TLink::Update()
{
    CheckWidths();
    TDatabase& db = TDatabase::Instance();
    TDBParameters params = Params(*this);
    QString sql = QStringLiteral("update link set GroupId=:GroupId,Title=:Title,lpFile=:lpFile,"
                                 "lpParameters=:lpParameters,[Note]=:Note where Id=:Id");
    // An empty snapshot means the entry was never loaded, so the update then matches on Id alone.
    if (!m_read.isEmpty())
        sql += QStringLiteral(" and ") + UnchangedCondition(db, m_read, params);
    ExecuteForOneRow(db, sql, params);
    // The snapshot becomes the values just written, so a later Update or Delete from this object
    // compares against them.
    m_read = Stored();
}

void TLink::Delete() const
{
    TDatabase& db = TDatabase::Instance();
    TDBParameters params{MakeParam(QStringLiteral("Id"), Id)};
    QString sql = QStringLiteral("delete from link where Id=:Id");
    // As in Update, an entry that was never loaded is deleted by Id alone.
    if (!m_read.isEmpty())
        sql += QStringLiteral(" and ") + UnchangedCondition(db, m_read, params);
    ExecuteForOneRow(db, sql, params);
}

// A program is a compiled one or a script; on Windows-formatted mounts every file carries the
// execute bit, and a document there must still open with its own program.
static bool IsProgramFile(const QString& path)
{
    // A file that cannot be read is not treated as a program, so it is opened as a document.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    // These are the first bytes of an ELF binary or of a script with an interpreter line.
    return head.startsWith("\x7f""ELF") || head.startsWith("#!");
}

TLinkLaunch TLink::Launch() const
{
    // For a web link the address is kept in lpParameters, not in lpFile.
    if (IsWebLink())
        return {TLinkLaunch::Url, lpParameters.trimmed(), {}};
    QString path = lpFile.trimmed();
    QFileInfo info(path);
    // A bare program name ("gedit") is looked for on the search path, as a shell would.
    if (!info.exists() && !path.isEmpty() && !path.contains(QLatin1Char('/')) && !path.contains(QLatin1Char('\\'))) {
        const QString found = QStandardPaths::findExecutable(path);
        if (!found.isEmpty())
            info.setFile(found);
    }
    if (path.isEmpty() || !info.exists())
        return {TLinkLaunch::Missing, lpFile, {}};
    // All three tests must pass. A .txt file carrying the execute bit fails IsProgramFile and
    // opens as a document. splitCommand honours quotes, so the parameters "a b" c become two
    // arguments.
    if (info.isFile() && info.isExecutable() && IsProgramFile(info.absoluteFilePath()))
        return {TLinkLaunch::Program, info.absoluteFilePath(), QProcess::splitCommand(lpParameters)};
    return {TLinkLaunch::Document, info.absoluteFilePath(), {}};
}

bool TLink::Run() const
{
    const TLinkLaunch launch = Launch();
    if (launch.kind == TLinkLaunch::Missing) {
        ShowInfo(QStringLiteral("文件 %1 不存在,无法打开“%2”。").arg(launch.target, Title));
        return false;
    }
    // A test's opener, whenever one is set, takes the place of the desktop entirely.
    const bool opened = Opener() ? Opener()(launch) : OpenOnDesktop(launch);
    if (!opened)
        ShowInfo(launch.kind == TLinkLaunch::Url
                     ? QStringLiteral("无法打开网址 %1。").arg(launch.target)
                     : QStringLiteral("无法打开 %1。").arg(QDir::toNativeSeparators(launch.target)));
    return opened;
}

TLinkSet::TLinkSet(TDatabase* database, QObject* parent) : TRecordSet(database, parent)
{
    // The widths given match those CheckWidths enforces (100 for Title, 255 for the others).
    // GroupId is selected, but no field member is kept for it.
    IdField = AddField(TFieldKind::Integer, QStringLiteral("Id"), QStringLiteral("Id"), false);
    TitleField = AddField(TFieldKind::WideString, QStringLiteral("Title"), QStringLiteral("标题"), true, 100);
    FileField = AddField(TFieldKind::WideString, QStringLiteral("lpFile"), QStringLiteral("文件"), true, 255);
    ParametersField =
        AddField(TFieldKind::WideString, QStringLiteral("lpParameters"), QStringLiteral("参数"), true, 255);
    NoteField = AddField(TFieldKind::WideString, QStringLiteral("Note"), QStringLiteral("说明"), true, 255);
    Open(QStringLiteral("select Id,GroupId,Title,lpFile,lpParameters,Note from link order by Id"));
}
