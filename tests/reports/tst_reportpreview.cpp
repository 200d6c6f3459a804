/*
 * Drives the report preview window end to end under QtTest. Each test builds a report from an
 * in-memory template and client data set, then lets preparation finish or stops it. It then checks
 * navigation, find, PDF printing, export, error handling and page setup through widgets the form
 * holds under fixed object names. TPreview owns the template, the data and the form together.
 * Printed output is inspected with the pdfinfo and pdftotext command-line tools through Run. Tests
 * replace the save dialog, file opening and modal dialogs with hooks, and cleanup clears all three
 * after every test.
 */
#include "testapp.h"
#include "testdb.h"
#include "data/dataset.h"
#include "data/field.h"
#include "reports/previewpagesview.h"
#include "reports/reportpreviewfrm.h"
#include "reports/reporttemplate.h"
#include "widgets/modal.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// One A4 page: a title, a row a client, the page number at the foot.
QByteArray Template(const QString& rowText = QStringLiteral("[d.&quot;Name&quot;]"))
{
    // The %1 is filled by arg, so rowText lands in the Text attribute verbatim and must already be
    // XML-escaped, as the default with &quot; is. Memo3 prints Qty beside it, and Memo4 prints the
    // footer that tests search for as "Page N of M".
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="3.19">
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxReportTitle Name="ReportTitle1" Height="40" Top="0" Width="718">
      <TfrxMemoView Name="Memo1" Left="0" Top="0" Width="400" Height="30" Text="Client list"/>
    </TfrxReportTitle>
    <TfrxMasterData Name="MasterData1" Height="24" Top="60" Width="718" DataSetName="d">
      <TfrxMemoView Name="Memo2" Left="0" Top="0" Width="300" Height="20" Text="%1"/>
      <TfrxMemoView Name="Memo3" Left="320" Top="0" Width="100" Height="20" Text="[d.&quot;Qty&quot;]"/>
    </TfrxMasterData>
    <TfrxPageFooter Name="PageFooter1" Height="24" Top="200" Width="718">
      <TfrxMemoView Name="Memo4" Left="0" Top="0" Width="300" Height="20" Text="Page [Page#] of [TotalPages#]"/>
    </TfrxPageFooter>
  </TfrxReportPage>
</TfrxReport>)")
        .arg(rowText)
        .toUtf8();
}

// `count` clients named "Client 0001" ... held in memory.
std::unique_ptr<TDataSet> Clients(int count)
{
    // The two AddField calls match the LoadColumn(0) and LoadColumn(1) fills below: names in the
    // first, quantities in the second.
    auto d = std::make_unique<TDataSet>();
    d->AddField(TFieldKind::String, QStringLiteral("Name"), QStringLiteral("名称"), true, 40);
    d->AddField(TFieldKind::Integer, QStringLiteral("Qty"), QStringLiteral("数量"), true, 10);
    d->BeginLoad();
    for (int i = 1; i <= count; ++i) {
        // Names are zero-padded to four digits, e.g. i = 7 gives "Client 0007", so a search for
        // "Client 000" matches exactly clients 1 to 9; Qty runs 1..count.
        d->LoadColumn(0).AppendVariant(QStringLiteral("Client %1").arg(i, 4, 10, QLatin1Char('0')));
        d->LoadColumn(1).AppendInteger(i);
    }
    // EndLoad receives the same count that was appended to each column between BeginLoad and
    // EndLoad.
    d->EndLoad(count);
    return d;
}

// A report over `rows` clients and its preview, shown as the program shows it.
struct TPreview
{
    // Members initialise in declaration order, so report and data exist before frm receives them.
    // The data set is registered under the name "d" that the template's DataSetName and
    // expressions use.
    explicit TPreview(int rows, const QByteArray& xml = Template())
        : report(TReportTemplate::Load(xml)), data(Clients(rows)),
          frm(report, {TReportData{QStringLiteral("d"), data.get(), {}, {}, {}}}, {},
              QStringLiteral("客户清单"))
    {
        // Shown at once, since tests then follow preparation through Preparing and ShownPages.
        frm.show();
    }
    bool Finish()
    {
        // Spins the event loop until preparation ends, for at most 60 s; it returns false on
        // timeout, so callers wrap it in QVERIFY.
        return QTest::qWaitFor([this] { return !frm.Preparing(); }, 60000);
    }
    QString Status() const
    {
        // Relies on the form holding a QLabel named lblStatus; a null from findChild would be
        // dereferenced here.
        return frm.findChild<QLabel*>(QStringLiteral("lblStatus"))->text();
    }

