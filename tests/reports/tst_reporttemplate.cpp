/*
 * Tests TReportTemplate, the model read from and written back to .fr3 XML bytes, together with
 * TFr3Document, the node tree underneath it, and FontMap. A load followed by a save with no
 * changes must give back the input byte for byte, whatever its encoding, line ends or XML
 * constructs. An edit to the model must rewrite only the line holding that value. Encodings are
 * taken from a BOM or from the declaration, or detected when neither is present. Band links are
 * worked out from the band kinds and their order. Malformed input raises EError with a fixed
 * message prefix. Font families map to the best installed substitute.
 */
#include "reports/reporttemplate.h"
#include "reports/fontmap.h"
#include "reports/fr3document.h"
#include "data/errors.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>

namespace {

// A service-order list as the Windows designer writes it: bands out of their vertical order in
// the file, a group nested in another, text with line breaks, a memo holding its text in an
// element, numbers with a decimal comma, attributes the model does not know, an unknown object.
const char Fixture[] = R"(<?xml version="1.0" encoding="utf-8"?>
<!-- 维修单列表 -->
<TfrxReport Version="3.19" DotMatrixReport="False" IniFile="\Software\Fast Reports" ReportOptions.Author='张三'>
  <Datasets>
    <item DataSet="frxDBDataset1" DataSetName="d"/>
  </Datasets>
  <Variables>
    <item Name=" 常用"/>
    <item Name="公司" Value="'澄岚仪器'"/>
    <item Name="税率" Value="0.13"/>
  </Variables>
  <TfrxDataPage Name="Data" Height="1000" Width="1000"/>
  <TfrxReportPage Name="Page1" PaperWidth="297" PaperHeight="210" PaperSize="9" Orientation="poLandscape" LeftMargin="12,5" RightMargin="10" TopMargin="10" BottomMargin="10" ColumnWidth="0" ColumnPositions.Text="">
    <TfrxPageFooter Name="PageFooter1" Height="22,67718" Top="500" Width="1046,92981" PrintOnFirstPage="False">
      <TfrxMemoView Name="Memo9" Left="0" Top="0" Width="200" Height="18" HAlign="haRight" Text="第 [Page#] 页&#13;&#10;共 [TotalPages#] 页"/>
    </TfrxPageFooter>
    <TfrxReportTitle Name="ReportTitle1" Height="40" Top="18,89765" Width="1046,92981">
      <TfrxMemoView Name="Memo1" Left="340,15748" Top="7,55906" Width="366" Height="26" Font.Charset="134" Font.Color="clBlack" Font.Height="-21" Font.Name="黑体" Font.Style="1" HAlign="haCenter" ParentFont="False" Text="[公司] 维修单 &#38; 回访 &lt;内部&gt;"/>
    </TfrxReportTitle>
    <TfrxPageHeader Name="PageHeader1" Height="20" Top="80" Width="1046,92981"/>
    <TfrxGroupHeader Name="GroupHeader1" Height="22" Top="120" Width="1046,92981" Condition="d.&quot;地区&quot;" StartNewPage="True">
      <TfrxMemoView Name="Memo2" Left="0" Top="0" Width="300" Height="20" Font.Name="宋体" Font.Size="10,5" Font.Style="[fsBold,fsItalic]" Frame.Typ="[ftLeft,ftTop]" Color="$00E0FFFF">
        <Memo.UTF8>地区：[d."地区"]</Memo.UTF8>
      </TfrxMemoView>
    </TfrxGroupHeader>
    <TfrxGroupHeader Name="GroupHeader2" Height="22" Top="150" Width="1046,92981" Condition="d.&quot;客户&quot;" ReprintOnNewPage="true"/>
    <TfrxMasterData Name="MasterData1" Height="20" Top="180" Width="1046,92981" DataSet="frxDBDataset1" DataSetName="d" RowCount="0" Stretched="True">
      <TfrxMemoView Name="Memo3" Left="0" Top="0" Width="120" Height="20" StretchMode="smActualHeight" DisplayFormat.FormatStr="%2.2f" DisplayFormat.Kind="fkNumeric" DisplayFormat.DecimalSeparator="." HideZeros="True" Frame.Typ="15" Frame.Width="0,5" Frame.Color="-2147483632" Text="[d.&quot;金额&quot;]"/>
      <TfrxLineView Name="Line1" Left="0" Top="19" Width="700" Height="0" Diagonal="False" Frame.Typ="8"/>
      <TfrxBarCodeView Name="BarCode1" Left="800" Top="0" Width="100" Height="20" BarType="bcCode128" Expression="d.&quot;单号&quot;"/>
    </TfrxMasterData>
    <TfrxChild Name="Child1" Height="15" Top="270" Width="1046,92981"/>
    <TfrxDetailData Name="DetailData1" Height="18" Top="210" Width="1046,92981" DataSet="dd" Child="Child1">
      <TfrxShapeView Name="Shape1" Left="0" Top="0" Width="18" Height="18" Shape="skEllipse" Fill.BackColor="clRed"/>
    </TfrxDetailData>
    <TfrxFooter Name="Footer1" Height="20" Top="240" Width="1046,92981"/>
    <TfrxGroupFooter Name="GroupFooter2" Height="20" Top="300" Width="1046,92981"/>
    <TfrxGroupFooter Name="GroupFooter1" Height="20" Top="330" Width="1046,92981"/>
    <TfrxHeader Name="Header1" Height="20" Top="165" Width="1046,92981"/>
    <TfrxReportSummary Name="ReportSummary1" Height="30" Top="400" Width="1046,92981">
      <TfrxMemoView Name="Memo10" Left="0" Top="0" Width="300" Height="20" Font.Name="楷体_GB2312" Memo.UTF8="合计：[SUM(&lt;d.&quot;金额&quot;&gt;,MasterData1)]"/>
    </TfrxReportSummary>
  </TfrxReportPage>
</TfrxReport>
)";

