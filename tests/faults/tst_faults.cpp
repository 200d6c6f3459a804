// Faults injected on purpose: a server stopped mid-session, statements failing part-way, a
// SQLite file that is read-only, full, locked or damaged, and files whose writing is cut short.
// Each time the user gets a message that says what happened, and nothing saved before is lost.
#include "faults.h"

#include "clients/clientset.h"
#include "config/dbconfiger.h"
#include "config/inifile.h"
#include "data/errors.h"
#include "data/recordset.h"
#include "grid/dataexport.h"
#include "testdb.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QString Backend()
{
    QFETCH_GLOBAL(QString, backend);
    return backend;
}

QString ClientNames(TDatabase& db)
{
    TRecordSet rs(&db);
    rs.Open("select Name from client order by Id");
    return rs.JoinValues(rs.DataSet()->Field(0), ",");
}

// The message of a statement that must fail.
QString FailureOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const EError& e) {
        return e.Message();
    }
    return QString();
}

// The fault helper, as another workstation. Given a copy of it, that copy runs as an
// unprivileged user when the tests run as root.
QProcess* Helper(QObject* parent, const QStringList& args, const QString& unprivilegedCopy = QString())
{
    auto* p = new QProcess(parent);
    if (!unprivilegedCopy.isEmpty() && geteuid() == 0)
        p->start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", unprivilegedCopy} + args);
    else
        p->start(unprivilegedCopy.isEmpty() ? QString(FAULT_HELPER_PATH) : unprivilegedCopy, args);
    return p;
}

// Holds the size a process may write to a file: writes past it fail (EFBIG) instead of the
// process being stopped by SIGXFSZ.
class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
};

} // namespace

void TstFaults::initTestCase_data()
{
    AddBackendRows();
}

void TstFaults::serverStoppedMidSession()
{
    if (Backend() != "postgresql")
        QSKIP("a SQLite file has no server to stop");
    const QString dir = qEnvironmentVariable("TESORAL_TEST_PG_DIR");
    if (dir.isEmpty()) {
        if (TTestDatabase::UnderCI())
            QFAIL("TESORAL_TEST_PG_DIR is not set: scripts/test.sh sets it for its cluster");
        QSKIP("TESORAL_TEST_PG_DIR (the test cluster's folder, set by scripts/test.sh) is not set");
    }
    const auto server = [&](const char* action) {
        QProcess p;
        p.start(PG_CLUSTER_SCRIPT, {action, dir});
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase& dbase = TDatabase::Instance();
    QVERIFY(dbase.Connect(db.ConnectionString()));
    dbase.Execute("insert into client(Id, Name, Tel) values (1, '北方仪器', '010-1')");
    TClientSet clients;
    QCOMPARE(clients.Open("select * from client"), 1);
    clients.DataSet()->Edit();
    clients.TelFld->SetValue("010-2"); // an editor open on the client

    QVERIFY(server("halt"));
    bool restarted = false;
    const auto restart = qScopeGuard([&] {
        if (!restarted)
            server("resume");
    });
    // The save fails with the server's words; the entry stays in the editor's row.
    const QString saving = FailureOf([&] { clients.Save(); });
    QVERIFY2(!saving.isEmpty(), "the save did not fail");
    QVERIFY2(saving.contains("连接已断开") || saving.contains("connect", Qt::CaseInsensitive), qPrintable(saving));
    QCOMPARE(clients.DataSet()->State(), TDataSet::dsEdit);
    QCOMPARE(clients.TelFld->AsString(), QString("010-2"));
    // A read while the server is down is shown, not raised.
    TRecordSet reader;
    QVERIFY_THROWS_EXCEPTION(EError, reader.Open("select * from client")); // the count of no rows
    QVERIFY(!messages.texts.isEmpty());
    QVERIFY(messages.texts.last().contains("SQL语句错误"));

    QVERIFY(server("resume"));
    restarted = true;
    // Back up: the same save works without a new start of the program.
    clients.Save();
    QCOMPARE(clients.DataSet()->State(), TDataSet::dsBrowse);
    QCOMPARE(reader.Open("select Tel from client"), 1);
    QCOMPARE(reader.DataSet()->Field(0)->AsString(), QString("010-2"));

    // Restarted between two commands: a read runs again on a new connection by itself...
    QVERIFY(server("halt"));
    QVERIFY(server("resume"));
    messages.texts.clear();
    QCOMPARE(reader.Open("select Tel from client"), 1);
    QCOMPARE(messages.texts, QStringList());
    // ...while a write whose fate the broken connection hides is reported, not repeated, and
    // the one after it works.
    QVERIFY(server("halt"));
    QVERIFY(server("resume"));
    const QString write = FailureOf([&] { dbase.Execute("update client set Qty = 7 where Id = 1"); });
    QVERIFY2(write.contains("连接已断开"), qPrintable(write));
    dbase.Execute("update client set Qty = 8 where Id = 1");
    QCOMPARE(reader.Open("select Qty from client"), 1);
    QCOMPARE(reader.DataSet()->Field(0)->AsInteger(), 8);

    // Lost in the middle of a transaction: nothing of it stays, also not the statements after
    // the loss (they must not run on a new connection outside the transaction).
    const QString inTransaction = FailureOf([&] {
        dbase.InTransaction([&] {
            dbase.Execute("update client set Qty = 9 where Id = 1");
            QVERIFY(server("halt"));
            QVERIFY(server("resume"));
            dbase.Execute("update client set Qty = 10 where Id = 1");
            dbase.Execute("insert into client(Id, Name) values (2, '南方仪器')");
        });
    });
    QVERIFY2(!inTransaction.isEmpty(), "the transaction did not fail");
    QCOMPARE(reader.Open("select Qty from client"), 1);
    QCOMPARE(reader.DataSet()->Field(0)->AsInteger(), 8);
}

void TstFaults::writesFailingPartWay()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase& dbase = TDatabase::Instance();
    QVERIFY(dbase.Connect(db.ConnectionString()));
    for (int id = 1; id <= 5; ++id)
        dbase.Execute("insert into client(Id, Name, Qty) values (:Id, :Name, 1)",
                      {MakeParam("Id", id), MakeParam("Name", QString("客户%1").arg(id))});
    const bool pg = dbase.Driver() == TDriverKind::PostgreSQL;
    const struct {
        const char* where;
        QString sql;
    } cases[] = {
        {"at prepare", "update client set Nothing = :V where Id = :Id"},
        {"at the first row", "update client set Id = 2 where Id = 1"},
        {"in the middle of the rows",
         pg ? "update client set Qty = 10 / (Id - 3)"
            : "update client set Qty = case when Id = 3 then abs(-9223372036854775807 - 1) else 9 end"},
    };
    TRecordSet rs;
    for (const auto& c : cases) {
        const QString message = FailureOf([&] {
            dbase.Execute(c.sql, {MakeParam("V", 1), MakeParam("Id", 1)});
        });
        QVERIFY2(!message.isEmpty(), c.where);
        // Nothing of the failed statement stays, and the next ones run.
        QCOMPARE(rs.Open("select Qty from client where Qty = 1"), 5);
        dbase.Execute("update client set Name = Name where Id = :Id", {MakeParam("Id", 2)});
        dbase.InTransaction([&] { dbase.Execute("update client set Qty = 1 where Id = 4"); });
    }
    QCOMPARE(messages.texts, QStringList());
}

