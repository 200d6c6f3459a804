/*
 * Table-driven tests for the SQL text helpers: rewriting neutral SQL into each driver's dialect,
 * reading and building connection strings, date literals, naive date-time parsing, duplicate-key
 * error detection, LIKE matching on UTF-8 bytes and message formatting. The later tests exercise
 * the column store and the data set. Every value kind must round-trip through TColumn, whether it
 * was appended or set. Edited memo texts must leave their neighbours intact, and a data set large
 * enough to be split between threads must sort stably, follow a master link and filter without
 * losing its sorted order. Each _data function supplies rows that its partner reads with QFETCH.
 */
#include "tests.h"

#include "data/collation.h"
#include "data/column.h"
#include "data/connectionstring.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/datetimes.h"
#include "data/rowfilter.h"
#include "data/sqldialect.h"
#include "testdb.h"

#include <QRandomGenerator>
#include <QTest>
#include <climits>

void TstSqlText::rewrite_data()
{
    QTest::addColumn<int>("driver");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("params");

    // Driver kinds are stored in the data table as plain ints, and rewrite casts them back to
    // TDriverKind.
    const int lite = int(TDriverKind::SQLite), pg = int(TDriverKind::PostgreSQL),
              ms = int(TDriverKind::SqlServer);
    // Each :Name becomes a positional ? and ParamOrder lists the names in the order they appear,
    // so a repeated name is listed twice: Name, Id, Name.
    QTest::newRow("params in order, repeated")
        << lite << "update client set Name=:Name where Id=:Id or Id=:Name"
        << "update client set Name=? where Id=? or Id=?" << QStringList{"Name", "Id", "Name"};
    // Text inside single quotes is copied unchanged, so the :30 in the time is not taken as a
    // parameter.
    QTest::newRow("colon inside a quoted text is data")
        << pg << "select * from callin where Question = 'at 10:30' and Id=:Id"
        << "select * from callin where Question = 'at 10:30' and Id=?" << QStringList{"Id"};
    // The doubled quote does not end the literal, so the bracket and :y inside it stay as written,
    // while the like outside the literal becomes ilike.
    QTest::newRow("doubled quote stays in the text")
        << pg << "select * from client where Name like 'O''Brien [x] :y'"
        << "select * from client where Name ilike 'O''Brien [x] :y'" << QStringList{};
    // On PostgreSQL, bracketed names become double-quoted, lower-cased identifiers, so [Key] turns
    // into "key".
    QTest::newRow("brackets on PostgreSQL")
        << pg << "select [Value] from keyvalue where [Key]=1"
        << "select \"value\" from keyvalue where \"key\"=1" << QStringList{};
    // A double quote inside brackets is doubled when the name is requoted, and the quoted ':y' is
    // left alone.
    QTest::newRow("quote in a bracketed name on PostgreSQL")
        << pg << "select [a\"b] from t where x = ':y'"
        << "select \"a\"\"b\" from t where x = ':y'" << QStringList{};
    QTest::newRow("brackets stay on SQLite")
        << lite << "select [Note] from link" << "select [Note] from link" << QStringList{};
    // Where top is not used, top N is removed and limit N is appended at the end, after the order
    // by clause.
    QTest::newRow("top on SQLite")
        << lite << "select top 1 * from report where Id=:Id order by Id desc"
        << "select * from report where Id=? order by Id desc limit 1" << QStringList{"Id"};
    // A top that follows distinct is also moved, and the trailing semicolon is dropped before
    // limit is appended.
    QTest::newRow("top on PostgreSQL, distinct")
        << pg << "select distinct top 10 Name from client;"
        << "select distinct Name from client limit 10" << QStringList{};
    QTest::newRow("top stays on SQL Server")
        << ms << "select top 1 * from client" << "select top 1 * from client" << QStringList{};
    // Both LIKE in capitals and not like are rewritten, while the quoted pattern is left
    // unchanged.
    QTest::newRow("like is case-insensitive on PostgreSQL")
        << pg << "select * from client where Name LIKE :N and Tel not like '1%'"
        << "select * from client where Name ilike ? and Tel not ilike '1%'" << QStringList{"N"};
    // A double colon is a cast, not the start of a parameter name.
    QTest::newRow("cast operator untouched")
        << pg << "select Id::text from client" << "select Id::text from client" << QStringList{};
    // Only a top that directly follows select is rewritten, so a column alias named top stays as
    // it is.
    QTest::newRow("top only after the first select")
        << lite << "select Name as top from client" << "select Name as top from client"
        << QStringList{};
}

