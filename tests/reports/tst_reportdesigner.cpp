/*
 * Drives the report designer form the way a user does and checks that the TDesignDocument model,
 * the scene's items, the selection and the undo stack still agree afterwards. Each test builds a
 * TDesigner around a template XML and the three-row Clients data set, then works the form's
 * actions, the scene, the inspector and the data tree. SetModalHook answers dialogs, and
 * SetOpenFileHook and SetSaveFileHook answer file choosers. TFakeMessages records message texts,
 * and most tests expect it to stay empty. Scene-level mouse events go through SendMouse and Drag,
 * while the rubber-band test sends widget events to the view's viewport through SendViewMouse.
 */
#include "testapp.h"
#include "testdb.h"
#include "data/dataset.h"
#include "data/errors.h"
#include "data/field.h"
#include "reports/designer/datatree.h"
#include "reports/designer/designdocument.h"
#include "reports/designer/designerfrm.h"
#include "reports/designer/designitems.h"
#include "reports/designer/designproperties.h"
#include "reports/designer/designscene.h"
#include "reports/designer/designview.h"
#include "reports/designer/expressioneditor.h"
#include "reports/designer/propertypanel.h"
#include "reports/previewpagesetup.h"
#include "reports/reportengine.h"
#include "reports/reportpreviewfrm.h"
#include "reports/reporttemplate.h"
#include "widgets/modal.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QUndoStack>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The designer's windows over its document: what the canvas and the inspector show of the
// model, drops from the data tree, the mouse on the canvas, and the file and closing commands.

namespace {

// The template most tests share: a title holding Memo1, Header1, MasterData1 bound to data set "d"
// with Memo2 (Left 0, Width 300) and Memo3 (Left 320, Width 100), and a page footer holding Memo4.
// The keyboard and mouse numbers below start from these positions and sizes.
QByteArray Template()
{
    return QByteArray(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="3.19">
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxReportTitle Name="ReportTitle1" Height="40" Top="0" Width="718">
      <TfrxMemoView Name="Memo1" Left="0" Top="0" Width="400" Height="30" Text="Client list"/>
    </TfrxReportTitle>
    <TfrxHeader Name="Header1" Height="24" Top="50" Width="718"/>
    <TfrxMasterData Name="MasterData1" Height="24" Top="80" Width="718" DataSetName="d">
      <TfrxMemoView Name="Memo2" Left="0" Top="0" Width="300" Height="20" Text="[d.&quot;Name&quot;]"/>
      <TfrxMemoView Name="Memo3" Left="320" Top="0" Width="100" Height="20" Text="[d.&quot;Qty&quot;]"/>
    </TfrxMasterData>
    <TfrxPageFooter Name="PageFooter1" Height="24" Top="200" Width="718">
      <TfrxMemoView Name="Memo4" Left="0" Top="0" Width="300" Height="20" Text="Page [Page#]"/>
    </TfrxPageFooter>
  </TfrxReportPage>
</TfrxReport>)");
}

// Builds two fields, a string Name and an integer Qty, with three rows: "Client 1".."Client 3"
// with quantities 1..3. The preview test looks for "Client 2" to prove that the data rows were
// printed.
std::unique_ptr<TDataSet> Clients()
{
    auto d = std::make_unique<TDataSet>();
    // The caption given here is what a field dropped on a data band puts into the band's header as
    // a label (see the first drop row, which expects it in Header1).
    d->AddField(TFieldKind::String, QStringLiteral("Name"), QStringLiteral("名称"), true, 40);
    d->AddField(TFieldKind::Integer, QStringLiteral("Qty"), QStringLiteral("数量"), true, 10);
    // Values are appended column by column between BeginLoad and EndLoad, and EndLoad is given the
    // row count, which matches the three passes of the loop.
    d->BeginLoad();
    for (int i = 1; i <= 3; ++i) {
        d->LoadColumn(0).AppendVariant(QStringLiteral("Client %1").arg(i));
        d->LoadColumn(1).AppendInteger(i);
    }
    d->EndLoad(3);
    return d;
}

// Empty bytes give a default-constructed template instead of a parse. This is how the "empty
// report" row and TDesigner(QByteArray{}) get a design with no bands, which
// menuCommandsShowTheirErrors checks.
TReportTemplate Load(const QByteArray& bytes)
{
    return bytes.isEmpty() ? TReportTemplate() : TReportTemplate::Load(bytes);
}

// Reads a file or a Qt resource path whole. If the path cannot be opened it returns an empty
// array, which Load then turns into an empty report rather than a failure.
QByteArray Resource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The designer on a template, shown as the program shows it.
struct TDesigner
{
    // The data set is registered under the alias "d", matching DataSetName in the templates. The
    // form also gets one user variable u_Company and a report title, and canvasShowsTheModel
    // expects that title inside the window title. The form is shown so that visibility and focus
    // checks behave as on screen.
    explicit TDesigner(const QByteArray& xml = Template())
        : report(Load(xml)), data(Clients()),
          frm(report, {TReportData{QStringLiteral("d"), data.get()}},
              {{QStringLiteral("u_Company"), QStringLiteral("澄岚仪器")}},
              QStringLiteral("客户清单"))
    {
        frm.show();
    }

    TDesignDocument& Doc() { return frm.Document(); }
    TDesignScene& Scene() { return *frm.Scene(); }

    // Linear search by name, returning the first match. It returns 0 when nothing matches, and the
    // tests use that as false, for example QVERIFY(!d.BandNamed(...)).
    TDesignId BandNamed(const QString& name)
    {
        for (const TReportBand& b : Doc().Page().bands) {
            if (b.name == name)
                return b.designId;
        }
        return 0;
    }
    // Searches every band in order and returns the first object with that name, or 0 when there is
    // none.
    TDesignId ObjectNamed(const QString& name)
    {
        for (const TReportBand& b : Doc().Page().bands) {
            for (const TReportObject& o : b.objects) {
                if (o.name == name)
                    return o.designId;
            }
        }
        return 0;
    }
    // Goes from object name to id to owning band id to band. The null check turns an unknown
    // object into an empty string, which is what the band row of the mouse test leaves in its band
    // column.
    QString BandOf(const QString& object)
    {
        const TReportBand* band = Doc().Band(Doc().BandOfObject(ObjectNamed(object)));
        return band ? band->name : QString();
    }
    // Counts scene items by QGraphicsItem::type(), so TBandItem::Type and TObjectItem::Type can be
    // checked against the model's own counts.
    int ItemsOfType(int type)
    {
        int n = 0;
        for (QGraphicsItem* item : Scene().items())
            n += item->type() == type ? 1 : 0;
        return n;
    }
    // The model's side of the check against ItemsOfType(TObjectItem::Type): the objects summed
    // over every band.
    int ObjectCount()
    {
        int n = 0;
        for (const TReportBand& b : Doc().Page().bands)
            n += int(b.objects.size());
        return n;
    }
    // Goes through the form's undo action, as the menu or toolbar would, rather than calling the
    // undo stack directly.
    void Undo() { frm.Action(QStringLiteral("actUndo"))->trigger(); }

    // These members are declared in this order so they are built in this order: frm takes report
    // and data.get(), so both must exist first. In reverse, the form is destroyed before the data
    // set it points into.
    TReportTemplate report;
    std::unique_ptr<TDataSet> data;
    TReportDesignerFrm frm;
};

// Press and release carry LeftButton as the button that changed, while a move carries none.
// LeftButton counts as held on every event except the release, as Qt reports real presses. The
// button-down position stays at `down` for the whole gesture, so the handlers can measure the drag
// from the press point.
void SendMouse(QGraphicsScene& scene, QEvent::Type type, const QPointF& at, const QPointF& down)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(at);
    event.setLastScenePos(at);
    event.setButtonDownScenePos(Qt::LeftButton, down);
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    QApplication::sendEvent(&scene, &event);
}

// Sends press, a move to the midpoint, a move to the end, and release. The gesture therefore
// passes through an intermediate position, and every event reports `from` as the press point.
void Drag(QGraphicsScene& scene, const QPointF& from, const QPointF& to)
{
    SendMouse(scene, QEvent::GraphicsSceneMousePress, from, from);
    SendMouse(scene, QEvent::GraphicsSceneMouseMove, (from + to) / 2, from);
    SendMouse(scene, QEvent::GraphicsSceneMouseMove, to, from);
    SendMouse(scene, QEvent::GraphicsSceneMouseRelease, to, from);
}