// Returns the first band on `page` with that name, or null when there is none.
TReportBand* FindBand(TReportPage& page, const QString& name)
{
    for (TReportBand& b : page.bands) {
        if (b.name == name)
            return &b;
    }
    return nullptr;
}

// Searches every band of every page and returns the first object with that name, or null.
TReportObject* FindObject(TReportTemplate& t, const QString& name)
{
    for (TReportPage& p : t.pages) {
        for (TReportBand& b : p.bands) {
            for (TReportObject& o : b.objects) {
                if (o.name == name)
                    return &o;
            }
        }
    }
    return nullptr;
}

// A missing name gives -2, so it can never equal the -1 that the model uses for an absent link.
int BandIndex(const TReportPage& page, const QString& name)
{
    for (size_t i = 0; i < page.bands.size(); ++i) {
        if (page.bands[i].name == name)
            return int(i);
    }
    return -2;
}

// The one memo of a minimal template carrying `attributes`.
TReportObject ReadMemo(const QString& attributes)
{
    // The attributes are spliced in through %1. An empty string gives a memo that carries only its
    // name, so the defaults can be tested.
    const QByteArray xml = QStringLiteral(
                               "<TfrxReport><TfrxReportPage><TfrxMasterData Name=\"M\">"
                               "<TfrxMemoView Name=\"X\" %1/></TfrxMasterData></TfrxReportPage>"
                               "</TfrxReport>")
                               .arg(attributes)
                               .toUtf8();
    TReportTemplate t = TReportTemplate::Load(xml);
    // Uses at(), so a template that yields no object throws instead of reading past the end.
    return t.pages.at(0).bands.at(0).objects.at(0);
}

// The lines of `after` that differ from `before`, which must have the same number of lines.
QStringList ChangedLines(const QByteArray& before, const QByteArray& after)
{
    // Lines are split on '\n' only. A CR LF line keeps its '\r', which trimmed() removes when the
    // line is reported.
    const QList<QByteArray> a = before.split('\n');
    const QList<QByteArray> b = after.split('\n');
    // A change in line count comes back as one descriptive entry. A caller that checks for exactly
    // one changed line therefore still fails on its content check.
    if (a.size() != b.size())
        return {QStringLiteral("line count %1 -> %2").arg(a.size()).arg(b.size())};
    QStringList out;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            out << QString::fromUtf8(b[i]).trimmed();
    }
    return out;
}

} // namespace

class reporttemplateTest : public QObject
{
    Q_OBJECT

private slots:
    void RoundTripKeepsBytes_data();
    void RoundTripKeepsBytes();
    void Encodings_data();
    void Encodings();
    void MixedEncodings();
    void FixtureModel();
    void BandLinks();
    void ValueForms_data();
    void ValueForms();
    void ChangeWritesOnlyThatValue_data();
    void ChangeWritesOnlyThatValue();
    void NewBandsAndObjectsReadBack();
    void EmptyTemplate();
    void PictureFoundInsideHex();
    void MalformedRaises_data();
    void MalformedRaises();
    void TreeEditing();
    void FontMapping_data();
    void FontMapping();
};

void reporttemplateTest::RoundTripKeepsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("fixture") << QByteArray(Fixture);
    QTest::newRow("fixture with BOM and CR LF")
        << QByteArray("\xEF\xBB\xBF") + QByteArray(Fixture).replace("\n", "\r\n");
    // The bytes are GB18030 while the declaration names GB2312, so the declared name is the one
    // that must survive the round trip.
    QByteArray gbk = QStringEncoder("GB18030").encode(
        QString::fromUtf8(Fixture).replace(QLatin1String("utf-8"), QLatin1String("GB2312")));
    QTest::newRow("GB2312 declared") << gbk;
    // Covers a doctype with an entity, single-quoted values, a processing instruction, CDATA,
    // extra blanks inside tags, and a trailing comment; all of these must come back untouched.
    QTest::newRow("CDATA, PI, doctype, odd blanks")
        << QByteArray("<?xml version='1.0'?>\n<!DOCTYPE r [<!ENTITY x \"y\">]>\n"
                      "<TfrxReport  a = 'x&apos;y' >\t<?pi data?>"
                      "<TfrxReportPage Name=\"P\"  ><![CDATA[<b>&</b>]]></TfrxReportPage >"
                      "</TfrxReport>\n<!-- tail -->\n");
}

void reporttemplateTest::RoundTripKeepsBytes()
{
    QFETCH(QByteArray, bytes);
    TReportTemplate t = TReportTemplate::Load(bytes);
    // An unchanged template saves to exactly the bytes it was loaded from.
    QCOMPARE(t.Save(), bytes);
    // The tree alone round-trips too, and a second save changes nothing.
    QCOMPARE(TFr3Document::Parse(bytes).Serialize(), bytes);
    QCOMPARE(t.Save(), bytes);
}

