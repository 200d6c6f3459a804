/*
 * Tests the tools menu of the admin module: the entry editor's input checks, adding, editing and
 * deleting through the settings dialog, how a stored entry is launched, and how a menu is refilled
 * from the link table. Each test connects to a fresh database through CONNECT and reads the
 * recorded messages instead of real message boxes. Global hooks stand in for the modal loop, the
 * launcher and the file browser. cleanup clears those hooks after every test so none of them
 * outlives the state it captured.
 */
#include "admin/admincommands.h"
#include "admin/link.h"
#include "admin/tooleditorfrm.h"
#include "admin/toolsfrm.h"
#include "data/errors.h"
#include "data/recordset.h"
#include "operators/operator.h"
#include "testapp.h"
#include "testdb.h"
#include "widgets/modal.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

// The tools menu on SQLite and on PostgreSQL: the editor's checks, storing through the settings
// dialog, how an entry is opened, and the menu refilled from the table.
class TstTools : public QObject
{
    Q_OBJECT
private slots:
    // Global data rows make QTest run every test once for each row that AddBackendRows adds.
    void initTestCase_data() { AddBackendRows(); }
    void cleanup();
    void editorChecks_data();
    void editorChecks();
    void editorKinds();
    void openingAnEntry_data();
    void openingAnEntry();
    void settingsDialog();
    void storingFailures();
    void toolsMenu();
    void configureNeedsRight();
};

namespace {

// Connects to a fresh database of the current backend; the messages are recorded.
#define CONNECT(db)                                                                                \
    TEST_DATABASE(db, true);                                                                       \
    TFakeMessages messages;                                                                        \
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()))

// Treats the value Open returns as the number of rows in link; the tests compare it with 0, 1 and
// 2 to see what was stored or deleted.
int StoredCount()
{
    TRecordSet rs;
    return rs.Open(QStringLiteral("select Id from link"));
}

// Inserts straight into the table, so the editor's checks never run; a missing file or an empty
// address can be stored this way.
TLink MakeLink(const QString& title, const QString& file, const QString& parameters, const QString& note = {})
{
    TLink link;
    link.Title = title;
    link.lpFile = file;
    link.lpParameters = parameters;
    link.Note = note;
    link.Insert();
    return link;
}

// The largest Id is taken as the row just inserted, so each call directly follows an insert.
int LastId()
{
    TRecordSet rs;
    rs.Open(QStringLiteral("select max(Id) as M from link"));
    return int(rs.FieldByName(QStringLiteral("M"))->AsInteger());
}

// The first line of every editor check message; each failed check follows it after a "\r".
const QString Lead = QStringLiteral("请按以下提示完成各项内容:\t\r");

} // namespace

// Runs after every test function and data row; the hooks hold lambdas that capture test locals by
// reference, so they must go before those locals are destroyed.
void TstTools::cleanup()
{
    SetModalHook(nullptr);
    SetLinkOpener(nullptr);
    TToolEditorFrm::SetBrowseHook(nullptr);
    CurrentOperator().Clear();
    TDatabase::Instance().SetConnected(false);
}

// An empty message means the editor stores the entry; otherwise the whole recorded text must
// match.
void TstTools::editorChecks_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("web");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message"); // empty: stored

    // A path expected not to exist, so the file check fails and names it.
    const QString missing = QStringLiteral("/no/such/dir/工具.exe");
    QTest::newRow("new web link as prefilled") << "主页" << true << "http://" << "" << "";
    QTest::newRow("address without prefix passes") << "主页" << true << "www.example.com" << "" << "";
    QTest::newRow("empty title") << "" << true << "http://" << ""
                                 << Lead + "\r\"标题\" 不能为空.";
    QTest::newRow("empty address") << "主页" << true << "" << ""
                                   << Lead + "\r\"网址\" 不能为空且应以 \"http://\" 开头.";
    QTest::newRow("empty file") << "文档" << false << "http://" << ""
                                << Lead + "\r\"文件地址\" 不能为空.";
    QTest::newRow("missing file names it") << "文档" << false << "http://" << missing
                                           << Lead + "\r文件 " + missing + " 不存在.";
    // With two failures, both lines go into one message, and only the last ends with a period.
    QTest::newRow("no title and missing file: two lines")
        << "" << false << "http://" << missing << Lead + "\r\"标题\" 不能为空\r文件 " + missing + " 不存在.";
    // "EXISTING" is replaced by a real file made in the test; the address "-x" shows what a file
    // entry stores as parameters.
    QTest::newRow("existing file") << "文档" << false << "-x" << "EXISTING" << "";
}