// A picture as a template stores it: the hex of its file.
QString PngHex(const QImage& image)
{
    // The PNG is encoded into an in-memory buffer, and its hex is upper-cased and returned as
    // Latin-1 text, ready to drop into a Picture.PropData attribute.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toHex().toUpper());
}

// A single-colour RGB32 image. Its size is the only thing the picture rows vary against the box
// that holds it.
QImage Solid(int w, int h, Qt::GlobalColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A template of one report title holding `object`; the title starts at the page's corner less
// the 10 mm margins.
QByteArray OneObject(const QString& object)
{
    // The title is 160 px high and 718 wide, large enough for every object row of
    // canvasDrawsWhatPrints_data.
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="3.19"><TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10"><TfrxReportTitle Name="ReportTitle1" Height="160" Top="0" Width="718">%1</TfrxReportTitle></TfrxReportPage></TfrxReport>)")
        .arg(object)
        .toUtf8();
}

// A widget-level event at a viewport position, with the global position mapped from it. The caller
// supplies the held buttons and the modifiers, so Shift can stay down for a whole rubber-band
// gesture.
void SendViewMouse(QWidget* viewport, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons,
                   Qt::KeyboardModifiers keys)
{
    QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, keys);
    QApplication::sendEvent(viewport, &event);
}

// Every id the canvas calls selected is on the canvas and in the model, and drawn selected.
bool SelectionIsSound(TDesigner& d)
{
    // Each id is looked up first as an object item and then as a band item, and must also exist in
    // the model. The final count comparison catches scene items that are selected but missing from
    // Selection(), given that the listed ids are distinct.
    for (TDesignId id : d.Scene().Selection()) {
        QGraphicsItem* item = d.Scene().ObjectItem(id);
        if (!item)
            item = d.Scene().BandItem(id);
        const bool inModel = d.Doc().Object(id) || d.Doc().Band(id);
        if (!item || !inModel || !item->isSelected())
            return false;
    }
    return d.Scene().selectedItems().size() == d.Scene().Selection().size();
}

} // namespace

class ReportDesignerTest : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs this after every test function, whether it passed or failed.
    void cleanup();
    void canvasShowsTheModel_data();
    void canvasShowsTheModel();
    void inspectorEditsTheSelection();
    void inspectorRowsOfEachKind_data();
    void inspectorRowsOfEachKind();
    void previewShowsTheDesign();
    void dropsFromTheDataTree_data();
    void dropsFromTheDataTree();
    void mouseOnTheCanvas_data();
    void mouseOnTheCanvas();
    void expressionEditorChecks_data();
    void expressionEditorChecks();
    void keyboardOnTheCanvas();
    void closingAsks_data();
    void closingAsks();
    void filesOpenAndSaveAs();
    void pageSetupTurnsThePaper();
    void canvasDrawsWhatPrints_data();
    void canvasDrawsWhatPrints();
    void menuCommandsShowTheirErrors();
    void shiftAddsToTheSelection();
    void openedTemplateBringsItsVariables();
    void cutAndPasteThroughTheClipboard();
    void insertedPictureIsStored();
    void undoAndRedoKeepTheSelectionSound_data();
    void undoAndRedoKeepTheSelectionSound();
    void savedBytesLoadAndSaveAlike();
};

// The hooks are lambdas that capture a finished test's locals by reference. Clearing them means a
// later test never reaches a lambda whose captures are gone.
void ReportDesignerTest::cleanup()
{
    SetModalHook(nullptr);
    SetSaveFileHook(nullptr);
    SetOpenFileHook(nullptr);
}

// An empty design, the shared template, and three stored templates from the resources. Each row
// must give matching counts of items and model entries.
void ReportDesignerTest::canvasShowsTheModel_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("empty report") << QByteArray();
    QTest::newRow("own template") << Template();
    for (int number : {1, 3, 101})
        QTest::newRow(qPrintable(QStringLiteral("template %1").arg(number)))
            << Resource(QStringLiteral(":/db/reports/%1.fr3").arg(number));
}

void ReportDesignerTest::canvasShowsTheModel()
{
    QFETCH(QByteArray, xml);
    TFakeMessages messages;
    TDesigner d(xml);
    // The window title is the designer's caption followed by the report title, and "[*]" is Qt's
    // placeholder for the window-modified mark.
    QCOMPARE(d.frm.windowTitle(), QStringLiteral("报表设计 - 客户清单[*]"));
    QCOMPARE(d.ItemsOfType(TBandItem::Type), int(d.Doc().Page().bands.size()));
    QCOMPARE(d.ItemsOfType(TObjectItem::Type), d.ObjectCount());

    // Nothing selected: the inspector lists nothing; each band and object then fills it.
    TObjectInspector* inspector = d.frm.Inspector();
    QVERIFY(inspector->Rows().isEmpty());
    // Every band and object in turn, alone, must fill the inspector and include Height, which both
    // bands and objects have.
    QList<TDesignId> everything = d.Scene().BandIds() + d.Scene().ObjectIds();
    for (TDesignId id : everything) {
        d.Scene().SetSelection({id});
        QVERIFY(!inspector->Rows().isEmpty());
        QVERIFY(inspector->Rows().contains(QStringLiteral("Height")));
    }
    // Bands and objects together share only what both have.
    d.Scene().SetSelection(everything);
    // With bands and objects selected together, only their shared rows may appear.
    for (const QString& row : inspector->Rows())
        QVERIFY2(row == QLatin1String("Name") || row == QLatin1String("Height"), qPrintable(row));
    d.Scene().SetSelection({});
    QVERIFY(inspector->Rows().isEmpty());
    // Changing the selection does not count as a modification.
    QVERIFY(!d.Doc().Modified());
    QVERIFY(messages.texts.isEmpty());

    // Setting DESIGNER_SHOTS saves one screenshot per data row. Memo2 is selected only where the
    // template has it, because ObjectNamed returns 0 otherwise.
    const QString shots = qEnvironmentVariable("DESIGNER_SHOTS");
    if (!shots.isEmpty()) {
        if (const TDesignId first = d.ObjectNamed(QStringLiteral("Memo2")))
            d.Scene().SetSelection({first});
        d.frm.resize(1400, 900);
        // Gives the resized window a moment to lay out and paint before grab() captures it.
        QTest::qWait(50);
        d.frm.grab().save(QStringLiteral("%1/%2.png").arg(shots, QTest::currentDataTag()));
    }
}

void ReportDesignerTest::inspectorEditsTheSelection()
{
    TFakeMessages messages;
    TDesigner d;
    const TDesignId memo2 = d.ObjectNamed(QStringLiteral("Memo2"));
    const TDesignId memo3 = d.ObjectNamed(QStringLiteral("Memo3"));
    TObjectInspector* inspector = d.frm.Inspector();

    d.Scene().SetSelection({memo2});
    // The Left row edits in millimetres.
    auto* left = qobject_cast<QDoubleSpinBox*>(inspector->Editor(QStringLiteral("Left")));
    QVERIFY(left);
    QCOMPARE(left->value(), 0.0);
    left->setValue(20);
    // The model and the scene store pixels, so 20 mm is compared with MmToPixels(20) with a
    // half-pixel tolerance for rounding.
    QVERIFY(qAbs(d.Doc().Object(memo2)->left - MmToPixels(20)) < 0.5);
    QVERIFY(qAbs(d.Scene().ObjectItem(memo2)->pos().x() - MmToPixels(20)) < 0.5);
    QVERIFY(d.Doc().Modified());
    // The row survived its own change and still edits the same object.
    QCOMPARE(inspector->Editor(QStringLiteral("Left")), left);

    // After undo, the model, the same spin box and the kept selection all return to their earlier
    // state.
    d.Undo();
    QCOMPARE(d.Doc().Object(memo2)->left, 0.0);
    QCOMPARE(left->value(), 0.0);
    QCOMPARE(d.Scene().Selection(), QList<TDesignId>{memo2});

    // Two objects at different places: the row is empty, and a value moves both.
    d.Scene().SetSelection({memo2, memo3});
    left = qobject_cast<QDoubleSpinBox*>(inspector->Editor(QStringLiteral("Left")));
    // When the selected objects disagree, the spin box shows its minimum instead of a value.
    QCOMPARE(left->value(), left->minimum());
    // Typing one value writes it to both objects, so they end at the same left.
    left->setValue(5);
    QCOMPARE(d.Doc().Object(memo2)->left, d.Doc().Object(memo3)->left);
    QVERIFY(qAbs(d.Doc().Object(memo3)->left - MmToPixels(5)) < 0.5);

    // A band shows its own rows: a data band its data set, no position.
    d.Scene().SetSelection({d.BandNamed(QStringLiteral("MasterData1"))});
    QVERIFY(inspector->Rows().contains(QStringLiteral("DataSet")));
    QVERIFY(!inspector->Rows().contains(QStringLiteral("Left")));

    // Deleting the selection leaves an empty inspector, also after undo and redo.
    d.Scene().SetSelection({memo2});
    // Deletes Memo2, which was selected just before.
    d.frm.DeleteSelection();
    QVERIFY(inspector->Rows().isEmpty());
    d.Undo();
    // Redo goes through its action too, and the selection must stay empty after it.
    d.frm.Action(QStringLiteral("actRedo"))->trigger();
    QVERIFY(inspector->Rows().isEmpty());
    QVERIFY(messages.texts.isEmpty());
}

