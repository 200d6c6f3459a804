/*
 * Exercises the report engine by building small in-memory data sets and template XML, preparing
 * them, and checking the drawing ops it records page by page. Memo, Band and Template compose the
 * template text. Prepare loads it, runs TReportEngine to completion and takes the result. Texts
 * and AllTexts read back only text ops, with page marks resolved. Other tests check positions and
 * sizes of ops and render a page to pixels. Further tests export to RTF and PDF, and run the
 * bundled templates over generated rows from Rows.
 */
#include "data/dataset.h"
#include "data/errors.h"
#include "reports/pagerenderer.h"
#include "reports/preparedreport.h"
#include "reports/reportengine.h"
#include "reports/reportexport.h"
#include "reports/reporttemplate.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <memory>

// The engine over small record sets: page breaks, groups, details, totals per group, page and
// report, page numbers, growing memos, and the messages of templates that cannot be prepared.
class TstReportEngine : public QObject
{
    Q_OBJECT
private slots:
    // Registers the resource compiled under the name schema, so that its ':/' paths can be opened
    // by the tests that follow.
    void initTestCase() { Q_INIT_RESOURCE(schema); }
    void groupsPagesAndTotals();
    void detailRowsFollowTheirMaster();
    void growingMemoPushesTheNextBand();
    void bandStartingNewPageAndTallBand();
    void groupKeptTogether();
    void variablesAndSystemValues();
    // A _data slot supplies rows for the slot of the same name without the suffix, which then runs
    // once per row.
    void errorsNameTemplateObjectAndExpression_data();
    void errorsNameTemplateObjectAndExpression();
    void stepsCanBeCancelled();
    void shapesAndPicturesPrintAsDesigned();
    void suppliedClientListToPdf();
    void suppliedTemplatesPrepare_data();
    void suppliedTemplatesPrepare();
};

namespace {

// An in-memory data set: fields "Name" (text), "Qty" (integer) and "Fixman" (text), or any.
std::unique_ptr<TDataSet> MakeData(const QStringList& fields, const QList<QVariantList>& rows)
{
    auto ds = std::make_unique<TDataSet>();
    for (const QString& f : fields) {
        // The kind comes from the field name alone. Qty, Id and ClientId load as integers, Price
        // as a float, and any other name as text, so a caller picks a type by naming the column.
        const bool number = f == "Qty" || f == "Id" || f == "ClientId" || f == "Price";
        ds->AddField(number ? (f == "Price" ? TFieldKind::Float : TFieldKind::Integer) : TFieldKind::String,
                     f, f, true, 0);
    }
    ds->BeginLoad();
    // Rows are loaded column by column. QList::value gives an invalid QVariant where a row is
    // shorter than the field list, so a missing cell loads as empty instead of reading past the
    // row.
    for (const QVariantList& row : rows)
        for (int c = 0; c < fields.size(); ++c)
            ds->LoadColumn(c).AppendVariant(row.value(c));
    // EndLoad is told the row count; each column received exactly that many values in the loop
    // above.
    ds->EndLoad(int(rows.size()));
    return ds;
}

// Builds one memo element. The extra attributes go before Text so callers can add stretch modes or
// frames.
QString Memo(const QString& name, double left, double top, double width, double height, const QString& text,
             const QString& extra = {})
{
    // The text is escaped for an XML attribute and each newline becomes a CR LF character
    // reference. XML attribute parsing would otherwise normalise a raw newline to a space and lose
    // the line break.
    QString escaped = text.toHtmlEscaped();
    escaped.replace("\n", "&#13;&#10;");
    return QStringLiteral(R"(<TfrxMemoView Name="%1" Left="%2" Top="%3" Width="%4" Height="%5" Font.Name="Arial" Font.Height="-13" %6 Text="%7"/>)")
        .arg(name).arg(left).arg(top).arg(width).arg(height).arg(extra, escaped);
}

QString Band(const QString& cls, const QString& name, double top, double height, const QString& attrs,
             const QString& objects)
{
    // Each band is 718 px wide. attrs carries band settings such as DataSet, Condition or Child,
    // and objects is the memo XML nested inside the band.
    return QStringLiteral(R"(<%1 Name="%2" Top="%3" Height="%4" Width="718" %5>%6</%1>)")
        .arg(cls, name).arg(top).arg(height).arg(attrs, objects);
}

// A page 100 mm high with 10 mm margins: about 300 px for bands.
QByteArray Template(const QString& bands, double heightMm = 100)
{
    // The page height in millimetres fills %1 and the bands fill %2. The width and the four 10 mm
    // margins are the same for every test.
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="3.0"><TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="%1" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">%2</TfrxReportPage></TfrxReport>)")
        .arg(heightMm)
        .arg(bands)
        .toUtf8();
}

