/*
 * Checks the support features under QtTest. It covers the plain-text feedback and error-report
 * builders, the naming of Windows versions, the feedback form posting to a stubbed HTTP server,
 * the daily tips form and the about box. Each form test first creates a TTestHome, whose folder
 * the configuration file and stored key values go to, and a TFakeMessages, whose texts list
 * records each message the form shows. The form is built only after both of these exist. main
 * creates a TTestApplication before QTest::qExec runs the slots.
 */
#include "testapp.h"
#include "widgets/modal.h"
#include "config/homefolder.h"
#include "config/inifile.h"
#include "data/keyvalue.h"
#include "httpstub.h"
#include "support/aboutfrm.h"
#include "support/buggerfrm.h"
#include "support/feedbackfrm.h"
#include "support/reports.h"
#include "support/tipsfrm.h"
#include "testdb.h"
#include "testhome.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QSet>
#include <QTest>

// QTest runs each private slot as a test function, and runs a slot that has a _data twin once per
// row that the twin adds.
class TstSupport : public QObject
{
    Q_OBJECT
private slots:
    void feedbackText();
    void errorReportLines();
    void windowsVersions_data();
    void windowsVersions();
    void sendingFeedback_data();
    void sendingFeedback();
    void noReportAddress();
    void feedbackCheckBoxWritesAtOnce();
    void tips();
    void aboutBox();
};

void TstSupport::feedbackText()
{
    // Seven fields go in and the CRLF-joined result splits into eleven entries. The six labelled
    // fields take entries 0 to 5, with labels padded on the left so every colon falls in the same
    // column. Entry 6 is the bare Note label. The note's own CRLF splits it over entries 8 and 9,
    // between two rules of 45 dashes.
    const QString text = Reports::FeedbackText({"澄岚", "北京", "100000", "张", "010-1", "a@b.c", "第一行\r\n第二行"});
    const QStringList lines = text.split("\r\n");
    QCOMPARE(lines.size(), 11);
    QCOMPARE(lines[0], QString("      Company: 澄岚"));
    QCOMPARE(lines[2], QString("          Zip: 100000"));
    QCOMPARE(lines[5], QString("        Email: a@b.c"));
    QCOMPARE(lines[6], QString("         Note: "));
    QCOMPARE(lines[7], QString(45, '-'));
    QCOMPARE(lines[8], QString("第一行"));
    QCOMPARE(lines[10], QString(45, '-'));
}

void TstSupport::errorReportLines()
{
    // Only four fields are set, so every other labelled entry ends right after its label, as
    // ActiveForm does.
    Reports::TErrorContext c;
    c.ProductTitle = "澄岚仪器客服管理系统";
    c.Edition = "网络版 1.2";
    c.Build = "Build061225";
    c.Message = "boom";
    // Twenty-six entries. A header block sits between two 41-character '=' rules, then a blank
    // entry, then a part opened by a 41-character '-' rule. The version entry joins Edition and
    // Build with a single space.
    const QStringList lines = Reports::ErrorReportLines(c);
    QCOMPARE(lines.size(), 26);
    QCOMPARE(lines[0], QString("运行期异常："));
    QCOMPARE(lines[1], QString(41, '='));
    QCOMPARE(lines[2], QString("ProductName：      澄岚仪器客服管理系统"));
    QCOMPARE(lines[3], QString("ProductVersion：   网络版 1.2 Build061225"));
    QCOMPARE(lines[6], QString("ActiveForm：       "));
    QCOMPARE(lines[9], QString("ExceptionDescribe：boom"));
    QCOMPARE(lines[11], QString(41, '='));
    QCOMPARE(lines[12], QString());
    QCOMPARE(lines[14], QString(41, '-'));
    QCOMPARE(lines[25], QString("MSN："));
}

void TstSupport::windowsVersions_data()
{
    // Platform 0, 1 and 2 each have their own table of major and minor numbers. Combinations
    // outside a table get a fixed unknown name, and platform 3 gets an empty name.
    QTest::addColumn<int>("platform");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("name");
    QTest::newRow("3.1") << 0 << 3 << 10 << "Windows 3.1";
    QTest::newRow("95") << 1 << 4 << 0 << "Windows 95";
    QTest::newRow("98") << 1 << 4 << 10 << "Windows 98";
    QTest::newRow("ME") << 1 << 4 << 90 << "Windows ME";
    QTest::newRow("9x") << 1 << 4 << 3 << "Windows 9x Series";
    QTest::newRow("win32 other") << 1 << 5 << 0 << "Unknown Win32 flatform";
    QTest::newRow("NT 3.51") << 2 << 3 << 51 << "Windows NT 3.51";
    QTest::newRow("NT 3 other") << 2 << 3 << 1 << "Unknown WinNT 3 flatform";
    QTest::newRow("NT 4") << 2 << 4 << 0 << "Windows NT 4.0";
    QTest::newRow("NT 4 other") << 2 << 4 << 1 << "Unknown WinNT 4 flatform";
    QTest::newRow("2000") << 2 << 5 << 0 << "Windows 2000";
    QTest::newRow("XP") << 2 << 5 << 1 << "Windows XP";
    QTest::newRow("2003") << 2 << 5 << 2 << "Windows Server 2003";
    QTest::newRow("LongHorn") << 2 << 6 << 0 << "Windows LongHorn";
    QTest::newRow(".Net") << 2 << 6 << 1 << "Windows .Net Server";
    QTest::newRow("NT other") << 2 << 10 << 0 << "Unknown WinNT flatform";
    QTest::newRow("other platform") << 3 << 1 << 0 << "";
}