void TstFaults::sqliteReadOnlyFile()
{
    if (Backend() != "sqlite")
        QSKIP("SQLite only");
    TEST_DATABASE(db, true);
    {
        TDatabase writer;
        QVERIFY(writer.OpenQuietly(db.ConnectionString(), false).isEmpty());
        writer.Execute("insert into client(Id, Name) values (1, '北方仪器')");
    }
    const QString file = TConnectionString(db.ConnectionString()).DataSource();
    const QString folder = QFileInfo(file).absolutePath();
    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // Root writes whatever the permissions say, so the write comes from an ordinary user, who may
    // not reach the build folder: the helper goes beside the file.
    const QString helper = QFileInfo(folder, "fault_helper").filePath();
    QVERIFY(QFile::copy(FAULT_HELPER_PATH, helper));
    QVERIFY(QFile::setPermissions(helper, QFileDevice::Permissions(0x7555)));
    QProcess* p = Helper(this, {"write", db.ConnectionString(), "insert into client(Id, Name) values (2, 'x')"},
                         helper);
    QVERIFY(p->waitForFinished(60000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 1);
    const QString message = QString::fromUtf8(p->readAllStandardError());
    QVERIFY2(message.contains("只读"), qPrintable(message));
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    TDatabase reader;
    QVERIFY(reader.OpenQuietly(db.ConnectionString(), false).isEmpty());
    QCOMPARE(ClientNames(reader), QString("北方仪器"));
}

void TstFaults::sqliteFullDisk()
{
    if (Backend() != "sqlite")
        QSKIP("SQLite only");
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase dbase;
    QVERIFY(dbase.OpenQuietly(db.ConnectionString(), false).isEmpty());
    TClientSet clients(&dbase);
    clients.Open("select * from client");
    clients.DataSet()->Append();
    clients.NameFld->SetValue("北方仪器");
    clients.Save();
    // No room for another page: the file is as full as the disk would be.
    TRecordSet pages(&dbase);
    QCOMPARE(pages.Open("pragma page_count"), 1);
    dbase.Execute(QString("pragma max_page_count = %1").arg(pages.DataSet()->Field(0)->AsInteger()));
    clients.DataSet()->Append();
    clients.NameFld->SetValue("南方仪器");
    clients.NoteFld->SetValue(QString(200000, QChar(0x4E2D)));
    const QString message = FailureOf([&] { clients.Save(); });
    QVERIFY2(message.contains("磁盘空间已满"), qPrintable(message));
    QCOMPARE(clients.DataSet()->State(), TDataSet::dsInsert); // the entries are still there
    clients.DataSet()->Cancel();
    QCOMPARE(ClientNames(dbase), QString("北方仪器"));
    // With room again the same connection saves.
    dbase.Execute("pragma max_page_count = 1073741823");
    clients.DataSet()->Append();
    clients.NameFld->SetValue("南方仪器");
    clients.Save();
    QCOMPARE(ClientNames(dbase), QString("北方仪器,南方仪器"));
    QCOMPARE(messages.texts, QStringList());
}

void TstFaults::sqliteLockedFile()
{
    if (Backend() != "sqlite")
        QSKIP("SQLite only");
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase dbase;
    dbase.SetBusyTimeout(200);
    QVERIFY(dbase.OpenQuietly(db.ConnectionString(), false).isEmpty());
    dbase.Execute("insert into client(Id, Name) values (1, '北方仪器')");
    QProcess* holder = Helper(this, {"lock", db.ConnectionString()});
    QVERIFY(holder->waitForReadyRead(60000));
    QCOMPARE(holder->readAllStandardOutput().trimmed(), QByteArray("locked"));

    const QString write = FailureOf([&] { dbase.Execute("insert into client(Id, Name) values (2, 'x')"); });
    QVERIFY2(write.contains("占用"), qPrintable(write));
    // With write-ahead logging a read goes on beside the other process's write lock.
    TRecordSet rs(&dbase);
    QCOMPARE(rs.Open("select * from client"), 1);

    holder->closeWriteChannel();
    QVERIFY(holder->waitForFinished(60000));
    QCOMPARE(holder->exitCode(), 0);
    dbase.Execute("insert into client(Id, Name) values (2, '南方仪器')");
    QCOMPARE(ClientNames(dbase), QString("北方仪器,南方仪器"));
}

void TstFaults::sqliteDamagedFile()
{
    if (Backend() != "sqlite")
        QSKIP("SQLite only");
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    const QString file = TConnectionString(db.ConnectionString()).DataSource();
    {
        TDatabase writer;
        QVERIFY(writer.OpenQuietly(db.ConnectionString(), false).isEmpty());
        writer.Execute("insert into client(Id, Name) values (1, '北方仪器')");
    }
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const QByteArray header = f.read(100);
    f.seek(0);
    f.write(QByteArray(100, '\x5A'));
    f.close();

    TDatabase& dbase = TDatabase::Instance();
    dbase.Connect(db.ConnectionString()); // may open: SQLite reads the file lazily
    const QString write = FailureOf([&] { dbase.Execute("insert into client(Id, Name) values (2, 'x')"); });
    QVERIFY2(write.contains("已损坏") || messages.texts.join("").contains("not a database"), qPrintable(write));
    TRecordSet rs;
    QVERIFY_THROWS_EXCEPTION(EError, rs.Open("select * from client"));
    QVERIFY(messages.texts.join("\n").contains("not a database"));
    dbase.SetConnected(false);

    // Nothing was written into the damaged file: with its header back, every row is there.
    QVERIFY(f.open(QIODevice::ReadWrite));
    f.write(header);
    f.close();
    TDatabase reader;
    QVERIFY(reader.OpenQuietly(db.ConnectionString(), false).isEmpty());
    QCOMPARE(ClientNames(reader), QString("北方仪器"));
}

void TstFaults::interruptedFileWrites()
{
    if (Backend() != "sqlite")
        QSKIP("files only; once is enough");
    QTemporaryDir dir;
    // cfg.ini
    const QString ini = dir.filePath("cfg.ini");
    {
        TIniFile cfg(ini);
        QVERIFY(cfg.WriteString("db", "pgServer", "db.example"));
    }
    const auto contents = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    const QByteArray iniBefore = contents(ini);
    {
        TIniFile cfg(ini);
        const TFileSizeLimit limit(4096);
        QVERIFY(!cfg.WriteString("db", "note", QString(20000, 'x')));
        QVERIFY(!cfg.ErrorString().isEmpty());
    }
    QCOMPARE(contents(ini), iniBefore);

    // Exports, as text and as a workbook.
    TDatabase rowsFrom;
    QVERIFY(rowsFrom.OpenQuietly(TConnectionString::ForSQLiteFile(dir.filePath("rows.db")), true).isEmpty());
    TRecordSet list(&rowsFrom);
    QCOMPARE(list.Open("with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
                       "select '客户' || i as Name from n"),
             20000);
    const TDataSet& rows = *list.DataSet();
    for (const auto format : {DataExport::Text, DataExport::Html, DataExport::Excel}) {
        const QString path = dir.filePath("export" + DataExport::Extension(format));
        QFile previous(path);
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write("the previous export");
        previous.close();
        QString error;
        {
            const TFileSizeLimit limit(8192);
            const bool ok = DataExport::Write(path, format, rows, {{0, "名称"}}, {}, &error);
            QVERIFY2(!ok, qPrintable(DataExport::Extension(format)));
        }
        QVERIFY(!error.isEmpty());
        QCOMPARE(contents(path), QByteArray("the previous export"));
    }
}

void TstFaults::tlsOptionsReachTheConnection()
{
    if (Backend() != "sqlite")
        QSKIP("no server needed; once is enough");
    const QString pg = TDBConfiger::PostgreSQLConnectionString("db.example", 5432, "crm", "office", "p;w",
                                                               "verify-full", "/etc/证书 目录/root's.crt");
    QCOMPARE(TDatabase::PostgresConnectOptions(pg),
             QString("connect_timeout=60;sslmode='verify-full';sslrootcert='/etc/证书 目录/root\\'s.crt'"));
    QCOMPARE(TDatabase::PostgresConnectOptions(TDBConfiger::PostgreSQLConnectionString("h", 5432, "d", "u", "p")),
             QString("connect_timeout=60"));
    const QString ms = TDBConfiger::SqlServerConnectionString("sa", "pw", "crm", "db.example,1433", "require");
    QVERIFY(ms.contains("Use Encryption for Data=True"));
    QVERIFY(TDatabase::SqlServerConnectText(ms).endsWith("Encryption={require};"));
    QVERIFY(!TDatabase::SqlServerConnectText(
                 TDBConfiger::SqlServerConnectionString("sa", "pw", "crm", "db.example,1433"))
                 .contains("Encryption"));

    // Stored in cfg.ini and read back with the other keys.
    QTemporaryDir dir;
    {
        TDBConfiger c(dir.filePath("cfg.ini"));
        c.providerIdx = TDBConfiger::PostgreSQL;
        c.defaultCon = false;
        c.pgServer = "db.example";
        c.pgSslMode = "verify-ca";
        c.pgSslRootCert = "/etc/root.crt";
        c.mssqlEncryption = "request";
        QVERIFY(c.SaveSettings());
    }
    TDBConfiger c(dir.filePath("cfg.ini"));
    QCOMPARE(c.pgSslMode, QString("verify-ca"));
    QCOMPARE(c.pgSslRootCert, QString("/etc/root.crt"));
    QCOMPARE(c.mssqlEncryption, QString("request"));
    QVERIFY(c.GetConnectionString().contains("SSL Mode=verify-ca;SSL Root Certificate=/etc/root.crt;"));
}

void TstFaults::verifiedConnectionWithoutCertificateFails_data()
{
    // The test server has no certificate and offers no TLS.
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("connects");
    QTest::newRow("verify-full") << "SSL Mode=verify-full;SSL Root Certificate=/nonexistent/root.crt;" << false;
    QTest::newRow("verify-ca") << "SSL Mode=verify-ca;" << false;
    QTest::newRow("require") << "SSL Mode=require;" << false;
    QTest::newRow("prefer: falls back to plain text") << "SSL Mode=prefer;" << true;
    QTest::newRow("disable") << "SSL Mode=disable;" << true;
}

void TstFaults::verifiedConnectionWithoutCertificateFails()
{
    QFETCH(QString, settings);
    QFETCH(bool, connects);
    if (Backend() != "postgresql")
        QSKIP("PostgreSQL only");
    TEST_DATABASE(db, false);
    TFakeMessages messages;
    TDatabase dbase;
    QCOMPARE(dbase.Connect(db.ConnectionString() + settings), connects);
    if (!connects) {
        // libpq's own words: "server does not support SSL, but SSL was required".
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts.first().contains("连接时失败") && messages.texts.first().contains("SSL"),
                 qPrintable(messages.texts.first()));
    }
}
