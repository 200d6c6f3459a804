#pragma once

#include <QDate>
#include <QString>

class TDatabase;

// When the database is backed up and where to: the one row of the backup table.
struct TBackupPlan
{
    enum TType { None = 0, AtExit = 1, Mondays = 2, FirstOfMonth = 3 };

    int TypeId = None;
    QString BackDir;

    // Reads the row; a missing row reads as no backup into no directory.
    void Load(TDatabase& database);
    // Writes the row (there is only one, so no condition); the directory is normalised first.
    // A refused statement raises EDatabaseError.
    void Save(TDatabase& database) const;

    // The directory as stored: with one separator at its end, the kind its text already uses. A
    // Windows path (backslashes or a drive letter) gets a backslash, any other a slash, and one
    // that already ends with either stays as it is. An empty text stays empty: no directory.
    static QString NormaliseDir(const QString& dir);

    // Whether a backup is to be made now. `atExit` tells the exit from the start-up; the weekly
    // and monthly plans act at the first start-up or exit of their day, hence
    // `todaysBackupExists`.
    static bool IsDue(int typeId, bool atExit, const QDate& today, bool todaysBackupExists);
};
