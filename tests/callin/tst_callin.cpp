/*
 * Qt Test suite for the call-in records: period queries on TCallinSet, the add, edit and delete
 * commands run against a TCallinMgr, operator rights, the editor dialog's controls and tab order,
 * and the list window. Each test opens its own test database and declares a TSession before
 * anything else, so the session is destroyed last and disconnects only after the managers, windows
 * and message fakes are gone. The editor dialog never really shows: SetModalHook hands each modal
 * dialog to a lambda that reads or types values and returns the button result. TFakeMessages
 * records shown texts and answers prompts from a queue, and rows are written and counted with
 * plain SQL beside the data sets under test.
 */
#include "testapp.h"
#include "callin/callincommands.h"
#include "callin/callineditorfrm.h"
#include "callin/callinlistfrm.h"
#include "callin/callinmgr.h"
#include "admin/options.h"
#include "data/dataset.h"
#include "data/errors.h"
#include "grid/dbgrid.h"
#include "grid/mqpopupmenu.h"
#include "operators/operator.h"
#include "reports/rep.h"
#include "testdb.h"
#include "widgets/modal.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Parses minute-precision text such as "2007-03-14 09:30" with zero seconds; text that does not
// match the format gives an invalid QDateTime.
QDateTime At(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd HH:mm");
}

// Seconds are zero so the value compares equal to what the editor reads back, which is only
// precise to the minute.
QDateTime Today(int hour, int minute)
{
    return QDateTime(QDate::currentDate(), QTime(hour, minute));
}

// Writes a row through bound parameters, filling only Id, ClientName, CallDate and Question; the
// other columns get whatever the table gives them.
void InsertCall(int id, const QDateTime& when, const QString& name, const QString& question = {})
{
    TDatabase::Instance().Execute(
        "insert into callin(Id, ClientName, CallDate, Question) values (:Id, :N, :D, :Q)",
        {MakeParam("Id", id), MakeParam("N", name), MakeParam("D", when), MakeParam("Q", question)});
}

// Counts rows in the table itself, independent of any open data set, using the row count that Open
// returns.
int StoredCalls()
{
    TRecordSet rs;
    return rs.Open("select Id from callin");
}

// The process-wide database on the test's own, an operator with every right, and no hooks left
// behind for the next test.
struct TSession {
    // Callers must check ok before going on; a failed connect is not thrown.
    explicit TSession(const QString& connectionString)
    {
        ok = TDatabase::Instance().Connect(connectionString);
        CurrentOperator().LoadByLoginId("sa");
    }
    // Removes the modal hook first so a lambda that captured a finished test's locals cannot run
    // in the next test.
    ~TSession()
    {
        SetModalHook(nullptr);
        CurrentOperator().Clear();
        TDatabase::Instance().SetConnected(false);
    }
    // Replaces the operator with a fresh one whose rights string is comma-delimited, e.g. ",4,16,"
    // grants rights 4 and 16.
    void Operator(const QString& rights)
    {
        CurrentOperator().Clear();
        CurrentOperator().LoginId = "wang";
        CurrentOperator().Rights = rights;
    }
    bool ok = false;
};

// The name of the control that has the focus: a date picker's inner edit answers for its picker.
QString FocusName(QWidget* window)
{
    QWidget* w = window->focusWidget();
    // Climbs to the nearest named ancestor, so an unnamed inner widget reports the control that
    // contains it.
    while (w && w->objectName().isEmpty())
        w = w->parentWidget();
    return w ? w->objectName() : QString();
}
} // namespace

class TstCallin : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs every test once for each global row added here.
    void initTestCase_data() { AddBackendRows(); }
    void period_data();
    void period();
    void addEditAndIds();
    void failedSaveKeepsTheEntries();
    void nullColumnsAndNoCurrentRow();
    void deleteCalls();
    void rights();
    void editorControls();
    void listWindow();
};

