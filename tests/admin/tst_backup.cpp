/*
 * Tests the backup plan and the backup and restore built on it, once for each database backend
 * row. The pure functions are table-driven: directory normalising, the due-day rule and the SQL
 * Server statements. The other tests connect a test database, set the backup and options rows
 * directly with SQL, and drive TFrmBackup, TDBConfigFrm and TDirPickerFrm through a modal hook.
 * RunDuePlan and MakeBackup get fixed times, so file names are known in advance. Restores are
 * checked through the options and operator tables, and each test also checks that the connection
 * still writes afterwards.
 */
#include "admin/backupcommands.h"
#include "admin/backupper.h"
#include "admin/backupplan.h"
#include "admin/dirpickerfrm.h"
#include "admin/frmbackup.h"
#include "data/errors.h"
#include "data/recordset.h"
#include "operators/operator.h"
#include "testapp.h"
#include "testdb.h"
#include "widgets/modal.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

// The backup plan as stored and carried out, and the restore, on SQLite and on PostgreSQL.
class TstBackup : public QObject
{
    Q_OBJECT
private slots:
    // Each test function runs once for every backend row added here.
    void initTestCase_data() { AddBackendRows(); }
    // The hook is cleared after each test. Several hooks capture a test's locals by reference, so
    // leaving one set would let a later dialog reach them after they are gone.
    void cleanup() { SetModalHook(nullptr); }
    void normaliseDir_data();
    void normaliseDir();
    void dueDay_data();
    void dueDay();
    void sqlServerStatements_data();
    void sqlServerStatements();
    void planReadAndWritten();
    void failedSaveShowsAgain();
    void connectionDialogBehindTheBackupRight();
    void planBackupAndRestore();
    void sqliteBackupIsOneFile();
    void weeklyPlanOncePerDay();
    void foreignFilesRefused();
    void failedBackupLeavesNoFile();
    void directoryPicker();
};

namespace {

// Reads the List text of one options row. Restore tests use it to see whether an earlier value
// came back.
QString OptionList(int key)
{
    TRecordSet rs;
    rs.Open("select List from options where [Key]=:Key", {MakeParam("Key", key)});
    return rs.FieldByName("List")->AsString();
}

void StoreOption(int key, const QString& text)
{
    TDatabase::Instance().Execute("update options set List=:List where [Key]=:Key",
                                  {MakeParam("List", text), MakeParam("Key", key)});
}

// No where clause, so every row of the backup table takes the plan, whatever row it holds.
void SetPlan(int type, const QString& dir)
{
    TDatabase::Instance().Execute("update [backup] set TypeId=:T, BackDir=:D",
                                  {MakeParam("T", type), MakeParam("D", dir)});
}

// Directory in the form the plan stores, with a separator added: /tmp/x becomes /tmp/x/.
QString Slash(const QString& dir)
{
    return TBackupPlan::NormaliseDir(dir);
}

} // namespace

void TstBackup::normaliseDir_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // The rows show the rule. A missing separator is added in the kind the path already uses: a
    // backslash after a drive letter or a backslash path, a forward slash otherwise. A trailing
    // backslash is kept as it is, and empty stays empty.
    QTest::newRow("linux path gets a slash") << "/srv/backup" << "/srv/backup/";
    QTest::newRow("linux path with a slash unchanged") << "/srv/backup/" << "/srv/backup/";
    QTest::newRow("windows path gets a backslash") << "D:\\backup" << "D:\\backup\\";
    QTest::newRow("windows path with a backslash unchanged") << "D:\\backup\\" << "D:\\backup\\";
    QTest::newRow("drive alone gets a backslash") << "D:" << "D:\\";
    QTest::newRow("drive with forward slashes gets a slash") << "D:/backup" << "D:/backup/";
    QTest::newRow("ending in a backslash kept whatever else") << "/srv/b\\" << "/srv/b\\";
    QTest::newRow("relative name gets a slash") << "backup" << "backup/";
    QTest::newRow("empty stays empty") << "" << "";
}

void TstBackup::normaliseDir()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(TBackupPlan::NormaliseDir(typed), stored);
}

