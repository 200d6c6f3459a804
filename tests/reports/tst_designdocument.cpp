/*
 * Tests the report designer's document model. Each test loads either an empty template or the
 * fixture XML into a TDesignDocument, edits through its methods, and checks three things: the
 * model, the undo stack, and the template after writing it out and reading it back. Designer ids
 * are looked up by band or object name through the helpers, with 0 meaning not found. Undo and
 * redo go through UndoStack() directly, so each edit must be exactly one step, and a refused edit
 * must push none.
 */
#include "reports/designer/designdocument.h"
#include "reports/designer/designproperties.h"
#include "reports/reporttemplate.h"
#include "data/errors.h"

#include <QtTest>

// The designer's document: every edit is one undo step, the template written afterwards holds
// exactly what the model shows, and refused edits change nothing.

namespace {

// One page with five bands in print order, plus three objects. BarCode1 is a kind of object the
// designer does not edit, and Memo2's text holds escaped quotes that must come back byte for byte.
const char Fixture[] = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="3.19">
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxPageHeader Name="PageHeader1" Height="30" Top="20">
      <TfrxMemoView Name="Memo1" Left="0" Top="0" Width="300" Height="20" Text="[u_Company]"/>
    </TfrxPageHeader>
    <TfrxHeader Name="Header1" Height="24" Top="60"/>
    <TfrxMasterData Name="MasterData1" Height="20" Top="100" DataSet="frxDBDataset1" DataSetName="d">
      <TfrxMemoView Name="Memo2" Left="0" Top="0" Width="120" Height="20" Text="[d.&quot;Name&quot;]"/>
      <TfrxBarCodeView Name="BarCode1" Left="500" Top="0" Width="100" Height="20" BarType="bcCode128"/>
    </TfrxMasterData>
    <TfrxFooter Name="Footer1" Height="20" Top="140"/>
    <TfrxPageFooter Name="PageFooter1" Height="20" Top="200"/>
  </TfrxReportPage>
</TfrxReport>
)";

TDesignId BandNamed(TDesignDocument& doc, const QString& name)
{
    for (const TReportBand& b : doc.Page().bands) {
        if (b.name == name)
            return b.designId;
    }
    // 0 is returned for an unknown or empty name, and the document treats it as no band.
    return 0;
}

TDesignId ObjectNamed(TDesignDocument& doc, const QString& name)
{
    for (const TReportBand& b : doc.Page().bands) {
        for (const TReportObject& o : b.objects) {
            if (o.name == name)
                return o.designId;
        }
    }
    return 0;
}

QStringList BandNames(const TReportPage& page)
{
    QStringList names;
    for (const TReportBand& b : page.bands)
        names << b.name;
    return names;
}

QStringList ObjectNames(const TReportBand& band)
{
    QStringList names;
    for (const TReportObject& o : band.objects)
        names << o.name;
    return names;
}

// What a template holds after being written and read again: bands with their objects.
QStringList Outline(TReportTemplate& report)
{
    // Saves and reloads the template, so the outline reflects what was written, not the live
    // model. Each line has the form Band:Obj@left,top with the objects separated by spaces.
    const TReportTemplate again = TReportTemplate::Load(report.Save());
    QStringList lines;
    for (const TReportBand& b : again.pages.front().bands) {
        QStringList objects;
        for (const TReportObject& o : b.objects)
            objects << QStringLiteral("%1@%2,%3").arg(o.name).arg(o.left).arg(o.top);
        lines << b.name + QLatin1Char(':') + objects.join(QLatin1Char(' '));
    }
    return lines;
}

} // namespace

class TstDesignDocument : public QObject
{
    Q_OBJECT
private slots:
    void editsUndoAndRedo();
    void deletedAndRestoredObjectsInTheWrittenTemplate();
    void movingBetweenBandsAndReordering();
    void bandPlacement_data();
    void bandPlacement();
    void refusedEditsChangeNothing();
    void fieldDrops();
    void properties();
    void copyAndPaste();
    void nudgesMergeAlignAndSize();
};

