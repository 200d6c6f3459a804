#include "tests.h"

#include "config/dbconfiger.h"
#include "config/gbk.h"
#include "config/homefolder.h"
#include "config/httper.h"
#include "config/inifile.h"
#include "config/scramble.h"
#include "httpstub.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Each test gets its own home folder.
struct THome {
    THome() { HomeFolder::SetOverride(dir.path()); }
    ~THome() { HomeFolder::SetOverride(QString()); }
    QString File(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};
} // namespace

void TstConfig::iniRoundTrip()
{
    THome home;
    TIniFile ini(home.File("cfg.ini"));
    QCOMPARE(ini.ReadString("db", "mssqlServer", "none"), QString("none"));
    QCOMPARE(ini.ReadInteger("db", "mssqlPort", 1433), 1433);
    const QStringList values = {"a,b", "x;y", "k=v=w", "澄岚仪器", " padded ", ""};
    for (int i = 0; i < values.size(); ++i)
        QVERIFY(ini.WriteString("db", QString("k%1").arg(i), values[i]));
    QVERIFY(ini.WriteInteger("db", "mssqlPort", 2433));
    QVERIFY(ini.WriteBool("db", "defaultCon", false));
    QVERIFY(ini.WriteString("Login", "LastLoginId", "张三"));
    QVERIFY(ini.WriteBytes("db", "raw", QByteArray("\x81\x40\x7f=;", 5)));

    TIniFile again(home.File("cfg.ini"));
    for (int i = 0; i < values.size(); ++i)
        QCOMPARE(again.ReadString("DB", QString("K%1").arg(i), "x"), values[i]);
    QCOMPARE(again.ReadInteger("db", "mssqlPort", 1433), 2433);
    QCOMPARE(again.ReadBool("db", "defaultCon", true), false);
    QCOMPARE(again.ReadString("Login", "LastLoginId", QString()), QString("张三"));
    QCOMPARE(again.ReadBytes("db", "raw", QByteArray()), QByteArray("\x81\x40\x7f=;", 5));
    QCOMPARE(QFile::permissions(home.File("cfg.ini")) & 0x0077, QFileDevice::Permissions());

    // A file written by an older system: GBK text, CR LF, a number that is no number.
    QFile old(home.File("old.ini"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("[db]\r\nmssqlUser=" + Gbk::Encode("管理员") + "\r\nmssqlPort=abc\r\ndefaultCon=7\r\n");
    old.close();
    TIniFile legacy(home.File("old.ini"));
    QCOMPARE(legacy.ReadString("db", "mssqlUser", QString()), QString("管理员"));
    QCOMPARE(legacy.ReadInteger("db", "mssqlPort", 1433), 1433);
    QCOMPARE(legacy.ReadBool("db", "defaultCon", false), true);
}

void TstConfig::iniUpdateInOneSave()
{
    THome home;
    const QString path = home.File("cfg.ini");
    QVERIFY(TIniFile(path).WriteString("Login", "LastLoginId", "wang"));
    TIniFile ini(path);
    ini.BeginUpdate();
    QVERIFY(ini.WriteString("db", "mssqlServer", "srv"));
    QVERIFY(ini.WriteInteger("db", "mssqlPort", 1500));
    QVERIFY(ini.EraseSection("Login"));
    // Held: the file is as it was, this object reads its own changes.
    QCOMPARE(TIniFile(path).ReadString("db", "mssqlServer", "none"), QString("none"));
    QCOMPARE(TIniFile(path).ReadString("Login", "LastLoginId", QString()), QString("wang"));
    QCOMPARE(ini.ReadString("db", "mssqlServer", "none"), QString("srv"));
    QVERIFY(!ini.HasSection("Login"));
    // Another program's change made meanwhile survives the save.
    QVERIFY(TIniFile(path).WriteString("publish", "b", "X1"));
    QVERIFY(ini.UpdateFile());
    const TIniFile saved(path);
    QCOMPARE(saved.ReadString("db", "mssqlServer", "none"), QString("srv"));
    QCOMPARE(saved.ReadInteger("db", "mssqlPort", 0), 1500);
    QCOMPARE(saved.ReadString("publish", "b", QString()), QString("X1"));
    QVERIFY(!saved.HasSection("Login"));
    QCOMPARE(QFile::permissions(path) & 0x0077, QFileDevice::Permissions());
    // Nothing held, nothing to write: no file appears.
    TIniFile none(home.File("none.ini"));
    none.BeginUpdate();
    QVERIFY(none.EraseSection("db"));
    QVERIFY(none.UpdateFile());
    QVERIFY(!none.Exists());
}

void TstConfig::unreadableOrUnwritableIni()
{
    THome home;
    TFakeMessages messages;
    // A cfg.ini that exists but cannot be read (here a folder of that name) is never written
    // over; the connection says why instead of starting on the default database.
    QVERIFY(QDir(home.dir.path()).mkdir("cfg.ini"));
    {
        TIniFile ini(home.File("cfg.ini"));
        QVERIFY(ini.Exists());
        QVERIFY(!ini.Readable());
        QVERIFY(!ini.WriteString("Login", "LastLoginId", "wang"));
        QVERIFY(ini.ErrorString().contains("无法读取配置文件"));
        QVERIFY(QFileInfo(home.File("cfg.ini")).isDir());
        TDBConfiger cfg;
        QCOMPARE(cfg.GetConnectionString(), QString());
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY(messages.texts.first().contains("无法读取配置文件"));
        cfg.providerIdx = TDBConfiger::PostgreSQL;
        QVERIFY(!cfg.SaveSettings());
        QVERIFY(cfg.ErrorString().contains("没有改写它"));
    }
    // Where no permissions stop this user, a file without read permission is tried as well.
    QFile locked(home.File("locked.ini"));
    QVERIFY(locked.open(QIODevice::WriteOnly));
    locked.write("[db]\r\nproviderIdx=3\r\n");
    locked.close();
    QVERIFY(locked.setPermissions(QFileDevice::WriteOwner));
    if (!QFile(locked.fileName()).open(QIODevice::ReadOnly)) {
        TIniFile ini(locked.fileName());
        QVERIFY(!ini.WriteString("db", "providerIdx", "1"));
        QVERIFY(locked.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(TIniFile(locked.fileName()).ReadInteger("db", "providerIdx", 0), 3);
    }
    // A folder that cannot take the file: the save is reported, and the settings still count
    // for this run.
    QFile notAFolder(home.File("plain"));
    QVERIFY(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    TDBConfiger cfg(home.File("plain/cfg.ini"));
    cfg.providerIdx = TDBConfiger::SQLiteFile;
    cfg.defaultCon = false;
    cfg.jetfile = home.File("crm.db");
    QVERIFY(!cfg.SaveSettings());
    QVERIFY(cfg.ErrorString().contains("无法写入配置文件"));
    QCOMPARE(TConnectionString(cfg.GetConnectionString()).DataSource(), home.File("crm.db"));
}

void TstConfig::scramble()
{
    QCOMPARE(ScrambleText(QByteArray()), QByteArray());
    // Key "tobrevasiu": the first byte takes 'o' (111 % 10 = 1), the second 'b' (98 % 10 = 8).
    QCOMPARE(ScrambleText("aa"), QByteArray("`i"));
    for (const QString& text : {QString("secret"), QString("口令 pw;=12"), QString(300, QChar('z'))}) {
        const QByteArray bytes = Gbk::Encode(text);
        QCOMPARE(ScrambleText(bytes).size(), bytes.size());
        QCOMPARE(ScrambleText(ScrambleText(bytes)), bytes);
    }
}

void TstConfig::connectionStrings()
{
    THome home;
    TFakeMessages messages;
    // No cfg.ini: the default database in the home folder, created on first use.
    {
        TDBConfiger fresh;
        QCOMPARE(fresh.providerIdx, int(TDBConfiger::SQLiteFile));
        QVERIFY(fresh.defaultCon);
        QCOMPARE(fresh.mssqlPort, 1433);
        const QString cs = fresh.GetConnectionString();
        QCOMPARE(TConnectionString(cs).DataSource(), HomeFolder::DefaultDatabase());
        QVERIFY(QFile::exists(HomeFolder::DefaultDatabase()));
    }
    // Saving each provider stores the string the next start uses.
    TDBConfiger cfg;
    cfg.providerIdx = TDBConfiger::SqlServer;
    cfg.mssqlServer = "srv1";
    cfg.mssqlPort = 1500;
    cfg.mssqlDb = "crm";
    cfg.mssqlUser = "sa";
    cfg.mssqlPw = " p;w "; // blanks at either end are part of a password
    cfg.SaveSettings();
    {
        TDBConfiger read;
        QCOMPARE(read.providerIdx, int(TDBConfiger::SqlServer));
        QCOMPARE(read.mssqlPw, QString(" p;w "));
        const TConnectionString cs(read.GetConnectionString());
        QCOMPARE(cs.Driver(), TDriverKind::SqlServer);
        QCOMPARE(cs.DataSource(), QString("srv1"));
        QCOMPARE(cs.Password(), QString(" p;w "));
        QCOMPARE(cs.Catalog(), QString("crm"));
    }
    // The password is not in the file in the clear.
    QFile file(home.File("cfg.ini"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    QVERIFY(!raw.contains("p;w"));
    file.close();
    // The alias pins the server to its port; smart connect removes it.
    TIniFile alias(HomeFolder::FreeTdsConfig());
    QCOMPARE(alias.ReadString("srv1", "host", QString()), QString("srv1"));
    QCOMPARE(alias.ReadString("srv1", "port", QString()), QString("1500"));
    cfg.smartConnect = true;
    cfg.SaveSettings();
    QVERIFY(!alias.HasSection("srv1"));

    // Editing a key by hand changes nothing until the dialog saves again.
    TIniFile(home.File("cfg.ini")).WriteString("db", "mssqlServer", "other");
    QCOMPARE(TConnectionString(TDBConfiger().GetConnectionString()).DataSource(), QString("srv1"));

    cfg.providerIdx = TDBConfiger::PostgreSQL;
    cfg.pgServer = "db.local";
    cfg.pgPort = 6432;
    cfg.pgDb = "crm";
    cfg.pgUser = "客服";
    cfg.pgPw = "pw";
    cfg.SaveSettings();
    const TConnectionString pg(TDBConfiger().GetConnectionString());
    QCOMPARE(pg.Driver(), TDriverKind::PostgreSQL);
    QCOMPARE(pg.Port(0), 6432);
    QCOMPARE(pg.User(), QString("客服"));

    cfg.providerIdx = TDBConfiger::SQLiteFile;
    cfg.defaultCon = false;
    cfg.jetfile = home.File("其它.db");
    cfg.SaveSettings();
    QCOMPARE(TConnectionString(TDBConfiger().GetConnectionString()).DataSource(), home.File("其它.db"));

    cfg.providerIdx = TDBConfiger::Dip;
    cfg.SaveSettings();
    QCOMPARE(TIniFile(home.File("cfg.ini")).ReadBytes("db", "ConnStr", "x"), QByteArray());

    // A provider number the dialog has no page for counts as SQL Server.
    TIniFile(home.File("cfg.ini")).WriteInteger("db", "providerIdx", 9);
    QCOMPARE(TDBConfiger().providerIdx, int(TDBConfiger::SqlServer));
    QCOMPARE(messages.texts, QStringList());
}

void TstConfig::loginSectionAloneGivesDefaultDatabase()
{
    THome home;
    TFakeMessages messages;
    // What the first login leaves behind: cfg.ini with no connection saved in it.
    QVERIFY(TIniFile(home.File("cfg.ini")).WriteString("Login", "LastLoginId", "sa"));
    TDBConfiger second;
    QCOMPARE(second.providerIdx, int(TDBConfiger::SQLiteFile));
    QVERIFY(second.defaultCon);
    QCOMPARE(TConnectionString(second.GetConnectionString()).DataSource(),
             HomeFolder::DefaultDatabase());
    QCOMPARE(messages.texts, QStringList());
}

void TstConfig::scrambledValuesReadBackExactly()
{
    THome home;
    // The GBK bytes of 模 (C4 A3) are well-formed UTF-8 as well.
    TDBConfiger cfg;
    cfg.providerIdx = TDBConfiger::SQLiteFile;
    cfg.defaultCon = false;
    cfg.jetfile = home.File("模型/客户.db");
    cfg.jetPw = "模";
    cfg.mssqlPw = "模型 pw;=";
    cfg.pgPw = "口令";
    QVERIFY(cfg.SaveSettings());
    const TDBConfiger read;
    QCOMPARE(read.jetfile, cfg.jetfile);
    QCOMPARE(read.jetPw, cfg.jetPw);
    QCOMPARE(read.mssqlPw, cfg.mssqlPw);
    QCOMPARE(read.pgPw, cfg.pgPw);
    QCOMPARE(TConnectionString(read.GetConnectionString()).DataSource(), cfg.jetfile);
    // Stored as older installations stored it: the scrambled GBK bytes.
    QCOMPARE(TIniFile(home.File("cfg.ini")).ReadBytes("db", "jetPw", QByteArray()),
             ScrambleText(Gbk::Encode("模")));
}

void TstConfig::postEncoding()
{
    THttpStub server;
    server.Reply("ok");
    THttper http;
    http.Fields << "Data=a b&c";
    QString reply;
    QVERIFY(http.Post(server.Url("/fb"), reply));
    QCOMPARE(reply, QString("ok"));
    QVERIFY(server.requests.last().startsWith("POST /fb HTTP/1.1"));
    QVERIFY(server.requests.last().toLower().contains("content-type: application/x-www-form-urlencoded"));
    QVERIFY(server.requests.last().endsWith("\r\n\r\nData=a+b%26c"));
    QCOMPARE(http.Fields.first(), QString("Data=a+b%26c"));

    // Chinese as GBK bytes, an empty value as it stands, fields joined with "&".
    server.Reply("ok\r\n");
    THttper two;
    two.Fields << "Data=中" << "Empty=";
    QString second;
    QVERIFY(!two.Post(server.Url(), second)); // "ok" and a line break is not "ok"
    QCOMPARE(second, QString("ok\r\n"));
    QVERIFY(server.requests.last().endsWith("\r\n\r\nData=%D6%D0&Empty="));

    // Errors are swallowed and leave the reply alone.
    server.Reply("ok", 500);
    QString untouched = "before";
    QVERIFY(!THttper().Post(server.Url(), untouched));
    QCOMPARE(untouched, QString("before"));
    QVERIFY(!THttper().Post("http://127.0.0.1:1/", untouched));
}

void TstConfig::dipFetch()
{
    THome home;
    TFakeMessages messages;
    THttpStub server;
    server.Reply("srv9\r\n1455\r\nuser1\r\npw1\r\ncrm\r\n");
    const TConnectionString cs(FetchDipConnection(server.Url("/dip"), "张三 & co"));
    QCOMPARE(cs.Driver(), TDriverKind::SqlServer);
    QCOMPARE(cs.DataSource(), QString("srv9"));
    QCOMPARE(cs.User(), QString("user1"));
    QCOMPARE(cs.Password(), QString("pw1"));
    QCOMPARE(cs.Catalog(), QString("crm"));
    QVERIFY(server.requests.last().startsWith("GET /dip?user=%D5%C5%C8%FD%20%26%20co HTTP/1.1"));
    QCOMPARE(TIniFile(HomeFolder::FreeTdsConfig()).ReadString("srv9", "port", QString()), QString("1455"));

    server.Reply("a\nb\nc\nd");
    QCOMPARE(FetchDipConnection(server.Url(), "u"), QString());
    server.Reply("a\nb\nc\nd\ne\nf");
    QCOMPARE(FetchDipConnection(server.Url(), "u"), QString());
    QCOMPARE(messages.texts, QStringList());

    QCOMPARE(FetchDipConnection("http://127.0.0.1:1/dip", "u"), QString());
    QCOMPARE(messages.texts, QStringList({"\r\n无法获得DIP连接信息,请检查网络是否畅通.\t"}));
}