// Rows around the day d = 2007-03-14: a stamp of 00:00 on the day after still counts, 00:01 does
// not, so the end bound covers through the start of the next day.
void TstCallin::period_data()
{
    QTest::addColumn<QDateTime>("stamp");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("listed");
    const QDate d(2007, 3, 14);
    QTest::newRow("same day") << At("2007-03-14 09:30") << d << d << true;
    QTest::newRow("start of the first day") << At("2007-03-14 00:00") << d << d << true;
    QTest::newRow("last minute of the end day") << At("2007-03-14 23:59") << d << d << true;
    QTest::newRow("midnight after the end day") << At("2007-03-15 00:00") << d << d << true;
    QTest::newRow("a minute later") << At("2007-03-15 00:01") << d << d << false;
    QTest::newRow("the day before") << At("2007-03-13 23:59") << d << d << false;
    QTest::newRow("across a year") << At("2007-01-02 08:00") << QDate(2006, 12, 30) << d << true;
    QTest::newRow("backwards") << At("2007-03-14 09:30") << d << d.addDays(-1) << false;
}

void TstCallin::period()
{
    TEST_DATABASE(db, true);
    TSession session(db.ConnectionString());
    QVERIFY(session.ok);
    QFETCH(QDateTime, stamp);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, listed);
    InsertCall(1, stamp, "澄岚");
    // Lies far outside every period, so a query that ignored the bounds would list 2 rows instead
    // of 1.
    InsertCall(2, At("1999-01-01 12:00"), "never in range");
    TCallinSet calls;
    // Only the dates count: the times of the bounds are anything.
    calls.OpenPeriod(QDateTime(from, QTime(18, 45)), QDateTime(to, QTime(6, 10)));
    // Had the bound times counted, 18:45 to 06:10 on the same day would exclude the 09:30 row;
    // expecting 1 shows only the dates are used.
    QCOMPARE(calls.DataSet()->RecordCount(), listed ? 1 : 0);
    if (listed) {
        QCOMPARE(calls.CallDateFld->AsDateTime(), stamp);
        QCOMPARE(calls.ClientNameFld->AsString(), QString("澄岚"));
    }
}