void TstDesignDocument::editsUndoAndRedo()
{
    TReportTemplate report;
    TDesignDocument doc(report);
    // Counts Changed emissions: one per edit is expected.
    QSignalSpy changed(&doc, &TDesignDocument::Changed);
    QVERIFY(!doc.Modified());

    const TDesignId band = doc.AddBand(TBandKind::MasterData);
    const TDesignId memo = doc.AddObject(TObjectKind::Memo, band, QRectF(10, 2, 0, 0));
    // A zero-sized rectangle, as a click gives, is turned into a default width of 100.
    QCOMPARE(doc.Object(memo)->width, 100.0); // a click gives the usual size
    doc.Place({{memo, band, QRectF(40, 4, 150, 18)}});
    // The three steps are: add band, add object, place.
    QCOMPARE(doc.UndoStack()->count(), 3);
    QVERIFY(doc.Modified());
    QCOMPARE(changed.count(), 3);

    // Undoing the Place puts back both the old position and the old size.
    doc.UndoStack()->undo();
    QCOMPARE(doc.Object(memo)->left, 10.0);
    QCOMPARE(doc.Object(memo)->width, 100.0);
    doc.UndoStack()->undo();
    QVERIFY(!doc.Object(memo));
    doc.UndoStack()->redo();
    doc.UndoStack()->redo();
    QCOMPARE(doc.Object(memo)->left, 40.0);
    QCOMPARE(doc.Object(memo)->height, 18.0);

    // MarkSaved records the current step as clean. Moving off it in either direction counts as
    // modified again.
    doc.MarkSaved();
    QVERIFY(!doc.Modified());
    doc.UndoStack()->undo();
    QVERIFY(doc.Modified());

    // Undo of the band brings back a template without it, also when written out.
    doc.UndoStack()->undo();
    doc.UndoStack()->undo();
    QVERIFY(doc.Page().bands.empty());
    QVERIFY(Outline(report).isEmpty());
    doc.UndoStack()->redo();
    doc.UndoStack()->redo();
    // Only the two steps are redone, so the memo is back at its click position, 10,2.
    QCOMPARE(Outline(report), QStringList{QStringLiteral("MasterData1:Memo1@10,2")});
}

void TstDesignDocument::deletedAndRestoredObjectsInTheWrittenTemplate()
{
    TReportTemplate report = TReportTemplate::Load(Fixture);
    TDesignDocument doc(report);
    const TDesignId memo = ObjectNamed(doc, QStringLiteral("Memo2"));
    const TDesignId header = BandNamed(doc, QStringLiteral("Header1"));

    // One Delete call removes an object and a whole band in one undo step.
    doc.Delete({memo, header});
    const QByteArray without = report.Save();
    QVERIFY(!without.contains("Memo2"));
    QVERIFY(!without.contains("Name=\"Header1\""));
    QVERIFY(without.contains("BarCode1")); // what the designer does not know stays
    // Removing the elements also drops their lines instead of leaving empty lines behind.
    QVERIFY(!without.contains("\n\n")); // no blank line where the elements were

    // The undo brings the elements back with every attribute they had.
    doc.UndoStack()->undo();
    const QByteArray back = report.Save();
    // The restored element has its attributes in their first order, and the escaped quotes are
    // unchanged.
    QVERIFY(back.contains(R"(<TfrxHeader Name="Header1" Height="24")"));
    QVERIFY(back.contains(R"(Text="[d.&quot;Name&quot;]")"));
    QCOMPARE(Outline(report), (QStringList{QStringLiteral("PageHeader1:Memo1@0,0"),
                                           QStringLiteral("Header1:"),
                                           QStringLiteral("MasterData1:Memo2@0,0 BarCode1@500,0"),
                                           QStringLiteral("Footer1:"),
                                           QStringLiteral("PageFooter1:")}));
}