void TstTools::editorChecks()
{
    QFETCH(QString, title);
    QFETCH(bool, web);
    QFETCH(QString, url);
    QFETCH(QString, file);
    QFETCH(QString, message);
    CONNECT(db);
    QTemporaryDir dir;
    // Opening for writing creates an empty file, which is enough for the existence check.
    if (file == "EXISTING") {
        file = dir.filePath("说明书.txt");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    TToolEditorFrm editor;
    editor.TitleEdit()->setText(title);
    (web ? editor.WebButton() : editor.FileButton())->setChecked(true);
    editor.UrlEdit()->setText(url);
    // A web entry keeps the editor's prefilled file name, which then gets stored.
    if (!web)
        editor.FileEdit()->setText(file);
    editor.NoteEdit()->setText("说明");
    // accept runs the checks at once; a failure is recorded by the fake message service, not
    // shown.
    editor.accept();
    if (!message.isEmpty()) {
        QCOMPARE(messages.texts, QStringList{message});
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QCOMPARE(StoredCount(), 0);
        return;
    }
    QVERIFY2(messages.texts.isEmpty(), qPrintable(messages.texts.join('|')));
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    TLink stored;
    QVERIFY(stored.Load(LastId()));
    QCOMPARE(stored.Title, title);
    QCOMPARE(stored.GroupId, 0);
    // A web entry is stored with the fixed browser name as its file, which is how openingAnEntry
    // tells it is a web link.
    QCOMPARE(stored.lpFile, web ? QString("IEXPLORE.EXE") : file);
    QCOMPARE(stored.lpParameters, url); // a document keeps the disabled address edit's text
    QCOMPARE(stored.Note, QString("说明"));
}

void TstTools::editorKinds()
{
    CONNECT(db);
    TToolEditorFrm editor;
    QVERIFY(editor.WebButton()->isChecked());
    QCOMPARE(editor.FileEdit()->text(), QString("IEXPLORE.EXE"));
    QCOMPARE(editor.UrlEdit()->text(), QString("http://"));
    QVERIFY(!editor.FileEdit()->isEnabled());
    QVERIFY(!editor.BrowseButton()->isEnabled());
    QVERIFY(editor.UrlEdit()->isEnabled());

    editor.FileButton()->setChecked(true);
    QVERIFY(editor.FileEdit()->isEnabled());
    QVERIFY(editor.BrowseButton()->isEnabled());
    QVERIFY(!editor.UrlEdit()->isEnabled());
    // Switching kind keeps the address text, so a document entry stores that text as its
    // parameters.
    QCOMPARE(editor.UrlEdit()->text(), QString("http://")); // kept

    // An empty path from the browse hook counts as cancelled.
    TToolEditorFrm::SetBrowseHook([] { return QString(); }); // cancelled: the edit keeps its text
    editor.FileEdit()->setText("/opt/a");
    editor.Browse();
    QCOMPARE(editor.FileEdit()->text(), QString("/opt/a"));
    TToolEditorFrm::SetBrowseHook([] { return QString("/usr/bin/../bin/env"); });
    editor.Browse();
    // The chosen path is stored cleaned: "/usr/bin/../bin/env" becomes "/usr/bin/env".
    QCOMPARE(editor.FileEdit()->text(), QString("/usr/bin/env"));

    editor.WebButton()->setChecked(true);
    QCOMPARE(editor.FileEdit()->text(), QString("IEXPLORE.EXE"));
}

void TstTools::openingAnEntry_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<bool>("editedAsWeb");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("arguments");

    // Spaces around the address are trimmed before it is opened; the space inside it stays.
    QTest::newRow("web link") << "IEXPLORE.EXE" << " http://www.example.com/a b " << true << int(TLinkLaunch::Url)
                              << QStringList();
    // Only the exact upper-case name marks a web link; this one is looked up as a file and is
    // missing.
    QTest::newRow("lower-case browser name is a file") << "iexplore.exe" << "http://x" << false
                                                       << int(TLinkLaunch::Missing) << QStringList();
    QTest::newRow("old Windows path") << "C:\\Program Files\\Tool\\tool.exe" << "" << false
                                      << int(TLinkLaunch::Missing) << QStringList();
    QTest::newRow("document") << "DOC" << "http://" << false << int(TLinkLaunch::Document) << QStringList();
    // The execute bit alone does not make this file launch as a program.
    QTest::newRow("document with the execute bit (a Windows-formatted mount)")
        << "EXECDOC" << "" << false << int(TLinkLaunch::Document) << QStringList();
    // Quoted words stay together, and shell characters stay literal arguments: this line gives
    // five arguments and nothing is run through a shell.
    QTest::newRow("program, parameters split, no shell")
        << "PROGRAM" << "-a \"two words\" ;rm -rf x|y" << false << int(TLinkLaunch::Program)
        << QStringList{"-a", "two words", ";rm", "-rf", "x|y"};
}