void TstBackup::dueDay_data()
{
    QTest::addColumn<int>("plan");
    QTest::addColumn<bool>("atExit");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("due");
    const QDate monday(2024, 7, 1); // also the first of the month
    const QDate tuesday(2024, 7, 2);
    const QDate mondayMid(2024, 7, 8);
    // Plan numbers as the rows use them: 0 none, 1 at every exit only, 2 on Mondays, 3 on the
    // first of the month. Plans 2 and 3 are due at start-up or at exit unless today's backup
    // already exists. For plan 1 an existing file does not stop it.
    QTest::newRow("no plan at exit") << 0 << true << monday << false << false;
    QTest::newRow("every exit") << 1 << true << tuesday << true << true;
    QTest::newRow("every exit, not at start-up") << 1 << false << tuesday << false << false;
    QTest::newRow("monday at start-up") << 2 << false << mondayMid << false << true;
    QTest::newRow("monday at exit") << 2 << true << mondayMid << false << true;
    QTest::newRow("monday already backed up") << 2 << false << mondayMid << true << false;
    QTest::newRow("tuesday") << 2 << false << tuesday << false << false;
    QTest::newRow("first of month") << 3 << false << monday << false << true;
    QTest::newRow("first of month already backed up") << 3 << true << monday << true << false;
    QTest::newRow("second of month") << 3 << true << tuesday << false << false;
    QTest::newRow("monday is not the first") << 3 << false << mondayMid << false << false;
}

void TstBackup::dueDay()
{
    QFETCH(int, plan);
    QFETCH(bool, atExit);
    QFETCH(QDate, today);
    QFETCH(bool, exists);
    QFETCH(bool, due);
    QCOMPARE(TBackupPlan::IsDue(plan, atExit, today, exists), due);
}

void TstBackup::sqlServerStatements_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("restore");
    QTest::addColumn<QString>("backup");
    // The database name goes in brackets and the path in an N'...' literal, ending WITH REPLACE
    // for a restore and WITH INIT for a backup.
    QTest::newRow("plain") << "tesoral" << "D:\\bak\\a.bak"
                           << "RESTORE DATABASE [tesoral] FROM DISK = N'D:\\bak\\a.bak' WITH REPLACE"
                           << "BACKUP DATABASE [tesoral] TO DISK = N'D:\\bak\\a.bak' WITH INIT";
    // Each ] in the name is doubled inside the brackets and each ' in the path doubled inside the
    // literal. So x]; drop table t; -- stays one bracketed name, and o'k' stays part of one
    // string.
    QTest::newRow("hostile names") << "x]; drop table t; --" << "D:\\o'k'; drop--.bak"
                                   << "RESTORE DATABASE [x]]; drop table t; --] FROM DISK = "
                                      "N'D:\\o''k''; drop--.bak' WITH REPLACE"
                                   << "BACKUP DATABASE [x]]; drop table t; --] TO DISK = "
                                      "N'D:\\o''k''; drop--.bak' WITH INIT";
}

void TstBackup::sqlServerStatements()
{
    QFETCH(QString, database);
    QFETCH(QString, file);
    QFETCH(QString, restore);
    QFETCH(QString, backup);
    QCOMPARE(Backupper::SqlServerRestoreStatement(database, file), restore);
    QCOMPARE(Backupper::SqlServerBackupStatement(database, file), backup);
}

void TstBackup::planReadAndWritten()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()));
    SetPlan(2, "/srv/backup/");
    // Rights are held as a comma-delimited list, and ,9, is the right the plan dialog needs.
    CurrentOperator().Rights = ",9,";
    int shown = 0;
    // Any dialog other than TFrmBackup is rejected. Every show is counted, so the test can prove
    // exactly one dialog opened.
    SetModalHook([&](QDialog* d) {
        auto* dialog = qobject_cast<TFrmBackup*>(d);
        ++shown;
        if (!dialog)
            return int(QDialog::Rejected);
        // QVERIFY and QCOMPARE return from the function they sit in when they fail. Wrapping them
        // in a void lambda lets the int-returning hook still use them.
        [&] {
            // The third radio button stands for plan 2, as set above, and the stored directory
            // shows unchanged.
            QVERIFY(dialog->findChildren<QRadioButton*>().at(2)->isChecked());
            QCOMPARE(dialog->findChildren<QRadioButton*>().at(2)->text(), QString("每周星期一备份"));
            QCOMPARE(dialog->DirEdit()->text(), QString("/srv/backup/"));
        }();
        // Typed without a trailing slash. The stored value checked below has one added.
        dialog->DirEdit()->setText("/srv/other");
        dialog->accept();
        return dialog->result();
    });
    BackupCommands::EditBackupPlan(nullptr);
    QCOMPARE(shown, 1);
    TBackupPlan plan;
    plan.Load(TDatabase::Instance());
    QCOMPARE(plan.TypeId, 2);
    QCOMPARE(plan.BackDir, QString("/srv/other/"));

    // Cancel stores nothing; without right 9 the dialog does not open.
    SetModalHook([&](QDialog* d) {
        ++shown;
        // Plan 0 is chosen before rejecting, so a TypeId still at 2 later proves Cancel stored
        // nothing.
        qobject_cast<TFrmBackup*>(d)->findChildren<QRadioButton*>().at(0)->setChecked(true);
        return int(QDialog::Rejected);
    });
    BackupCommands::EditBackupPlan(nullptr);
    CurrentOperator().Rights = ",10,";
    // Any EAbort raised without the right is caught here. shown staying at 2 proves no dialog
    // opened.
    try {
        BackupCommands::EditBackupPlan(nullptr);
    } catch (const EAbort&) {
    }
    QCOMPARE(shown, 2);
    plan.Load(TDatabase::Instance());
    QCOMPARE(plan.TypeId, 2);
}