// The texts of one page in their order on the page, page marks resolved.
QStringList Texts(const TPreparedReport& report, int page)
{
    QStringList texts;
    // Only text ops are collected. Page marks are resolved with a 1-based page number and the
    // final page count, so [Page#] on the first page becomes 1.
    for (const TDrawOp& op : report.pages[size_t(page)].ops)
        if (op.kind == TDrawOp::Kind::Text)
            texts << ResolvePageMarks(op.text, page + 1, report.PageCount());
    return texts;
}

QStringList AllTexts(const TPreparedReport& report)
{
    QStringList texts;
    // Pages are joined in order, so a text's index follows its page first and then its position on
    // that page.
    for (int p = 0; p < report.PageCount(); ++p)
        texts += Texts(report, p);
    return texts;
}

TPreparedReport Prepare(const QByteArray& bytes, std::vector<TReportData> data,
                        std::vector<std::pair<QString, QString>> variables = {})
{
    const TReportTemplate report = TReportTemplate::Load(bytes);
    // The engine is given the name 测试报表, which the error test expects to find in every message.
    TReportEngine engine(report, std::move(data), std::move(variables), QStringLiteral("测试报表"));
    // PrepareAll runs preparation to the end before the result is moved out of the engine.
    engine.PrepareAll();
    return engine.TakeResult();
}

} // namespace

void TstReportEngine::groupsPagesAndTotals()
{
    // Three installers with 7, 1 and 12 rows of growing quantities: enough rows for three pages.
    QList<QVariantList> rows;
    int qty = 0;
    // Quantities run from 1 to 20 across all rows in order: 张工 gets 1 to 7, 李工 gets 8 and 王工 gets
    // 9 to 20.
    for (const auto& [man, n] : std::vector<std::pair<QString, int>>{{"张工", 7}, {"李工", 1}, {"王工", 12}})
        for (int i = 0; i < n; ++i)
            rows << QVariantList{QString("%1-%2").arg(man).arg(i + 1), ++qty, man};
    const auto d = MakeData({"Name", "Qty", "Fixman"}, rows);
    const QByteArray bytes = Template(
        Band("TfrxReportTitle", "ReportTitle1", 0, 20, "", Memo("T", 0, 0, 300, 20, "标题")) +
        Band("TfrxPageHeader", "PageHeader1", 30, 20, "", Memo("PH", 0, 0, 300, 20, "页头 [Page#]/[TotalPages#]")) +
        Band("TfrxGroupHeader", "GroupHeader1", 60, 20, R"(Condition="d.&#34;Fixman&#34;")",
             Memo("GH", 0, 0, 300, 20, "组 [d.\"Fixman\"]")) +
        Band("TfrxMasterData", "MasterData1", 90, 20, R"(DataSet="d")",
             Memo("Row", 0, 0, 300, 20, "[Line#] [d.\"Name\"] [d.\"Qty\"]")) +
        Band("TfrxGroupFooter", "GroupFooter1", 120, 20, "",
             Memo("GF", 0, 0, 400, 20, "组计 [d.\"Fixman\"] [COUNT(MasterData1)] [SUM(<d.\"Qty\">,MasterData1)]")) +
        Band("TfrxReportSummary", "ReportSummary1", 150, 20, "",
             Memo("S", 0, 0, 300, 20, "总计 [SUM(<d.\"Qty\">,MasterData1)] [MAX(<d.\"Qty\">,MasterData1)]")) +
        Band("TfrxPageFooter", "PageFooter1", 180, 20, "",
             Memo("PF", 0, 0, 300, 20, "页计 [SUM(<d.\"Qty\">,MasterData1)] 第 [Page#] 页 / 共 [TotalPages#] 页")));
    // Only a data set named d is supplied, matching the d. prefix that every expression uses.
    const TPreparedReport report = Prepare(bytes, {{"d", d.get()}});
    QVERIFY(report.complete);
    QVERIFY2(report.PageCount() >= 3, qPrintable(QString::number(report.PageCount())));
    const QStringList all = AllTexts(report);
    QCOMPARE(all.first(), QString("标题"));
    // Totals per group: the footer sees the group's last row, not the next group's first.
    QVERIFY(all.contains("组计 张工 7 28"));
    QVERIFY(all.contains("组计 李工 1 8"));
    QVERIFY(all.contains("组计 王工 12 174"));
    // 210 is the sum of 1..20 and 20 is the largest quantity.
    QVERIFY(all.contains("总计 210 20"));
    // Three installers give exactly three headers, so a header is not printed again on a page that
    // its group continues onto.
    QCOMPARE(all.filter(QRegularExpression("^组 ")).size(), 3);
    // The line number counts within each group.
    QVERIFY(all.contains("12 王工-12 20"));
    QVERIFY(all.contains("1 李工-1 8"));
    // Totals per page: each page's footer adds exactly the rows printed on that page.
    int seen = 0;
    for (int p = 0; p < report.PageCount(); ++p) {
        const QStringList texts = Texts(report, p);
        int sum = 0;
        for (const QString& t : texts) {
            // The pattern matches only detail rows of the form "line name qty". Headers and
            // footers start with non-digits and are skipped, so sum is the quantity printed on
            // this page.
            const QRegularExpressionMatch m = QRegularExpression("^\\d+ \\S+ (\\d+)$").match(t);
            if (m.hasMatch())
                sum += m.captured(1).toInt();
        }
        seen += sum;
        // The expected footer combines this page's sum and 1-based number, which shows that the
        // page total restarts on each page.
        const QString footer = QString("页计 %1 第 %2 页 / 共 %3 页").arg(sum).arg(p + 1).arg(report.PageCount());
        QVERIFY2(texts.contains(footer), qPrintable(footer + " | " + texts.join(" | ")));
        QVERIFY(texts.contains(QString("页头 %1/%2").arg(p + 1).arg(report.PageCount())));
        // Nothing is printed over the page footer.
        double footerTop = 1e9, lowest = 0;
        for (const TDrawOp& op : report.pages[size_t(p)].ops) {
            if (op.kind != TDrawOp::Kind::Text)
                continue;
            if (op.text.startsWith("页计"))
                footerTop = op.y;
            else
                lowest = std::max(lowest, double(op.y + op.h));
        }
        QVERIFY2(lowest <= footerTop, qPrintable(QString("page %1").arg(p + 1)));
    }
    // Together the page totals must cover all 210 units, so no row is lost or printed twice across
    // a page break.
    QCOMPARE(seen, 210);
}