void reporttemplateTest::Encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The text includes "𠀋", which lies outside the Basic Multilingual Plane. It is a surrogate
    // pair in UTF-16 and four bytes in GB18030, which tests the multi-unit paths.
    const QString body = QStringLiteral(
        "<TfrxReport><TfrxReportPage Name=\"页1\"><TfrxMasterData Name=\"M\">"
        "<TfrxMemoView Name=\"X\" Text=\"维修单 №1 𠀋\"/></TfrxMasterData></TfrxReportPage>"
        "</TfrxReport>");
    auto declared = [&](const char* encoding) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\r\n")
                   .arg(QLatin1String(encoding))
               + body;
    };
    const QByteArray gb = QStringEncoder("GB18030").encode(declared("GBK"));
    QTest::newRow("UTF-8") << body.toUtf8();
    QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + declared("utf-8").toUtf8();
    QTest::newRow("GBK declared") << gb;
    QTest::newRow("GB18030 declared")
        << QByteArray(QStringEncoder("GB18030").encode(declared("gb18030")));
    // Without a declaration or a BOM, the GB18030 bytes must be recognised from their content.
    QTest::newRow("GBK without declaration") << QByteArray(QStringEncoder("GB18030").encode(body));
    QByteArray utf16("\xFF\xFE");
    const QString withDecl = declared("UTF-16");
    // utf16() gives code units, so size() * 2 is the byte count. The units follow an FF FE mark.
    utf16 += QByteArray(reinterpret_cast<const char*>(withDecl.utf16()), withDecl.size() * 2);
    QTest::newRow("UTF-16 with BOM") << utf16;
}

void reporttemplateTest::Encodings()
{
    QFETCH(QByteArray, bytes);
    TReportTemplate t = TReportTemplate::Load(bytes);
    QCOMPARE(t.pages.at(0).name, QStringLiteral("页1"));
    TReportObject* memo = FindObject(t, QStringLiteral("X"));
    QCOMPARE(memo->text, QStringLiteral("维修单 №1 𠀋"));
    // After decoding, the unchanged template must still save to the original bytes.
    QCOMPARE(t.Save(), bytes);
    // A changed text is written in the document's own encoding.
    memo->text = QStringLiteral("回访 ㈠");
    TReportTemplate back = TReportTemplate::Load(t.Save());
    QCOMPARE(FindObject(back, QStringLiteral("X"))->text, QStringLiteral("回访 ㈠"));
    // The edited text reloads intact, and the document keeps the encoding it was read with.
    QCOMPARE(back.Document().Encoding(), t.Document().Encoding());
}

// Older designers declared UTF-8 but wrote attributes in GBK, and keep Memo.UTF8 in UTF-8 bytes
// whatever the document's encoding: both open with their Chinese intact.
void reporttemplateTest::MixedEncodings()
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage Name=\"P\">"
                            "<TfrxMasterData Name=\"M\"><TfrxMemoView Name=\"X\" Font.Name=\"";
    // Font.Name is written as GB18030 bytes inside a document that declares UTF-8, while Memo.UTF8
    // holds genuine UTF-8 bytes.
    const QByteArray mixed = head + QStringEncoder("GB18030").encode(QStringLiteral("宋体")) +
                             "\" Memo.UTF8=\"" + QStringLiteral("客户 名称").toUtf8() +
                             "\"/></TfrxMasterData></TfrxReportPage></TfrxReport>";
    TReportTemplate t = TReportTemplate::Load(mixed);
    TReportObject* memo = FindObject(t, QStringLiteral("X"));
    QCOMPARE(memo->font.family, QStringLiteral("宋体"));
    QCOMPARE(memo->text, QStringLiteral("客户 名称"));
    // Written back as clean UTF-8 that reads the same.
    TReportTemplate again = TReportTemplate::Load(t.Save());
    QCOMPARE(FindObject(again, QStringLiteral("X"))->font.family, QStringLiteral("宋体"));

    // The document is declared and encoded as GBK, but its Memo.UTF8 value is raw UTF-8 bytes.
    const QByteArray gbkDoc =
        QStringEncoder("GB18030").encode(QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"GBK\"?><TfrxReport><TfrxReportPage Name=\"页\">"
            "<TfrxMasterData Name=\"M\"><TfrxMemoView Name=\"X\" Memo.UTF8=\"")) +
        QStringLiteral("维修记录").toUtf8() + "\"/></TfrxMasterData></TfrxReportPage></TfrxReport>";
    TReportTemplate g = TReportTemplate::Load(gbkDoc);
    QCOMPARE(FindObject(g, QStringLiteral("X"))->text, QStringLiteral("维修记录"));
    QCOMPARE(g.Save(), gbkDoc); // unchanged, so the same bytes
}