void TstCallin::addEditAndIds()
{
    TEST_DATABASE(db, true);
    TSession session(db.ConnectionString());
    QVERIFY(session.ok);
    TFakeMessages messages;
    TCallinMgr mgr;
    // A period of today keeps every call added with today's date in the list.
    mgr.OpenPeriod(QDateTime::currentDateTime(), QDateTime::currentDateTime());
    // The first call, every field left empty: only its date and time are stored.
    QDateTime shownAt;
    // Accepts the editor unchanged and keeps the date it proposed, which is what must be stored.
    SetModalHook([&](QDialog* d) {
        shownAt = static_cast<TCallinEditorFrm*>(d)->CallDate();
        return int(QDialog::Accepted);
    });
    CallinCommands::AddCallin(mgr, nullptr);
    // On an empty table the first call gets Id 1.
    QCOMPARE(mgr.IdFld->AsInteger(), 1);
    QCOMPARE(mgr.DataSet()->State(), TDataSet::dsBrowse);
    TRecordSet check;
    QCOMPARE(check.Open("select * from callin"), 1);
    QCOMPARE(check.FieldByName("CallDate")->AsDateTime(), shownAt);
    // The proposed time is cut to the minute.
    QCOMPARE(shownAt.time().second(), 0);
    QVERIFY(qAbs(shownAt.secsTo(QDateTime::currentDateTime())) < 24 * 3600);
    for (const char* column : {"ClientName", "PhoneNo", "Caller", "Receptionist", "Question", "Deals", "Result"})
        QCOMPARE(check.FieldByName(column)->AsString(), QString());

    // A second call gets the next number, with every value as typed.
    SetModalHook([](QDialog* dlg) {
        auto* d = static_cast<TCallinEditorFrm*>(dlg);
        // The question holds a CRLF line break, checked below to survive storing and reloading.
        d->SetEntry({"北京仪器厂", "010-6235", "李", "张", Today(9, 30), "电源\r\n不亮", "上门", "修好"});
        return int(QDialog::Accepted);
    });
    CallinCommands::AddCallin(mgr, nullptr);
    // The next Id is one above the highest stored; the failure test shows 7 followed by 8.
    QCOMPARE(mgr.IdFld->AsInteger(), 2);
    QCOMPARE(mgr.DataSet()->RecordCount(), 2);

    // Edited: the same Id, the stored time kept, the new name stored.
    QTime timeInEditor;
    QString questionInEditor;
    SetModalHook([&](QDialog* dlg) {
        auto* d = static_cast<TCallinEditorFrm*>(dlg);
        timeInEditor = d->CallDate().time();
        questionInEditor = d->Question();
        d->SetClientName("上海仪器所");
        return int(QDialog::Accepted);
    });
    CallinCommands::EditCallin(mgr, nullptr);
    // The editor opens on the current row's stored values, here the 09:30 call from the second
    // add.
    QCOMPARE(timeInEditor, QTime(9, 30));
    QCOMPARE(questionInEditor, QString("电源\r\n不亮"));
    QCOMPARE(mgr.IdFld->AsInteger(), 2);
    QCOMPARE(check.Open("select * from callin where Id=2"), 1);
    QCOMPARE(check.FieldByName("ClientName")->AsString(), QString("上海仪器所"));
    QCOMPARE(check.FieldByName("CallDate")->AsDateTime(), Today(9, 30));
    QCOMPARE(check.FieldByName("Question")->AsString(), QString("电源\r\n不亮"));
    QCOMPARE(StoredCalls(), 2);

    // Cancel changes nothing.
    SetModalHook([](QDialog* dlg) {
        static_cast<TCallinEditorFrm*>(dlg)->SetClientName("不要");
        return int(QDialog::Rejected);
    });
    // Both dialogs are rejected, so neither the renamed client nor an extra row may be stored.
    CallinCommands::EditCallin(mgr, nullptr);
    CallinCommands::AddCallin(mgr, nullptr);
    QCOMPARE(mgr.ClientNameFld->AsString(), QString("上海仪器所"));
    QCOMPARE(StoredCalls(), 2);
    // The successful saves and cancels showed no message at all.
    QCOMPARE(messages.texts, QStringList());
}