void TstReportEngine::detailRowsFollowTheirMaster()
{
    const auto c = MakeData({"Id", "Name"}, {{1, "甲公司"}, {2, "乙公司"}, {3, "丙公司"}});
    // Repairs ordered by client, one client without any.
    const auto l = MakeData({"ClientId", "Name"}, {{1, "修1a"}, {1, "修1b"}, {3, "修3a"}, {9, "孤儿"}});
    const QByteArray bytes = Template(
        Band("TfrxMasterData", "MasterData1", 0, 20, R"(DataSet="c")", Memo("M", 0, 0, 300, 20, "[c.\"Name\"]")) +
        Band("TfrxDetailData", "DetailData1", 30, 20, R"(DataSet="l")", Memo("D", 0, 0, 300, 20, "  [l.\"Name\"]")) +
        Band("TfrxFooter", "Footer1", 60, 20, "", Memo("F", 0, 0, 300, 20, "小计 [COUNT(DetailData1)]")),
        297);
    // The last three values link l to c: the detail rows are those whose ClientId equals the
    // current master's Id.
    const TPreparedReport report = Prepare(bytes, {{"c", c.get()}, {"l", l.get(), "c", "Id", "ClientId"}});
    // 乙公司 prints with neither detail rows nor a footer. The footer count restarts for each master:
    // 2 for 甲公司 and 1 for 丙公司.
    const QStringList expected{"甲公司", "  修1a", "  修1b", "小计 2", "乙公司", "丙公司", "  修3a", "小计 1"};
    QCOMPARE(AllTexts(report), expected);

    // A child band follows each printing of the band that names it.
    const QByteArray withChild = Template(
        Band("TfrxMasterData", "MasterData1", 0, 20, R"(DataSet="c" Child="Child1")",
             Memo("M", 0, 0, 300, 20, "[c.\"Name\"]")) +
            Band("TfrxChild", "Child1", 30, 20, "", Memo("C", 0, 0, 300, 20, "附")),
        297);
    // No detail set is passed here. Child1 prints once after each of the three master rows.
    QCOMPARE(AllTexts(Prepare(withChild, {{"c", c.get()}})),
             (QStringList{"甲公司", "附", "乙公司", "附", "丙公司", "附"}));
}