void reporttemplateTest::FixtureModel()
{
    TReportTemplate t = TReportTemplate::Load(QByteArray(Fixture));
    QCOMPARE(t.pages.size(), size_t(1));
    TReportPage& page = t.pages[0];
    QCOMPARE(page.name, QStringLiteral("Page1"));
    // PaperWidth 297 and PaperHeight 210, with Orientation poLandscape.
    QCOMPARE(page.paperWidthMm, 297.0);
    QCOMPARE(page.paperHeightMm, 210.0);
    QVERIFY(page.landscape);
    // "12,5" in the file is read with a decimal comma and gives 12.5.
    QCOMPARE(page.leftMarginMm, 12.5);

    QStringList order;
    for (const TReportBand& b : page.bands)
        order << b.name;
    // The file order begins with PageFooter1, but the expected order follows ascending Top: 18.9,
    // 80, 120, 150, 165, 180, 210, 240, 270, 300, 330, 400 and 500.
    QCOMPARE(order, QStringList({"ReportTitle1", "PageHeader1", "GroupHeader1", "GroupHeader2",
                                 "Header1", "MasterData1", "DetailData1", "Footer1", "Child1",
                                 "GroupFooter2", "GroupFooter1", "ReportSummary1",
                                 "PageFooter1"}));

    // BarCode1 is the single object kind the model does not know; it is kept as Unknown rather
    // than dropped.
    QCOMPARE(t.unknownObjects, 1);
    const TReportObject* bar = FindObject(t, QStringLiteral("BarCode1"));
    QVERIFY(bar);
    QCOMPARE(bar->kind, TObjectKind::Unknown);

    const TReportObject* title = FindObject(t, QStringLiteral("Memo1"));
    // The entities &#38;, &lt; and &gt; in the Text attribute are decoded.
    QCOMPARE(title->text, QStringLiteral("[公司] 维修单 & 回访 <内部>"));
    QCOMPARE(title->font.family, QStringLiteral("黑体"));
    // Font.Height -21 is converted to points as 21 × 72 / 96 = 15.75, and Font.Style "1" means
    // bold.
    QCOMPARE(title->font.sizePt, 15.75);
    QVERIFY(title->font.bold);
    QCOMPARE(title->hAlign, THAlign::Center);
    QCOMPARE(title->left, 340.15748);

    // The character references &#13;&#10; become "\r\n" in the text.
    QCOMPARE(FindObject(t, QStringLiteral("Memo9"))->text,
             QStringLiteral("第 [Page#] 页\r\n共 [TotalPages#] 页"));
    const TReportObject* group = FindObject(t, QStringLiteral("Memo2"));
    // The text is read from the Memo.UTF8 child element when the object has no Text attribute.
    QCOMPARE(group->text, QStringLiteral("地区：[d.\"地区\"]"));
    QCOMPARE(group->font.sizePt, 10.5);
    QVERIFY(group->font.bold && group->font.italic && !group->font.underline);
    // The set form [ftLeft,ftTop] becomes the same side mask as the named flags.
    QCOMPARE(group->frame.sides, ftLeft | ftTop);
    // $00E0FFFF is read in BGR order, E0 blue, FF green and FF red, which gives QColor(0xff, 0xff,
    // 0xe0).
    QCOMPARE(group->fill, QColor(0xff, 0xff, 0xe0));
    QCOMPARE(FindObject(t, QStringLiteral("Memo10"))->text,
             QStringLiteral("合计：[SUM(<d.\"金额\">,MasterData1)]"));

    const TReportObject* amount = FindObject(t, QStringLiteral("Memo3"));
    QVERIFY(amount->stretch && amount->hideZeros);
    QCOMPARE(amount->format.kind, TDisplayFormat::Kind::Numeric);
    QCOMPARE(amount->format.formatStr, QStringLiteral("%2.2f"));
    // Frame.Typ "15" is taken as a number, and Frame.Width "0,5" uses a decimal comma.
    QCOMPARE(amount->frame.sides, 15);
    QCOMPARE(amount->frame.width, 0.5);
    QCOMPARE(amount->frame.color, QColor(0xa0, 0xa0, 0xa0)); // clBtnShadow

    const TReportObject* shape = FindObject(t, QStringLiteral("Shape1"));
    // skEllipse reads as shape 2, and Fill.BackColor clRed sets the fill.
    QCOMPARE(shape->shape, 2);
    QCOMPARE(shape->fill, QColor(Qt::red));
    QCOMPARE(FindObject(t, QStringLiteral("Line1"))->kind, TObjectKind::Line);

    const TReportBand* master = FindBand(page, QStringLiteral("MasterData1"));
    QCOMPARE(master->dataSet, QStringLiteral("d"));
    QVERIFY(master->stretch);
    QCOMPARE(FindBand(page, QStringLiteral("DetailData1"))->dataSet, QStringLiteral("dd"));
    const TReportBand* g1 = FindBand(page, QStringLiteral("GroupHeader1"));
    QCOMPARE(g1->condition, QStringLiteral("d.\"地区\""));
    // GroupHeader1 has no ReprintOnNewPage attribute, so the flag defaults to false; GroupHeader2
    // shows that the lowercase "true" is accepted.
    QVERIFY(g1->startNewPage && !g1->reprintOnNewPage);
    QVERIFY(FindBand(page, QStringLiteral("GroupHeader2"))->reprintOnNewPage);
    const TReportBand* footer = FindBand(page, QStringLiteral("PageFooter1"));
    // PrintOnFirstPage is written as False, and PrintOnLastPage is absent and defaults to true.
    QVERIFY(!footer->printOnFirstPage && footer->printOnLastPage);

    using TVars = std::vector<std::pair<QString, QString>>;
    // The item without a Value is not among the variables, and the values keep the quotes they
    // were stored with.
    QCOMPARE(t.variables, TVars({{"公司", "'澄岚仪器'"}, {"税率", "0.13"}}));
}

void reporttemplateTest::BandLinks()
{
    TReportTemplate t = TReportTemplate::Load(QByteArray(Fixture));
    const TReportPage& p = t.pages[0];
    auto at = [&](const char* name) { return BandIndex(p, QString::fromLatin1(name)); };
    // Copies the named band out of the page by its index; at() gives -2 for an unknown name.
    auto band = [&](const char* name) { return p.bands[size_t(at(name))]; };

    const TReportBand master = band("MasterData1");
    // The groups enclosing the master band are listed outermost first.
    QCOMPARE(master.groups, std::vector<int>({at("GroupHeader1"), at("GroupHeader2")}));
    QCOMPARE(master.header, at("Header1"));
    QCOMPARE(master.footer, -1); // Footer1 lies under the detail band
    // The detail band is linked to its master, to its own footer and to its child band.
    QCOMPARE(master.details, std::vector<int>({at("DetailData1")}));

    const TReportBand detail = band("DetailData1");
    QCOMPARE(detail.master, at("MasterData1"));
    QCOMPARE(detail.footer, at("Footer1"));
    QCOMPARE(detail.child, at("Child1"));
    // Header and footer bands point back at the data band they belong to.
    QCOMPARE(band("Footer1").dataBand, at("DetailData1"));
    QCOMPARE(band("Header1").dataBand, at("MasterData1"));

    // Footers close the groups innermost first.
    QCOMPARE(band("GroupHeader2").groupFooter, at("GroupFooter2"));
    QCOMPARE(band("GroupHeader1").groupFooter, at("GroupFooter1"));
    QCOMPARE(band("GroupFooter1").groupHeader, at("GroupHeader1"));
    QCOMPARE(band("GroupFooter2").dataBand, at("MasterData1"));
    QCOMPARE(band("GroupHeader1").dataBand, at("MasterData1"));
    // -1 means there is no link.
    QCOMPARE(band("ReportTitle1").child, -1);
}