void TstSqlText::rewrite()
{
    QFETCH(int, driver);
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QFETCH(QStringList, params);
    // For returns the dialect object for the driver, and Rewrite yields both the new text and the
    // parameter order.
    const TPreparedSql out = TSqlDialect::For(TDriverKind(driver))->Rewrite(sql);
    QCOMPARE(out.Text, expected);
    QCOMPARE(out.ParamOrder, params);
}

void TstSqlText::connectionValue_data()
{
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // ConnectionValueOf returns the text between key= and the next semicolon.
    QTest::newRow("middle") << "Provider=SQLOLEDB.1;Data Source=srv1;Initial Catalog=crm"
                            << "Data Source" << "srv1";
    // With no semicolon after the last value, the expected result is empty, so reading the last
    // key needs a string that ends with a semicolon.
    QTest::newRow("last, no semicolon") << "Provider=SQLOLEDB.1;Initial Catalog=crm;Data Source=srv1"
                                        << "Data Source" << "";
    QTest::newRow("provider") << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;"
                              << "Provider" << "Microsoft.Jet.OLEDB.4.0";
    // Keys are compared exactly, so provider does not match Provider.
    QTest::newRow("key is case-sensitive") << "provider=SQLite;Data Source=x;" << "Provider" << "";
    QTest::newRow("missing") << "Provider=SQLite;" << "Data Source" << "";
}

void TstSqlText::connectionValue()
{
    QFETCH(QString, connection);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(ConnectionValueOf(connection, key), expected);
}

void TstSqlText::connectionStringParsing()
{
    // Spaces around keys and values are trimmed. A value in double quotes may contain semicolons,
    // and a doubled quote inside it stands for one quote, so "a;b""c" reads as a;b"c.
    const TConnectionString pg(" provider = PostgreSQL ; Data Source=db.local;Port=6543;"
                               "Initial Catalog=crm;User ID=客服;Password=\"a;b\"\"c\"");
    QCOMPARE(pg.Driver(), TDriverKind::PostgreSQL);
    QCOMPARE(pg.DataSource(), QString("db.local"));
    // Port returns its argument only when there is no Port key, as the empty-string case below
    // shows.
    QCOMPARE(pg.Port(5432), 6543);
    QCOMPARE(pg.User(), QString("客服"));
    QCOMPARE(pg.Password(), QString("a;b\"c"));

    // Provider names map onto driver kinds, and an unrecognised provider gives Unknown instead of
    // failing.
    QCOMPARE(TConnectionString("Provider=SQLOLEDB.1;Persist Security Info=False").Driver(),
             TDriverKind::SqlServer);
    QCOMPARE(TConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Mode = ReadWrite").Driver(),
             TDriverKind::Jet);
    QCOMPARE(TConnectionString("Provider=Oracle").Driver(), TDriverKind::Unknown);
    QCOMPARE(TConnectionString("").Port(1433), 1433);

    // A file path with a semicolon survives the round trip.
    const QString odd = "/tmp/客户;资料/a\"b.db";
    // ForSQLiteFile builds a connection string whose Data Source parses back unchanged, even with
    // a semicolon and a quote in the path.
    const TConnectionString file(TConnectionString::ForSQLiteFile(odd));
    QCOMPARE(file.Driver(), TDriverKind::SQLite);
    QCOMPARE(file.DataSource(), odd);
}

void TstSqlText::dateLiterals()
{
    const QDate day(2006, 12, 25);
    // SQL Server and PostgreSQL take a quoted date only, while SQLite is given the full date with
    // a midnight time.
    QCOMPARE(TSqlDialect::For(TDriverKind::SqlServer)->DateLiteral(day), QString("'2006-12-25'"));
    QCOMPARE(TSqlDialect::For(TDriverKind::PostgreSQL)->DateLiteral(day), QString("'2006-12-25'"));
    QCOMPARE(TSqlDialect::For(TDriverKind::SQLite)->DateLiteral(day),
             QString("'2006-12-25 00:00:00'"));

    // The Access form, with the time of day dropped.
    TFakeMessages messages;
    TDatabase jet;
    // The database is given the Jet connection string so that DateLiteral uses the Access form;
    // any message this raises goes to the fake message service.
    jet.OpenQuietly("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\a.mdb;", false);
    QCOMPARE(jet.DateLiteral(QDateTime(day, QTime(14, 30))), QString("#2006-12-25#"));
}