void TstReportEngine::growingMemoPushesTheNextBand()
{
    // The repeated text is far wider than the 200 px memo, so it must wrap onto several lines.
    const QString longText = QString("很长的故障描述").repeated(30);
    const auto d = MakeData({"Name"}, {{longText}, {"短"}});
    const QByteArray bytes = Template(
        Band("TfrxMasterData", "MasterData1", 0, 20, R"(DataSet="d" Stretched="True")",
             Memo("M", 0, 0, 200, 20, "[d.\"Name\"]", R"(StretchMode="smActualHeight" Frame.Typ="15")") +
                 Memo("N", 200, 0, 100, 20, "旁边", R"(StretchMode="smMaxHeight" Frame.Typ="15")") +
                 Memo("K", 300, 0, 100, 20, "不长", R"(Frame.Typ="15")")),
        297);
    const TPreparedReport report = Prepare(bytes, {{"d", d.get()}});
    const auto& ops = report.pages[0].ops;
    std::vector<const TDrawOp*> texts;
    for (const TDrawOp& op : ops)
        if (op.kind == TDrawOp::Kind::Text)
            texts.push_back(&op);
    // Two rows of three memos give six text ops, ordered row by row and then memo by memo within a
    // row.
    QCOMPARE(texts.size(), size_t(6));
    QVERIFY(texts[0]->text.count('\n') >= 3); // broken into lines
    // Wrapping only inserts line breaks; removing them gives back the original text unchanged.
    QVERIFY(QString(texts[0]->text).remove('\n') == longText);
    // The second row starts below the grown first one.
    QVERIFY2(texts[3]->y >= texts[0]->y + texts[0]->h, qPrintable(QString::number(texts[3]->y)));
    // The frames of the row line up: a growing neighbour fills the band; a fixed one keeps its size.
    std::vector<const TDrawOp*> frames;
    for (const TDrawOp& op : ops)
        if (op.kind == TDrawOp::Kind::Frame)
            frames.push_back(&op);
    QVERIFY(frames.size() >= 3);
    // Frames follow memo order. M grows to fit its text, N with smMaxHeight takes the same grown
    // height, and K without a stretch mode keeps its designed 20.
    QCOMPARE(frames[0]->h, frames[1]->h);
    QCOMPARE(frames[2]->h, 20.0f);

    // An object under a growing memo moves down with it instead of being printed over.
    const QByteArray below = Template(
        Band("TfrxMasterData", "MasterData1", 0, 50, R"(DataSet="d")",
             Memo("Top", 0, 0, 200, 20, "[d.\"Name\"]", R"(StretchMode="smActualHeight")") +
                 Memo("Under", 0, 25, 200, 20, "下面") + Memo("Beside", 250, 25, 100, 20, "旁边不动")),
        297);
    const TPreparedReport moved = Prepare(below, {{"d", d.get()}});
    std::map<QString, const TDrawOp*> byText;
    // Only the first op for each text is kept, so the lookups refer to the first data row, where
    // Top has grown.
    for (const TDrawOp& op : moved.pages[0].ops)
        if (op.kind == TDrawOp::Kind::Text && !byText.count(op.text))
            byText[op.text] = &op;
    // The page's first op is taken as the grown Top memo of the first row.
    const TDrawOp* grown = moved.pages[0].ops.data();
    // Under lies below Top in the design, so it is pushed down to at least Top's grown bottom
    // edge.
    QVERIFY(byText["下面"]->y >= grown->y + grown->h);
    // Beside starts at 250, past Top's right edge at 200, so it keeps its 25 px offset within the
    // band.
    QCOMPARE(byText["旁边不动"]->y, grown->y + 25);
}

void TstReportEngine::bandStartingNewPageAndTallBand()
{
    const auto d = MakeData({"Name"}, {{"一"}, {"二"}, {"三"}});
    // Each row on a page of its own, and a band taller than the page is printed, not looped on.
    const QByteArray bytes = Template(
        Band("TfrxMasterData", "MasterData1", 0, 20, R"(DataSet="d" StartNewPage="True")",
             Memo("M", 0, 0, 200, 20, "[d.\"Name\"]")) +
            Band("TfrxReportSummary", "ReportSummary1", 30, 2000, "", Memo("S", 0, 0, 200, 20, "完")));
    const TPreparedReport report = Prepare(bytes, {{"d", d.get()}});
    // Three rows, each starting a page, give three pages. The 2000 px summary fits no page; it is
    // placed on a fourth page and printed once, so preparation still ends.
    QCOMPARE(report.PageCount(), 4);
    QCOMPARE(Texts(report, 0), QStringList{"一"});
    QCOMPARE(Texts(report, 2), QStringList{"三"});
    QCOMPARE(Texts(report, 3), QStringList{"完"});
}