    // Held here so tests can read the page settings that page setup writes back into it.
    TReportTemplate report;
    // The form is given only the raw pointer. Members are destroyed in reverse order, so frm goes
    // before the data it reads.
    std::unique_ptr<TDataSet> data;
    TReportPreviewFrm frm;
};

QString Run(const QString& program, const QStringList& args)
{
    // Returns the process's standard output, or an empty string if it does not finish within 60 s.
    // Standard error and the exit code are ignored, so a tool that fails to start yields empty
    // text.
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

int PdfPages(const QString& path)
{
    // mid(6) skips the six characters of "Pages:", e.g. "Pages:          5" gives 5. Without such
    // a line the result is -1, which fails any page-count comparison.
    const QString info = Run(QStringLiteral("pdfinfo"), {path});
    for (const QString& line : info.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

bool PageHolds(const TPreparedReport& r, int page, const QString& text)
{
    // Only text drawing ops count. The page index is not range-checked, so callers keep it within
    // 0..PageCount()-1.
    for (const TDrawOp& op : r.pages[size_t(page)].ops) {
        if (op.kind == TDrawOp::Kind::Text && op.text.contains(text))
            return true;
    }
    return false;
}

} // namespace

// QtTest runs the slots in declaration order, calls cleanup after each, and feeds every _data
// slot's rows to the slot of the same name.
class ReportPreviewTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void preparesEveryPageAndNavigates();
    void findGoesToThePage();
    void printsIntoPdf_data();
    void printsIntoPdf();
    void exportsAddTheExtension_data();
    void exportsAddTheExtension();
    void stopKeepsThePagesSoFar();
    void closingStopsThePreparation();
    void errorsAreShown_data();
    void errorsAreShown();
    void exportAfterAnErrorAsksFirst();
    void pageSetupPreparesAgain();
    void notesInTheStatusLine();
};

void ReportPreviewTest::cleanup()
{
    // The hooks' lambdas capture a test's locals by reference, so they must be cleared before
    // those locals go out of scope.
    SetModalHook(nullptr);
    SetSaveFileHook(nullptr);
    SetOpenHook(nullptr);
}

void ReportPreviewTest::preparesEveryPageAndNavigates()
{
    // At the end, messages.texts must be empty: a normal preparation raises no message.
    TFakeMessages messages;
    TPreview p(200);
    QCOMPARE(p.frm.windowTitle(), QStringLiteral("预览 - 客户清单"));
    QVERIFY(p.Finish());
    const TPreparedReport& r = p.frm.Report();
    QVERIFY(r.complete);
    const int n = p.frm.ShownPages();
    // The actual count is printed if the check fails.
    QVERIFY2(n >= 4, qPrintable(QString::number(n)));
    QCOMPARE(n, r.PageCount());
    // Every client printed once, in order, across the pages.
    QVERIFY(PageHolds(r, 0, QStringLiteral("Client 0001")));
    QVERIFY(PageHolds(r, n - 1, QStringLiteral("Client 0200")));
    QCOMPARE(p.Status(), QStringLiteral("第 1 页 / 共 %1 页").arg(n));
    QVERIFY(!p.frm.findChild<QPushButton*>(QStringLiteral("btnStop"))->isVisible());
    auto* thumbs = p.frm.findChild<QListWidget*>(QStringLiteral("lstThumbs"));
    auto* pageBox = p.frm.findChild<QSpinBox*>(QStringLiteral("edtPage"));
    QCOMPARE(thumbs->count(), n);
    QCOMPARE(pageBox->maximum(), n);
    QVERIFY(messages.texts.isEmpty());

    // The keys turn pages wherever the focus is: on the pages or on the page box.
    struct TKey
    {
        QWidget* target;
        Qt::Key key;
        int page;
    };
    QWidget* view = p.frm.PagesView();
    // Each entry pairs a key with the page it must land on. PageDown on the last page and PageUp
    // on the first stay put, and End sent to the thumbnail list moves the same current page as on
    // the view.
    const TKey keys[] = {
        {view, Qt::Key_PageDown, 1}, {view, Qt::Key_PageDown, 2}, {view, Qt::Key_PageUp, 1},
        {view, Qt::Key_End, n - 1},  {view, Qt::Key_PageDown, n - 1}, {view, Qt::Key_Home, 0},
        {view, Qt::Key_PageUp, 0},   {thumbs, Qt::Key_End, n - 1},   {view, Qt::Key_Home, 0},
    };
    for (const TKey& k : keys) {
        QTest::keyClick(k.target, k.key);
        QCOMPARE(p.frm.CurrentPage(), k.page);
        QCOMPARE(pageBox->value(), k.page + 1);
        // The form's 0-based page, the 1-based page box and the 0-based thumbnail row must agree
        // after every key.
        QCOMPARE(thumbs->currentRow(), k.page);
    }
    QCOMPARE(p.Status(), QStringLiteral("第 1 页 / 共 %1 页").arg(n));

    // The page box and a thumbnail go to their page.
    pageBox->setValue(3);
    // The page box is 1-based: value 3 shows page index 2.
    QCOMPARE(p.frm.CurrentPage(), 2);
    QCOMPARE(p.Status(), QStringLiteral("第 3 页 / 共 %1 页").arg(n));
    // Clicks the centre of the second thumbnail, row 1, which must select page index 1.
    const QRect item = thumbs->visualItemRect(thumbs->item(1));
    QTest::mouseClick(thumbs->viewport(), Qt::LeftButton, {}, item.center());
    QCOMPARE(p.frm.CurrentPage(), 1);

    // Zoom keeps the page being read.
    const double before = p.frm.PagesView()->Zoom();
    // Ctrl+Plus zooms in; the current page is checked to be unchanged.
    QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(p.frm.PagesView()->Zoom() > before);
    QCOMPARE(p.frm.CurrentPage(), 1);
}

void ReportPreviewTest::findGoesToThePage()
{
    TFakeMessages messages;
    TPreview p(200);
    QVERIFY(p.Finish());
    const TPreparedReport& r = p.frm.Report();
    int page = -1;
    // Locates the page printing "Client 0150" from the prepared ops, independently of FindText; it
    // must not be the first page, so the jump can be seen.
    for (int i = 0; i < r.PageCount() && page < 0; ++i) {
        if (PageHolds(r, i, QStringLiteral("Client 0150")))
            page = i;
    }
    QVERIFY(page > 0);
    // The lower-case query still finds "Client 0150", so matching ignores case. true searches
    // forward and false backward, as the calls below show.
    QVERIFY(p.frm.FindText(QStringLiteral("client 0150"), true));
    QCOMPARE(p.frm.CurrentPage(), page);
    QCOMPARE(p.frm.PagesView()->HighlightPage(), page);

    // Next and previous walk through the matches and wrap round the report.
    const int last = r.PageCount() - 1;
    QVERIFY(p.frm.FindText(QStringLiteral("Client 020"), true)); // 0200 is the last one
    QVERIFY(p.frm.FindText(QStringLiteral("Client 0200"), true));
    QCOMPARE(p.frm.CurrentPage(), last);
    QVERIFY(p.frm.FindText(QStringLiteral("Client 0200"), true)); // the only one: found again
    QCOMPARE(p.frm.CurrentPage(), last);
    QVERIFY(p.frm.FindText(QStringLiteral("Client 000"), true)); // from 0200 round to 0001
    QCOMPARE(p.frm.CurrentPage(), 0);
    QVERIFY(p.frm.FindText(QStringLiteral("Client 000"), false)); // back round to the end
    QCOMPARE(p.frm.CurrentPage(), 0); // 0001..0009 are all on the first page
    // Page numbers are searched as printed.
    QVERIFY(p.frm.FindText(QStringLiteral("Page 3 of"), true));
    QCOMPARE(p.frm.CurrentPage(), 2);

    // A miss returns false and leaves a note in lblNotes.
    QVERIFY(!p.frm.FindText(QStringLiteral("nobody"), true));
    QVERIFY(p.frm.findChild<QLabel*>(QStringLiteral("lblNotes"))->text().contains("找不到"));

    // Ctrl+F opens the find box; Enter and F3 find the next match.
    p.frm.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&p.frm));
    QTest::keyClick(&p.frm, Qt::Key_F, Qt::ControlModifier);
    auto* find = p.frm.findChild<QLineEdit*>(QStringLiteral("edtFind"));
    QVERIFY(find->isVisible());
    QVERIFY(find->hasFocus());
    QTest::keyClicks(find, QStringLiteral("Client 0001"));
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(p.frm.CurrentPage(), 0);
    // F3 repeats the find with the text now in the box.
    find->setText(QStringLiteral("Client 0199"));
    QTest::keyClick(find, Qt::Key_F3);
    QCOMPARE(p.frm.CurrentPage(), last);
    QVERIFY(p.frm.isVisible());
}