void TstSqlText::jetIsRefused()
{
    TFakeMessages messages;
    TDatabase db;
    // Connect returns false for a Jet connection string, shows exactly one message and leaves the
    // database disconnected.
    QVERIFY(!db.Connect("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\crm.mdb;"
                        "Jet OLEDB:Database Password=x;Persist Security Info=True"));
    QCOMPARE(messages.texts.size(), 1);
    // The single message starts with the fixed connection-failure prefix and mentions Access.
    QVERIFY(messages.texts[0].startsWith("\r\n连接时失败,提示如下:\r\n"));
    QVERIFY(messages.texts[0].contains("Access"));
    QVERIFY(!db.IsConnected());
}

void TstSqlText::naiveTimeParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QDateTime>("expected");
    // A date on its own parses to midnight, with either dashes or slashes between its parts.
    QTest::newRow("date") << "2006-12-25" << true << QDateTime(QDate(2006, 12, 25), QTime(0, 0));
    QTest::newRow("slashes") << "2006/12/25" << true << QDateTime(QDate(2006, 12, 25), QTime(0, 0));
    QTest::newRow("stored") << "2006-12-25 14:30:05" << true
                            << QDateTime(QDate(2006, 12, 25), QTime(14, 30, 5));
    QTest::newRow("iso with ms") << "2006-12-25T14:30:05.250" << true
                                 << QDateTime(QDate(2006, 12, 25), QTime(14, 30, 5, 250));
    QTest::newRow("minutes only") << "2006-12-25 14:30" << true
                                  << QDateTime(QDate(2006, 12, 25), QTime(14, 30));
    // Calendar and clock ranges are checked, so 30 February and hour 25 are refused instead of
    // rolling over.
    QTest::newRow("no such day") << "2006-02-30" << false << QDateTime();
    QTest::newRow("garbage") << "Christmas" << false << QDateTime();
    QTest::newRow("hour 25") << "2006-12-25 25:00:00" << false << QDateTime();
    // Forms other programs write into a database; a zone is passed over, the clock time kept.
    QTest::newRow("utc designator") << "2024-01-05T10:00:00Z" << true
                                    << QDateTime(QDate(2024, 1, 5), QTime(10, 0));
    QTest::newRow("offset") << "2024-01-05 10:00:00.5+08:00" << true
                            << QDateTime(QDate(2024, 1, 5), QTime(10, 0, 0, 500));
    QTest::newRow("offset without colon") << "2024-01-05T10:00-0500" << true
                                          << QDateTime(QDate(2024, 1, 5), QTime(10, 0));
    QTest::newRow("one-digit month and day") << "2024-1-5" << true
                                             << QDateTime(QDate(2024, 1, 5), QTime(0, 0));
    QTest::newRow("one-digit hour") << "2024/1/15 9:05" << true
                                    << QDateTime(QDate(2024, 1, 15), QTime(9, 5));
    // One separator must be used throughout the date, so mixed separators are refused, as are a
    // three-digit day and a zone with no time.
    QTest::newRow("mixed separators") << "2024-1/5" << false << QDateTime();
    QTest::newRow("three-digit day") << "2024-01-005" << false << QDateTime();
    QTest::newRow("zone without a time") << "2024-01-05Z" << false << QDateTime();
    // Special words such as infinity are refused, so Parse returns false.
    QTest::newRow("infinity") << "infinity" << false << QDateTime();
}

void TstSqlText::naiveTimeParsing()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QDateTime, expected);
    qint64 ms = 0;
    // Parse reports success and writes the moment into ms as a millisecond count; for invalid rows
    // ms is not checked.
    QCOMPARE(NaiveTime::Parse(text, ms), valid);
    if (valid) {
        // ToDateTime and FromDateTime must be exact inverses for every valid row.
        QCOMPARE(NaiveTime::ToDateTime(ms), expected);
        QCOMPARE(NaiveTime::FromDateTime(expected), ms);
        // Stored texts sort like the moments.
        qint64 back = 0;
        // StorageText must give a text that Parse reads back to the same millisecond count, so a
        // time such as 14:30:05.250 keeps its 250 ms.
        QVERIFY(NaiveTime::Parse(NaiveTime::StorageText(ms), back));
        QCOMPARE(back, ms);
    }
}