void TstDesignDocument::movingBetweenBandsAndReordering()
{
    TReportTemplate report = TReportTemplate::Load(Fixture);
    TDesignDocument doc(report);
    const TDesignId memo = ObjectNamed(doc, QStringLiteral("Memo2"));
    const TDesignId footer = BandNamed(doc, QStringLiteral("Footer1"));
    // Place can move an object into another band and change its rectangle in the same step.
    doc.Place({{memo, footer, QRectF(8, 1, 120, 20)}});
    QCOMPARE(doc.BandOfObject(memo), footer);
    QVERIFY(Outline(report).contains(QStringLiteral("Footer1:Memo2@8,1")));
    QVERIFY(Outline(report).contains(QStringLiteral("MasterData1:BarCode1@500,0")));

    // Headers, footers and details move only with their data band, which moves with all of
    // them past the neighbouring data band; the written order is the order the engine reads.
    const TDesignId master = BandNamed(doc, QStringLiteral("MasterData1"));
    // With master as the anchor, the detail band goes directly under MasterData1, ahead of its
    // Footer1.
    const TDesignId detail = doc.AddBand(TBandKind::DetailData, master);
    // Without an anchor, a new master band goes after the last data group and above the page
    // footer.
    const TDesignId second = doc.AddBand(TBandKind::MasterData);
    QCOMPARE(BandNames(doc.Page()), (QStringList{"PageHeader1", "Header1", "MasterData1",
                                                 "DetailData1", "Footer1", "MasterData2",
                                                 "PageFooter1"}));
    // Each rule gives a band, a direction of -1 for up or +1 for down, and whether a move is
    // allowed. Page headers, and bands tied to a data band, never move on their own. MasterData2
    // cannot go down past the page footer.
    const struct
    {
        const char* band;
        int direction;
        bool movable;
    } rules[] = {
        {"PageHeader1", +1, false}, {"Header1", +1, false},  {"Footer1", -1, false},
        {"DetailData1", -1, false}, {"MasterData1", -1, false}, {"MasterData1", +1, true},
        {"MasterData2", -1, true},  {"MasterData2", +1, false},
    };
    for (const auto& r : rules)
        QVERIFY2(doc.CanMoveBand(BandNamed(doc, r.band), r.direction) == r.movable, r.band);
    QVERIFY(!doc.MoveBand(detail, -1));
    // MasterData2 jumps above the whole group of Header1, MasterData1, DetailData1 and Footer1.
    QVERIFY(doc.MoveBand(second, -1));
    QCOMPARE(BandNames(doc.Page()), (QStringList{"PageHeader1", "MasterData2", "Header1",
                                                 "MasterData1", "DetailData1", "Footer1",
                                                 "PageFooter1"}));
    // Bands link to each other by index, so moving a band must renumber the header and master
    // links of the bands that moved with it.
    QCOMPARE(doc.Band(master)->header, doc.BandIndex(BandNamed(doc, QStringLiteral("Header1"))));
    QCOMPARE(doc.Band(detail)->master, doc.BandIndex(master));
    const TReportTemplate again = TReportTemplate::Load(report.Save());
    QCOMPARE(BandNames(again.pages.front()), BandNames(doc.Page()));
    doc.UndoStack()->undo();
    // Undo puts MasterData2 back at index 5, its place before the move.
    QCOMPARE(doc.BandIndex(second), 5);
}

void TstDesignDocument::bandPlacement_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("anchor");
    // The anchor is a band name, an object name, or empty for no anchor.
    QTest::addColumn<QStringList>("order"); // the page's bands afterwards, the new one as "+"

    QTest::newRow("report title on top") << int(TBandKind::ReportTitle) << QString()
        << QStringList{"+", "PageHeader1", "Header1", "MasterData1", "Footer1", "PageFooter1"};
    QTest::newRow("summary above the page footer") << int(TBandKind::ReportSummary) << QString()
        << QStringList{"PageHeader1", "Header1", "MasterData1", "Footer1", "+", "PageFooter1"};
    // An object works as an anchor too: Memo2 stands for its band, MasterData1.
    QTest::newRow("group header before the data") << int(TBandKind::GroupHeader)
        << QStringLiteral("Memo2")
        << QStringList{"PageHeader1", "Header1", "+", "MasterData1", "Footer1", "PageFooter1"};
    QTest::newRow("group footer after the data") << int(TBandKind::GroupFooter)
        << QStringLiteral("MasterData1")
        << QStringList{"PageHeader1", "Header1", "MasterData1", "+", "Footer1", "PageFooter1"};
    // Anchoring on Footer1 still places the detail under MasterData1, the data band that Footer1
    // belongs to.
    QTest::newRow("detail under its master") << int(TBandKind::DetailData)
        << QStringLiteral("Footer1")
        << QStringList{"PageHeader1", "Header1", "MasterData1", "+", "Footer1", "PageFooter1"};
    QTest::newRow("second master in the middle") << int(TBandKind::MasterData) << QString()
        << QStringList{"PageHeader1", "Header1", "MasterData1", "Footer1", "+", "PageFooter1"};
    QTest::newRow("child after its band") << int(TBandKind::Child) << QStringLiteral("Header1")
        << QStringList{"PageHeader1", "Header1", "+", "MasterData1", "Footer1", "PageFooter1"};
}