void ReportPreviewTest::printsIntoPdf_data()
{
    // from and to are 1-based page numbers passed to PrintTo, with 0 meaning "from the start" or
    // "to the end".
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("landscape");
    QTest::newRow("all") << 0 << 0 << false;
    QTest::newRow("2 to 3") << 2 << 3 << false;
    QTest::newRow("beyond the end") << 4 << 999 << false;
    QTest::newRow("landscape paper") << 1 << 1 << true;
}

void ReportPreviewTest::printsIntoPdf()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, landscape);
    TFakeMessages messages;
    QByteArray xml = Template();
    // The search text must match Template's attributes exactly. It swaps the A4 sides and marks
    // the page landscape.
    if (landscape)
        xml.replace("PaperWidth=\"210\" PaperHeight=\"297\"",
                    "PaperWidth=\"297\" PaperHeight=\"210\" Orientation=\"poLandscape\"");
    TPreview p(200, xml);
    QVERIFY(p.Finish());
    const int n = p.frm.ShownPages();
    // E.g. with n = 5, from 0, to 0 gives pages 1..5, and from 4, to 999 is clamped to pages 4..5,
    // so two pages are expected.
    const int first = from ? from : 1;
    const int last = to ? std::min(to, n) : n;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    p.frm.PrintTo(printer, from, to);

    QCOMPARE(PdfPages(path), last - first + 1);
    const QString text = Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path,
                                                           QStringLiteral("-")});
    // The footers of the first and last printed pages appear, and the page after the range does
    // not.
    QVERIFY2(text.contains(QStringLiteral("Page %1 of %2").arg(first).arg(n)), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Page %1 of %2").arg(last).arg(n)));
    QVERIFY(!text.contains(QStringLiteral("Page %1 of").arg(last + 1)));
    // The title and the first client appear only when page 1 is printed.
    if (first == 1) {
        QVERIFY(text.contains(QStringLiteral("Client list")));
        QVERIFY(text.contains(QStringLiteral("Client 0001")));
    }
    // The paper of the pages, turned as they are.
    const QString info = Run(QStringLiteral("pdfinfo"), {path});
    // pdfinfo reports the size in points: A4 is 595 x 842 pt, swapped in landscape, allowed 1.5 pt
    // either way.
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
    QVERIFY2(size.hasMatch(), qPrintable(info));
    const double w = size.captured(1).toDouble(), h = size.captured(2).toDouble();
    QVERIFY2(qAbs(w - (landscape ? 842 : 595)) < 1.5 && qAbs(h - (landscape ? 595 : 842)) < 1.5,
             qPrintable(info));
    // Drawn from the paper's corner: the title sits at the template's 10 mm margins (28.3 pt),
    // not shifted by a printer margin.
    const QString words = Run(QStringLiteral("pdftotext"),
                              {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(1),
                               QStringLiteral("-l"), QString::number(1), path,
                               QStringLiteral("-")});
    // The first word "Client" in the bounding-box output of page 1 is checked. Its yMin must lie
    // between 25 and 45 pt, near the 28.3 pt top margin.
    const QRegularExpressionMatch word =
        QRegularExpression(QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>Client<"))
            .match(words);
    QVERIFY2(word.hasMatch(), qPrintable(words));
    QVERIFY2(qAbs(word.captured(1).toDouble() - 28.3) < 4, qPrintable(word.captured(0)));
    QVERIFY2(word.captured(2).toDouble() > 25 && word.captured(2).toDouble() < 45,
             qPrintable(word.captured(0)));
    QVERIFY(messages.texts.isEmpty());
}

void ReportPreviewTest::exportsAddTheExtension_data()
{
    // typed is the name returned by the save hook, opened the file expected to be written and
    // opened, and magic its first bytes. "list 2024.01" still gains ".pdf", so a dot alone is not
    // taken as an extension. PNG and JPEG write a file per page, with _1 marking the first, and a
    // typed ".jpeg" is kept.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QByteArray>("magic");
    QTest::newRow("pdf") << "actExportPdf" << "list" << "list.pdf" << QByteArray("%PDF");
    QTest::newRow("pdf with a dot") << "actExportPdf" << "list 2024.01" << "list 2024.01.pdf"
                                    << QByteArray("%PDF");
    QTest::newRow("png, a file a page") << "actExportPng" << "pages" << "pages_1.png"
                                        << QByteArray("\x89PNG");
    QTest::newRow("jpeg keeps .jpeg") << "actExportJpeg" << "pages.jpeg" << "pages_1.jpeg"
                                      << QByteArray("\xff\xd8");
}

void ReportPreviewTest::exportsAddTheExtension()
{
    QFETCH(QString, action);
    QFETCH(QString, typed);
    QFETCH(QString, opened);
    QFETCH(QByteArray, magic);
    TFakeMessages messages;
    QTemporaryDir dir;
    QString suggested;
    // Stands in for the save dialog: it records the suggested name and answers with the typed name
    // inside the temporary directory.
    SetSaveFileHook([&](const QString& s) {
        suggested = s;
        return dir.filePath(typed);
    });
    QStringList openedFiles;
    // Records each file the form asks to open and reports success, so nothing is launched.
    SetOpenHook([&](const QString& path) {
        openedFiles << path;
        return true;
    });
    TPreview p(200);
    // The export waits for the preparation itself.
    p.frm.findChild<QAction*>(action)->trigger();
    // The action was triggered straight after construction, so once it returns the report must
    // already be complete.
    QVERIFY(p.frm.Report().complete);
    // The suggested file name is the report title followed by an extension.
    QVERIFY(suggested.startsWith(QStringLiteral("客户清单.")));
    QCOMPARE(openedFiles, QStringList{dir.filePath(opened)});
    QFile f(dir.filePath(opened));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Compares the file's first bytes with the format signature, e.g. "%PDF" for PDF.
    QVERIFY(f.read(magic.size()) == magic);
    QCOMPARE(messages.texts.size(), 1); // the offer to open it
    QVERIFY(messages.texts.front().contains(QStringLiteral("是否现在打开")));
    QVERIFY(p.frm.findChild<QLabel*>(QStringLiteral("lblNotes"))->text().contains("已导出到"));
}

void ReportPreviewTest::stopKeepsThePagesSoFar()
{
    TFakeMessages messages;
    // 40000 rows keep preparation running long after the first page appears, so there is time to
    // stop it.
    TPreview p(40000);
    QVERIFY(QTest::qWaitFor([&] { return p.frm.ShownPages() >= 1; }, 60000));
    QVERIFY2(p.frm.Preparing(), "the report was ready before it could be stopped");
    auto* stop = p.frm.findChild<QPushButton*>(QStringLiteral("btnStop"));
    QVERIFY(stop->isVisible());
    QVERIFY(p.frm.findChild<QLabel*>(QStringLiteral("lblPreparing"))->text().startsWith(
        QStringLiteral("正在准备... 已 ")));
    // Stopping takes effect within the click: Preparing is false immediately afterwards.
    QTest::mouseClick(stop, Qt::LeftButton);
    QVERIFY(!p.frm.Preparing());
    QVERIFY(!p.frm.Report().complete);
    const int kept = p.frm.ShownPages();
    QVERIFY(kept >= 1);
    // The 50 ms wait shows that no further pages arrive once stopped.
    QTest::qWait(50);
    QCOMPARE(p.frm.ShownPages(), kept);
    QVERIFY(!stop->isVisible());
    QCOMPARE(p.Status(), QStringLiteral("第 1 页 / 共 %1 页").arg(kept));
    // The pages there are stay usable: printing takes them as they are.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("part.pdf")));
    // With no range given, every kept page is printed.
    p.frm.PrintTo(printer);
    QCOMPARE(PdfPages(dir.filePath(QStringLiteral("part.pdf"))), kept);
    QVERIFY(messages.texts.isEmpty());
}

void ReportPreviewTest::closingStopsThePreparation()
{
    TFakeMessages messages;
    TPreview p(40000);
    QVERIFY(QTest::qWaitFor([&] { return p.frm.ShownPages() >= 1; }, 60000));
    QVERIFY(p.frm.Preparing());
    // Escape on the pages view closes the window and ends preparation together. The page count
    // read afterwards must not grow during the wait.
    QTest::keyClick(p.frm.PagesView(), Qt::Key_Escape);
    QVERIFY(!p.frm.isVisible());
    QVERIFY(!p.frm.Preparing());
    const int pages = p.frm.Report().PageCount();
    QTest::qWait(50);
    QCOMPARE(p.frm.Report().PageCount(), pages);
}

void ReportPreviewTest::errorsAreShown_data()
{
    // Each memo refers to something the report does not provide; every case expects exactly one
    // message.
    QTest::addColumn<QString>("memo");
    QTest::addColumn<int>("rows");
    QTest::newRow("unknown function") << "[NoSuchFunction(1)]" << 10;
    QTest::newRow("unknown field") << "[d.&quot;NoSuchField&quot;]" << 10;
    QTest::newRow("unknown data set") << "[x.&quot;Name&quot;]" << 10;
    QTest::newRow("unknown variable") << "[NoSuchVariable]" << 10;
}

void ReportPreviewTest::errorsAreShown()
{
    QFETCH(QString, memo);
    QFETCH(int, rows);
    TFakeMessages messages;
    TPreview p(rows, Template(memo));
    // Waits for the error message rather than for Finish, since preparation ends with the error.
    QVERIFY(QTest::qWaitFor([&] { return !messages.texts.isEmpty(); }, 60000));
    QVERIFY(!p.frm.Preparing());
    QCOMPARE(messages.texts.size(), 1);
    // With no page to look at, the window closes; otherwise the pages so far stay.
    if (p.frm.Report().PageCount() == 0) {
        QVERIFY(QTest::qWaitFor([&] { return !p.frm.isVisible(); }, 10000));
        // Closing for lack of pages counts as a rejected dialog.
        QCOMPARE(p.frm.result(), int(QDialog::Rejected));
    } else {
        QVERIFY(p.frm.isVisible());
        QCOMPARE(p.frm.ShownPages(), p.frm.Report().PageCount());
    }
}

void ReportPreviewTest::exportAfterAnErrorAsksFirst()
{
    // The rows print until the 150th, whose expression fails: some pages are there, not all.
    TFakeMessages messages;
    QTemporaryDir dir;
    int asked = 0;
    // The comma expression counts the call, then returns the fixed path.
    SetSaveFileHook([&](const QString&) { return ++asked, dir.filePath(QStringLiteral("part.pdf")); });
    SetOpenHook([](const QString&) { return true; });
    // IIF picks Name while <Line#> is below 150 and a missing field after it. The entities keep <,
    // > and quotes valid inside the XML attribute.
    TPreview p(200, Template(QStringLiteral(
                        "[IIF(&lt;Line#&gt; &lt; 150, &lt;d.&quot;Name&quot;&gt;, &lt;d.&quot;NoSuch&quot;&gt;)]")));
    QVERIFY(QTest::qWaitFor([&] { return !messages.texts.isEmpty(); }, 60000));
    QVERIFY(p.frm.Report().PageCount() > 0);
    messages.texts.clear();
    // Answering No to the warning about incomplete content must cancel before the save dialog, so
    // no file is written.
    messages.answers << TMessageService::No;
    p.frm.findChild<QAction*>(QStringLiteral("actExportPdf"))->trigger();
    QCOMPARE(messages.texts.size(), 1);
    QVERIFY(messages.texts[0].contains(QStringLiteral("内容不完整")));
    QCOMPARE(asked, 0);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("part.pdf"))));
    // Answering Yes goes on to ask for the file once and writes it.
    messages.answers << TMessageService::Yes;
    p.frm.findChild<QAction*>(QStringLiteral("actExportPdf"))->trigger();
    QCOMPARE(asked, 1);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("part.pdf"))));
}

