/*
 * Keeps the backup plan, held in the single row of the backup table, in step with the database,
 * and decides whether a backup is due. The decision uses the plan's type, whether this is the
 * exit, today's date and whether a backup of today already exists. Save stores the directory in
 * normalised form, so what Load reads back always ends with a separator unless it is empty.
 */
#include "admin/backupplan.h"

#include "data/database.h"
#include "data/recordset.h"

#include <QRegularExpression>

void TBackupPlan::Load(TDatabase& database)
{
    TRecordSet rs(&database);
    // An empty table reads as plan None with no directory, the same as a plan never set.
    if (rs.Open(QStringLiteral("select * from [backup]")) < 1) {
        TypeId = None;
        BackDir.clear();
        return;
    }
    TypeId = int(rs.FieldByName(QStringLiteral("TypeId"))->AsInteger());
    BackDir = rs.FieldByName(QStringLiteral("BackDir"))->AsString();
}

void TBackupPlan::Save(TDatabase& database) const
{
    database.Execute(QStringLiteral("update [backup] set TypeId=:TypeId, BackDir=:BackDir"),
                     {MakeParam(QStringLiteral("TypeId"), TypeId),
                      MakeParam(QStringLiteral("BackDir"), NormaliseDir(BackDir))});
}

QString TBackupPlan::NormaliseDir(const QString& dir)
{
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\')))
        return dir;
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    // A text counts as Windows only if it has no slash at all. For example, "D:\bak" becomes
    // "D:\bak\", "/srv/bak" becomes "/srv/bak/", and "bak" with neither separator becomes "bak/".
    const bool windows = !dir.contains(QLatin1Char('/'))
                         && (dir.contains(QLatin1Char('\\')) || drive.match(dir).hasMatch());
    return dir + (windows ? QLatin1Char('\\') : QLatin1Char('/'));
}

bool TBackupPlan::IsDue(int typeId, bool atExit, const QDate& today, bool todaysBackupExists)
{
    switch (typeId) {
    // The exit plan is due at every exit, however many backups today has. The weekly and monthly
    // plans are due only at start-up or exit on their day, and only while no backup of that day
    // exists.
    case AtExit:
        return atExit;
    case Mondays:
        return today.dayOfWeek() == Qt::Monday && !todaysBackupExists;
    case FirstOfMonth:
        return today.day() == 1 && !todaysBackupExists;
    default:
        return false;
    }
}