void reporttemplateTest::ValueForms_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    // Each row names the attribute text, the field to read, and the expected value.
    QTest::newRow("decimal comma") << "Left=\"12,5\"" << "left" << QVariant(12.5);
    QTest::newRow("decimal point") << "Width=\"718.1107\"" << "width" << QVariant(718.1107);
    // A value that does not parse as a number reads as 0.
    QTest::newRow("garbage number") << "Top=\"abc\"" << "top" << QVariant(0.0);
    // Font.Height is converted from pixels at 96 dpi: -16 gives 16 × 0.75 = 12, and 12 gives 9.
    QTest::newRow("font height negative") << "Font.Height=\"-16\"" << "size" << QVariant(12.0);
    QTest::newRow("font height positive") << "Font.Height=\"12\"" << "size" << QVariant(9.0);
    // When both are present, Font.Size is used and Font.Height is ignored.
    QTest::newRow("font size wins") << "Font.Size=\"11\" Font.Height=\"-40\"" << "size"
                                    << QVariant(11.0);
    // The style bits are 1 bold, 2 italic, 4 underline and 8 strike-out, so 13 is 1 + 4 + 8. The
    // set form below gives 4 + 8 = 12 and tolerates a blank after the comma.
    QTest::newRow("style number") << "Font.Style=\"13\"" << "style" << QVariant(13);
    QTest::newRow("style set") << "Font.Style=\"[fsUnderline, fsStrikeOut]\"" << "style"
                               << QVariant(12);
    QTest::newRow("style empty set") << "Font.Style=\"[]\"" << "style" << QVariant(0);
    // The set and numeric forms of Frame.Typ land in the same side mask.
    QTest::newRow("frame set") << "Frame.Typ=\"[ftRight,ftBottom]\"" << "frame" << QVariant(10);
    QTest::newRow("frame number") << "Frame.Typ=\"5\"" << "frame" << QVariant(5);
    // Plain numbers are in BGR order: 255 is red, and $00FF8000 is blue FF, green 80, red 00.
    QTest::newRow("colour decimal BGR") << "Font.Color=\"255\"" << "color"
                                        << QVariant(QColor(255, 0, 0));
    QTest::newRow("colour hex BGR") << "Font.Color=\"$00FF8000\"" << "color"
                                    << QVariant(QColor(0, 0x80, 0xff));
    // Colour names match in any case.
    QTest::newRow("colour name") << "Font.Color=\"clNavy\"" << "color"
                                 << QVariant(QColor(0, 0, 0x80));
    QTest::newRow("colour name any case") << "Font.Color=\"CLMAROON\"" << "color"
                                          << QVariant(QColor(0x80, 0, 0));
    // System colours written as a negative decimal or in $80 hex are resolved to fixed RGB values.
    QTest::newRow("clWindowText negative") << "Font.Color=\"-2147483640\"" << "color"
                                           << QVariant(QColor(Qt::black));
    QTest::newRow("clWindow hex") << "Font.Color=\"$80000005\"" << "color"
                                  << QVariant(QColor(Qt::white));
    QTest::newRow("clHighlight") << "Font.Color=\"clHighlight\"" << "color"
                                 << QVariant(QColor(0x00, 0x78, 0xd7));
    QTest::newRow("clBtnFace number") << "Font.Color=\"-2147483633\"" << "color"
                                      << QVariant(QColor(0xf0, 0xf0, 0xf0));
    // Both the number and clNone read as no fill, which is an invalid QColor, the same as an
    // absent Color attribute.
    QTest::newRow("fill none") << "Color=\"536870911\"" << "fill" << QVariant(QColor());
    QTest::newRow("fill clNone") << "Color=\"clNone\"" << "fill" << QVariant(QColor());
    QTest::newRow("fill silver") << "Color=\"clSilver\"" << "fill"
                                 << QVariant(QColor(0xc0, 0xc0, 0xc0));
    QTest::newRow("fill missing") << "" << "fill" << QVariant(QColor());
    // Without a WordWrap attribute, word wrap is on; "FALSE" turns it off in any case.
    QTest::newRow("word wrap default") << "" << "wordWrap" << QVariant(true);
    QTest::newRow("word wrap false any case") << "WordWrap=\"FALSE\"" << "wordWrap"
                                              << QVariant(false);
    // The alignment enums are compared as integers: vaBottom is 2 and haBlock is 3.
    QTest::newRow("valign") << "VAlign=\"vaBottom\"" << "valign" << QVariant(2);
    QTest::newRow("halign block") << "HAlign=\"haBlock\"" << "halign" << QVariant(3);
    QTest::newRow("stretch max height") << "StretchMode=\"smMaxHeight\"" << "stretch"
                                        << QVariant(true);
    QTest::newRow("no stretch") << "StretchMode=\"smDontStretch\"" << "stretch"
                                << QVariant(false);
    // A Text attribute is preferred over Memo.UTF8.
    QTest::newRow("text over Memo.UTF8") << "Text=\"a\" Memo.UTF8=\"b\"" << "text"
                                         << QVariant(QStringLiteral("a"));
    // A lone &#10; in Memo.Text is read as "\r\n".
    QTest::newRow("Memo.Text") << "Memo.Text=\"c&#10;d\"" << "text"
                               << QVariant(QStringLiteral("c\r\nd"));
    QTest::newRow("date format") << "DisplayFormat.Kind=\"fkDateTime\"" << "kind"
                                 << QVariant(int(TDisplayFormat::Kind::DateTime));
}