void TstReportEngine::groupKeptTogether()
{
    // Groups of 160 px on pages with about 300 px for bands: the second group would be split.
    QList<QVariantList> rows;
    for (const QString& man : {QString("甲"), QString("乙"), QString("丙")})
        for (int i = 0; i < 6; ++i)
            rows << QVariantList{QString("%1%2").arg(man).arg(i), 1, man};
    const auto d = MakeData({"Name", "Qty", "Fixman"}, rows);
    // Builds the same three bands with KeepTogether set as given, so the two runs differ in that
    // one attribute only.
    const auto bands = [](const QString& keep) {
        return Template(Band("TfrxGroupHeader", "GroupHeader1", 0, 20,
                             QString(R"(Condition="d.&#34;Fixman&#34;" KeepTogether="%1")").arg(keep),
                             Memo("GH", 0, 0, 300, 20, "头[d.\"Fixman\"]")) +
                        Band("TfrxMasterData", "MasterData1", 30, 20, R"(DataSet="d")",
                             Memo("Row", 0, 0, 300, 20, "[d.\"Name\"]")) +
                        Band("TfrxGroupFooter", "GroupFooter1", 60, 20, "",
                             Memo("GF", 0, 0, 300, 20, "尾[d.\"Fixman\"]")));
    };
    // Returns the 0-based page that holds a text, or -1 when no page has it.
    const auto pageOf = [](const TPreparedReport& report, const QString& text) {
        for (int p = 0; p < report.PageCount(); ++p)
            if (Texts(report, p).contains(text))
                return p;
        return -1;
    };
    const TPreparedReport split = Prepare(bands("False"), {{"d", d.get()}});
    // Each group takes 20 + 6×20 + 20 = 160 px. 乙 starts about 160 px down, so without keeping
    // together its footer falls on the next page.
    QVERIFY(pageOf(split, "头乙") != pageOf(split, "尾乙")); // the case that needs keeping together
    const TPreparedReport kept = Prepare(bands("True"), {{"d", d.get()}});
    for (const QString& man : {QString("甲"), QString("乙"), QString("丙")})
        QCOMPARE(pageOf(kept, "头" + man), pageOf(kept, "尾" + man));
    // 3 groups × (header + 6 rows + footer) = 24 texts, so keeping groups together moves them
    // without dropping any.
    QCOMPARE(AllTexts(kept).size(), 24);
}

void TstReportEngine::variablesAndSystemValues()
{
    // Variables are read by their bare names in brackets. IIF prints 无电话 only when u_Tel is empty.
    const QByteArray bytes = Template(Band(
        "TfrxReportTitle", "ReportTitle1", 0, 40, "",
        Memo("A", 0, 0, 600, 20, "公司:[u_Company]|传真:[u_Fax]|[IIF(<u_Tel> = '','无电话',<u_Tel>)]") +
            Memo("B", 0, 20, 600, 20, "[Date]")));
    // No data set is given; a title band prints once without one.
    const TPreparedReport report =
        Prepare(bytes, {}, {{"u_Company", "澄岚仪器"}, {"u_Fax", " "}, {"u_Tel", "010-1"}});
    // u_Fax is a single space and prints as that space rather than being trimmed away.
    QCOMPARE(Texts(report, 0).value(0), QString("公司:澄岚仪器|传真: |010-1"));
    // [Date] prints the current date in yyyy-MM-dd form.
    QCOMPARE(Texts(report, 0).value(1), QDate::currentDate().toString("yyyy-MM-dd"));
}

void TstReportEngine::errorsNameTemplateObjectAndExpression_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Each row gives a memo text and the part of it that the error message must name.
    QTest::newRow("unknown variable") << "[NoSuchThing]" << "NoSuchThing";
    QTest::newRow("unknown field") << "[d.\"Nope\"]" << "Nope";
    QTest::newRow("unknown data set") << "[x.\"Name\"]" << "x";
    // For a syntax error, the part expected in the message is the expression text itself.
    QTest::newRow("syntax") << "[1 +]" << "1 +";
    QTest::newRow("unknown function") << "[Frobnicate(1)]" << "Frobnicate";
    QTest::newRow("total of an unknown field") << "[SUM(<d.\"Nope\">,MasterData1)]" << "Nope";
}

void TstReportEngine::errorsNameTemplateObjectAndExpression()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const auto d = MakeData({"Name"}, {{"甲"}});
    const QByteArray bytes = Template(Band("TfrxMasterData", "MasterData1", 0, 20, R"(DataSet="d")",
                                           Memo("BadMemo", 0, 0, 200, 20, text)));
    // Preparing without throwing fails the test. An EError passes only if its message names the
    // report, the memo and the offending part.
    try {
        Prepare(bytes, {{"d", d.get()}});
        QFAIL("prepared a template with a bad expression");
    } catch (const EError& e) {
        QVERIFY2(e.Message().contains("测试报表"), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains("BadMemo"), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(expected), qPrintable(e.Message()));
    }
}

void TstReportEngine::stepsCanBeCancelled()
{
    QList<QVariantList> rows;
    // 5000 rows give far more pages than a single step produces.
    for (int i = 0; i < 5000; ++i)
        rows << QVariantList{QString::number(i)};
    const auto d = MakeData({"Name"}, rows);
    const TReportTemplate report = TReportTemplate::Load(Template(
        Band("TfrxMasterData", "MasterData1", 0, 20, R"(DataSet="d")", Memo("M", 0, 0, 200, 20, "[d.\"Name\"]"))));
    TReportEngine engine(report, {{"d", d.get()}}, {}, "长报表");
    // A step ends after its time; the pages so far are there and growing.
    QVERIFY(!engine.Step(0));
    const int first = engine.Result().PageCount();
    QVERIFY(first >= 1);
    QVERIFY(!engine.Result().complete);
    engine.Cancel();
    // After Cancel, the next step reports the work finished and Cancelled is set. The result stays
    // incomplete, so a cut-off report can be told apart from a full one.
    QVERIFY(engine.Step(50));
    QVERIFY(engine.Cancelled());
    QVERIFY(!engine.Result().complete);
}

