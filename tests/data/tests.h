#pragma once

#include <QObject>

// Statement rewriting, connection strings, date texts, the message helpers, and the rows a data set
// holds in memory (column storage, sorting and filtering at a size that uses both cores): no
// database.
class TstSqlText : public QObject
{
    Q_OBJECT
private slots:
    void rewrite_data();
    void rewrite();
    void connectionValue_data();
    void connectionValue();
    void connectionStringParsing();
    void dateLiterals();
    void jetIsRefused();
    void naiveTimeParsing_data();
    void naiveTimeParsing();
    void duplicateKeyCodes_data();
    void duplicateKeyCodes();
    void likeMatching_data();
    void likeMatching();
    void messageHelpers();
    void columnValuesSurviveStorage_data();
    void columnValuesSurviveStorage();
    void editedTextsKeepTheirNeighbours();
    void largeSortsAndFilters();
};

// Record sets on SQLite and PostgreSQL.
class TstRecordSet : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void declaredFields();
    void missingDeclaredColumnFailsTheOpen();
    void undeclaredFieldsTakeEveryColumn();
    void editingLeavesTheDatabaseAlone();
    void deleting();
    void joinValues();
    void sorting();
    void filtering_data();
    void filtering();
    void badFilterKeepsRows();
    void deepFilters();
    void failedReadLeavesConnectionReady_data();
    void failedReadLeavesConnectionReady();
    void datesInOtherForms();
    void navigationAndNotifications();
    void bookmarks();
    void calculatedFields();
    void masterDetail();
    void appendWhileSorted();
    void sortFollowsChanges();
};

// Record sets that read in the background, on SQLite and PostgreSQL.
class TstProgressiveRead : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void sameRowsAsPlainOpen_data();
    void sameRowsAsPlainOpen();
    void stoppingMidRead_data();
    void stoppingMidRead();
    void readerErrorIsShown_data();
    void readerErrorIsShown();
    void completingDuringRead();
    void savesGoOnBesideARead();
};

// Statements through TDatabase on SQLite and PostgreSQL.
class TstDatabase : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void parametersRoundTrip();
    void failingStatementRaises();
    void systemDialectRunsUnchanged();
    void periodIncludesTheWholeLastDay();
    void reconnectsAfterDisconnect();
    void connectFailureIsShown();
    void createdDatabaseHoldsSuppliedRows();
    void createRefusesExistingDatabase();
    void concurrentNewIds();
    void onlyDuplicateKeysAreRetried();
};

// The settings table.
class TstSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void setAndGet();
    void missingReadsAsFalse();
    void twoWorkstationsInsertTheSameKey();
};

// The configuration file, the stored connection and the HTTP clients.
class TstConfig : public QObject
{
    Q_OBJECT
private slots:
    void iniRoundTrip();
    void iniUpdateInOneSave();
    void unreadableOrUnwritableIni();
    void scramble();
    void connectionStrings();
    void loginSectionAloneGivesDefaultDatabase();
    void scrambledValuesReadBackExactly();
    void postEncoding();
    void dipFetch();
};