void reporttemplateTest::ValueForms()
{
    QFETCH(QString, attributes);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    const TReportObject o = ReadMemo(attributes);
    // The four flags are packed into the same bit values that the style rows use, so one integer
    // covers all of them.
    const int style = (o.font.bold ? 1 : 0) | (o.font.italic ? 2 : 0) | (o.font.underline ? 4 : 0)
                      | (o.font.strikeOut ? 8 : 0);
    const QHash<QString, QVariant> actual = {
        {"left", o.left}, {"width", o.width}, {"top", o.top}, {"size", o.font.sizePt},
        {"style", style}, {"frame", o.frame.sides}, {"color", o.font.color}, {"fill", o.fill},
        {"wordWrap", o.wordWrap}, {"valign", int(o.vAlign)}, {"halign", int(o.hAlign)},
        {"stretch", o.stretch}, {"text", o.text}, {"kind", int(o.format.kind)}};
    QVERIFY(actual.contains(field));
    // Colours are compared by validity and then by name(), which compares only the RGB value,
    // whereas QColor's == also compares the colour spec.
    if (expected.typeId() == QMetaType::QColor) {
        const QColor want = expected.value<QColor>();
        const QColor got = actual[field].value<QColor>();
        QCOMPARE(got.isValid(), want.isValid());
        if (want.isValid())
            QCOMPARE(got.name(), want.name());
    } else {
        QCOMPARE(actual[field], expected);
    }
}

void reporttemplateTest::ChangeWritesOnlyThatValue_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("line");

    // Each row gives the edit to make and a text that the single changed line must contain. 15.25
    // is written back in the comma form the file used.
    QTest::newRow("margin keeps the decimal comma")
        << "margin" << "PaperSize=\"9\" Orientation=\"poLandscape\" LeftMargin=\"15,25\"";
    QTest::newRow("memo text attribute") << "text" << "HAlign=\"haRight\" Text=\"第 [Page#] 页\"";
    // Text held in an element is rewritten in that element, with <, > and & escaped.
    QTest::newRow("memo text element")
        << "element" << "<Memo.UTF8>客户 &lt;A&gt; &amp; B</Memo.UTF8>";
    // Clearing bold from [fsBold,fsItalic] keeps the set form and leaves [fsItalic].
    QTest::newRow("style set form kept") << "style" << "Font.Style=\"[fsItalic]\"";
    // The shape's fill is written to Fill.BackColor as a decimal BGR value: green (0, 255, 0) is
    // 0x00FF00, which is 65280.
    QTest::newRow("colour") << "fill" << "Fill.BackColor=\"65280\"";
    // Memo10 has no WordWrap attribute, so turning it off appends WordWrap="False" to that
    // element's line.
    QTest::newRow("new attribute appended") << "wrap" << "WordWrap=\"False\"";
    // The band's data set is written back to DataSetName, the attribute it was read from, and
    // DataSet is left alone.
    QTest::newRow("data set name written where read") << "dataset" << "DataSetName=\"orders\"";
}

void reporttemplateTest::ChangeWritesOnlyThatValue()
{
    QFETCH(QString, change);
    QFETCH(QString, line);
    const QByteArray before(Fixture);
    TReportTemplate t = TReportTemplate::Load(before);
    if (change == QLatin1String("margin"))
        t.pages[0].leftMarginMm = 15.25;
    else if (change == QLatin1String("text"))
        FindObject(t, QStringLiteral("Memo9"))->text = QStringLiteral("第 [Page#] 页");
    else if (change == QLatin1String("element"))
        FindObject(t, QStringLiteral("Memo2"))->text = QStringLiteral("客户 <A> & B");
    else if (change == QLatin1String("style")) {
        FindObject(t, QStringLiteral("Memo2"))->font.bold = false;
    } else if (change == QLatin1String("fill"))
        FindObject(t, QStringLiteral("Shape1"))->fill = QColor(0, 255, 0);
    else if (change == QLatin1String("wrap"))
        FindObject(t, QStringLiteral("Memo10"))->wordWrap = false;
    else if (change == QLatin1String("dataset"))
        FindBand(t.pages[0], QStringLiteral("MasterData1"))->dataSet = QStringLiteral("orders");
    const QByteArray after = t.Save();
    const QStringList changed = ChangedLines(before, after);
    // Exactly one line may differ from the fixture.
    QCOMPARE(changed.size(), 1);
    QVERIFY2(changed[0].contains(line), qPrintable(changed[0]));

    // What was written reads back as the model had it.
    TReportTemplate again = TReportTemplate::Load(after);
    // The edited output is itself stable: reloading and saving it changes nothing.
    QCOMPARE(again.Save(), after);
    if (change == QLatin1String("element"))
        QCOMPARE(FindObject(again, QStringLiteral("Memo2"))->text, QStringLiteral("客户 <A> & B"));
}