// Each row names a property whose editor is a different kind of widget. The value is what the
// model reads back afterwards; for HAlign it is the combo index.
void ReportDesignerTest::inspectorRowsOfEachKind_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QVariant>("value"); // what the row is set to, as the model reads it back
    QTest::newRow("text") << QStringLiteral("Name") << QVariant(QStringLiteral("Title"));
    QTest::newRow("check box") << QStringLiteral("Font.Bold") << QVariant(true);
    QTest::newRow("choice") << QStringLiteral("HAlign") << QVariant(2);
    QTest::newRow("colour") << QStringLiteral("Color") << QVariant(QColor(Qt::yellow));
    QTest::newRow("number") << QStringLiteral("Font.Size") << QVariant(14.0);
    QTest::newRow("single-line memo") << QStringLiteral("Text") << QVariant(QStringLiteral("[u_Company]"));
}

void ReportDesignerTest::inspectorRowsOfEachKind()
{
    QFETCH(QString, row);
    QFETCH(QVariant, value);
    TFakeMessages messages;
    TDesigner d;
    const TDesignId memo = d.ObjectNamed(QStringLiteral("Memo1"));
    d.Scene().SetSelection({memo});
    QWidget* editor = d.frm.Inspector()->Editor(row);
    QVERIFY(editor);
    // The row name also finds the property description, so the test can read the model's value
    // without going through the inspector.
    const TPropertyDesc* desc = FindDesignProperty(row.toLatin1().constData());
    QVERIFY(desc);
    const QVariant before = d.Doc().PropertyValue({memo}, *desc);
    // Ensures that the edit really changes something; otherwise the undo check below would prove
    // nothing.
    QVERIFY(before != value);

    // Each kind of editor, worked as a user works it.
    if (auto* check = qobject_cast<QCheckBox*>(editor)) {
        check->click();
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // QComboBox::setCurrentIndex does not emit activated, which Qt sends only on user
        // interaction, so the signal is emitted by hand.
        combo->setCurrentIndex(value.toInt());
        emit combo->activated(value.toInt());
    } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor)) {
        // setValue emits valueChanged, the same signal typing into the spin box would produce.
        spin->setValue(value.toDouble());
    } else if (auto* button = qobject_cast<QToolButton*>(editor)) {
        // The colour button opens a QColorDialog. The hook sets the wanted colour and accepts it,
        // and rejects any other dialog.
        SetModalHook([&](QDialog* dialog) {
            auto* colours = qobject_cast<QColorDialog*>(dialog);
            if (!colours)
                return int(QDialog::Rejected);
            colours->setCurrentColor(value.value<QColor>());
            return int(QDialog::Accepted);
        });
        button->menu()->actions().first()->trigger(); // 选择颜色...
    } else {
        // The text and memo rows are a QLineEdit or a widget holding one. The text is typed over a
        // full selection and committed with Return.
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit)
            edit = editor->findChild<QLineEdit*>();
        QVERIFY(edit);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, value.toString());
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // The value must read back exactly as given, then undo must restore the value read before the
    // edit.
    QCOMPARE(d.Doc().PropertyValue({memo}, *desc), value);
    d.Undo();
    QCOMPARE(d.Doc().PropertyValue({memo}, *desc), before);
    QVERIFY(messages.texts.isEmpty());
}

void ReportDesignerTest::previewShowsTheDesign()
{
    TFakeMessages messages;
    TDesigner d;
    // Adding a summary band is the design's only undo entry, which the count check at the end
    // relies on.
    d.frm.AddBand(TBandKind::ReportSummary);
    bool shown = false;
    // The hook shows the preview, waits up to 60 s for it to finish preparing, then requires two
    // things of the first page: no text op still contains '[', and some op reads "Client 2".
    // Together these show that expressions were evaluated and data rows were printed.
    SetModalHook([&](QDialog* dialog) {
        auto* preview = qobject_cast<TReportPreviewFrm*>(dialog);
        if (!preview)
            return int(QDialog::Rejected);
        preview->show();
        shown = QTest::qWaitFor([&] { return !preview->Preparing(); }, 60000);
        for (const TDrawOp& op : preview->Report().pages.front().ops)
            shown = shown && !(op.kind == TDrawOp::Kind::Text && op.text.contains(QLatin1Char('[')));
        const auto& ops = preview->Report().pages.front().ops;
        shown = shown && std::any_of(ops.begin(), ops.end(), [](const TDrawOp& op) {
                    return op.text == QLatin1String("Client 2");
                });
        return int(QDialog::Accepted);
    });
    // Opens the preview as a modal dialog, which reaches the hook above.
    d.frm.PreviewReport();
    QVERIFY(shown);
    QVERIFY(messages.texts.isEmpty());
    // The preview prints a copy: the design's history is untouched.
    QCOMPARE(d.Doc().UndoStack()->count(), 1);
}

void ReportDesignerTest::dropsFromTheDataTree_data()
{
    QTest::addColumn<QString>("entry"); // the tree row, by the memo text it stands for
    QTest::addColumn<QString>("band");  // dropped onto; empty for below the last band
    QTest::addColumn<QStringList>("texts"); // of the new objects, and their bands
    QTest::addColumn<QStringList>("bands");
    // A field dropped on a data band gives two objects: the field memo in MasterData1 and its
    // caption as a label in Header1.
    QTest::newRow("field onto the data band")
        << QStringLiteral("[d.\"Name\"]") << QStringLiteral("MasterData1")
        << QStringList{QStringLiteral("[d.\"Name\"]"), QStringLiteral("名称")}
        << QStringList{QStringLiteral("MasterData1"), QStringLiteral("Header1")};
    QTest::newRow("field onto the title")
        << QStringLiteral("[d.\"Qty\"]") << QStringLiteral("ReportTitle1")
        << QStringList{QStringLiteral("[d.\"Qty\"]")} << QStringList{QStringLiteral("ReportTitle1")};
    QTest::newRow("variable") << QStringLiteral("[u_Company]") << QStringLiteral("ReportTitle1")
                              << QStringList{QStringLiteral("[u_Company]")}
                              << QStringList{QStringLiteral("ReportTitle1")};
    QTest::newRow("page number") << QStringLiteral("[Page#]") << QStringLiteral("PageFooter1")
                                 << QStringList{QStringLiteral("[Page#]")}
                                 << QStringList{QStringLiteral("PageFooter1")};
    // A drop below the last band creates nothing.
    QTest::newRow("off the bands") << QStringLiteral("[d.\"Name\"]") << QString() << QStringList()
                                   << QStringList();
}

