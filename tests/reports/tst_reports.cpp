/*
 * Tests the report layer against a real SQLite system database: report variables, the rights
 * checks in TReport's Preview and Design, loading and saving templates through TRep, the report
 * manager TRepDesignerFrm, and the client print commands. Each test builds a TTestHome and a fake
 * message service, so prompts are recorded in `texts` and answered from queues instead of being
 * shown. Modal dialogs are intercepted with SetModalHook. Its callback receives the dialog and
 * returns the result code, so no window blocks. Several tests clear the hook with an empty
 * function once they no longer need it.
 */
#include "admin/company.h"
#include "clients/clientcommands.h"
#include "clients/clientmgr.h"
#include "data/errors.h"
#include "operators/operatorset.h"
#include "reports/designer/designerfrm.h"
#include "reports/rep.h"
#include "reports/repdesignerfrm.h"
#include "reports/reportpreviewfrm.h"
#include "reports/reportstore.h"
#include "testapp.h"
#include "testdb.h"
#include "testhome.h"
#include "widgets/modal.h"

#include <QFile>
#include <QSqlQuery>
#include <QListWidget>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>

// The report objects, their rights and the report manager, over a real SQLite system database.
class TstReports : public QObject
{
    Q_OBJECT
private slots:
    void variables();
    void rightsOfTheListWindowsReportObject();
    void loadingAMissingOrBadTemplate();
    void reportManager();
    void printClientsPreviewsTheTemplate();
    void designerSavesIntoTheReportTable();
    void stayOnTopWindowsComeBackAfterTheDesigner();
};

namespace {
// Answers input boxes from a queue as well.
class TInputMessages : public TFakeMessages
{
public:
    // Records the title, prompt and proposed value joined by "|", so a test can check what the box
    // offered. When the queue is empty it returns false, as if the user had cancelled. Otherwise
    // it takes the first queued answer and writes it into `value`.
    bool InputText(const QString& title, const QString& prompt, QString& value, bool) override
    {
        texts << title + "|" + prompt + "|" + value;
        if (inputs.isEmpty())
            return false;
        value = inputs.takeFirst();
        return true;
    }
    QStringList inputs;
};

// Collects the item texts in list order, so a whole list can be compared with a single QCOMPARE.
QStringList Titles(const QListWidget* list)
{
    QStringList titles;
    for (int i = 0; i < list->count(); ++i)
        titles << list->item(i)->text();
    return titles;
}
} // namespace

void TstReports::variables()
{
    TTestHome home;
    TFakeMessages messages;
    // The fax number is cleared so that the blank-value rule below can be checked on a preset
    // variable.
    CurrentCompany().CompanyName = "澄岚仪器";
    CurrentCompany().Fax.clear();
    CurrentOperator().LoadByLoginId("sa");
    TProjRep rep;
    QCOMPARE(rep.Variable("u_Company"), QString("澄岚仪器"));
    QCOMPARE(rep.Variable("u_Operator"), QString("sa"));
    QCOMPARE(rep.Variable("u_Fax"), QString(" ")); // empty prints as one blank
    // An empty name is ignored, so the count below is still the six preset variables.
    rep.SetVariable("", "ignored");
    QCOMPARE(rep.Variables().size(), size_t(6));
    // Names match without regard to case: "u_company" replaces the value of "u_Company" and adds
    // no seventh entry, so the count stays at six.
    rep.SetVariable("u_company", "新名");
    QCOMPARE(rep.Variable("u_Company"), QString("新名"));
    QCOMPARE(rep.Variables().size(), size_t(6));
    // A variable added with an empty value reads back as one blank, the same as the preset
    // variables do.
    rep.SetVariable("Extra", "");
    QCOMPARE(rep.Variable("Extra"), QString(" "));
}