void TstSqlText::duplicateKeyCodes_data()
{
    QTest::addColumn<int>("driver");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("duplicate");
    const int lite = int(TDriverKind::SQLite), pg = int(TDriverKind::PostgreSQL),
              ms = int(TDriverKind::SqlServer);
    // Each row pairs a driver with its native error code and message. Only unique-key or
    // primary-key violations count as duplicates, and other constraint failures do not.
    QTest::newRow("sqlite primary key")
        << lite << "1555" << "UNIQUE constraint failed: client.Id" << true;
    QTest::newRow("sqlite unique") << lite << "2067" << "UNIQUE constraint failed: t.Code" << true;
    QTest::newRow("sqlite not null")
        << lite << "1299" << "NOT NULL constraint failed: t.Name" << false;
    QTest::newRow("sqlite foreign key")
        << lite << "787" << "FOREIGN KEY constraint failed" << false;
    // The generic constraint code on its own is not enough to call a failure a duplicate.
    QTest::newRow("sqlite any constraint") << lite << "19" << "constraint failed" << false;
    QTest::newRow("postgresql unique") << pg << "23505" << "duplicate key value" << true;
    QTest::newRow("postgresql not null") << pg << "23502" << "null value in column" << false;
    QTest::newRow("postgresql foreign key") << pg << "23503" << "violates foreign key" << false;
    QTest::newRow("sql server primary key")
        << ms << "2627" << "Violation of PRIMARY KEY constraint" << true;
    QTest::newRow("sql server unique index")
        << ms << "2601" << "Cannot insert duplicate key row" << true;
    // The row name marks 3621 as the code of the final message, and the verdict must still be true
    // with the primary key violation named earlier in the text.
    QTest::newRow("sql server, last message's code")
        << ms << "3621"
        << "Violation of PRIMARY KEY constraint 'PK_client'. Cannot insert duplicate key in object "
           "'dbo.client'. The duplicate key value is (5). The statement has been terminated."
        << true;
    QTest::newRow("sql server not null")
        << ms << "515" << "Cannot insert the value NULL into column 'Name'" << false;
    QTest::newRow("sql server foreign key")
        << ms << "547" << "The INSERT statement conflicted with the FOREIGN KEY constraint"
        << false;
    // SQLSTATE 23000 covers every integrity constraint violation, so on its own it is not taken as
    // a duplicate.
    QTest::newRow("sql server state 23000 alone")
        << ms << "23000" << "Integrity constraint violation" << false;
    // Codes are matched as whole numbers, so 26270 is not a duplicate even though it contains
    // 2627.
    QTest::newRow("sql server, 2627 inside another number") << ms << "26270" << "" << false;
}

void TstSqlText::duplicateKeyCodes()
{
    QFETCH(int, driver);
    QFETCH(QString, code);
    QFETCH(QString, text);
    QFETCH(bool, duplicate);
    const auto dialect = TSqlDialect::For(TDriverKind(driver));
    // QSqlError takes the driver text, the database text, the type and the native code, in that
    // order, so code is what the dialect reads as the native error code.
    QCOMPARE(dialect->IsDuplicateKey(QSqlError("driver", text, QSqlError::StatementError, code)),
             duplicate);
}

void TstSqlText::likeMatching_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    // Percent matches any run of characters and underscore matches one character.
    QTest::newRow("contains") << "A1234" << "%12%" << true;
    QTest::newRow("contains not") << "A1324" << "%12%" << false;
    // Latin letters match regardless of case, so %LAB matches Lab.
    QTest::newRow("latin case") << "Beijing Lab" << "%LAB" << true;
    QTest::newRow("prefix") << "北京仪器厂" << "北京%" << true;
    // Matching runs on UTF-8 bytes, yet an underscore takes one whole Chinese character spanning
    // several bytes, so two underscores cannot stand for one character.
    QTest::newRow("one chinese char") << "北京仪器厂" << "北_仪器厂" << true;
    QTest::newRow("one char is one char") << "北京仪器厂" << "北__仪器厂" << false;
    // ? and * work as the single-character and any-run wildcards as well: here ? takes the dash
    // and * takes 10.
    QTest::newRow("star and question") << "Tel-010" << "Tel?0*" << true;
    // The first % must give characters back when a later b fails to lead to c, so the match needs
    // backtracking over aXbXc.
    QTest::newRow("backtracking") << "aXbXc" << "a%b%c" << true;
    QTest::newRow("exact") << "abc" << "abd" << false;
    // An empty text matches both an empty pattern and a lone percent.
    QTest::newRow("empty pattern") << "" << "" << true;
    QTest::newRow("only percent") << "" << "%" << true;
}

