/*
 * Reads the Id and Title of every report in one group, sorted by title, into two declared fields.
 */
#include "reports/repset.h"

TRepSet::TRepSet(TDatabase* database, QObject* parent) : TRecordSet(database, parent)
{
    IdFld = AddField(TFieldKind::Integer, QStringLiteral("Id"), QStringLiteral("Id"), true);
    TitleFld = AddField(TFieldKind::String, QStringLiteral("Title"), QStringLiteral("标题"), true);
}

void TRepSet::OpenGroup(int groupId)
{
    // The group id is passed as a bound parameter rather than spliced into the text.
    Open(QStringLiteral("select Id,Title from report where GrpId=:GroupId order by Title"),
         {MakeParam(QStringLiteral("GroupId"), groupId)});
}