void TstReports::rightsOfTheListWindowsReportObject()
{
    TTestHome home;
    TFakeMessages messages;
    // The last argument is the rights list: "li" holds right 4 only and "zhou" holds right 6 only.
    TOperatorSet().AddOperator("li", "l", "", "", "", ",4,");
    TOperatorSet().AddOperator("zhou", "z", "", "", "", ",6,");
    QStringList shown;
    // Records the object name of every dialog that is shown and rejects it, so Preview returns at
    // once.
    SetModalHook([&](QDialog* d) { return shown << d->objectName(), int(QDialog::Rejected); });

    // Right 4 previews; without it the rights message and nothing else.
    CurrentOperator().LoadByLoginId("zhou");
    // "zhou" lacks right 4, so no dialog opens and the last message names the missing right.
    TReport(nullptr).Preview(101);
    QCOMPARE(shown, QStringList());
    QVERIFY(messages.texts.last().contains("(4)"));
    CurrentOperator().LoadByLoginId("li");
    TReport(nullptr).Preview(101);
    QCOMPARE(shown, QStringList{"ReportPreviewFrm"});

    // Right 6 designs.
    messages.texts.clear();
    // "li" lacks right 6, so only the rights message appears and `shown` keeps its single preview
    // entry.
    TReport(nullptr).Design(101);
    QVERIFY(messages.texts.last().contains("(6)"));
    QCOMPARE(shown.size(), 1);
    CurrentOperator().LoadByLoginId("zhou");
    // The hook is replaced so that the designer is recognised by its type rather than by its
    // object name.
    SetModalHook([&](QDialog* d) {
        shown << (qobject_cast<TReportDesignerFrm*>(d) ? "designer" : d->objectName());
        return int(QDialog::Rejected);
    });
    TReport(nullptr).Design(101);
    QCOMPARE(shown.last(), QString("designer"));
}

void TstReports::loadingAMissingOrBadTemplate()
{
    TTestHome home;
    TFakeMessages messages;
    TRep rep;
    rep.LoadTemplate(777); // no row: an empty report with that number
    QCOMPARE(rep.Number(), 777);
    QCOMPARE(rep.Template().pages.size(), size_t(1));
    QVERIFY(rep.Template().pages[0].bands.empty());
    // Raw bytes that do not parse as a template are written straight into the row, so loading that
    // row must throw.
    ReportStore::SaveTemplate(TDatabase::Instance(), 778, "this is not a template");
    QVERIFY_THROWS_EXCEPTION(EError, rep.LoadTemplate(778));
    // The first save of a fixed number creates its row.
    rep.LoadTemplate(104);
    // The change is saved and then read back through a separate TRep, which shows that it reached
    // the database and not only this object.
    rep.Template().pages[0].leftMarginMm = 25;
    rep.SaveTemplate();
    TRep again;
    again.LoadTemplate(104);
    QCOMPARE(again.Template().pages[0].leftMarginMm, 25.0);
}

void TstReports::reportManager()
{
    TTestHome home;
    TInputMessages messages;
    TRepDesignerFrm manager;
    // Group 1 holds the two supplied client reports.
    manager.SetGroupId(1);
    QCOMPARE(manager.windowTitle(), QString("报表管理器"));
    QCOMPARE(Titles(manager.List()), (QStringList{"客户档案", "客户清单"}));
    QVERIFY(manager.findChild<QPushButton*>("btnDesign")->isEnabled());

    // Commands on an item need one selected.
    for (auto command : {&TRepDesignerFrm::RenameClick, &TRepDesignerFrm::DeleteClick,
                         &TRepDesignerFrm::DesignClick, &TRepDesignerFrm::PreviewClick}) {
        // With nothing selected, each of the four commands shows the same prompt and does nothing
        // else.
        messages.texts.clear();
        (manager.*command)();
        QCOMPARE(messages.texts, QStringList{"\r\n请先从左框列表中选中您要操作的项目.\t"});
    }

    // Add: the title as typed, the next free number after the supplied ones.
    messages.inputs << "维修 'A' 100%";
    manager.AddClick();
    // The Add prompt offers an empty value.
    QCOMPARE(messages.texts.last(), QString("添加报表|请输入报表名称:\t\t|"));
    QCOMPARE(Titles(manager.List()), (QStringList{"客户档案", "客户清单", "维修 'A' 100%"}));
    // The number is kept as the item's Qt::UserRole data.
    QCOMPARE(manager.List()->item(2)->data(Qt::UserRole).toInt(), 106);

    // Rename proposes the selected title.
    manager.List()->setCurrentRow(2);
    messages.inputs << "保修卡";
    manager.RenameClick();
    // The last part of the recorded text is the current title that Rename proposed.
    QCOMPARE(messages.texts.last(), QString("修改报表标题|请输入新的报表名称:\t\t|维修 'A' 100%"));
    // After the rename the list comes back in title order, so "保修卡" now comes first.
    QCOMPARE(Titles(manager.List()), (QStringList{"保修卡", "客户档案", "客户清单"}));

    // Delete asks first; Cancel keeps the report.
    manager.List()->setCurrentRow(0);
    // The queued Cancel answers the confirmation, so the report stays and the count remains 3.
    messages.answers << TMessageService::Cancel;
    manager.DeleteClick();
    QCOMPARE(messages.texts.last(), QString("确定要删除保修卡吗?"));
    QCOMPARE(manager.List()->count(), 3);
    // The row is selected again before the confirmed delete, and the Ok answer removes the report
    // from the list.
    manager.List()->setCurrentRow(0);
    messages.answers << TMessageService::Ok;
    manager.DeleteClick();
    QCOMPARE(Titles(manager.List()), (QStringList{"客户档案", "客户清单"}));

    // Preview of a selected report opens the preview; no rights are asked here.
    CurrentOperator().Clear();
    QStringList shown;
    SetModalHook([&](QDialog* d) { return shown << d->objectName(), int(QDialog::Rejected); });
    manager.List()->setCurrentRow(1);
    manager.PreviewClick();
    QCOMPARE(shown, QStringList{"ReportPreviewFrm"});
    // The designer's window title is recorded. Row 1 is selected, so the title must name "客户清单",
    // and `shown` grows to two entries.
    SetModalHook([&](QDialog* d) {
        if (auto* designer = qobject_cast<TReportDesignerFrm*>(d))
            shown << designer->windowTitle();
        return int(QDialog::Rejected);
    });
    manager.DesignClick();
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[1].contains("客户清单"), qPrintable(shown[1]));
}