void TstSupport::windowsVersions()
{
    QFETCH(int, platform);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, name);
    // The name is followed by " Version major.minor Build 2600." and the service-pack text. For
    // the platform 3 row the empty name leaves " Version 1.0 Build 2600.Service Pack 2", which
    // starts with a space.
    QCOMPARE(Reports::WindowsVersionText(platform, major, minor, 2600, "Service Pack 2"),
             QString("%1 Version %2.%3 Build 2600.Service Pack 2").arg(name).arg(major).arg(minor));
    // The text for the running machine depends on the host, so only its presence is checked.
    QVERIFY(!Reports::OSVersionText().isEmpty());
}

void TstSupport::sendingFeedback_data()
{
    // Only the exact reply "ok" closes the form with the thanks message. "OK" and "ok\n" are shown
    // verbatim and the form stays open.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("message");
    QTest::newRow("ok") << QByteArray("ok") << true << ":) 反馈成功！谢谢您的支持！";
    QTest::newRow("OK") << QByteArray("OK") << false << "OK";
    QTest::newRow("ok and a line break") << QByteArray("ok\n") << false << "ok\n";
}

void TstSupport::sendingFeedback()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, closes);
    QFETCH(QString, message);
    TTestHome home;
    TFakeMessages messages;
    THttpStub server;
    server.Reply(reply);
    // The report address is written before accept, because accept reads it from the configuration
    // file each time it is called, as noReportAddress shows.
    TIniFile(HomeFolder::ConfigFile()).WriteString("maker", "ReportUrl", server.Url("/back.asp"));
    TFeedbackFrm form;
    form.NoteEdit()->setPlainText("很好用 & 快");
    form.accept();
    QCOMPARE(form.result() == QDialog::Accepted, closes);
    QCOMPARE(messages.texts.last(), message);
    QVERIFY(server.requests.last().startsWith("POST /back.asp"));
    // The body is form-encoded: Data= followed by the feedback text, with spaces as '+' and ':' as
    // %3A. The six '+' are the padding spaces in front of the Company label.
    QVERIFY(server.requests.last().contains("\r\n\r\nData=++++++Company%3A+"));
    QVERIFY(server.requests.last().contains("%26")); // the ampersand of the note, encoded
}

void TstSupport::noReportAddress()
{
    TTestHome home;
    TFakeMessages messages;
    TFeedbackFrm form;
    // With no ReportUrl set, accept only shows a message and the dialog is not accepted.
    form.accept();
    QVERIFY(form.result() != QDialog::Accepted);
    QVERIFY(messages.texts.last().contains("还没有设置"));
    // A server that is not there: the fixed message, the form stays open.
    TIniFile(HomeFolder::ConfigFile()).WriteString("maker", "ReportUrl", "http://127.0.0.1:1/back.asp");
    // Port 1 on the loopback address has no listener, so the send fails. The same form is reused
    // to show that accept can be tried again after a failure.
    form.accept();
    QCOMPARE(messages.texts.last(), Reports::SendFailedMessage());
    QVERIFY(form.result() != QDialog::Accepted);
}

void TstSupport::feedbackCheckBoxWritesAtOnce()
{
    TTestHome home;
    TFakeMessages messages;
    TFeedbackFrm form;
    QVERIFY(!form.PromptBox()->isChecked());
    // A click stores FeedbackPrompt at once, so the stored value is already true before the form
    // is closed either way.
    form.PromptBox()->click();
    QCOMPARE(KeyValues().GetBool(TKeyValue::FeedbackPrompt), true);
    form.reject(); // cancelling keeps what was clicked
    QCOMPARE(KeyValues().GetBool(TKeyValue::FeedbackPrompt), true);
}

void TstSupport::tips()
{
    TTestHome home;
    TFakeMessages messages;
    TTipsFrm tips;
    QVERIFY(tips.PromptBox()->isChecked()); // supplied as on
    for (int i = 0; i < 3; ++i)
        tips.AddTip(QString("tip %1").arg(i));
    QSet<QString> seen;
    // 200 draws over three tips. The chance of never drawing a given tip is (2/3)^200, about
    // 6e-36, so any missed tip points to the picking code rather than to bad luck.
    for (int i = 0; i < 200; ++i) {
        tips.ShowRandomTip();
        seen.insert(tips.Shown());
    }
    QCOMPARE(seen.size(), 3); // every tip, the last one included
    // Three clicks starting from checked leave the box unchecked. The stored DailyTipPrompt is
    // then false, which it could only be if the clicks wrote their value.
    tips.PromptBox()->click();
    tips.PromptBox()->click();
    tips.PromptBox()->click();
    QCOMPARE(KeyValues().GetBool(TKeyValue::DailyTipPrompt), false);
}

void TstSupport::aboutBox()
{
    TTestHome home;
    TaboutFrm about;
    // Value looks up a label by its object name. The texts come from the test home set up above.
    QCOMPARE(about.Value("LblProductName1"), QString("澄岚仪器客服管理系统"));
    QVERIFY(about.Value("LblVersion1").startsWith("网络版 1.2 "));
    QCOMPARE(about.Value("LblProductCode1"), QString("TESORALSQL"));
    QCOMPARE(about.Value("lblDatabase1"), HomeFolder::DefaultDatabase());
}

int main(int argc, char* argv[])
{
    // Created before the test object, so the application object exists before any slot builds a
    // form.
    TTestApplication app(argc, argv);
    TstSupport t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_support.moc"