void TstCallin::failedSaveKeepsTheEntries()
{
    TEST_DATABASE(db, true);
    TSession session(db.ConnectionString());
    QVERIFY(session.ok);
    TFakeMessages messages;
    TDatabase& base = TDatabase::Instance();
    InsertCall(7, Today(8, 0), "旧");
    TCallinMgr mgr;
    mgr.OpenPeriod(QDateTime::currentDateTime(), QDateTime::currentDateTime());
    // Renaming the table makes each write fail while the connection itself stays up.
    base.Execute("alter table callin rename to callin_away");
    QStringList seen;
    int round = 0;
    // Round 1 types a name and accepts, round 2 accepts again unchanged, round 3 cancels, so two
    // saves fail before the loop ends.
    SetModalHook([&](QDialog* dlg) {
        auto* d = static_cast<TCallinEditorFrm*>(dlg);
        seen << d->ClientName();
        if (++round == 1)
            d->SetClientName("新");
        return round < 3 ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    CallinCommands::AddCallin(mgr, nullptr);
    // Each failure is shown and the editor comes back with what was typed; Cancel ends it.
    QCOMPARE(seen, (QStringList{"", "新", "新"}));
    QCOMPARE(messages.texts.size(), 2);
    // Neither failed add left a row behind; only call 7 is listed.
    QCOMPARE(mgr.DataSet()->RecordCount(), 1);
    QCOMPARE(mgr.DataSet()->State(), TDataSet::dsBrowse);
    // An edit that fails leaves the row with its stored values.
    round = 0;
    SetModalHook([&](QDialog* dlg) {
        static_cast<TCallinEditorFrm*>(dlg)->SetClientName("改");
        // The first accept fails and reopens the editor; the second round cancels.
        return ++round == 1 ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    CallinCommands::EditCallin(mgr, nullptr);
    QCOMPARE(round, 2);
    QCOMPARE(messages.texts.size(), 3);
    // After the failed edit the field shows the stored value, not the typed one.
    QCOMPARE(mgr.ClientNameFld->AsString(), QString("旧"));
    QCOMPARE(mgr.DataSet()->State(), TDataSet::dsBrowse);
    // The connection still works after the failures: the table back, the next save succeeds.
    base.Execute("alter table callin_away rename to callin");
    SetModalHook([](QDialog*) { return int(QDialog::Accepted); });
    CallinCommands::AddCallin(mgr, nullptr);
    // The highest stored Id is 7, so the new call gets 8.
    QCOMPARE(mgr.IdFld->AsInteger(), 8);
    QCOMPARE(StoredCalls(), 2);
}

void TstCallin::nullColumnsAndNoCurrentRow()
{
    TEST_DATABASE(db, true);
    TSession session(db.ConnectionString());
    QVERIFY(session.ok);
    TFakeMessages messages;
    TCallinMgr mgr;
    // Editing an empty list adds a call instead.
    mgr.OpenPeriod(QDateTime::currentDateTime(), QDateTime::currentDateTime());
    SetModalHook([](QDialog* dlg) {
        static_cast<TCallinEditorFrm*>(dlg)->SetCaller("赵");
        return int(QDialog::Accepted);
    });
    // The list is empty, so the edit command adds a call and it gets Id 1.
    CallinCommands::EditCallin(mgr, nullptr);
    QCOMPARE(mgr.IdFld->AsInteger(), 1);
    QCOMPARE(StoredCalls(), 1);
    // A row another program wrote with nothing but its Id and date opens as empty fields.
    TDatabase::Instance().Execute("insert into callin(Id, CallDate) values (5, :D)",
                                  {MakeParam("D", Today(10, 0))});
    // Leaves row 1 without a date, to see what the editor proposes for it.
    TDatabase::Instance().Execute("update callin set CallDate=null where Id=1");
    TCallinMgr all;
    // Opened with arbitrary SQL instead of a period, so both rows are listed whatever their dates.
    all.Open("select * from callin order by Id");
    QCOMPARE(all.DataSet()->RecordCount(), 2);
    TCallinEntry shown;
    SetModalHook([&](QDialog* dlg) {
        shown = static_cast<TCallinEditorFrm*>(dlg)->Entry();
        return int(QDialog::Rejected);
    });
    CallinCommands::EditCallin(all, nullptr); // the first row: no date at all
    QCOMPARE(shown.Caller, QString("赵"));
    // A missing date opens in the editor as the current time.
    QVERIFY(qAbs(shown.CallDate.secsTo(QDateTime::currentDateTime())) < 120);
    all.DataSet()->Last();
    CallinCommands::EditCallin(all, nullptr);
    // Row 5 has null ClientName and Question, and they reach the editor as empty strings.
    QCOMPARE(shown.ClientName, QString());
    QCOMPARE(shown.Question, QString());
    QCOMPARE(shown.CallDate, Today(10, 0));
    QCOMPARE(messages.texts, QStringList());
}

void TstCallin::deleteCalls()
{
    TEST_DATABASE(db, true);
    TSession session(db.ConnectionString());
    QVERIFY(session.ok);
    TFakeMessages messages;
    TCallinMgr mgr;
    mgr.OpenPeriod(QDateTime::currentDateTime(), QDateTime::currentDateTime());
    // On an empty list: asked, then nothing changes.
    messages.answers << TMessageService::Ok;
    CallinCommands::DeleteCallin(mgr);
    QCOMPARE(messages.texts.size(), 1);
    // Even an empty list is asked about, and the answer Ok then deletes nothing.
    QVERIFY(messages.texts.last().contains("该记录"));
    InsertCall(1, Today(9, 0), "一");
    InsertCall(2, Today(9, 30), "二");
    mgr.OpenPeriod(QDateTime::currentDateTime(), QDateTime::currentDateTime());
    mgr.DataSet()->Last();
    // Cancel at the prompt keeps both rows.
    messages.answers << TMessageService::Cancel;
    CallinCommands::DeleteCallin(mgr);
    QCOMPARE(StoredCalls(), 2);
    messages.answers << TMessageService::Ok;
    CallinCommands::DeleteCallin(mgr);
    QCOMPARE(StoredCalls(), 1);
    QCOMPARE(mgr.DataSet()->RecordCount(), 1);
    // After deleting the last row the current row moves to the one left.
    QCOMPARE(mgr.ClientNameFld->AsString(), QString("一"));
    // A delete the server refuses leaves the row listed, and the next statement works.
    TDatabase::Instance().Execute("alter table callin rename to callin_away");
    messages.answers << TMessageService::Ok;
    // A failed delete is not turned into a message; EError leaves DeleteCallin and the row stays
    // listed.
    QVERIFY_THROWS_EXCEPTION(EError, CallinCommands::DeleteCallin(mgr));
    QCOMPARE(mgr.DataSet()->RecordCount(), 1);
    TDatabase::Instance().Execute("alter table callin_away rename to callin");
    messages.answers << TMessageService::Ok;
    CallinCommands::DeleteCallin(mgr);
    QCOMPARE(StoredCalls(), 0);
}

void TstCallin::rights()
{
    TEST_DATABASE(db, true);
    TSession session(db.ConnectionString());
    QVERIFY(session.ok);
    TFakeMessages messages;
    InsertCall(1, Today(9, 30), "一");
    TCallinMgr mgr;
    mgr.OpenPeriod(QDateTime::currentDateTime(), QDateTime::currentDateTime());
    int dialogs = 0;
    // Counts dialogs; the comma expression increments and then returns Accepted.
    SetModalHook([&](QDialog*) { return ++dialogs, int(QDialog::Accepted); });
    // Without right 16 each command shows the rights message and does nothing else.
    session.Operator(",4,6,");
    using TCommand = std::function<void()>;
    for (const TCommand& command : {TCommand([&] { CallinCommands::AddCallin(mgr, nullptr); }),
                                    TCommand([&] { CallinCommands::EditCallin(mgr, nullptr); }),
                                    TCommand([&] { CallinCommands::DeleteCallin(mgr); })}) {
        messages.texts.clear();
        // Without the right each command ends by throwing EAbort after its single message.
        QVERIFY_THROWS_EXCEPTION(EAbort, command());
        QCOMPARE(messages.texts.size(), 1);
        // On failure the shown text is printed, to see which right it named.
        QVERIFY2(messages.texts.last().contains("(16)"), qPrintable(messages.texts.last()));
    }
    QCOMPARE(dialogs, 0);
    QCOMPARE(StoredCalls(), 1);
    // Right 16 alone: the commands work; printing needs right 4, designing right 6.
    session.Operator(",16,");
    CallinCommands::AddCallin(mgr, nullptr);
    QCOMPARE(StoredCalls(), 2);
    QStringList shown;
    SetModalHook([&](QDialog* d) { return shown << d->objectName(), int(QDialog::Rejected); });
    // Created with new and deleted at the end, so the test owns it.
    auto* window = new TCallinListFrm;
    messages.texts.clear();
    window->PrintList();
    window->DesignPrint();
    // Neither PrintList nor DesignPrint opened a dialog without rights 4 and 6; each showed one
    // message instead.
    QCOMPARE(shown, QStringList());
    QCOMPARE(messages.texts.size(), 2);
    QVERIFY(messages.texts[0].contains("(4)"));
    QVERIFY(messages.texts[1].contains("(6)"));
    session.Operator(",4,16,");
    window->PrintList();
    // With right 4 printing opens the report preview, which the hook rejects.
    QCOMPARE(shown, QStringList{"ReportPreviewFrm"});
    delete window;
}

void TstCallin::editorControls()
{
    TEST_DATABASE(db, true);
    TSession session(db.ConnectionString());
    QVERIFY(session.ok);
    TOptions options;
    // The list is CRLF-separated; the trailing terminator must not add an empty third item.
    options.SetList(TOptions::Receptionist, "张三\r\n李四\r\n");
    options.SaveLists();
    TCallinEditorFrm editor;
    QCOMPARE(editor.windowTitle(), QString("来电"));
    auto* receptionist = editor.findChild<QComboBox*>("cmbReceptionist1");
    QVERIFY(receptionist);
    QCOMPARE(receptionist->count(), 2);
    QCOMPARE(receptionist->itemText(1), QString("李四"));
    // The combo starts with no text even though the list has names.
    QCOMPARE(editor.Receptionist(), QString());
    // Free text outside the list is accepted as the receptionist.
    receptionist->setEditText("不在名单上");
    QCOMPARE(editor.Receptionist(), QString("不在名单上"));
    // The two pickers read together to the minute.
    editor.SetCallDate(QDateTime(QDate(2007, 3, 14), QTime(10, 15, 42)));
    QCOMPARE(editor.CallDate(), QDateTime(QDate(2007, 3, 14), QTime(10, 15)));
    QCOMPARE(editor.property("CallDate").toDateTime(), QDateTime(QDate(2007, 3, 14), QTime(10, 15)));
    // Changing only the date picker keeps the time picker's 10:15.
    editor.findChild<QDateEdit*>("dtpCallDate1")->setDate(QDate(2008, 1, 2));
    QCOMPARE(editor.CallDate(), QDateTime(QDate(2008, 1, 2), QTime(10, 15)));
    // Opens on the first field and tabs through the fields in order, the buttons last.
    editor.show();
    // Focus widgets are only set once the window is active.
    QApplication::setActiveWindow(&editor);
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QStringList order{FocusName(&editor)};
    // Walked as Tab walks it: a date picker's own Tab steps through its sections first.
    for (QWidget* w = editor.focusWidget()->nextInFocusChain(); w != editor.focusWidget() && order.size() < 12;
         w = w->nextInFocusChain()) {
        // Skips what Tab would never stop on: no tab focus, hidden, disabled, or passing focus to
        // a proxy.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(&editor) || !w->isEnabled() ||
            w->focusProxy())
            continue;
        QWidget* named = w;
        while (named && named->objectName().isEmpty())
            named = named->parentWidget();
        // Dedupes by name so a picker's inner sections count once, and ignores the editor itself.
        if (named && named != &editor && !order.contains(named->objectName()))
            order << named->objectName();
    }
    QCOMPARE(order.mid(0, 9), (QStringList{"edtClientName1", "edtPhoneNo1", "edtCaller1", "cmbReceptionist1",
                                           "dtpCallDate1", "dtpCallTime1", "MemQuestion1", "MemDeals1",
                                           "MemResults1"}));
    QCOMPARE(order.mid(9), (QStringList{"OkBtn1", "CancelBtn1", "HelpBtn1"}));
}

void TstCallin::listWindow()
{
    TEST_DATABASE(db, true);
    TSession session(db.ConnectionString());
    QVERIFY(session.ok);
    TFakeMessages messages;
    InsertCall(1, Today(9, 30), "今天的来电", "校准");
    // Three days back lies outside the window's initial period of today.
    InsertCall(2, Today(0, 0).addDays(-3), "三天前");
    // QPointer turns null when the window is deleted, which the end of the test waits for.
    QPointer<TCallinListFrm> window = TCallinListFrm::Open(nullptr);
    QCOMPARE(window->findChild<QLabel*>("LblTitle1")->text(), QString("来电记录"));
    QVERIFY(window->findChild<QLabel*>("LblTitle1")->font().bold());
    // The window has no title; the title is shown in the bold label instead.
    QCOMPARE(window->windowTitle(), QString());
    TDBGrid* grid = window->Grid();
    QCOMPARE(grid->GridNumber(), 1);
    QCOMPARE(grid->objectName(), QString("DBGrid1"));
    TDataSet* ds = window->Manager()->DataSet();
    QCOMPARE(ds->RecordCount(), 1); // today's call at 09:30
    QCOMPARE(window->findChild<QPlainTextEdit*>("DBMemo1")->toPlainText(), QString("校准"));
    QVERIFY(window->findChild<QPlainTextEdit*>("DBMemo1")->isReadOnly());
    QVERIFY(grid->FooterVisible());
    // Footer column 0 shows the row count, and it follows the reopened list below.
    QCOMPARE(grid->FooterText(0), QString("1"));
    // "打开" with the pickers on today, then over the last week.
    auto* open = window->findChild<QPushButton*>("BtnOpen1");
    open->click();
    QCOMPARE(ds->RecordCount(), 1);
    window->FromPicker()->setDate(QDate::currentDate().addDays(-7));
    open->click();
    QCOMPARE(ds->RecordCount(), 2);
    QCOMPARE(grid->FooterText(0), QString("2"));
    ds->First();
    // The memo follows the current row; the first row here is the call stored without a question.
    QCOMPARE(window->findChild<QPlainTextEdit*>("DBMemo1")->toPlainText(), QString());
    // The menu in order, and double-click opens the editor on the current call.
    QStringList items;
    for (QAction* a : window->Menu()->actions())
        items << (a->isSeparator() ? QString("-") : a->text());
    QCOMPARE(items, (QStringList{"添加", "修改", "删除", "-", "打印", "打印设计...", "-", "导出到Excel文件",
                                 "导出到Html网页文件", "-", "选择栏目", "保存当前表格样式"}));
    QString edited;
    SetModalHook([&](QDialog* d) {
        edited = static_cast<TCallinEditorFrm*>(d)->ClientName();
        return int(QDialog::Rejected);
    });
    ds->Last();
    // Emitted directly instead of simulated with the mouse; the current row is the one set by
    // Last.
    emit grid->doubleClicked(grid->model()->index(1, 1));
    QCOMPARE(edited, QString("今天的来电"));
    // The menu's add runs the command; the new call stays at the end of the list.
    SetModalHook([](QDialog* dlg) {
        static_cast<TCallinEditorFrm*>(dlg)->SetClientName("新来电");
        return int(QDialog::Accepted);
    });
    // Action 0 is the menu's add.
    window->Menu()->actions().at(0)->trigger();
    // The added call is listed and becomes the current row.
    QCOMPARE(ds->RecordCount(), 3);
    QCOMPARE(window->Manager()->ClientNameFld->AsString(), QString("新来电"));
    // Printing hands the listed calls to the report as "d".
    TRep rep;
    // The report gets the window's own data set, the same pointer, not a copy of its rows.
    window->HandRowsTo(rep);
    QCOMPARE(rep.DataSets().size(), size_t(1));
    QCOMPARE(rep.DataSets()[0].name, QString("d"));
    QCOMPARE(rep.DataSets()[0].dataSet, ds);
    // Each use opens a further window; closing one frees it with its rows.
    QPointer<TCallinListFrm> second = TCallinListFrm::Open(nullptr);
    QVERIFY(second != window);
    // The second window opens on today again, listing today's two calls but not the one from three
    // days ago.
    QCOMPARE(second->Manager()->DataSet()->RecordCount(), 2);
    QPointer<TCallinMgr> mgr = second->Manager();
    second->close();
    // Deletion is deferred, so QTRY_VERIFY waits for the event loop to free the window; its
    // manager goes with it.
    QTRY_VERIFY(second.isNull());
    QVERIFY(mgr.isNull());
    window->close();
    QTRY_VERIFY(window.isNull());
    QCOMPARE(messages.texts, QStringList());
}

int main(int argc, char* argv[])
{
    // Created before the test object, since widgets need an application to exist.
    TTestApplication app(argc, argv);
    TstCallin t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_callin.moc"