void ReportDesignerTest::dropsFromTheDataTree()
{
    QFETCH(QString, entry);
    QFETCH(QString, band);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, bands);
    TFakeMessages messages;
    TDesigner d;
    const int before = d.ItemsOfType(TObjectItem::Type);

    // What the tree hands to a drag is what the canvas takes.
    QTreeWidgetItem* row = d.frm.Tree()->FindText(entry);
    QVERIFY(row);
    d.frm.Tree()->setCurrentItem(row);
    TDataTreeEntry chosen;
    // CurrentEntry fills `chosen` from the current row and returns false when there is no usable
    // entry.
    QVERIFY(d.frm.Tree()->CurrentEntry(chosen));
    // The returned mime data is taken into a unique_ptr, so the test owns it.
    std::unique_ptr<QMimeData> mime(TDataTree::MakeMimeData(chosen));
    // For a band, the drop point is 200 px right and 2 px down from the band's top-left corner.
    // With no band, it is 50 px right of the origin and 40 px below the bottom of the band stack
    // (Origin plus StackHeight), which is off every band.
    const QPointF at = band.isEmpty()
                           ? QPointF(d.Scene().Origin().x() + 50,
                                     d.Scene().Origin().y() + d.Doc().StackHeight() + 40)
                           : d.Scene().BandArea(d.BandNamed(band)).topLeft() + QPointF(200, 2);
    // Drop returns the ids of the new objects in the same order as the expected texts and bands.
    const QList<TDesignId> ids = d.Scene().Drop(mime.get(), at);

    QCOMPARE(ids.size(), texts.size());
    for (int i = 0; i < ids.size(); ++i) {
        const TReportObject* o = d.Doc().Object(ids[i]);
        QVERIFY(o);
        QCOMPARE(o->text, texts[i]);
        QCOMPARE(d.BandOf(o->name), bands[i]);
    }
    QCOMPARE(d.ItemsOfType(TObjectItem::Type), before + int(ids.size()));
    // The dropped objects become the selection.
    QCOMPARE(d.Scene().Selection(), ids);
    // A single undo removes every object the drop made, and the inspector empties because its
    // selection is gone.
    d.Undo();
    QCOMPARE(d.ItemsOfType(TObjectItem::Type), before);
    QVERIFY(d.frm.Inspector()->Rows().isEmpty());
    QVERIFY(messages.texts.isEmpty());
}

// Positions are in pixels relative to the band. Memo3 at (320,0) moved by (30,2) lands at (350,2).
// Memo2 moved by (10,46) lands 2 px below the footer's top on the canvas. Dragging Memo3's
// bottom-right corner by (40,20) turns 100x20 into 140x40 in place. MasterData1 is 24 high, and
// its edge dragged down by 30 makes it 54.
void ReportDesignerTest::mouseOnTheCanvas_data()
{
    QTest::addColumn<QString>("what"); // "move", "resize" or "band"
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPointF>("delta");
    QTest::addColumn<QString>("band");  // the object's band afterwards
    QTest::addColumn<QRectF>("rect");   // the object's rectangle, or the band's height
    QTest::newRow("move within the band")
        << "move" << "Memo3" << QPointF(30, 2) << "MasterData1" << QRectF(350, 2, 100, 20);
    QTest::newRow("move onto another band")
        << "move" << "Memo2" << QPointF(10, 46) << "PageFooter1" << QRectF(10, 2, 300, 20);
    QTest::newRow("resize by a corner")
        << "resize" << "Memo3" << QPointF(40, 20) << "MasterData1" << QRectF(320, 0, 140, 40);
    QTest::newRow("lower edge of a band")
        << "band" << "MasterData1" << QPointF(0, 30) << "" << QRectF(0, 0, 0, 54);
}

void ReportDesignerTest::mouseOnTheCanvas()
{
    QFETCH(QString, what);
    QFETCH(QString, name);
    QFETCH(QPointF, delta);
    QFETCH(QString, band);
    QFETCH(QRectF, rect);
    TFakeMessages messages;
    TDesigner d;
    // Grid snapping is switched off so the results equal the plain deltas listed in the data rows.
    d.frm.Action(QStringLiteral("actSnap"))->setChecked(false);
    TDesignScene& scene = d.Scene();

    if (what == QLatin1String("band")) {
        const TDesignId id = d.BandNamed(name);
        const QRectF area = scene.BandArea(id);
        // A band is grabbed at the centre of its lower edge.
        const QPointF from(area.center().x(), area.bottom());
        Drag(scene, from, from + delta);
        QCOMPARE(d.Doc().Band(id)->height, rect.height());
        d.Undo();
        // After undo, the band's model height is back to the height its canvas area had before the
        // drag.
        QCOMPARE(d.Doc().Band(id)->height, area.height());
        return;
    }
    const TDesignId id = d.ObjectNamed(name);
    const TReportObject before = *d.Doc().Object(id);
    TObjectItem* item = scene.ObjectItem(id);
    scene.SetSelection({id});
    // A resize grabs the item's bottom-right corner. A move grabs the middle of its width, 10 px
    // down, away from the handles.
    const QPointF from = what == QLatin1String("resize")
                             ? item->mapToScene(QPointF(item->Size().width(), item->Size().height()))
                             : item->mapToScene(QPointF(item->Size().width() / 2, 10));
    Drag(scene, from, from + delta);

    const TReportObject* after = d.Doc().Object(id);
    QCOMPARE(d.BandOf(name), band);
    if (!rect.isNull())
        QCOMPARE(QRectF(after->left, after->top, after->width, after->height), rect);
    // The canvas shows the new place, and the object stays selected.
    QCOMPARE(scene.ObjectItem(id)->scenePos(),
             scene.BandArea(d.Doc().BandOfObject(id)).topLeft() + QPointF(after->left, after->top));
    QCOMPARE(scene.Selection(), QList<TDesignId>{id});

    d.Undo();
    after = d.Doc().Object(id);
    QCOMPARE(QRectF(after->left, after->top, after->width, after->height),
             QRectF(before.left, before.top, before.width, before.height));
    // Both objects used by these rows start in MasterData1, and undo must bring them back there
    // even after a move to another band.
    QCOMPARE(d.BandOf(name), QStringLiteral("MasterData1"));
    QVERIFY(messages.texts.isEmpty());
}

void ReportDesignerTest::expressionEditorChecks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");
    // A field together with a literal and a CRLF line break, and a plain literal with no brackets,
    // are both accepted.
    QTest::newRow("field and literal") << QStringLiteral("客户：[d.\"Name\"]\r\n第二行") << true;
    QTest::newRow("no expression") << QStringLiteral("合计") << true;
    QTest::newRow("broken expression") << QStringLiteral("[d.\"Name\" +]") << false;
    QTest::newRow("unclosed quote") << QStringLiteral("[IIF(<d.\"Qty\"> > 1, 'a)]") << false;
}

void ReportDesignerTest::expressionEditorChecks()
{
    QFETCH(QString, text);
    QFETCH(bool, taken);
    TFakeMessages messages;
    TDesigner d;
    const TDesignId memo = d.ObjectNamed(QStringLiteral("Memo1"));
    QString shown;
    // The hook first checks that the editor opened with the memo's current text. It then
    // double-clicks the Qty row, which must go in at the cursor, here the end. Finally it replaces
    // the whole text, runs Check and accepts.
    SetModalHook([&](QDialog* dialog) {
        auto* editor = qobject_cast<TExpressionEditor*>(dialog);
        if (!editor)
            return int(QDialog::Rejected);
        shown = editor->Text();
        // A double-clicked row of the tree goes in at the cursor, in brackets.
        QTreeWidgetItem* row = editor->Tree()->FindText(QStringLiteral("[d.\"Qty\"]"));
        emit editor->Tree()->itemDoubleClicked(row, 0);
        if (!editor->Text().endsWith(QStringLiteral("[d.\"Qty\"]")))
            return int(QDialog::Rejected);
        editor->SetText(text);
        const QString shots = qEnvironmentVariable("DESIGNER_SHOTS");
        if (!shots.isEmpty()) {
            editor->show();
            editor->grab().save(QStringLiteral("%1/expression %2.png").arg(shots, QTest::currentDataTag()));
        }
        // Check reports its verdict as a message. Accepted text gives only this confirmation, and
        // refused text gives two messages in all.
        editor->Check();
        editor->accept();
        // Returning result() passes the dialog's own outcome after accept() back to EditText.
        return editor->result();
    });
    d.frm.EditText(memo);
    QCOMPARE(shown, QStringLiteral("Client list"));
    QCOMPARE(messages.texts.size(), taken ? 1 : 2);
    if (taken)
        QCOMPARE(messages.texts.front(), QStringLiteral("\r\n表达式正确。\t"));
    // Refused text leaves the memo and the modified flag as they were.
    QCOMPARE(d.Doc().Object(memo)->text, taken ? text : QStringLiteral("Client list"));
    QCOMPARE(d.Doc().Modified(), taken);
}