void TstBackup::connectionDialogBehindTheBackupRight()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()));
    QStringList shown;
    SetModalHook([&](QDialog* d) {
        // Records the class name of every dialog shown, so the test sees which dialog, if any, the
        // connection command opened.
        shown << d->metaObject()->className();
        return int(QDialog::Rejected);
    });
    CurrentOperator().Rights = ",10,";
    try {
        BackupCommands::EditConnection(nullptr);
    } catch (const EAbort&) {
    }
    QCOMPARE(shown, QStringList());
    CurrentOperator().Rights = ",9,";
    BackupCommands::EditConnection(nullptr);
    // With right 9 the connection dialog is the only one shown.
    QCOMPARE(shown, QStringList{"TDBConfigFrm"});
    SetModalHook({});
}

void TstBackup::failedSaveShowsAgain()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()));
    CurrentOperator().Rights = ",9,";
    QStringList seen;
    SetModalHook([&](QDialog* d) {
        auto* dialog = static_cast<TFrmBackup*>(d);
        seen << dialog->DirEdit()->text();
        // The second show ends the loop by rejecting.
        if (seen.size() > 1)
            return int(QDialog::Rejected);
        TDatabase::Instance().Execute("drop table [backup]"); // read, and gone before the update
        // Plan 3 and a new directory are chosen, and Accepted is returned without calling
        // accept(). The failed update must then show the dialog again with /srv/x still in the
        // edit.
        dialog->findChildren<QRadioButton*>().at(3)->setChecked(true);
        dialog->DirEdit()->setText("/srv/x");
        return int(QDialog::Accepted);
    });
    BackupCommands::EditBackupPlan(nullptr);
    QCOMPARE(seen, QStringList({"", "/srv/x"})); // shown again with the entry kept
    QCOMPARE(messages.texts.size(), 1);
    // The message may quote the table name with or without brackets, so either spelling is
    // accepted.
    QVERIFY(messages.texts[0].contains("update [backup]") || messages.texts[0].contains("update backup"));
    TRecordSet check; // the connection goes on
    QCOMPARE(check.Open("select * from options where [Key]=0"), 1);
}

void TstBackup::planBackupAndRestore()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()));
    QTemporaryDir dir;
    // Slash supplies the trailing separator the plan stores.
    SetPlan(1, Slash(dir.path()));
    StoreOption(0, "CL-2000");
    QCOMPARE(Backupper::RunDuePlan(TDatabase::Instance(), false, QDateTime(QDate(2024, 7, 2), QTime(8, 0))),
             QString()); // plan 1 acts at exit only
    // With atExit true plan 1 runs. The file name is built from tesoral and the given time, so
    // 2024-07-02 18:30:05 gives tesoral-20240702-183005.bak.
    const QString file =
        Backupper::RunDuePlan(TDatabase::Instance(), true, QDateTime(QDate(2024, 7, 2), QTime(18, 30, 5)));
    QCOMPARE(file, Slash(dir.path()) + "tesoral-20240702-183005.bak");
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"tesoral-20240702-183005.bak"}));

    // Three changes after the backup: one option rewritten, one option row deleted and one
    // operator added. The restore must undo each of them.
    StoreOption(0, "changed after the backup");
    TDatabase::Instance().Execute("delete from options where [Key]=1");
    TDatabase::Instance().Execute("insert into operator(LoginId, Rights) values ('late', '')");

    TFrmBackup dialog;
    messages.answers = {TMessageService::Ok}; // the box proposes Cancel
    dialog.RestoreFrom(file);
    // The fake service records the confirmation, then the success text, each beginning with \r\n.
    QCOMPARE(messages.texts,
             QStringList({"\r\n您确定要进行数据恢复操作吗?\t", "\r\n恢复操作执行成功!"}));
    QCOMPARE(OptionList(0), QString("CL-2000"));
    TRecordSet check;
    QCOMPARE(check.Open("select * from options where [Key]=1"), 1);
    QCOMPARE(check.Open("select * from operator where LoginId='late'"), 0);
    // Still connected, and writing.
    StoreOption(0, "after the restore");
    QCOMPARE(OptionList(0), QString("after the restore"));

    // A confirmation cancelled restores nothing.
    messages.texts.clear();
    // Cancel answers the confirmation, so only that message is recorded and the value written
    // after the restore stays.
    messages.answers = {TMessageService::Cancel};
    dialog.RestoreFrom(file);
    QCOMPARE(messages.texts.size(), 1);
    QCOMPARE(OptionList(0), QString("after the restore"));
}