void TstTools::openingAnEntry()
{
    QFETCH(QString, file);
    QFETCH(QString, parameters);
    QFETCH(bool, editedAsWeb);
    QFETCH(int, kind);
    QFETCH(QStringList, arguments);
    CONNECT(db);
    QTemporaryDir dir;
    // The placeholders become real files in a temporary folder: a script with the execute bit for
    // PROGRAM, and a PDF with a space in its name for DOC and EXECDOC.
    if (file == "DOC" || file == "PROGRAM" || file == "EXECDOC") {
        const QString path = dir.filePath(file == "PROGRAM" ? "tool.sh" : "报告 1.pdf");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file == "PROGRAM" ? "#!/bin/sh\necho\n" : "%PDF-1.4\n");
        if (file != "DOC")
            f.setPermissions(f.permissions() | QFile::ExeOwner);
        file = path;
    }
    MakeLink("条目", file, parameters);
    const int id = LastId();

    // Loading by id, the editor picks its kind from the stored file name.
    TToolEditorFrm editor(id);
    QCOMPARE(editor.WebButton()->isChecked(), editedAsWeb);
    QCOMPARE(editor.FileEdit()->text(), file);
    QCOMPARE(editor.UrlEdit()->text(), parameters);

    TLink link;
    QVERIFY(link.Load(id));
    QList<TLinkLaunch> opened;
    // The opener hook records each launch instead of starting anything; returning true reports it
    // as handled.
    SetLinkOpener([&](const TLinkLaunch& l) {
        opened << l;
        return true;
    });
    const bool ran = link.Run();
    // A missing file fails before the opener is reached and shows one message naming the file.
    QCOMPARE(ran, kind != TLinkLaunch::Missing);
    if (kind == TLinkLaunch::Missing) {
        QVERIFY(opened.isEmpty());
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts[0].contains("文件 " + file + " 不存在"), qPrintable(messages.texts[0]));
        return;
    }
    QCOMPARE(opened.size(), 1);
    QCOMPARE(int(opened[0].kind), kind);
    QCOMPARE(opened[0].target, kind == TLinkLaunch::Url ? parameters.trimmed() : file);
    QCOMPARE(opened[0].arguments, arguments);
    QVERIFY(messages.texts.isEmpty());

    // Nothing took it: said, not passed over.
    SetLinkOpener([](const TLinkLaunch&) { return false; });
    // An opener that takes nothing makes Run return false and say so once.
    QVERIFY(!link.Run());
    QCOMPARE(messages.texts.size(), 1);
}

void TstTools::settingsDialog()
{
    CONNECT(db);
    TToolsFrm frm;
    // A fresh database has no link rows, so the list starts empty.
    QCOMPARE(frm.List()->count(), 0);

    // Without a selection: the hint, and nothing else.
    frm.PropertiesButton()->click();
    frm.DeleteButton()->click();
    QCOMPARE(messages.texts, QStringList(2, "请先从列表中选中一个项目再操作."));
    messages.texts.clear();

    // Stands in for the editor's modal loop; an empty title means a new entry, so New and
    // Properties get different titles.
    SetModalHook([](QDialog* d) {
        auto* editor = qobject_cast<TToolEditorFrm*>(d);
        editor->TitleEdit()->setText(editor->TitleEdit()->text().isEmpty() ? "公司主页" : "新主页");
        editor->UrlEdit()->setText("http://www.example.com");
        editor->accept();
        return editor->result();
    });
    frm.NewButton()->click();
    frm.NewButton()->click();
    QCOMPARE(frm.List()->count(), 2);
    QCOMPARE(StoredCount(), 2);
    // Each list item carries its link Id under Qt::UserRole; the ids rise with insertion order.
    const int second = frm.List()->item(1)->data(Qt::UserRole).toInt();
    QVERIFY(frm.List()->item(0)->data(Qt::UserRole).toInt() < second);

    frm.List()->setCurrentRow(1);
    frm.PropertiesButton()->click();
    QCOMPARE(frm.List()->item(1)->text(), QString("新主页"));
    TLink edited;
    QVERIFY(edited.Load(second));
    QCOMPARE(edited.Title, QString("新主页"));
    QCOMPARE(StoredCount(), 2);

    // Deleting: Cancel keeps it, OK removes it from the table and the list.
    frm.List()->setCurrentRow(0);
    // The first confirmation is answered Cancel; the next one gets the fake's default answer,
    // which deletes.
    messages.answers = {TMessageService::Cancel};
    frm.DeleteButton()->click();
    QCOMPARE(StoredCount(), 2);
    QVERIFY(messages.texts.last().contains("公司主页"));
    frm.DeleteButton()->click();
    QCOMPARE(StoredCount(), 1);
    QCOMPARE(frm.List()->count(), 1);
    QCOMPARE(frm.List()->item(0)->text(), QString("新主页"));

    // Deleted at another workstation meanwhile: editing it does not store it again.
    edited.Delete();
    frm.List()->setCurrentRow(0);
    messages.texts.clear();
    frm.PropertiesButton()->click();
    QCOMPARE(messages.texts.size(), 1);
    QCOMPARE(StoredCount(), 0);
    QCOMPARE(frm.List()->count(), 0);
}