void TstReportEngine::shapesAndPicturesPrintAsDesigned()
{
    // Pictures as the template stores them: hex of the image file.
    auto picture = [](int w, int h, Qt::GlobalColor color) {
        // A solid-colour image is saved as PNG and then hex-encoded in upper case, which is the
        // form given to Picture.PropData.
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(color);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return QString::fromLatin1(png.toHex().toUpper());
    };
    const QString objects =
        QStringLiteral(R"(<TfrxShapeView Name="Oval" Left="0" Top="0" Width="120" Height="60" Shape="skEllipse" Fill.BackColor="clRed"/>)") +
        // A wide picture kept in its aspect in a square: bands above and below stay empty.
        QStringLiteral(R"(<TfrxPictureView Name="Kept" Left="200" Top="0" Width="100" Height="100" Picture.PropData="%1"/>)")
            .arg(picture(40, 20, Qt::blue)) +
        // Not stretched: at its own size from the corner, cut off at the box.
        QStringLiteral(R"(<TfrxPictureView Name="Own" Left="400" Top="0" Width="60" Height="60" Stretched="False" Picture.PropData="%1"/>)")
            .arg(picture(200, 30, Qt::green));
    const TPreparedReport report =
        Prepare(Template(Band("TfrxReportTitle", "ReportTitle1", 0, 120, {}, objects)), {});
    const TDrawOp *oval = nullptr, *kept = nullptr, *own = nullptr;
    for (const TDrawOp& op : report.pages[0].ops) {
        if (op.kind == TDrawOp::Kind::Shape)
            oval = &op;
        else if (op.kind == TDrawOp::Kind::Picture)
            (kept ? own : kept) = &op;
        // The shape's outline and fill are its own: no rectangle drawn round it.
        QVERIFY(op.kind != TDrawOp::Kind::Frame && op.kind != TDrawOp::Kind::Fill);
    }
    QVERIFY(oval && kept && own);
    // The shape code recorded for the ellipse must be 2.
    QCOMPARE(oval->shape, quint8(2));

    // The page is rendered onto white at the page's pixel size, so any pixel left untouched reads
    // as white.
    QImage page(int(report.pages[0].widthPx), int(report.pages[0].heightPx), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        // The painter lives in its own block so that painting ends before any pixel is read.
        PageRenderer::DrawPage(painter, report, 0);
    }
    // Reads the pixel at an offset from an op's top-left corner, in page coordinates.
    auto at = [&](const TDrawOp* op, double dx, double dy) {
        return QColor(page.pixel(int(op->x + dx), int(op->y + dy)));
    };
    // The corner of the 120×60 box lies outside the curve, while the centre at 60,30 is filled
    // red.
    QCOMPARE(at(oval, 3, 3), QColor(Qt::white));           // the corner of its box
    QCOMPARE(at(oval, 60, 30), QColor(Qt::red));           // its middle
    // Keeping its 2:1 aspect in a 100×100 box, the 40×20 image becomes 100×50. The points at 10
    // and 90 lie outside it and the point at 50 lies inside.
    QCOMPARE(at(kept, 50, 10), QColor(Qt::white));         // above the picture
    QCOMPARE(at(kept, 50, 50), QColor(Qt::blue));
    QCOMPARE(at(kept, 50, 90), QColor(Qt::white));         // below it
    // Own draws its 200×30 image unscaled. 30,15 is inside it, 30,45 is below its 30 px height,
    // and 65,15 is past the 60 px box, so the box clips it.
    QCOMPARE(at(own, 30, 15), QColor(Qt::green));
    QCOMPARE(at(own, 30, 45), QColor(Qt::white));          // below its own height
    QCOMPARE(at(own, 65, 15), QColor(Qt::white));          // past the box: cut off

    // The document export draws the ellipse as the word processor's own ellipse.
    QTemporaryDir dir;
    // The RTF file is written into a temporary directory that is removed together with dir.
    const QString rtf = dir.filePath(QStringLiteral("shapes.rtf"));
    QVERIFY(ReportExport::ToRtf(report, rtf));
    QFile file(rtf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The exported file must contain the shape-type property with the value that the test requires
    // for the ellipse.
    QVERIFY(file.readAll().contains("{\\sn shapeType}{\\sv 3}"));
}

void TstReportEngine::suppliedClientListToPdf()
{
    // Without the text extraction tool the test is skipped, unless CI is "true", where the missing
    // tool fails the run instead.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL("pdftotext is not installed");
        QSKIP("pdftotext is not installed");
    }
    QFile file(":/db/reports/2.fr3");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const TReportTemplate report = TReportTemplate::Load(file.readAll());
    QList<QVariantList> rows;
    for (int i = 0; i < 120; ++i)
        rows << QVariantList{i + 1, QString("K%1").arg(i, 4, 10, QChar('0')), QString("北京澄岚仪器用户%1").arg(i),
                             "王经理", "010-6000", "北京市海淀区中关村大街", "XJ-200", QDate(2026, 1, 2)};
    // The client set is built by hand. Its eight columns, with Id as an integer and BuyDate as a
    // date, match each row's eight values by position.
    auto c = std::make_unique<TDataSet>();
    for (const char* f : {"Id", "LookId", "Name", "Linkman", "Tel", "Addr", "MachineNo"})
        c->AddField(qstrcmp(f, "Id") == 0 ? TFieldKind::Integer : TFieldKind::String, f, f, true, 0);
    c->AddField(TFieldKind::DateTime, "BuyDate", "BuyDate", true, 0);
    c->BeginLoad();
    for (const QVariantList& row : rows)
        for (int i = 0; i < row.size(); ++i)
            c->LoadColumn(i).AppendVariant(row[i]);
    c->EndLoad(int(rows.size()));
    // The repair set is empty, so no client has detail rows.
    const auto l = MakeData({"ClientId", "Name"}, {});
    TReportEngine engine(report, {{"c", c.get()}, {"l", l.get(), "c", "Id", "ClientId"}},
                         {{"u_Company", "澄岚仪器有限公司"}, {"u_Address", "北京"}, {"u_Tel", "010-1234"},
                          {"u_Fax", " "}, {"u_Zip", "100000"}, {"u_Operator", "sa"}},
                         "客户清单");
    engine.PrepareAll();
    const TPreparedReport prepared = engine.TakeResult();
    QVERIFY(prepared.PageCount() >= 3);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("clients.pdf");
    QVERIFY(ReportExport::ToPdf(prepared, pdf));
    QProcess text;
    // The PDF's text is written to standard output with its layout kept, and read after the
    // process ends within the 30 s wait.
    text.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    // These checks confirm that the last client, the operator, the page count and the total of all
    // 120 clients appear in the PDF.
    const QStringList expectedTexts{"澄岚仪器有限公司", "客户清单", "北京澄岚仪器用户119", "用户名称", "操作员: sa",
                                    QString("共 %1 页").arg(prepared.PageCount()), "合计: 120 个客户", "2026-01-02"};
    for (const QString& expected : expectedTexts)
        QVERIFY2(out.contains(expected), qPrintable(expected));
}