void TstBackup::sqliteBackupIsOneFile()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase& dbase = TDatabase::Instance();
    QVERIFY(dbase.Connect(db.ConnectionString()));
    if (dbase.Driver() != TDriverKind::SQLite)
        QSKIP("a SQLite file only");
    // A reader on another connection keeps the last save in the -wal file, out of the database
    // file itself.
    sqlite3* reader = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(dbase.DataSourceName()).constData(), &reader,
                             SQLITE_OPEN_READONLY, nullptr),
             SQLITE_OK);
    // The read transaction stays open until after MakeBackup, so the insert below cannot be moved
    // from the log into the main file before the backup copies it.
    QCOMPARE(sqlite3_exec(reader, "begin; select count(*) from client;", nullptr, nullptr, nullptr),
             SQLITE_OK);
    dbase.Execute("insert into client(Id, Name) values (77, 'in the log')");
    // This confirms the test's starting point: the new row sits in the -wal file.
    QVERIFY(QFileInfo(dbase.DataSourceName() + "-wal").size() > 0);
    QTemporaryDir dir;
    const QString file =
        Backupper::MakeBackup(dbase, dir.path() + "/", QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    // The reader ends its transaction and closes only now, so the backup was taken while the log
    // was held open.
    sqlite3_exec(reader, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    // The backup is the one file: the last save inside, no log beside it, and a plain journal,
    // so that it opens also from a read-only medium.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({QFileInfo(file).fileName()}));
    sqlite3* copy = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(file).constData(), &copy, SQLITE_OPEN_READONLY, nullptr),
             SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    QCOMPARE(sqlite3_prepare_v2(copy, "select Name from client where Id = 77", -1, &stmt, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
    QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))),
             QString("in the log"));
    sqlite3_finalize(stmt);
    QCOMPARE(sqlite3_prepare_v2(copy, "pragma journal_mode", -1, &stmt, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
    QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))),
             QString("delete"));
    sqlite3_finalize(stmt);
    sqlite3_close(copy);
    // A successful backup shows no message.
    QCOMPARE(messages.texts, QStringList());
}