void TstSqlText::likeMatching()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    // LikeMatch takes pointers and byte lengths, so the UTF-8 arrays must stay alive until the
    // call returns.
    const QByteArray t = text.toUtf8(), p = pattern.toUtf8();
    QCOMPARE(LikeMatch(t.constData(), t.size(), p.constData(), p.size()), matches);
}

void TstSqlText::messageHelpers()
{
    TFakeMessages messages;
    // ShowInfo puts a carriage return and line feed before the text and a tab after it.
    ShowInfo("保存成功");
    QCOMPARE(messages.texts.last(), QString("\r\n保存成功\t"));

    // Answers queued on the fake service go to the next prompts in order, and Cancel makes
    // ConfirmDelete return false.
    messages.answers << TMessageService::Cancel;
    // With an empty subject, the prompt falls back to a fixed phrase for the current record, as
    // the expected text shows.
    QVERIFY(!ConfirmDelete(QString()));
    QCOMPARE(messages.texts.last(), QString("\r您确定要删除 当前记录 吗?\t\t"));

    messages.answers << TMessageService::Ok;
    QVERIFY(ConfirmDelete("客户 张三"));
    QCOMPARE(messages.texts.last(), QString("\r您确定要删除 客户 张三 吗?\t\t"));
}

void TstSqlText::columnValuesSurviveStorage_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariantList>("values");
    const QDateTime noon(QDate(2006, 12, 25), QTime(12, 0));
    // Each row lists values of one field kind, with nulls as invalid variants. Integers beyond 32
    // bits and INT_MIN test the widest stored range.
    QTest::newRow("integers past 32 bits") << int(TFieldKind::Integer)
        << QVariantList{1, QVariant(), qlonglong(5000000000LL), -3, qlonglong(-5000000000LL)};
    QTest::newRow("the smallest 32-bit integer") << int(TFieldKind::Integer)
        << QVariantList{INT_MIN, 0, QVariant(), INT_MAX};
    QTest::newRow("date-times to the second") << int(TFieldKind::DateTime)
        << QVariantList{noon, QVariant(), QDateTime(QDate(2000, 1, 1), QTime(0, 0))};
    // Millisecond parts, and a time one second before noon, must come back exactly.
    QTest::newRow("date-times with milliseconds") << int(TFieldKind::DateTime)
        << QVariantList{noon, noon.addMSecs(123), QVariant(), noon.addSecs(-1)};
    // Dates a century either side of 2000 must survive as well as those close to it.
    QTest::newRow("date-times far from 2000") << int(TFieldKind::DateTime)
        << QVariantList{noon, QDateTime(QDate(1900, 1, 1), QTime(0, 0)), QDateTime(QDate(2100, 6, 1), QTime(8, 0))};
    QTest::newRow("Booleans") << int(TFieldKind::Boolean) << QVariantList{true, QVariant(), false};
    // An empty string must stay a non-null empty value, distinct from the null next to it.
    QTest::newRow("empty text is no missing text") << int(TFieldKind::String)
        << QVariantList{QString(""), QVariant(), QStringLiteral("北京"), QString("")};
    // As the row name says, these memo texts exceed what one run holds: 5000 Latin characters and
    // 999 Chinese characters.
    QTest::newRow("texts longer than a run holds") << int(TFieldKind::Memo)
        << QVariantList{QString(5000, QLatin1Char('x')), QStringLiteral("短"), QString(999, QChar(0x4e2d))};
    QTest::newRow("floats") << int(TFieldKind::Float) << QVariantList{1.5, QVariant(), -0.25};
}

void TstSqlText::columnValuesSurviveStorage()
{
    QFETCH(int, kind);
    QFETCH(QVariantList, values);
    // Appended as loaded, and set afterwards as an edit does, in either order of the values.
    TColumn appended{TFieldKind(kind)}, set{TFieldKind(kind)};
    // appended takes each value in load order, while set starts as a column of nulls of the same
    // length.
    for (const QVariant& v : values) {
        appended.AppendVariant(v);
        set.AppendNull();
    }
    // Setting from the last row backwards means each Set replaces a null that already has stored
    // values after it.
    for (int row = int(values.size()) - 1; row >= 0; --row)
        set.Set(row, values[row]);
    for (const TColumn* column : {&appended, &set}) {
        QCOMPARE(column->Size(), int(values.size()));
        for (int row = 0; row < int(values.size()); ++row) {
            // Each value is first converted to the column's kind, and IsNull must agree with
            // whether that converted value is invalid.
            const QVariant expected = TColumn::Convert(values[row], TFieldKind(kind));
            QCOMPARE(column->IsNull(row), !expected.isValid());
            QCOMPARE(column->Value(row), expected);
        }
    }
}

