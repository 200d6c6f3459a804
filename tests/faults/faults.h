/*
 * Declares the two Qt Test classes run by the faults program. Each private slot is one test; a
 * slot ending in _data supplies rows for the test of the same name, and initTestCase_data supplies
 * global rows that every test of the class repeats under.
 */
#pragma once

#include <QObject>

// Two workstations on the same rows, on SQLite and PostgreSQL.
class TstConcurrentEdits : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void clientRows_data();
    void clientRows();
    void historyRows_data();
    void historyRows();
    void ownWritesAreNotRefused();
    void otherStores();
};

// Faults injected on purpose.
class TstFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void serverStoppedMidSession();
    void writesFailingPartWay();
    void sqliteReadOnlyFile();
    void sqliteFullDisk();
    void sqliteLockedFile();
    void sqliteDamagedFile();
    void interruptedFileWrites();
    void tlsOptionsReachTheConnection();
    void verifiedConnectionWithoutCertificateFails_data();
    void verifiedConnectionWithoutCertificateFails();
};
