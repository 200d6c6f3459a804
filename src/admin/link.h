#pragma once

#include "data/recordset.h"
#include "data/rowcheck.h"

#include <QString>
#include <QStringList>
#include <functional>

// How an entry of the tools menu is to be opened on this desktop.
struct TLinkLaunch
{
    enum Kind {
        Url,      // an address, in the desktop's browser
        Document, // a file, with the program the desktop associates with it
        Program,  // an executable file, started with the parameters as its arguments
        Missing,  // a file that is not there (often a path the old Windows system stored)
    };
    Kind kind = Missing;
    QString target;
    QStringList arguments;
};

// One entry of the tools menu: a row of the link table.
class TLink
{
public:
    // The file name the old system stored for a web link; compared case-sensitively, as it
    // always was, so "iexplore.exe" is an ordinary file.
    static inline const QString WebLinkFile = QStringLiteral("IEXPLORE.EXE");

    int Id = -1; // -1 until stored; the database gives the Id
    int GroupId = 0;
    QString Title;
    QString lpFile;
    QString lpParameters;
    QString Note;

    bool IsWebLink() const { return lpFile == WebLinkFile; }

    // Reads the entry `id`; false, and the object unchanged, when it is not there (deleted at
    // another workstation, say).
    bool Load(int id);
    // Raise EError for a text too long for its column (before the server sees it, so every server
    // refuses alike) and EDatabaseError for a refused statement. Update and Delete raise
    // EStaleRow, writing nothing, when the entry is no longer as it was read.
    void Insert();
    void Update();
    void Delete() const;

    // What Run does, without doing it.
    TLinkLaunch Launch() const;
    // Opens the entry; a file that is missing, or that nothing could open, is reported in a
    // message box. False when nothing was opened.
    bool Run() const;

private:
    void CheckWidths() const;
    TReadValues Stored() const;

    TReadValues m_read; // the entry as read or last written
};

// Tests replace what actually opens an address, a document or a program; the opener returns
// whether it succeeded. An empty opener restores the desktop's.
using TLinkOpener = std::function<bool(const TLinkLaunch&)>;
void SetLinkOpener(TLinkOpener opener);

// Every entry of the tools menu, in Id order.
class TLinkSet : public TRecordSet
{
    Q_OBJECT
public:
    explicit TLinkSet(TDatabase* database = nullptr, QObject* parent = nullptr);

    TField* IdField;
    TField* TitleField;
    TField* FileField;
    TField* ParametersField;
    TField* NoteField;
};