namespace {
// Runs the designer of `number` with `work` done inside it, as the user would before closing.
void DesignWith(int number, const std::function<void(TReportDesignerFrm&)>& work)
{
    // Runs `work` on the designer dialog and accepts every dialog, as if the user had closed it
    // normally.
    SetModalHook([&](QDialog* d) {
        if (auto* designer = qobject_cast<TReportDesignerFrm*>(d))
            work(*designer);
        return int(QDialog::Accepted);
    });
    TReport(nullptr).Design(number);
    // The hook's lambda holds `work` by reference, and `work` does not outlive this call, so the
    // hook is cleared before returning.
    SetModalHook({});
}

// Reloads `number` into a fresh TRep and renders each band of the first page as
// "name:text1,text2". For example, a MasterData1 band holding one memo `[d."Name"]` gives
// "MasterData1:[d.\"Name\"]".
QStringList StoredBands(int number)
{
    TRep rep;
    rep.LoadTemplate(number);
    QStringList bands;
    for (const TReportBand& b : rep.Template().pages.front().bands) {
        QStringList texts;
        for (const TReportObject& o : b.objects)
            texts << o.text;
        bands << b.name + ":" + texts.join(",");
    }
    return bands;
}
} // namespace

void TstReports::designerSavesIntoTheReportTable()
{
    TTestHome home;
    TFakeMessages messages;
    CurrentOperator().LoadByLoginId("sa");

    // A fixed number without a row: the first save inserts it, and the client reports'
    // manager does not list it.
    DesignWith(555, [](TReportDesignerFrm& designer) {
        TDesignDocument& doc = designer.Document();
        // DropField puts a memo into the new band, and that memo's text is the field reference
        // shown in the comparison below.
        const TDesignId band = doc.AddBand(TBandKind::MasterData);
        doc.DropField("d", "Name", "名称", band, QPointF(0, 0));
        QVERIFY(designer.Save());
        // A successful Save clears the modified flag.
        QVERIFY(!doc.Modified());
    });
    QCOMPARE(StoredBands(555), QStringList{"MasterData1:[d.\"Name\"]"});
    QSqlQuery row = TDatabase::Instance().Select("select GrpId, Title from report where Id=555", {});
    QVERIFY(row.next());
    QVERIFY(row.value(0).isNull() && row.value(1).isNull()); // only Id and the template
    TRepDesignerFrm manager;
    manager.SetGroupId(1);
    // The new row has a null GrpId, so the group 1 manager still lists only the two supplied
    // reports.
    QCOMPARE(Titles(manager.List()), (QStringList{"客户档案", "客户清单"}));

    // A template opened from a file is saved under the number being designed, whatever the
    // file came from; the number it came from keeps its own.
    TReportTemplate fromFile;
    // The template is built in memory and written to a temporary file with TReportTemplate::Save,
    // so the designer has a real file to open.
    TReportBand band;
    band.kind = TBandKind::ReportTitle;
    band.name = "FromFile";
    band.height = 30;
    fromFile.pages.front().bands.push_back(band);
    QTemporaryDir dir;
    const QString path = dir.filePath("other.fr3");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(fromFile.Save());
    file.close();
    // A snapshot of report 101 is taken first, to prove that opening the file leaves that row
    // untouched.
    const QStringList before101 = StoredBands(101);
    // The file dialog is answered with the temporary path.
    SetOpenFileHook([&](const QString&) { return path; });
    DesignWith(104, [](TReportDesignerFrm& designer) {
        QVERIFY(designer.OpenFile());
        // Opening a file counts as an unsaved change.
        QVERIFY(designer.Document().Modified());
        QVERIFY(designer.Save());
    });
    SetOpenFileHook({});
    // The band has no objects, so nothing follows the colon.
    QCOMPARE(StoredBands(104), QStringList{"FromFile:"});
    QCOMPARE(StoredBands(101), before101);

    // A refused save keeps the designer's work unsaved and the connection usable.
    DesignWith(555, [](TReportDesignerFrm& designer) {
        designer.Document().AddBand(TBandKind::PageFooter);
        // Renaming the table makes the next Save fail. Save must then return false, leave the
        // document modified, and still succeed once the table is back.
        TDatabase::Instance().Execute("alter table report rename to report_away");
        QVERIFY(!designer.Save());
        QVERIFY(designer.Document().Modified());
        TDatabase::Instance().Execute("alter table report_away rename to report");
        QVERIFY(designer.Save());
    });
    // Two bands: MasterData1 from the first save, plus the PageFooter added here.
    QCOMPARE(StoredBands(555).size(), 2);
}