namespace {
// Field lists in the format Rows reads: names separated by spaces, with :I, :F or :D for the kind.
const char* const ClientFields = "Id:I LookId Name Linkman Addr Tel Zip BuyDate:D FixDate:D FixedDate:D "
                                 "MachineNo InvoiceNo Saleman OuterNo Fixman Qty:I Shop Note";
const char* const RepairFields = "ClientName ClientAddr MachineNo RepDate:D GoDate:D FixedDate:D Fixman "
                                 "Reason Solution FixedTimeCalc";

// Rows for fields written "Name" (text), "Name:I" (integer), "Name:F" (number), "Name:D" (date):
// texts carry the row number, persons repeat in three groups, ids count from 1.
std::unique_ptr<TDataSet> Rows(const QString& fields, int count, int (*clientOf)(int) = nullptr)
{
    auto ds = std::make_unique<TDataSet>();
    const QStringList columns = fields.split(' ');
    for (const QString& column : columns) {
        // section gives the name before ':' and the kind after it, which is empty when there is no
        // ':'.
        const QString name = column.section(':', 0, 0), kind = column.section(':', 1);
        ds->AddField(kind == "I" ? TFieldKind::Integer : kind == "F" ? TFieldKind::Float
                     : kind == "D" ? TFieldKind::DateTime : TFieldKind::String,
                     name, name, true, 0);
    }
    ds->BeginLoad();
    for (int r = 0; r < count; ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            const QString name = columns[c].section(':', 0, 0), kind = columns[c].section(':', 1);
            QVariant v;
            if (name == "ClientId")
                v = clientOf ? clientOf(r) : 1;
            else if (name == "Id")
                v = r + 1;
            else if (name == "Fixman")
                v = QString("工程师%1").arg(r * 3 / count);
            else if (kind == "I")
                v = r % 5 + 1;
            else if (kind == "F")
                v = r % 5 + 0.5;
            else if (kind == "D")
                v = QDateTime(QDate(2026, 1, 1), QTime(9, 30)).addDays(r);
            else
                v = QString("%1 第%2行").arg(name).arg(r + 1);
            ds->LoadColumn(c).AppendVariant(v);
        }
    }
    ds->EndLoad(count);
    return ds;
}
} // namespace