void reporttemplateTest::NewBandsAndObjectsReadBack()
{
    TReportTemplate t;
    TReportBand band;
    band.kind = TBandKind::MasterData;
    band.name = QStringLiteral("MasterData1");
    band.top = 40;
    band.height = 20;
    band.dataSet = QStringLiteral("工单");
    TReportObject memo;
    memo.kind = TObjectKind::Memo;
    memo.name = QStringLiteral("Memo1");
    memo.width = 100.5;
    memo.height = 18;
    memo.text = QStringLiteral("[工单.\"编号\"]\r\n第二行 \"引号\"");
    memo.font.family = QStringLiteral("黑体");
    memo.font.sizePt = 12;
    memo.font.bold = true;
    memo.frame.sides = ftBottom;
    memo.fill = QColor(Qt::yellow);
    band.objects.push_back(memo);
    TReportBand child;
    child.kind = TBandKind::Child;
    child.name = QStringLiteral("Child1");
    child.top = 80;
    child.height = 10;
    // 1 is the index Child1 will have once it is pushed after this band.
    band.child = 1;
    t.pages[0].bands.push_back(std::move(band));
    t.pages[0].bands.push_back(std::move(child));

    // The bands are added to the default template's single page, saved, and read back.
    const QByteArray saved = t.Save();
    TReportTemplate back = TReportTemplate::Load(saved);
    QCOMPARE(back.pages[0].bands.size(), size_t(2));
    const TReportBand& b = back.pages[0].bands[0];
    QCOMPARE(b.kind, TBandKind::MasterData);
    QCOMPARE(b.dataSet, QStringLiteral("工单"));
    QCOMPARE(b.child, 1);
    const TReportObject& o = b.objects.at(0);
    QCOMPARE(o.text, memo.text);
    QCOMPARE(o.width, 100.5);
    QCOMPARE(o.font.family, QStringLiteral("黑体"));
    QCOMPARE(o.font.sizePt, 12.0);
    QVERIFY(o.font.bold);
    QCOMPARE(o.frame.sides, int(ftBottom));
    QCOMPARE(o.fill, QColor(Qt::yellow));
    // A template written from scratch saves to the same bytes again once it has been reloaded.
    QCOMPARE(back.Save(), saved);
}

void reporttemplateTest::EmptyTemplate()
{
    TReportTemplate t;
    QCOMPARE(t.pages.size(), size_t(1));
    QCOMPARE(t.pages[0].name, QStringLiteral("Page1"));
    // The default page is A4 portrait, 210 by 297 mm.
    QCOMPARE(t.pages[0].paperWidthMm, 210.0);
    QCOMPARE(t.pages[0].paperHeightMm, 297.0);
    QVERIFY(!t.pages[0].landscape);
    QVERIFY(t.pages[0].bands.empty());
    TReportTemplate back = TReportTemplate::Load(t.Save());
    QCOMPARE(back.pages.size(), size_t(1));
    // The default 10 mm margin survives a save and reload.
    QCOMPARE(back.pages[0].leftMarginMm, 10.0);
}

void reporttemplateTest::PictureFoundInsideHex()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // A class-name header before the image bytes, as the Windows designer writes it.
    const QByteArray hex = (QByteArray("\x0ATPNGObject", 11) + png).toHex().toUpper();
    const QByteArray xml = "<TfrxReport><TfrxReportPage><TfrxMasterData>"
                           "<TfrxPictureView Name=\"P\" KeepAspectRatio=\"False\""
                           " Picture.PropData=\""
                           + hex + "\"/></TfrxMasterData></TfrxReportPage></TfrxReport>";
    TReportTemplate t = TReportTemplate::Load(xml);
    const TReportObject& p = t.pages[0].bands[0].objects[0];
    QCOMPARE(p.kind, TObjectKind::Picture);
    QCOMPARE(p.picture.size(), QSize(3, 2));
    QCOMPARE(p.picture.pixelColor(1, 1), QColor(10, 200, 30));
    QVERIFY(!p.keepAspectRatio);
    // Loading the picture must not change how its hex value is written back.
    QCOMPARE(t.Save(), xml);
}

void reporttemplateTest::MalformedRaises_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("hint");
    // The hint is a text the message must contain. An empty hint matches any message, so those
    // rows check only the prefix.
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("not XML") << QByteArray("PK\x03\x04 binary") << QString();
    QTest::newRow("wrong root") << QByteArray("<Report><Page/></Report>") << "Report";
    QTest::newRow("unclosed element") << QByteArray("<TfrxReport><TfrxReportPage>") << "第 1 行";
    QTest::newRow("mismatched tag")
        << QByteArray("<TfrxReport>\n<TfrxReportPage></TfrxPage></TfrxReport>") << "第 2 行";
    QTest::newRow("unquoted value") << QByteArray("<TfrxReport a=1/>") << QString();
    QTest::newRow("unterminated value") << QByteArray("<TfrxReport a=\"1/>") << QString();
    QTest::newRow("lt in value") << QByteArray("<TfrxReport a=\"<\"/>") << QString();
    QTest::newRow("two roots") << QByteArray("<TfrxReport/><TfrxReport/>") << QString();
    QTest::newRow("duplicate attribute") << QByteArray("<TfrxReport a=\"1\" a=\"2\"/>")
                                         << QString();
    QTest::newRow("open comment") << QByteArray("<TfrxReport><!-- x</TfrxReport>") << QString();
    QTest::newRow("no page") << QByteArray("<TfrxReport></TfrxReport>") << QString();
    QTest::newRow("bad UTF-8 declared")
        << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport a=\"\xff\xfe\"/>")
        << QString();
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    // A nesting of 100000 elements must be refused with a message containing "256".
    QTest::newRow("deep nesting") << "<TfrxReport>" + deep << "256";
}

void reporttemplateTest::MalformedRaises()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, hint);
    // Only EError is caught, so any other exception, or none at all, fails the row.
    try {
        TReportTemplate::Load(bytes);
        QFAIL("no error raised");
    } catch (const EError& e) {
        QVERIFY2(e.Message().startsWith(QStringLiteral("报表模板无法读取")),
                 qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(hint), qPrintable(e.Message()));
    }
}

