/*
 * Tests the key-value settings store against a database: the supplied defaults, inserting and then
 * updating a key, missing or null values read as false, and two separate connections writing the
 * same key. Each test connects with the connection string of its TEST_DATABASE object and collects
 * shown messages in TFakeMessages.
 */
#include "tests.h"

#include "data/database.h"
#include "data/errors.h"
#include "data/keyvalue.h"
#include "data/recordset.h"
#include "testdb.h"

#include <QTest>

// Qt runs every test function in this class once for each global data row added here.
void TstSettings::initTestCase_data()
{
    AddBackendRows();
}

void TstSettings::setAndGet()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()));
    // As supplied: no feedback prompt, daily tips on.
    QCOMPARE(KeyValues().GetBool(TKeyValue::FeedbackPrompt), false);
    QCOMPARE(KeyValues().GetBool(TKeyValue::DailyTipPrompt), true);

    // Removing the row first makes the next SetValue take the insert path rather than the update
    // path.
    TDatabase::Instance().Execute("delete from keyvalue where KeyId=1");
    KeyValues().SetValue(1, true); // inserts the row
    QCOMPARE(KeyValues().GetBool(1), true);
    KeyValues().SetValue(1, false); // updates it
    QCOMPARE(KeyValues().GetBool(1), false);
    QCOMPARE(TKeyValue::ToBool(KeyValues().GetValue(1)), false);
    TRecordSet count;
    // Open returning 1 shows that the update left a single row instead of adding a second row for
    // key 1.
    QCOMPARE(count.Open("select KeyId from keyvalue where KeyId=1"), 1);
    QCOMPARE(messages.texts, QStringList());
}

void TstSettings::missingReadsAsFalse()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()));
    // Key 42 has no row, so GetValue gives a null variant and GetBool reads that as false.
    QVERIFY(KeyValues().GetValue(42).isNull());
    QCOMPARE(KeyValues().GetBool(42), false);
    TDatabase::Instance().Execute("update keyvalue set [Value]=null where KeyId=1");
    QCOMPARE(KeyValues().GetBool(TKeyValue::DailyTipPrompt), false);
}

void TstSettings::twoWorkstationsInsertTheSameKey()
{
    TEST_DATABASE(db, true);
    TFakeMessages messages;
    TDatabase first, second;
    QVERIFY(first.Connect(db.ConnectionString()));
    QVERIFY(second.Connect(db.ConnectionString()));
    // One workstation stores the key; the other writes it over, and the unique key never lets
    // a second row in.
    first.Execute("insert into keyvalue(KeyId, [Value]) values (7, :V)", {MakeParam("V", true)});
    // The second connection finds the row the first one inserted, so SetValue has to update it,
    // because an insert would break the unique key.
    TKeyValue(&second).SetValue(7, false);
    TRecordSet rows(&first);
    QCOMPARE(rows.Open("select [Value] from keyvalue where KeyId=7"), 1);
    QCOMPARE(TKeyValue(&first).GetBool(7), false);
    // A direct insert of a key that already exists is expected to surface as an EDatabaseError
    // exception.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                             first.Execute("insert into keyvalue(KeyId, [Value]) values (7, '1')"));
}