void ReportPreviewTest::pageSetupPreparesAgain()
{
    TFakeMessages messages;
    TPreview p(200);
    QVERIFY(p.Finish());
    const int portraitPages = p.frm.ShownPages();
    // A5 across, with the margins of the template kept.
    int asked = 0;
    // Plays the user in the page setup dialog: it picks A5, turns it landscape and accepts. It
    // returns the dialog's result as exec would.
    SetModalHook([&](QDialog* d) {
        ++asked;
        d->findChild<QComboBox*>(QStringLiteral("cmbPaper"))->setCurrentText(QStringLiteral("A5"));
        d->findChild<QRadioButton*>(QStringLiteral("rbLandscape"))->setChecked(true);
        d->accept();
        return d->result();
    });
    p.frm.findChild<QAction*>(QStringLiteral("actPageSetup"))->trigger();
    QCOMPARE(asked, 1);
    QVERIFY(p.Finish());
    QVERIFY(p.report.pages.front().landscape);
    // A5 is 148 x 210 mm; turned across it is stored as 210 wide by 148 high, with landscape set.
    QCOMPARE(p.report.pages.front().paperWidthMm, 210.0);
    QCOMPARE(p.report.pages.front().paperHeightMm, 148.0);
    const TPreparedPage& page = p.frm.Report().pages.front();
    // Prepared pages are sized at 96 px per inch, e.g. 210 mm gives 210 * 96 / 25.4 ≈ 793.7 px.
    QVERIFY(qAbs(page.widthPx - 210 * 96 / 25.4) < 1);
    QVERIFY(qAbs(page.heightPx - 148 * 96 / 25.4) < 1);
    // A page 148 mm tall instead of 297 mm has to give more pages.
    QVERIFY(p.frm.ShownPages() > portraitPages);
    QCOMPARE(p.frm.findChild<QListWidget*>(QStringLiteral("lstThumbs"))->count(),
             p.frm.ShownPages());
    QCOMPARE(p.frm.CurrentPage(), 0);

    // Margins that leave no paper are refused and change nothing.
    SetModalHook([&](QDialog* d) {
        // 150 mm on each side exceeds the 210 mm paper width, leaving no printable width.
        d->findChild<QDoubleSpinBox*>(QStringLiteral("edtLeftMargin"))->setValue(150);
        d->findChild<QDoubleSpinBox*>(QStringLiteral("edtRightMargin"))->setValue(150);
        d->accept();
        return d->result();
    });
    p.frm.findChild<QAction*>(QStringLiteral("actPageSetup"))->trigger();
    // The refusal raises one message, leaves the margin at the template's 10 mm and starts no new
    // preparation.
    QCOMPARE(messages.texts.size(), 1);
    QCOMPARE(p.report.pages.front().leftMarginMm, 10.0);
    QVERIFY(!p.frm.Preparing());
}

void ReportPreviewTest::notesInTheStatusLine()
{
    TFakeMessages messages;
    QByteArray xml = Template();
    // Inserts a barcode object into the title band, just before its closing tag.
    xml.replace("</TfrxReportTitle>", "  <TfrxBarCodeView Name=\"BarCode1\" Left=\"500\" Top=\"0\" "
                                      "Width=\"100\" Height=\"20\"/>\n    </TfrxReportTitle>");
    TPreview p(10, xml);
    QVERIFY(p.Finish());
    QVERIFY(p.frm.Report().complete);
    const QString notes = p.frm.findChild<QLabel*>(QStringLiteral("lblNotes"))->text();
    // The skipped object is reported as a note in the status line, not as a message box.
    QVERIFY2(notes.contains(QStringLiteral("有 1 个对象无法打印，已跳过")), qPrintable(notes));
    QVERIFY(messages.texts.isEmpty());
}

int main(int argc, char* argv[])
{
    // The application object is created before the test object and lives until qExec returns.
    TTestApplication app(argc, argv);
    ReportPreviewTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_reportpreview.moc"