void TstDesignDocument::bandPlacement()
{
    QFETCH(int, kind);
    QFETCH(QString, anchor);
    QFETCH(QStringList, order);
    TReportTemplate report = TReportTemplate::Load(Fixture);
    TDesignDocument doc(report);
    // The known data set names. A new master band takes "d" as its data set.
    doc.SetDataSetNames({QStringLiteral("d")});
    TDesignId anchorId = BandNamed(doc, anchor);
    // An empty anchor matches neither a band nor an object, so 0 is passed, meaning no anchor.
    if (!anchorId)
        anchorId = ObjectNamed(doc, anchor);
    const TDesignId id = doc.AddBand(TBandKind(kind), anchorId);
    QStringList names = BandNames(doc.Page());
    names[doc.BandIndex(id)] = QStringLiteral("+");
    QCOMPARE(names, order);

    // The links the engine prints by follow, and survive writing and reading.
    const TReportBand& added = *doc.Band(id);
    const TReportTemplate again = TReportTemplate::Load(report.Save());
    // The reread band is found at the same index, so the written order must equal the model's
    // order.
    const TReportBand& reread = again.pages.front().bands[size_t(doc.BandIndex(id))];
    QCOMPARE(reread.name, added.name);
    if (TBandKind(kind) == TBandKind::GroupFooter) {
        QVERIFY(added.groupHeader < 0); // no group header yet: a footer of nothing, as printed
    }
    if (TBandKind(kind) == TBandKind::DetailData) {
        // The master link is an index into the page's bands, not an id.
        QCOMPARE(doc.Page().bands[size_t(added.master)].name, QStringLiteral("MasterData1"));
        QCOMPARE(reread.master, added.master);
    }
    if (TBandKind(kind) == TBandKind::Child) {
        QCOMPARE(doc.Band(anchorId)->child, doc.BandIndex(id));
        QCOMPARE(again.pages.front().bands[size_t(doc.BandIndex(anchorId))].child,
                 doc.BandIndex(id));
    }
    if (TBandKind(kind) == TBandKind::MasterData)
        QCOMPARE(added.dataSet, QStringLiteral("d"));
}

void TstDesignDocument::refusedEditsChangeNothing()
{
    TReportTemplate report = TReportTemplate::Load(Fixture);
    TDesignDocument doc(report);
    const QStringList before = BandNames(doc.Page());
    // Each edit is refused in its own way. The loop checks that each throws an EError with a
    // message and leaves no undo step and the same band list.
    const struct
    {
        const char* what;
        std::function<void()> edit;
    } refused[] = {
        {"second page header", [&] { doc.AddBand(TBandKind::PageHeader); }},
        {"subdetail without a detail", [&] { doc.AddBand(TBandKind::SubdetailData); }},
        {"child without its band", [&] { doc.AddBand(TBandKind::Child); }},
        {"object off every band", [&] { doc.AddObject(TObjectKind::Memo, 0, QRectF()); }},
        {"paste of foreign bytes", [&] {
             doc.Paste("<html/>", BandNamed(doc, QStringLiteral("Footer1")));
         }},
        {"taken name", [&] {
             // "memo1" differs from the existing Memo1 only in case, and the rename is still
             // refused.
             doc.SetProperty({ObjectNamed(doc, QStringLiteral("Memo2"))},
                             *FindDesignProperty("Name"), QStringLiteral("memo1"));
         }},
        {"margins over the paper", [&] { doc.SetPageSetup(210, 297, false, 110, 10, 110, 10); }},
    };
    for (const auto& r : refused) {
        bool raised = false;
        try {
            r.edit();
        } catch (const EError& e) {
            raised = !e.Message().isEmpty();
        }
        QVERIFY2(raised, r.what);
        // Checked after each refusal, not only at the end, so a step pushed by one edit is not
        // hidden by a later one.
        QCOMPARE(doc.UndoStack()->count(), 0);
        QCOMPARE(BandNames(doc.Page()), before);
    }
    QVERIFY(!doc.Modified());
    // Deleting nothing known is no step either.
    doc.Delete({9999});
    QCOMPARE(doc.UndoStack()->count(), 0);
}