void TstSqlText::editedTextsKeepTheirNeighbours()
{
    // Enough rows of mixed lengths to fill several blocks, so runs move to new blocks part-way.
    TColumn column(TFieldKind::Memo);
    QList<QVariant> expected;
    // The fixed seed gives the same mix of lengths on every run.
    QRandomGenerator rng(7);
    for (int row = 0; row < 6000; ++row) {
        QVariant v;
        // Out of 20 picks, one gives null, one a run of 1000 to 3999 Latin letters, one an empty
        // text, and the rest a numbered text with up to 329 Chinese characters.
        const int pick = int(rng.bounded(20u));
        if (pick == 0)
            v = QVariant();
        else if (pick == 1)
            v = QString(1000 + int(rng.bounded(3000u)), QLatin1Char('L'));
        else if (pick == 2)
            v = QString("");
        else
            v = QStringLiteral("第%1行").arg(row) + QString(int(rng.bounded(330u)), QChar(0x4e2d));
        column.AppendVariant(v);
        expected << v;
    }
    // Every 97th row from row 5 is replaced. Rows divisible by 3 become null, and the others get a
    // numbered text padded with row % 1500 letters, so row 5 gets 改5 plus five e's and row 102
    // turns null.
    for (int row = 5; row < 6000; row += 97) {
        const QVariant v = row % 3 == 0 ? QVariant() : QVariant(QStringLiteral("改%1").arg(row) + QString(row % 1500, QLatin1Char('e')));
        column.Set(row, v);
        expected[row] = v;
    }
    // Every row, edited or not, must keep its null state and its text.
    for (int row = 0; row < 6000; ++row) {
        QCOMPARE(column.IsNull(row), expected[row].isNull());
        QCOMPARE(column.Text(row), expected[row].toString());
    }
    QVERIFY(column.MemoryUsage() > 0);
}