void TstTools::storingFailures()
{
    CONNECT(db);
    // A title too long for its column is refused alike on every server, and nothing is stored.
    TToolEditorFrm editor;
    // 101 characters is one more than the test expects the column to take; the error names the
    // field.
    editor.TitleEdit()->setText(QString(101, QChar(u'长')));
    try {
        editor.accept();
        QFAIL("a title of 101 characters was stored");
    } catch (const EError& e) {
        QCOMPARE(e.Field(), QString("Title"));
    }
    QCOMPARE(editor.result(), int(QDialog::Rejected));
    QCOMPARE(StoredCount(), 0);

    // A refused statement reaches the caller, and the editor stays open.
    TDatabase::Instance().Execute("drop table link");
    editor.TitleEdit()->setText("主页");
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, editor.accept());
    QCOMPARE(editor.result(), int(QDialog::Rejected));
}

void TstTools::toolsMenu()
{
    CONNECT(db);
    // Six fixed actions; everything from index 5 on is replaced by the fill.
    QMenu menu;
    menu.addAction("记事本");
    menu.addAction("计算器");
    menu.addSeparator();
    menu.addAction("配置...");
    menu.addSeparator();
    menu.addAction("old item, read before");

    MakeLink("甲", "IEXPLORE.EXE", "http://a.example", "第一个");
    const int first = LastId();
    // An entry whose file is missing is still listed; the menu does not check files.
    MakeLink("乙", "/no/such/file", "", "第二个");
    MakeLink("丙", "IEXPLORE.EXE", "http://c.example", "");
    const int third = LastId();
    // Index 5 is where the entries start: the old item there goes, and the result is 5 fixed items
    // plus 3 entries, 8 in all.
    AdminCommands::FillToolsMenu(&menu, 5);
    AdminCommands::FillToolsMenu(&menu, 5); // refilled, not appended twice
    const QList<QAction*> items = menu.actions();
    QCOMPARE(items.size(), 8);
    QCOMPARE(items[3]->text(), QString("配置..."));
    QCOMPARE(items[4]->isSeparator(), true);
    QStringList titles, hints;
    for (qsizetype i = 5; i < items.size(); ++i) {
        titles << items[i]->text();
        hints << items[i]->statusTip();
    }
    QCOMPARE(titles, QStringList({"甲", "乙", "丙"}));
    QCOMPARE(hints, QStringList({"第一个", "第二个", ""}));
    // The action holds only the link Id, and the entry is read again when it is triggered.
    QCOMPARE(items[5]->data().toInt(), first);

    QStringList opened;
    SetLinkOpener([&](const TLinkLaunch& l) {
        opened << l.target;
        return true;
    });
    // Choosing reads the entry at that moment: a changed address is the one opened...
    TLink changed;
    QVERIFY(changed.Load(first));
    changed.lpParameters = "http://changed.example";
    changed.Update();
    items[5]->trigger();
    QCOMPARE(opened, QStringList{"http://changed.example"});
    // ...and one deleted meanwhile at another workstation does nothing.
    TLink gone;
    QVERIFY(gone.Load(third));
    gone.Delete();
    items[7]->trigger();
    QCOMPARE(opened.size(), 1);
    QVERIFY(messages.texts.isEmpty());
    // A failed Load of a deleted id returns false and leaves the loaded fields as they were.
    TLink unchanged = changed;
    QVERIFY(!unchanged.Load(third));
    QCOMPARE(unchanged.Title, changed.Title);
}

void TstTools::configureNeedsRight()
{
    CONNECT(db);
    int shown = 0;
    QString caption;
    SetModalHook([&](QDialog* d) {
        ++shown;
        caption = d->windowTitle();
        return int(QDialog::Rejected);
    });
    CurrentOperator().Clear();
    CurrentOperator().LoginId = "li";
    // Rights are a comma-delimited list of numbers; without 8 the command shows one message and
    // aborts before any dialog.
    CurrentOperator().Rights = ",7,9,";
    QVERIFY_THROWS_EXCEPTION(EAbort, AdminCommands::ConfigureTools(nullptr));
    QCOMPARE(shown, 0);
    QCOMPARE(messages.texts.size(), 1);
    CurrentOperator().Rights = ",8,";
    AdminCommands::ConfigureTools(nullptr);
    QCOMPARE(shown, 1);
    QCOMPARE(caption, QString("工具菜单设置"));
}

int main(int argc, char* argv[])
{
    // The application object must exist before the test object and its widgets are made.
    TTestApplication app(argc, argv);
    TstTools t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_tools.moc"