void reporttemplateTest::TreeEditing()
{
    TFr3Document doc = TFr3Document::Parse(
        "<r>\n  <a x='1' Y=\"&#13;&#10;\"/>\n</r>");
    TFr3Node* root = doc.Root();
    // Element and attribute names are matched without regard to case: "A" finds <a>, and "y" reads
    // Y.
    TFr3Node* a = root->FirstElement(QStringLiteral("A"));
    QVERIFY(a);
    // The character references in Y decode to "\r\n".
    QCOMPARE(a->Attribute(QStringLiteral("y")), QStringLiteral("\r\n"));
    QCOMPARE(a->Parent(), root);
    a->SetAttribute(QStringLiteral("X"), QStringLiteral("1")); // same value: stored form kept
    // A new attribute is appended with double quotes, and its quote, <, >, & and tab are escaped,
    // as the expected bytes show.
    a->SetAttribute(QStringLiteral("z"), QStringLiteral("a\"b<c>&\td"));
    QCOMPARE(a->Attribute(QStringLiteral("z")), QStringLiteral("a\"b<c>&\td"));
    QVERIFY(a->RemoveAttribute(QStringLiteral("y")));
    // The new element is indented like its sibling and followed by a newline. Its "\r\n" is
    // written as &#13; followed by a raw newline.
    TFr3Node* b = root->AddElement(TFr3Node::NewElement(QStringLiteral("b")));
    b->SetText(QStringLiteral("1 < 2\r\n"));
    // The existing attribute keeps its single quotes, and the removed Y attribute is gone.
    QCOMPARE(doc.Serialize(),
             QByteArray("<r>\n  <a x='1' z=\"a&quot;b&lt;c&gt;&amp;&#9;d\"/>\n"
                        "  <b>1 &lt; 2&#13;\n</b>\n</r>"));
    // Parsing the output gives back the text with its "\r\n".
    QCOMPARE(TFr3Document::Parse(doc.Serialize()).Root()->Elements().at(1)->Text(),
             QStringLiteral("1 < 2\r\n"));
    // RemoveChild hands ownership to the caller and clears the node's parent.
    std::unique_ptr<TFr3Node> removed = root->RemoveChild(a);
    QVERIFY(removed && !removed->Parent());
    QCOMPARE(root->Elements().size(), size_t(1));

    // A character the document's encoding cannot hold is refused, not written as "?". GBK
    // documents are written as GB18030, which holds every character, so Latin-1 shows it.
    TFr3Document latin = TFr3Document::Parse(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xe9\"/>");
    // The byte E9 is decoded as ISO-8859-1.
    QCOMPARE(latin.Root()->Attribute(QStringLiteral("a")), QStringLiteral("é"));
    latin.Root()->SetAttribute(QStringLiteral("a"), QStringLiteral("中"));
    QVERIFY_THROWS_EXCEPTION(EError, latin.Serialize());
}

void reporttemplateTest::FontMapping_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QStringList>("choices"); // installed candidates, best first
    // Each row gives a family as a report names it, and the installed families it may map to, best
    // first.
    const QString ming = QStringLiteral("AR PL UMing CN");
    const QString zenHei = QStringLiteral("WenQuanYi Zen Hei");
    QTest::newRow("宋体") << "宋体" << QStringList{ming, "Noto Serif CJK SC"};
    QTest::newRow("SimSun") << "simsun" << QStringList{ming, "Noto Serif CJK SC"};
    QTest::newRow("黑体") << "黑体" << QStringList{zenHei, "Noto Sans CJK SC"};
    QTest::newRow("微软雅黑") << "微软雅黑" << QStringList{zenHei, "Noto Sans CJK SC"};
    QTest::newRow("楷体_GB2312") << "楷体_GB2312" << QStringList{"AR PL UKai CN", ming};
    QTest::newRow("Arial") << "Arial" << QStringList{"Liberation Sans", "DejaVu Sans"};
    QTest::newRow("Courier New") << "Courier New" << QStringList{"Liberation Mono"};
    QTest::newRow("unknown") << "某某字体" << QStringList{zenHei, "Noto Sans CJK SC"};
    QTest::newRow("installed kept") << "DejaVu Sans" << QStringList{"DejaVu Sans"};
}

void reporttemplateTest::FontMapping()
{
    QFETCH(QString, family);
    QFETCH(QStringList, choices);
    const QStringList installed = QFontDatabase::families();
    QString expected;
    // The expected family is the first candidate actually installed here. When none of them is
    // installed, the row is skipped rather than failed.
    for (const QString& c : choices) {
        if (installed.contains(c)) {
            expected = c;
            break;
        }
    }
    if (expected.isEmpty())
        QSKIP("none of the expected families is installed here");
    QCOMPARE(FontMap::InstalledFamily(family), expected);
    // A family counts as substituted exactly when it is not installed under any case.
    QCOMPARE(FontMap::IsSubstituted(family), !installed.contains(family, Qt::CaseInsensitive));

    TFontDef def;
    def.family = family;
    def.sizePt = 10.5;
    def.bold = true;
    def.strikeOut = true;
    // ReportFont uses the mapped family and keeps the size and style flags, with hinting and
    // kerning turned off.
    const QFont font = FontMap::ReportFont(def);
    QCOMPARE(font.family(), expected);
    QCOMPARE(font.pointSizeF(), 10.5);
    QVERIFY(font.bold() && font.strikeOut() && !font.italic() && !font.underline());
    QCOMPARE(font.hintingPreference(), QFont::PreferNoHinting);
    QVERIFY(!font.kerning());
}

QTEST_MAIN(reporttemplateTest)
#include "tst_reporttemplate.moc"