void TstReports::stayOnTopWindowsComeBackAfterTheDesigner()
{
    TTestHome home;
    TFakeMessages messages;
    CurrentOperator().LoadByLoginId("sa");
    QWidget onTop;
    onTop.setWindowFlag(Qt::WindowStaysOnTopHint);
    onTop.show();
    // This starts true, so the check below also fails if the hook never runs.
    bool onTopWhileDesigning = true;
    SetModalHook([&](QDialog*) -> int {
        // Records whether the on-top flag was lifted while the designer was modal, then throws to
        // prove the flag is restored even when Design exits with an exception.
        onTopWhileDesigning = onTop.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        throw EError("设计器出错");
    });
    QVERIFY_THROWS_EXCEPTION(EError, TReport(nullptr).Design(101));
    SetModalHook({});
    QVERIFY(!onTopWhileDesigning);
    // After the exception the window has its stay-on-top flag again and is still visible.
    QVERIFY(onTop.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(onTop.isVisible());
}

void TstReports::printClientsPreviewsTheTemplate()
{
    TTestHome home;
    TFakeMessages messages;
    TDatabase& db = TDatabase::Instance();
    // Three clients, K1 to K3, are inserted through bound parameters, and one servicing row
    // belongs to client 2.
    for (int i = 1; i <= 3; ++i)
        db.Execute("insert into client(Id, LookId, Name) values (:Id, :L, :N)",
                   {MakeParam("Id", i), MakeParam("L", QString("K%1").arg(i)), MakeParam("N", QString("客户%1").arg(i))});
    db.Execute("insert into servicing(Id, ClientId, Fixman, Reason) values (1, 2, '王', '电源坏')");
    TClientMgr mgr;
    // The manager's data must be open before the print commands can read it.
    mgr.OpenAll();
    QStringList shown;
    SetModalHook([&](QDialog* d) {
        shown << d->objectName() + "|" + d->windowTitle();
        return int(QDialog::Rejected);
    });
    ClientCommands::PrintClients(mgr, 3, nullptr);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].startsWith("ReportPreviewFrm|"), qPrintable(shown[0]));
    // Printing opens exactly one preview and no message.
    QCOMPARE(messages.texts, QStringList());
    // The data sets reach the report manager as well.
    shown.clear();
    // Records the group the manager was opened for, then each data set as "name:masterName". The
    // expected result is group 1, data set "c" with no master, and data set "l" whose master is
    // "c".
    SetModalHook([&](QDialog* d) {
        auto* manager = qobject_cast<TRepDesignerFrm*>(d);
        if (manager) {
            shown << QString::number(manager->GroupId());
            for (const TReportData& data : manager->Rep()->DataSets())
                shown << data.name + ":" + data.masterName;
        }
        return int(QDialog::Rejected);
    });
    ClientCommands::DesignClientReports(mgr, nullptr);
    QCOMPARE(shown, (QStringList{"1", "c:", "l:c"}));
}

int main(int argc, char* argv[])
{
    // A QApplication-based object must exist before any widget is built, so it is created before
    // qExec runs the slots.
    TTestApplication app(argc, argv);
    TstReports t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_reports.moc"