void ReportDesignerTest::keyboardOnTheCanvas()
{
    TFakeMessages messages;
    TDesigner d;
    // Key events go to the focused widget of the active window, so the form must be active before
    // the view can take the keys.
    QApplication::setActiveWindow(&d.frm);
    const TDesignId memo = d.ObjectNamed(QStringLiteral("Memo3"));
    d.Scene().SetSelection({memo});
    QWidget* view = d.frm.View();
    view->setFocus();
    // Each step follows from Memo3 at (320,0): Right gives 321, Down gives 1, Shift+Down adds a
    // grid step, Shift+Left removes one, and Up takes one pixel away, leaving the top at grid.
    const double grid = TDesignScene::GridStep();

    // Arrows nudge by a pixel, with Shift by the grid; the canvas keeps the selection.
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QPointF at;
    } keys[] = {
        {Qt::Key_Right, Qt::NoModifier, {321, 0}},
        {Qt::Key_Down, Qt::NoModifier, {321, 1}},
        {Qt::Key_Down, Qt::ShiftModifier, {321, 1 + grid}},
        {Qt::Key_Left, Qt::ShiftModifier, {321 - grid, 1 + grid}},
        {Qt::Key_Up, Qt::NoModifier, {321 - grid, grid}},
    };
    for (const auto& k : keys) {
        QTest::keyClick(view, k.key, k.modifiers);
        const TReportObject* o = d.Doc().Object(memo);
        QCOMPARE(QPointF(o->left, o->top), k.at);
        QCOMPARE(d.Scene().Selection(), QList<TDesignId>{memo});
    }
    // Delete removes the selection; undo brings it back where it was.
    QTest::keyClick(view, Qt::Key_Delete);
    QVERIFY(!d.Doc().Object(memo));
    QVERIFY(d.Scene().Selection().isEmpty());
    // Ctrl+Z undoes the delete, and the object returns at its last nudged left, 321 - grid.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(d.Doc().Object(memo)->left, 321 - grid);

    // An object inserted by keyboard goes to the band in use.
    const int objects = d.ObjectCount();
    d.Scene().SetSelection({memo});
    // Insert Text is a checkable action that stays armed until Return places the object. The
    // object goes into the band of the current selection, Memo3's MasterData1, and the action is
    // disarmed afterwards.
    d.frm.Action(QStringLiteral("actInsertText"))->trigger();
    QVERIFY(d.frm.Action(QStringLiteral("actInsertText"))->isChecked());
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(d.ObjectCount(), objects + 1);
    QCOMPARE(d.BandOf(d.Doc().Object(d.Scene().Selection().front())->name),
             QStringLiteral("MasterData1"));
    QVERIFY(!d.frm.Action(QStringLiteral("actInsertText"))->isChecked());

    // Ctrl+Tab walks the objects; Tab leaves the canvas for the inspector and comes round again.
    d.Scene().SetSelection({d.ObjectNamed(QStringLiteral("Memo1"))});
    // Ctrl+Tab from Memo1 selects Memo2, the next object in band order.
    QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(d.Scene().Selection(), QList<TDesignId>{d.ObjectNamed(QStringLiteral("Memo2"))});
    // Plain Tab moves focus out of the view and into the inspector.
    QTest::keyClick(view, Qt::Key_Tab);
    QVERIFY(d.frm.Inspector()->isAncestorOf(QApplication::focusWidget()));
    QVERIFY(messages.texts.isEmpty());
}

void ReportDesignerTest::closingAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QStringList>("texts");
    const QString ask = QStringLiteral("报表已修改，是否保存？");
    const QString failure = QStringLiteral("数据库错误：无法保存");
    // Cancel leaves the form open and modified. No closes it unsaved. Yes saves and closes. A
    // failing save shows the error as a second message and keeps the form open and modified.
    QTest::newRow("cancel") << int(TMessageService::Cancel) << false << false << true
                            << QStringList{ask};
    QTest::newRow("no") << int(TMessageService::No) << false << true << true << QStringList{ask};
    QTest::newRow("yes") << int(TMessageService::Yes) << false << true << false << QStringList{ask};
    QTest::newRow("yes, the save fails")
        << int(TMessageService::Yes) << true << false << true << QStringList{ask, failure};
}

void ReportDesignerTest::closingAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, saveFails);
    QFETCH(bool, closed);
    QFETCH(bool, modified);
    QFETCH(QStringList, texts);
    TFakeMessages messages;
    TDesigner d;
    int saves = 0;
    // The save handler counts its calls and, for the failing row, throws the EError whose text the
    // messages must show.
    d.frm.SetSaveHandler([&] {
        ++saves;
        if (saveFails)
            throw EError(QStringLiteral("数据库错误：无法保存"));
    });

    // Unchanged, it closes without asking.
    d.frm.reject();
    QVERIFY(!d.frm.isVisible());
    QVERIFY(messages.texts.isEmpty());

    d.frm.show();
    d.frm.AddBand(TBandKind::ReportSummary);
    QVERIFY(d.Doc().Modified());
    // The queued answer is used by the one question that closing a modified form asks.
    messages.answers << TMessageService::Button(answer);
    d.frm.reject();
    QCOMPARE(messages.texts, texts);
    QCOMPARE(d.frm.isVisible(), !closed);
    QCOMPARE(d.Doc().Modified(), modified);
    // Only a Yes answer calls the save handler, and it does so once.
    QCOMPARE(saves, answer == TMessageService::Yes ? 1 : 0);
}