void TstSqlText::largeSortsAndFilters()
{
    // Above the size at which sorting and filtering split the rows between two threads.
    const int rows = 150000;
    const QStringList names = QString("北京仪器厂 上海检测中心 广州研究所 alice Alice ALICE bob 长沙医院 重庆大学 "
                                      "澄岚直销 O'Brien 阿尔法 zeta 张三 李四").split(' ');
    TDataSet ds;
    // AddField returns the new field, and its Index selects that field's column during loading.
    const int name = ds.AddField(TFieldKind::String, "Name", "Name", true, 50)->Index();
    const int qty = ds.AddField(TFieldKind::Integer, "Qty", "Qty", true, 0)->Index();
    // Values are appended column by column between BeginLoad and EndLoad, and EndLoad is told the
    // row count.
    ds.BeginLoad();
    QRandomGenerator rng(20061225);
    for (int row = 0; row < rows; ++row) {
        // Out of 40 picks, 0 gives a null name, 1 an empty name, 2 a unique numbered name, and the
        // rest one of 15 shared names chosen by pick % 15. Pick 3 also makes Qty null; otherwise
        // Qty lies between -5 and 4.
        const int pick = int(rng.bounded(40u));
        if (pick == 0)
            ds.LoadColumn(name).AppendNull();
        else if (pick == 1)
            ds.LoadColumn(name).AppendBytes("");
        else if (pick == 2)
            ds.LoadColumn(name).AppendBytes(QStringLiteral("客户%1").arg(row).toUtf8());
        else
            ds.LoadColumn(name).AppendBytes(names.at(pick % names.size()).toUtf8());
        if (pick == 3)
            ds.LoadColumn(qty).AppendNull();
        else
            ds.LoadColumn(qty).AppendInteger(qint64(rng.bounded(10u)) - 5);
    }
    ds.EndLoad(rows);

    // Null and empty names sort before all others and tie with each other; the rest are compared
    // with ChineseCollator.
    const auto compareName = [&](int a, int b) {
        const QString x = ds.RowText(a, name), y = ds.RowText(b, name);
        if (x.isEmpty() || y.isEmpty())
            return x.isEmpty() == y.isEmpty() ? 0 : (x.isEmpty() ? -1 : 1);
        return ChineseCollator().compare(x, y);
    };
    const auto compareQty = [&](int a, int b) {
        // Null quantities sort first, and the others compare numerically.
        const bool na = ds.RowIsNull(a, qty), nb = ds.RowIsNull(b, qty);
        if (na || nb)
            return na == nb ? 0 : (na ? -1 : 1);
        const qint64 x = ds.RowValue(a, qty).toLongLong(), y = ds.RowValue(b, qty).toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    };
    // Every neighbour in order, equal rows in the order they were loaded.
    const auto checkOrder = [&](const std::function<int(int, int)>& compare) {
        for (int i = 1; i < ds.RecordCount(); ++i) {
            const int a = ds.PhysicalRow(i - 1), b = ds.PhysicalRow(i);
            const int c = compare(a, b);
            // Ties must keep load order even in descending sorts, so an equal pair with the higher
            // physical row first fails the test.
            if (c > 0 || (c == 0 && a > b))
                QFAIL(qPrintable(QString("rows %1 and %2 (%3, %4) out of order at %5")
                                     .arg(a).arg(b).arg(ds.RowText(a, name), ds.RowText(b, name)).arg(i)));
        }
    };
    // A master link shows a tenth of the rows: their names are collated as they are, without
    // keys for all rows.
    TDataSet master;
    // The master holds one row with Qty 4, so linking on Qty keeps only rows whose Qty is 4, one
    // of ten possible values, about a tenth of the rows.
    master.AddField(TFieldKind::Integer, "Qty", "Qty", true, 0);
    master.BeginLoad();
    master.LoadColumn(0).AppendInteger(4);
    master.EndLoad(1);
    ds.SetMasterLink(&master, "Qty", "Qty");
    ds.SetSort("Name");
    QVERIFY(ds.RecordCount() > 1000 && ds.RecordCount() < rows / 5);
    checkOrder(compareName);
    // Passing a null master and empty field names removes the link and restores all rows.
    ds.SetMasterLink(nullptr, QString(), QString());

    ds.SetSort("Name");
    QCOMPARE(ds.RecordCount(), rows);
    checkOrder(compareName);
    // byName records the full sorted order so that the filtered order can be checked against it
    // later.
    std::vector<int> byName(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i)
        byName[size_t(i)] = ds.PhysicalRow(i);

    // Names are sorted descending, then quantities ascending among equal names; empty names come
    // last because the comparison is negated.
    ds.SetSort("Name DESC, Qty");
    checkOrder([&](int a, int b) {
        const int c = compareName(a, b);
        return c ? -c : compareQty(a, b);
    });
    ds.SetSort("Qty DESC");
    checkOrder([&](int a, int b) { return -compareQty(a, b); });

    // The filter thins out the sorted rows without changing their order.
    ds.SetSort("Name");
    // The expected list tests lic without regard to case, so like must match Latin letters the
    // same way. Building the list by walking byName gives it the sorted order.
    ds.SetFilter("Name like '%京%' or Name like '%LIC%'");
    std::vector<int> expected;
    for (int row : byName) {
        const QString text = ds.RowText(row, name);
        if (text.contains(QStringLiteral("京")) || text.contains(QLatin1String("lic"), Qt::CaseInsensitive))
            expected.push_back(row);
    }
    QVERIFY(expected.size() > 10000);
    QCOMPARE(ds.RecordCount(), int(expected.size()));
    for (int i = 0; i < ds.RecordCount(); ++i)
        QCOMPARE(ds.PhysicalRow(i), expected[size_t(i)]);
    // Unsorted, the rows keep the order they were loaded in.
    ds.SetSort(QString());
    ds.SetFilter("Qty > 3");
    int matches = 0, last = -1;
    for (int i = 0; i < ds.RecordCount(); ++i) {
        const int row = ds.PhysicalRow(i);
        QVERIFY(row > last);
        QVERIFY(ds.RowValue(row, qty).toInt() > 3);
        last = row;
    }
    // Counting over all rows, with null quantities excluded, shows that the filter neither drops
    // nor adds rows.
    for (int row = 0; row < rows; ++row)
        matches += !ds.RowIsNull(row, qty) && ds.RowValue(row, qty).toInt() > 3;
    QCOMPARE(ds.RecordCount(), matches);
}