void TstDesignDocument::fieldDrops()
{
    TReportTemplate report = TReportTemplate::Load(Fixture);
    TDesignDocument doc(report);
    const TDesignId data = BandNamed(doc, QStringLiteral("MasterData1"));

    // On a data band: the field, and its caption in the header above, in one step.
    const QList<TDesignId> ids =
        doc.DropField(QStringLiteral("d"), QStringLiteral("Tel"), QStringLiteral("电话"), data,
                      QPointF(150, 0));
    // The list holds the field first, then its caption. The caption goes into Header1, the header
    // above the data band, at the same left position of 150.
    QCOMPARE(ids.size(), 2);
    QCOMPARE(doc.Object(ids[0])->text, QStringLiteral("[d.\"Tel\"]"));
    QCOMPARE(doc.BandOfObject(ids[1]), BandNamed(doc, QStringLiteral("Header1")));
    QCOMPARE(doc.Object(ids[1])->text, QStringLiteral("电话"));
    QCOMPARE(doc.Object(ids[1])->left, 150.0);
    // Both objects count as a single step, so one undo removes both.
    QCOMPARE(doc.UndoStack()->count(), 1);
    doc.UndoStack()->undo();
    QVERIFY(!doc.Object(ids[0]) && !doc.Object(ids[1]));
    doc.UndoStack()->redo();

    // On any other band only the field; a system value is a text object too.
    const QList<TDesignId> footerIds = doc.DropField(
        QStringLiteral("d"), QStringLiteral("Qty"), QString(), BandNamed(doc, "Footer1"), {});
    QCOMPARE(footerIds.size(), 1);
    // The expression text is stored as given, with no data set prefix added.
    const TDesignId page = doc.DropExpression(QStringLiteral("第 [Page#] 页"),
                                              BandNamed(doc, QStringLiteral("PageFooter1")), {});
    const TReportTemplate again = TReportTemplate::Load(report.Save());
    QStringList texts;
    for (const TReportBand& b : again.pages.front().bands) {
        for (const TReportObject& o : b.objects)
            texts << b.name + QLatin1Char('=') + o.text;
    }
    QVERIFY(texts.contains(QStringLiteral("MasterData1=[d.\"Tel\"]")));
    QVERIFY(texts.contains(QStringLiteral("Header1=电话")));
    QVERIFY(texts.contains(QStringLiteral("Footer1=[d.\"Qty\"]")));
    QVERIFY(texts.contains(QStringLiteral("PageFooter1=第 [Page#] 页")));
    QVERIFY(doc.Object(page));
}

void TstDesignDocument::properties()
{
    TReportTemplate report = TReportTemplate::Load(Fixture);
    TDesignDocument doc(report);
    const TDesignId a = ObjectNamed(doc, QStringLiteral("Memo1"));
    const TDesignId b = ObjectNamed(doc, QStringLiteral("Memo2"));
    const TPropertyDesc& left = *FindDesignProperty("Left");
    const TPropertyDesc& bold = *FindDesignProperty("Font.Bold");
    const TPropertyDesc& dataSet = *FindDesignProperty("DataSet");

    // Nothing selected: no value and no step, never a crash.
    QVERIFY(!doc.PropertyValue({}, left).isValid());
    // Memo1 and Memo2 have widths 300 and 120, so the width has no common value. Both have left 0,
    // so that value is shown.
    QVERIFY(!doc.PropertyValue({a, b}, *FindDesignProperty("Width")).isValid()); // they differ
    QCOMPARE(doc.PropertyValue({a, b}, left), QVariant(0.0));
    // A band has no font; an object no data set.
    QVERIFY(!doc.PropertyValue({BandNamed(doc, "MasterData1")}, bold).isValid());
    QVERIFY(!doc.PropertyValue({a}, dataSet).isValid());
    QCOMPARE(doc.PropertyValue({BandNamed(doc, "MasterData1")}, dataSet), QVariant("d"));

    // A property set on two objects is still one step, so the three calls make three steps.
    doc.SetProperty({a, b}, bold, true);
    doc.SetProperty({a, b}, left, 37.8);
    doc.SetProperty({a}, *FindDesignProperty("Frame.Bottom"), true);
    QCOMPARE(doc.UndoStack()->count(), 3);
    const TReportTemplate again = TReportTemplate::Load(report.Save());
    // The first object of the first band is Memo1 in PageHeader1.
    const TReportObject& memo1 = again.pages.front().bands[0].objects[0];
    QVERIFY(memo1.font.bold);
    QCOMPARE(memo1.left, 37.8);
    // Frame sides are stored as bits, so ftBottom alone is checked as the whole value.
    QCOMPARE(memo1.frame.sides, int(ftBottom));
    doc.UndoStack()->undo();
    QCOMPARE(doc.Object(a)->frame.sides, 0);

    // Renaming a child band keeps its parent's link.
    const TDesignId child = doc.AddBand(TBandKind::Child, BandNamed(doc, "MasterData1"));
    doc.SetProperty({child}, *FindDesignProperty("Name"), QStringLiteral("Notes"));
    QCOMPARE(doc.Band(BandNamed(doc, "MasterData1"))->child, doc.BandIndex(child));
    const TReportTemplate linked = TReportTemplate::Load(report.Save());
    const auto& bands = linked.pages.front().bands;
    // The parent's child index is resolved in the reread template, and it must lead to the renamed
    // band.
    QCOMPARE(bands[size_t(bands[size_t(doc.BandIndex(BandNamed(doc, "MasterData1")))].child)].name,
             QStringLiteral("Notes"));
}