void ReportDesignerTest::filesOpenAndSaveAs()
{
    TFakeMessages messages;
    QTemporaryDir dir;
    TDesigner d;
    // The added band makes the design differ from the template and marks it modified.
    d.frm.AddBand(TBandKind::ReportSummary);
    const int bands = int(d.Doc().Page().bands.size());

    // Save as writes the template, adding the extension only when none was typed.
    const struct
    {
        const char* typed;
        const char* written;
    } names[] = {{"mine", "mine.fr3"}, {"copy.xml", "copy.xml"}};
    for (const auto& n : names) {
        // `n` is captured by reference, but the lambda only runs during SaveAs in the same pass of
        // the loop.
        SetSaveFileHook([&](const QString&) { return dir.filePath(QLatin1String(n.typed)); });
        QVERIFY(d.frm.SaveAs());
        const QByteArray bytes = Resource(dir.filePath(QLatin1String(n.written)));
        // Each written file must load back with the same number of bands as the design.
        QCOMPARE(int(TReportTemplate::Load(bytes).pages.front().bands.size()), bands);
    }
    // A file is no save into the database.
    QVERIFY(d.Doc().Modified());

    // A file that is no template is refused and changes nothing.
    QFile junk(dir.filePath(QStringLiteral("junk.fr3")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a template");
    junk.close();
    QString chosen = junk.fileName();
    QString filter;
    // The hook records the filter the form offers and returns whatever path `chosen` holds at that
    // moment.
    SetOpenFileHook([&](const QString& f) {
        filter = f;
        return chosen;
    });
    // Opening the junk file fails with one message and leaves the band count unchanged.
    QVERIFY(!d.frm.OpenFile());
    QCOMPARE(messages.texts.size(), 1);
    QCOMPARE(filter, QStringLiteral("Fr3文件 (*.Fr3 *.fr3);;所有文件 (*)"));
    QCOMPARE(int(d.Doc().Page().bands.size()), bands);

    // An empty name stands for a cancelled chooser: OpenFile returns false and adds no message,
    // since the count is still 1 at the end.
    chosen.clear();
    QVERIFY(!d.frm.OpenFile());

    // A template opened replaces the design; it counts as changed, and the canvas shows it.
    chosen = QStringLiteral(":/db/reports/1.fr3");
    QVERIFY(d.frm.OpenFile());
    const TReportTemplate opened = TReportTemplate::Load(Resource(chosen));
    // The form writes into the TReportTemplate it was given, so d.report itself now has the opened
    // template's bands.
    QCOMPARE(d.report.pages.front().bands.size(), opened.pages.front().bands.size());
    QCOMPARE(d.ItemsOfType(TBandItem::Type), int(opened.pages.front().bands.size()));
    QVERIFY(d.Doc().Modified());
    QCOMPARE(messages.texts.size(), 1);
}

void ReportDesignerTest::pageSetupTurnsThePaper()
{
    TFakeMessages messages;
    TDesigner d;
    const double width = d.Scene().PaperRect().width();
    // The hook rejects unless the dialog shows the portrait 210 x 297 sides, then picks landscape.
    SetModalHook([](QDialog* dialog) {
        auto* setup = qobject_cast<TPreviewPageSetupDlg*>(dialog);
        if (!setup)
            return int(QDialog::Rejected);
        // The dialog shows the paper's own sides, whatever its orientation.
        if (setup->Choice().widthMm != 210 || setup->Choice().heightMm != 297)
            return int(QDialog::Rejected);
        setup->findChild<QRadioButton*>(QStringLiteral("rbLandscape"))->setChecked(true);
        return int(QDialog::Accepted);
    });
    d.frm.PageSetup();
    const TReportPage& page = d.Doc().Page();
    QVERIFY(page.landscape);
    // Landscape swaps the stored sides to 297 x 210 and widens the canvas's paper.
    QCOMPARE(page.paperWidthMm, 297.0);
    QCOMPARE(page.paperHeightMm, 210.0);
    QVERIFY(d.Scene().PaperRect().width() > width);
    d.Undo();
    QVERIFY(!d.Doc().Page().landscape);
    // Undo restores both the orientation and the exact paper width on the canvas.
    QCOMPARE(d.Scene().PaperRect().width(), width);
}

// Covers a framed, coloured, right-aligned wrapping memo, a thick line, a diagonal line, each
// shape, and two pictures. The first picture is a 40x20 image in a 100x100 framed box, kept in
// aspect. The second is a 30-wide box with stretching off.
void ReportDesignerTest::canvasDrawsWhatPrints_data()
{
    QTest::addColumn<QString>("object");
    const QString memo = QStringLiteral(
        R"(<TfrxMemoView Name="M" Left="30" Top="12" Width="90" Height="40" Font.Name="Arial" Font.Height="-13" Frame.Typ="15" Frame.Width="2" Color="clYellow" HAlign="haRight" Text="a text long enough to wrap"/>)");
    QTest::newRow("memo") << memo;
    QTest::newRow("line") << QStringLiteral(R"(<TfrxLineView Name="L" Left="10" Top="20" Width="200" Height="0" Frame.Width="3"/>)");
    QTest::newRow("diagonal line") << QStringLiteral(R"(<TfrxLineView Name="L" Left="10" Top="20" Width="200" Height="50" Diagonal="True"/>)");
    const char* shapes[] = {"skRectangle", "skRoundRectangle", "skEllipse", "skTriangle", "skDiamond"};
    for (const char* shape : shapes)
        QTest::newRow(shape) << QStringLiteral(R"(<TfrxShapeView Name="S" Left="40" Top="8" Width="120" Height="60" Shape="%1" Fill.BackColor="clRed" Frame.Color="clBlue" Frame.Width="2"/>)")
                                    .arg(QLatin1String(shape));
    const QString picture = PngHex(Solid(40, 20, Qt::blue));
    QTest::newRow("picture kept in aspect, framed")
        << QStringLiteral(R"(<TfrxPictureView Name="P" Left="5" Top="5" Width="100" Height="100" Frame.Typ="15" Picture.PropData="%1"/>)").arg(picture);
    QTest::newRow("picture at its own size")
        << QStringLiteral(R"(<TfrxPictureView Name="P" Left="5" Top="5" Width="30" Height="100" Stretched="False" Picture.PropData="%1"/>)").arg(picture);
}

void ReportDesignerTest::canvasDrawsWhatPrints()
{
    QFETCH(QString, object);
    const QByteArray xml = OneObject(object);
    const TReportTemplate printed = TReportTemplate::Load(xml);
    // The engine prepares the one-object template with no data and no variables, and must produce
    // exactly one page.
    TReportEngine engine(printed, {}, {}, QStringLiteral("t"));
    engine.PrepareAll();
    const TPreparedReport& page = engine.Result();
    QCOMPARE(page.PageCount(), 1);

    TDesigner d(xml);
    const TReportObject& o = d.Doc().Page().bands.front().objects.front();
    // Each object item keeps its own prepared ops, positioned relative to the object rather than
    // to the page.
    const TPreparedReport& canvas = d.Scene().ObjectItem(o.designId)->Ops();
    // The page has the object where the margins and its place on the band put it.
    const double dx = 10 * 96 / 25.4 + o.left, dy = 10 * 96 / 25.4 + o.top;
    const std::vector<TDrawOp>& want = page.pages.front().ops;
    const std::vector<TDrawOp>& got = canvas.pages.front().ops;
    QVERIFY(!want.empty());
    QCOMPARE(got.size(), want.size());
    auto near = [](double a, double b) { return std::abs(a - b) < 1e-3; };
    for (size_t i = 0; i < want.size(); ++i) {
        const TDrawOp& w = want[i];
        const TDrawOp& g = got[i];
        QCOMPARE(int(g.kind), int(w.kind));
        QVERIFY2(near(g.x + dx, w.x) && near(g.y + dy, w.y) && near(g.w, w.w) && near(g.h, w.h),
                 qPrintable(QStringLiteral("op %1").arg(i)));
        QCOMPARE(g.text, w.text);
        QCOMPARE(g.hAlign, w.hAlign);
        QCOMPARE(g.vAlign, w.vAlign);
        QCOMPARE(g.color, w.color);
        QCOMPARE(g.penWidth, w.penWidth);
        QCOMPARE(g.sides, w.sides);
        QCOMPARE(g.shape, w.shape);
        QCOMPARE(g.fillColor, w.fillColor);
        QCOMPARE(g.stretchPicture, w.stretchPicture);
        QCOMPARE(g.keepAspect, w.keepAspect);
        // Fonts and pictures are indices into each report's own tables, so the entries are
        // compared rather than the indices.
        if (w.kind == TDrawOp::Kind::Text)
            QCOMPARE(canvas.fonts[g.font], page.fonts[w.font]);
        if (w.kind == TDrawOp::Kind::Picture)
            QCOMPARE(canvas.pictures[size_t(g.picture)], page.pictures[size_t(w.picture)]);
    }
}

void ReportDesignerTest::menuCommandsShowTheirErrors()
{
    TFakeMessages messages;
    {
        TDesigner d;
        // The New command is disabled in this form.
        QVERIFY(!d.frm.Action(QStringLiteral("actNew"))->isEnabled());
        // Refused bands, from the menu as the user picks them: a message, nothing added.
        const int bands = int(d.Doc().Page().bands.size());
        QMenu* menu = d.frm.findChild<QMenu*>(QStringLiteral("mnuBands"));
        QVERIFY(menu);
        // Band menu actions are named "actBand" followed by the integer value of the band kind.
        auto band = [&](TBandKind kind) {
            for (QAction* a : menu->actions()) {
                if (a->objectName() == QStringLiteral("actBand%1").arg(int(kind)))
                    return a;
            }
            return static_cast<QAction*>(nullptr);
        };
        // The menu refusal adds exactly one message and leaves the band count unchanged.
        band(TBandKind::PageFooter)->trigger(); // the template has one
        QCOMPARE(messages.texts.size(), 1);
        QCOMPARE(int(d.Doc().Page().bands.size()), bands);
        // A second designer with no bands refuses a detail data band as well, adding the second
        // message and still having no bands.
        TDesigner empty(QByteArray{});
        QMenu* emptyMenu = empty.frm.findChild<QMenu*>(QStringLiteral("mnuBands"));
        for (QAction* a : emptyMenu->actions()) {
            if (a->objectName() == QStringLiteral("actBand%1").arg(int(TBandKind::DetailData)))
                a->trigger();
        }
        QCOMPARE(messages.texts.size(), 2);
        QVERIFY(empty.Doc().Page().bands.empty());
    }

    // Margins wider than the paper: the dialog itself refuses them, the focus on the wider one.
    TDesigner d;
    messages.texts.clear();
    // The dialog is gone after the command: keep the name of the field with the focus.
    QString focused;
    // Left 20 and right 195 make 215 mm on 210 mm paper. The dialog's own accept() refuses this
    // with a message about the left and right margins and moves focus to the right margin field.
    // The name is read before the dialog is destroyed.
    SetModalHook([&](QDialog* dialog) {
        dialog->findChild<QDoubleSpinBox*>(QStringLiteral("edtLeftMargin"))->setValue(20);
        dialog->findChild<QDoubleSpinBox*>(QStringLiteral("edtRightMargin"))->setValue(195);
        dialog->accept();
        if (dialog->focusWidget())
            focused = dialog->focusWidget()->objectName();
        return dialog->result();
    });
    d.frm.Action(QStringLiteral("actPageSetup"))->trigger();
    QCOMPARE(messages.texts.size(), 1);
    QVERIFY2(messages.texts.front().contains(QStringLiteral("左右边距")), qPrintable(messages.texts.front()));
    QCOMPARE(focused, QStringLiteral("edtRightMargin"));
    // The refused margins never reach the page, so the right margin stays 10.
    QCOMPARE(d.Doc().Page().rightMarginMm, 10.0);

    // Past the dialog, the document's refusal brings the dialog back with what was typed.
    messages.texts.clear();
    QList<double> shownLeft;
    // The first call types 150 + 150 and returns Accepted, bypassing the dialog's own check. The
    // document refuses with one message and reopens the dialog, which must show the typed 150. The
    // second call rejects, so the page and the modified flag stay unchanged.
    SetModalHook([&](QDialog* dialog) {
        auto* left = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("edtLeftMargin"));
        shownLeft << left->value();
        if (shownLeft.size() > 1)
            return int(QDialog::Rejected);
        left->setValue(150);
        dialog->findChild<QDoubleSpinBox*>(QStringLiteral("edtRightMargin"))->setValue(150);
        return int(QDialog::Accepted); // as if the dialog had let them through
    });
    d.frm.Action(QStringLiteral("actPageSetup"))->trigger();
    QCOMPARE(messages.texts.size(), 1);
    QCOMPARE(shownLeft, (QList<double>{10, 150}));
    QCOMPARE(d.Doc().Page().leftMarginMm, 10.0);
    QVERIFY(!d.Doc().Modified());
}

void ReportDesignerTest::shiftAddsToTheSelection()
{
    TFakeMessages messages;
    TDesigner d;
    TDesignScene& scene = d.Scene();
    const TDesignId title = d.ObjectNamed(QStringLiteral("Memo1"));
    const TDesignId name = d.ObjectNamed(QStringLiteral("Memo2"));
    const TDesignId qty = d.ObjectNamed(QStringLiteral("Memo3"));

    // Shift+click puts an object in and takes it out again.
    scene.SetSelection({title});
    // Clicks 10 px inside the item's corner, with Shift held on both the press and the release.
    auto shiftClick = [&](TDesignId id) {
        const QPointF at = scene.ObjectItem(id)->mapToScene(QPointF(10, 10));
        for (QEvent::Type type : {QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease}) {
            QGraphicsSceneMouseEvent event(type);
            event.setScenePos(at);
            event.setButtonDownScenePos(Qt::LeftButton, at);
            event.setButton(Qt::LeftButton);
            event.setButtons(type == QEvent::GraphicsSceneMousePress ? Qt::LeftButton : Qt::NoButton);
            event.setModifiers(Qt::ShiftModifier);
            QApplication::sendEvent(&scene, &event);
        }
    };
    shiftClick(name);
    QCOMPARE(scene.Selection(), (QList<TDesignId>{title, name}));
    shiftClick(name);
    QCOMPARE(scene.Selection(), QList<TDesignId>{title});

    // A rubber band drawn with Shift round the quantity keeps the title; without, replaces it.
    TDesignView* view = d.frm.View();
    QWidget* viewport = view->viewport();
    const QRectF band = scene.BandArea(d.BandNamed(QStringLiteral("MasterData1")));
    const QRectF item = scene.ObjectItem(qty)->sceneBoundingRect();
    // Scrolls the quantity memo into view so the mapped viewport points land on the visible
    // canvas.
    view->ensureVisible(item);
    for (Qt::KeyboardModifiers keys : {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers()}) {
        // Clear of the band's lower edge, which a band is grabbed by.
        const QPoint a = view->mapFromScene(QPointF(item.left() - 6, band.top() + 6));
        const QPoint b = view->mapFromScene(QPointF(item.right() + 6, band.bottom() - 8));
        SendViewMouse(viewport, QEvent::MouseButtonPress, a, Qt::LeftButton, keys);
        SendViewMouse(viewport, QEvent::MouseMove, (a + b) / 2, Qt::LeftButton, keys);
        SendViewMouse(viewport, QEvent::MouseMove, b, Qt::LeftButton, keys);
        SendViewMouse(viewport, QEvent::MouseButtonRelease, b, Qt::NoButton, keys);
        // With Shift the quantity memo joins the title. Without Shift the rectangle's content
        // replaces the selection.
        if (keys)
            QCOMPARE(scene.Selection(), (QList<TDesignId>{title, qty}));
        else
            QCOMPARE(scene.Selection(), QList<TDesignId>{qty});
    }
    QVERIFY(messages.texts.isEmpty());
}

void ReportDesignerTest::openedTemplateBringsItsVariables()
{
    TFakeMessages messages;
    QTemporaryDir dir;
    // Inserts a Variables element holding one variable just before the page element of the shared
    // template.
    auto withVariable = [](const char* name) {
        QByteArray xml = Template();
        xml.replace("<TfrxReportPage", QByteArray("<Variables><item Name=\"") + name +
                                            "\" Value=\"1\"/></Variables><TfrxReportPage");
        return xml;
    };
    TDesigner d(withVariable("u_Old"));
    QVERIFY(d.frm.Tree()->FindText(QStringLiteral("[u_Old]")));
    const QString path = dir.filePath(QStringLiteral("other.fr3"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(withVariable("u_New"));
    file.close();
    SetOpenFileHook([&](const QString&) { return path; });
    // Opening a template replaces the template's variables in the data tree, while the u_Company
    // variable passed in by the caller remains.
    QVERIFY(d.frm.OpenFile());
    QVERIFY(!d.frm.Tree()->FindText(QStringLiteral("[u_Old]")));
    QVERIFY(d.frm.Tree()->FindText(QStringLiteral("[u_New]")));
    // The caller's variables stay.
    QVERIFY(d.frm.Tree()->FindText(QStringLiteral("[u_Company]")));

    // The inspector's expression editor offers the same.
    d.Scene().SetSelection({d.ObjectNamed(QStringLiteral("Memo1"))});
    bool offered = false, stale = true;
    // The hook looks for a TDataTree inside whatever dialog opens and records what it offers. It
    // rejects, so nothing changes.
    SetModalHook([&](QDialog* dialog) {
        if (auto* tree = dialog->findChild<TDataTree*>()) {
            offered = tree->FindText(QStringLiteral("[u_New]")) != nullptr;
            stale = tree->FindText(QStringLiteral("[u_Old]")) != nullptr;
        }
        return int(QDialog::Rejected);
    });
    // Opens the expression editor for the selected Memo1 from the inspector.
    d.frm.Inspector()->EditText();
    QVERIFY(offered);
    QVERIFY(!stale);
    QVERIFY(messages.texts.isEmpty());
}

void ReportDesignerTest::cutAndPasteThroughTheClipboard()
{
    TFakeMessages messages;
    TDesigner d;
    const TDesignId id = d.ObjectNamed(QStringLiteral("Memo3"));
    const TReportObject before = *d.Doc().Object(id);
    d.Scene().SetSelection({id});
    // Cut removes Memo3 from the model, clears the selection, and puts data of the designer's own
    // mime type on the clipboard.
    d.frm.Action(QStringLiteral("actCut"))->trigger();
    QVERIFY(!d.ObjectNamed(QStringLiteral("Memo3")));
    QVERIFY(QApplication::clipboard()->mimeData()->hasFormat(TDesignDocument::ClipboardMimeType()));
    QVERIFY(d.Scene().Selection().isEmpty());

    // Pasted onto the selected band: the same object, a grid step further on, and selected.
    d.Scene().SetSelection({d.BandNamed(QStringLiteral("PageFooter1"))});
    QVERIFY(d.frm.Action(QStringLiteral("actPaste"))->isEnabled());
    d.frm.Action(QStringLiteral("actPaste"))->trigger();
    const QList<TDesignId> pasted = d.Scene().SelectedObjects();
    QCOMPARE(pasted.size(), 1);
    const TReportObject* after = d.Doc().Object(pasted.front());
    QCOMPARE(after->text, before.text);
    QCOMPARE(QSizeF(after->width, after->height), QSizeF(before.width, before.height));
    QCOMPARE(d.Doc().Band(d.Doc().BandOfObject(pasted.front()))->name, QStringLiteral("PageFooter1"));
    QVERIFY(d.Scene().ObjectItem(pasted.front()));

    // A second paste takes a fresh name (the model moves on a change: keep the name, not a pointer).
    const QString firstName = after->name;
    // Pasting the same clipboard again must not reuse the first copy's name.
    d.frm.Action(QStringLiteral("actPaste"))->trigger();
    const QList<TDesignId> again = d.Scene().SelectedObjects();
    QCOMPARE(again.size(), 1);
    QVERIFY(d.Doc().Object(again.front())->name != firstName);
    QVERIFY(messages.texts.isEmpty());
}

void ReportDesignerTest::insertedPictureIsStored()
{
    TFakeMessages messages;
    QTemporaryDir dir;
    // The left 12x12 square is opaque red and the rest is transparent, so the round trip must keep
    // the alpha channel as well as the colour.
    QImage picture(24, 12, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 12; ++y)
            picture.setPixelColor(x, y, QColor(200, 30, 40));
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    QVERIFY(picture.save(path));
    QString filter;
    SetOpenFileHook([&](const QString& f) {
        filter = f;
        return path;
    });
    TDesigner d;
    d.Scene().SetSelection({d.BandNamed(QStringLiteral("ReportTitle1"))});
    // InsertPicture asks for a file through the open hook with a filter that includes PNG, and
    // puts the picture into the selected band.
    QVERIFY(d.frm.InsertPicture());
    QVERIFY(filter.contains(QStringLiteral("*.png")));
    const QList<TDesignId> ids = d.Scene().SelectedObjects();
    QCOMPARE(ids.size(), 1);
    const TReportObject* o = d.Doc().Object(ids.front());
    QCOMPARE(o->kind, TObjectKind::Picture);
    // The new object takes the image's pixel size, 24x12.
    QCOMPARE(QSizeF(o->width, o->height), QSizeF(24, 12));
    QCOMPARE(d.Doc().Band(d.Doc().BandOfObject(ids.front()))->name, QStringLiteral("ReportTitle1"));

    // Saving and reloading the template must give back the same pixels, compared in ARGB32.
    const TReportTemplate stored = TReportTemplate::Load(d.Doc().Report().Save());
    const TReportObject* found = nullptr;
    for (const TReportBand& b : stored.pages.front().bands)
        for (const TReportObject& s : b.objects)
            if (s.name == o->name)
                found = &s;
    QVERIFY(found);
    QCOMPARE(found->kind, TObjectKind::Picture);
    QCOMPARE(found->picture.convertToFormat(QImage::Format_ARGB32), picture);
    QVERIFY(messages.texts.isEmpty());
}

void ReportDesignerTest::undoAndRedoKeepTheSelectionSound_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("band added") << "add";
    QTest::newRow("band removed") << "remove";
    QTest::newRow("band moved") << "move";
}

void ReportDesignerTest::undoAndRedoKeepTheSelectionSound()
{
    QFETCH(QString, change);
    TFakeMessages messages;
    TDesigner d;
    TDesignScene& scene = d.Scene();
    QAction* undo = d.frm.Action(QStringLiteral("actUndo"));
    QAction* redo = d.frm.Action(QStringLiteral("actRedo"));
    TDesignId object = 0;
    // The object is added straight through the document, so the two undos remove first the object
    // and then the band under it, while the selection still names the object.
    if (change == QLatin1String("add")) {
        d.frm.AddBand(TBandKind::ReportSummary);
        const TDesignId band = d.BandNamed(QStringLiteral("ReportSummary1"));
        QVERIFY(band);
        object = d.Doc().AddObject(TObjectKind::Memo, band, QRectF(0, 0, 80, 20));
        scene.SetSelection({object});
        undo->trigger(); // the object
        undo->trigger(); // the band under it
        QVERIFY(!d.BandNamed(QStringLiteral("ReportSummary1")));
    } else {
        object = d.ObjectNamed(QStringLiteral("Memo2"));
        const TDesignId band = d.BandNamed(QStringLiteral("MasterData1"));
        scene.SetSelection({band, object});
        // "remove" deletes the band together with its selected object, and "move" shifts the band
        // up one place; either way the selection must stay sound.
        if (change == QLatin1String("remove"))
            d.frm.DeleteSelection();
        else
            d.frm.MoveBand(-1);
        QVERIFY(SelectionIsSound(d));
        scene.SetSelection({object});
        undo->trigger();
        QVERIFY(SelectionIsSound(d));
        if (change == QLatin1String("remove")) {
            // Back with its band: selected once more before the band goes again.
            QVERIFY(d.Doc().Object(object));
            scene.SetSelection({object});
        }
    }
    QVERIFY(SelectionIsSound(d));
    // The add path leaves two steps to redo and the other paths one, so redo runs at most twice
    // and only while it is enabled.
    for (int i = 0; i < 2 && redo->isEnabled(); ++i) {
        redo->trigger();
        QVERIFY(SelectionIsSound(d));
    }
    if (change == QLatin1String("move"))
        QCOMPARE(scene.Selection(), QList<TDesignId>{object});
    if (change == QLatin1String("remove"))
        QVERIFY(scene.Selection().isEmpty());
    // The canvas and the inspector go on working on what is left.
    while (undo->isEnabled()) {
        undo->trigger();
        QVERIFY(SelectionIsSound(d));
    }
    d.frm.SelectAll();
    QVERIFY(SelectionIsSound(d));
    QCOMPARE(d.ItemsOfType(TObjectItem::Type), d.ObjectCount());
    QVERIFY(messages.texts.isEmpty());
}

void ReportDesignerTest::savedBytesLoadAndSaveAlike()
{
    TFakeMessages messages;
    TDesigner d;
    QByteArray saved;
    // The save handler keeps the bytes the document would store.
    d.frm.SetSaveHandler([&] { saved = d.Doc().Report().Save(); });
    // Some of every kind of change: a move, a new band with an object, a property.
    const TDesignId memo = d.ObjectNamed(QStringLiteral("Memo3"));
    d.Scene().SetSelection({memo});
    d.Scene().NudgeSelection(1, 1, true);
    d.frm.AddBand(TBandKind::ReportSummary);
    d.Doc().AddObject(TObjectKind::Shape, d.BandNamed(QStringLiteral("ReportSummary1")),
                      QRectF(10, 4, 60, 20));
    // A successful save clears the modified flag.
    QVERIFY(d.frm.Save());
    QVERIFY(!saved.isEmpty());
    QVERIFY(!d.Doc().Modified());
    // Loading the saved bytes and saving again must give identical bytes, so a save of a saved
    // template changes nothing.
    QCOMPARE(TReportTemplate::Load(saved).Save(), saved);
    QVERIFY(messages.texts.isEmpty());
}

int main(int argc, char* argv[])
{
    // The test application must exist before the form's widgets are created, and qExec runs every
    // private slot as a test.
    TTestApplication app(argc, argv);
    ReportDesignerTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_reportdesigner.moc"