void TstReportEngine::suppliedTemplatesPrepare_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("fields"); // of "d", or empty for the client reports' "c" and "l"
    QTest::addColumn<QString>("title");
    // Each row gives a template number, the fields of d and the report name passed to the engine,
    // which must appear in the output.
    QTest::newRow("1 call-in list") << 1 << "Id:I ClientName PhoneNo Caller Receptionist CallDate:D Question Deals Result"
                                   << "来电记录";
    QTest::newRow("101 installation summary") << 101 << "Fixman Addr MachineNo tQty:F" << "安装汇总表";
    QTest::newRow("102 repair summary") << 102 << "Fixman Addr MachineNo tQty:I" << "维修汇总表";
    QTest::newRow("103 repair query") << 103 << RepairFields << "维修查询";
    QTest::newRow("104 installation statistics") << 104 << ClientFields << "安装统计表";
    QTest::newRow("105 repair statistics") << 105 << RepairFields << "维修统计表";
    QTest::newRow("2 client list") << 2 << "" << "客户清单";
    QTest::newRow("3 client file") << 3 << "" << "客户档案";
    // The business reminders' pages, with the fields their record sets hold.
    QTest::newRow("5 visits due") << 5
                                  << "Id:I LookId Name Linkman Tel Addr MachineNo LastViz:D FixedDate:D LastDate:D Basis DueDate:D Days:I"
                                  << "回访到期";
    QTest::newRow("6 open repairs") << 6
                                    << "Id:I ClientId:I LookId Name Linkman Tel Addr MachineNo RepDate:D GoDate:D Fixman Reason Days:I"
                                    << "维修未完";
    QTest::newRow("7 warranties ending") << 7 << "Id:I LookId Name Linkman Tel Addr MachineNo BuyDate:D EndDate:D Days:I"
                                         << "保修将到期";
}

// Every supplied template prepares over the fields its callers hand over, with its letterhead,
// its totals and its page footer.
void TstReportEngine::suppliedTemplatesPrepare()
{
    QFETCH(int, number);
    QFETCH(QString, fields);
    QFETCH(QString, title);
    QFile file(QString(":/db/reports/%1.fr3").arg(number));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const TReportTemplate report = TReportTemplate::Load(file.readAll());
    std::unique_ptr<TDataSet> d, c, l;
    std::vector<TReportData> data;
    if (!fields.isEmpty()) {
        // Templates with their own field list get 90 generated rows in d.
        d = Rows(fields, 90);
        data.emplace_back("d", d.get());
    } else {
        // Four clients with Ids 1 to 4. Repair rows 0–2 belong to client 2 and rows 3–4 to client
        // 4, so clients 1 and 3 have none.
        c = Rows(ClientFields, 4);
        l = Rows("Id:I ClientId:I RepDate:D GoDate:D FixedDate:D Fixman Reason Solution", 5,
                 [](int r) { return r < 3 ? 2 : 4; });
        data.emplace_back("c", c.get());
        data.emplace_back("l", l.get(), "c", "Id", "ClientId");
    }
    TReportEngine engine(report, data,
                         {{"u_Company", "澄岚仪器有限公司"}, {"u_Address", "北京"}, {"u_Tel", "010-1"},
                          {"u_Fax", " "}, {"u_Zip", "100000"}, {"u_Operator", "王五"}},
                         title);
    engine.PrepareAll();
    // Result reads the prepared report in place, without moving it out as TakeResult does.
    const TPreparedReport& prepared = engine.Result();
    QVERIFY(prepared.complete);
    // No object of the template may be counted as skipped.
    QCOMPARE(prepared.skippedObjects, 0);
    // All pages' texts are joined into one string, so each expected piece is found wherever it
    // printed.
    const QString all = AllTexts(prepared).join('|');
    for (const QString& expected : {QString("澄岚仪器有限公司"), title, QString("操作员: 王五"),
                                    QString("共 %1 页").arg(prepared.PageCount())})
        QVERIFY2(all.contains(expected), qPrintable(expected));
    // A U+FFFD or '?' would show text that lost characters on the way; the first 300 characters
    // are printed on failure.
    QVERIFY2(!all.contains(QChar(0xFFFD)) && !all.contains('?'), qPrintable(all.left(300)));
    if (number == 3) {
        QCOMPARE(prepared.PageCount(), 4); // one client a page
        // Page 1 holds client 2 with its three repairs; page 0 holds client 1, which has none.
        QVERIFY(Texts(prepared, 1).join('|').contains("共 3 次维修"));
        QVERIFY(!Texts(prepared, 0).join('|').contains("维修记录")); // no repairs, no heading
    } else if (number == 104) {
        // All 90 generated rows must be counted in the statistics total.
        QVERIFY2(all.contains("合计: 90 户"), qPrintable(all.right(200)));
    }
}

// QTEST_MAIN provides main and runs the slots in declaration order. The moc include supplies the
// meta-object for a QObject class defined in a .cpp file.
QTEST_MAIN(TstReportEngine)
#include "tst_reportengine.moc"