void TstBackup::weeklyPlanOncePerDay()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()));
    QTemporaryDir dir;
    SetPlan(2, dir.path()); // stored without its separator by an older program
    const QDateTime monday(QDate(2024, 7, 8), QTime(9, 0));
    // Monday 9:00 at start-up runs plan 2 and returns the file name. An hour later, at exit on the
    // same day, the file already exists, so the answer is empty.
    QVERIFY(!Backupper::RunDuePlan(TDatabase::Instance(), false, monday).isEmpty());
    QCOMPARE(Backupper::RunDuePlan(TDatabase::Instance(), true, monday.addSecs(3600)), QString());
    // Tuesday is not due. The Monday a week later is due again at exit, which makes two files in
    // all.
    QCOMPARE(Backupper::RunDuePlan(TDatabase::Instance(), false, monday.addDays(1)), QString());
    QVERIFY(!Backupper::RunDuePlan(TDatabase::Instance(), true, monday.addDays(7)).isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

void TstBackup::foreignFilesRefused()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()));
    QTemporaryDir dir;
    StoreOption(0, "kept");
    const QString text = dir.filePath("notes.bak");
    {
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A plain text file of 200 repeated lines, named like a backup.
        f.write(QByteArray("this is not a backup\n").repeated(200));
    }
    // A path to a file that does not exist is refused as well.
    QStringList files{text, dir.filePath("missing.bak")};
    if (backend == "sqlite") { // a SQLite database, but not one of ours
        const QString other = dir.filePath("other.bak");
        {
            TDatabase foreign;
            QCOMPARE(foreign.OpenQuietly(TConnectionString::ForSQLiteFile(other), true), QString());
            foreign.Execute("create table t(x integer)");
            foreign.Execute("insert into t values (1)");
        }
        files << other;
    } else { // a dump of a database without our tables (here: ours, less one table)
        const QString partial = dir.filePath("partial.bak");
        // Renaming link away while MakeBackup runs gives a real dump that lacks one table. The
        // table gets its name back before any restore.
        TDatabase::Instance().Execute("alter table link rename to link_aside");
        const QString made = Backupper::MakeBackup(TDatabase::Instance(), dir.path() + "/",
                                                   QDateTime(QDate(2026, 1, 5), QTime(8, 0)));
        TDatabase::Instance().Execute("alter table link_aside rename to link");
        QVERIFY(QFile::rename(made, partial));
        files << partial;
    }
    // Every candidate must raise an EError with a message, and the kept option must survive each
    // attempt.
    for (const QString& file : files) {
        try {
            Backupper::RestoreDatabase(TDatabase::Instance(), file);
            QFAIL(qPrintable("restored from " + file));
        } catch (const EError& e) {
            QVERIFY(!e.Message().isEmpty());
        }
        QCOMPARE(OptionList(0), QString("kept"));
    }
    TFrmBackup dialog;
    messages.texts.clear();
    messages.answers = {TMessageService::Ok};
    // Through the dialog the refusal is the second message, after the confirmation, and it is not
    // the success text.
    dialog.RestoreFrom(text);
    QCOMPARE(messages.texts.size(), 2);
    QVERIFY(messages.texts[1].startsWith("\r\n"));
    QVERIFY(messages.texts[1] != "\r\n恢复操作执行成功!");
    QCOMPARE(OptionList(0), QString("kept"));
    // The connection still writes after the refused restores.
    StoreOption(0, "still writing");
    QCOMPARE(OptionList(0), QString("still writing"));
}

void TstBackup::failedBackupLeavesNoFile()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()));
    QTemporaryDir dir;
    // A plain file where a directory is needed means the plan's directory can never be created.
    const QString blocker = dir.filePath("file");
    {
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // A directory below a file cannot be made: reported, nothing written, session goes on.
    SetPlan(1, blocker + "/sub/");
    // RunDueBackup reports the failure in one message and returns an empty name.
    QCOMPARE(BackupCommands::RunDueBackup(true), QString());
    QCOMPARE(messages.texts.size(), 1);
    QVERIFY(messages.texts[0].contains("自动备份失败"));
    // An empty directory is refused as well, with a second message.
    SetPlan(1, "");
    QCOMPARE(BackupCommands::RunDueBackup(true), QString());
    QCOMPARE(messages.texts.size(), 2);
    // Folders written on a Windows workstation, or relative ones, name no folder of this one:
    // refused, instead of a file named after the whole path in the current folder.
    for (const QString& kept : {QString("d:\\bak\\"), QString("/srv/b\\"), QString("backup/")}) {
        SetPlan(1, kept);
        QCOMPARE(BackupCommands::RunDueBackup(true), QString());
        QVERIFY2(messages.texts.last().contains("不是本机的目录"), qPrintable(messages.texts.last()));
    }
    // No file named after the whole path appeared in the current folder.
    QVERIFY(QDir::current().entryList({"*tesoral-*"}, QDir::Files).isEmpty());
    // The three refusals are removed, leaving the two earlier messages.
    messages.texts.removeLast();
    messages.texts.removeLast();
    messages.texts.removeLast();
    // Only the blocker file remains in the temporary directory, so nothing partial was left
    // behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList({"file"}));
    StoreOption(0, "after");
    QCOMPARE(OptionList(0), QString("after"));
}

void TstBackup::directoryPicker()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    SetModalHook([&](QDialog* d) {
        auto* picker = static_cast<TDirPickerFrm*>(d);
        [&] { QCOMPARE(picker->Directory(), dir.path()); }(); // opens at the start
        // Selecting sub and accepting makes PickDirectory return that path.
        picker->SelectDirectory(dir.filePath("sub"));
        return int(QDialog::Accepted);
    });
    QCOMPARE(PickDirectory(dir.path()), dir.filePath("sub"));
    SetModalHook([](QDialog*) { return int(QDialog::Rejected); });
    QCOMPARE(PickDirectory("/no/such/dir"), QString("/no/such/dir")); // cancelled: the start
}

int main(int argc, char* argv[])
{
    TTestApplication app(argc, argv);
    TstBackup t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_backup.moc"