void TstDesignDocument::copyAndPaste()
{
    TReportTemplate report = TReportTemplate::Load(Fixture);
    TDesignDocument doc(report);
    const TDesignId memo = ObjectNamed(doc, QStringLiteral("Memo2"));
    // Italic is set before copying so the paste can show that font properties travel with the
    // copy.
    doc.SetProperty({memo}, *FindDesignProperty("Font.Italic"), true);
    const QByteArray copied =
        doc.Copy({memo, ObjectNamed(doc, QStringLiteral("BarCode1"))}); // unknown ones stay out
    QVERIFY(!copied.isEmpty());

    const TDesignId footer = BandNamed(doc, QStringLiteral("Footer1"));
    const QList<TDesignId> pasted = doc.Paste(copied, footer, QPointF(10, 0));
    QCOMPARE(pasted.size(), 1);
    // A copy, not a reference: the next paste may move the band's objects in memory.
    const TReportObject copy = *doc.Object(pasted[0]);
    QVERIFY(copy.name != QStringLiteral("Memo2"));
    QCOMPARE(copy.text, QStringLiteral("[d.\"Name\"]"));
    QVERIFY(copy.font.italic);
    // The paste point sets the new object's left position.
    QCOMPARE(copy.left, 10.0);
    QCOMPARE(doc.BandOfObject(pasted[0]), footer);
    // Pasting twice gives two names.
    const QList<TDesignId> again = doc.Paste(copied, footer);
    // Each paste picks a name not yet in use, even though both pastes come from the same copied
    // data.
    QVERIFY(doc.Object(again[0])->name != copy.name);
    QCOMPARE(ObjectNames(*doc.Band(footer)).size(), 2);
    // Copying an empty selection gives empty data.
    QVERIFY(doc.Copy({}).isEmpty());
}

void TstDesignDocument::nudgesMergeAlignAndSize()
{
    TReportTemplate report = TReportTemplate::Load(Fixture);
    TDesignDocument doc(report);
    const TDesignId a = ObjectNamed(doc, QStringLiteral("Memo2"));
    const TDesignId b = ObjectNamed(doc, QStringLiteral("BarCode1"));
    // Calls that follow each other for the same selection merge into one step, so left goes
    // 0+1+1=2 and top goes up by 1.
    doc.Nudge({a}, 1, 0);
    doc.Nudge({a}, 1, 0);
    doc.Nudge({a}, 0, 1);
    QCOMPARE(doc.UndoStack()->count(), 1); // one step for a run of arrow keys
    QCOMPARE(doc.Object(a)->left, 2.0);
    doc.Nudge({a, b}, 1, 0); // other objects: a step of its own
    QCOMPARE(doc.UndoStack()->count(), 2);

    // BarCode1 is placed at 300,5 with size 60x10, so the align and size results below differ from
    // its old state.
    doc.Place({{b, BandNamed(doc, "MasterData1"), QRectF(300, 5, 60, 10)}});
    doc.Align({a, b}, TAlignKind::Rights);
    // Aligning right edges makes BarCode1's left plus width equal Memo2's left plus its width of
    // 120.
    QCOMPARE(doc.Object(b)->left + doc.Object(b)->width, doc.Object(a)->left + 120);
    doc.Align({a, b}, TAlignKind::Tops);
    QCOMPARE(doc.Object(b)->top, doc.Object(a)->top);
    // Both objects take the size of the first one in the list, Memo2 at 120x20. The undo brings
    // back BarCode1's width of 60.
    doc.SameSize({a, b}, TSameSizeKind::Both);
    QCOMPARE(doc.Object(b)->width, 120.0);
    QCOMPARE(doc.Object(b)->height, 20.0);
    doc.UndoStack()->undo();
    QCOMPARE(doc.Object(b)->width, 60.0);
}

// The document model needs no widgets, so the test runs with a core application only.
QTEST_GUILESS_MAIN(TstDesignDocument)
#include "tst_designdocument.moc"
