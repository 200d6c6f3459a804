/*
 * Qt Test cases for the list grid and its exports. They cover the layout text that a grid applies,
 * composes and stores per grid in the database, and cell display with the current row kept in step
 * with the record set. They also cover sorting by title clicks and by the sort dialog, footers,
 * keyboard moves, the column chooser, rights checks, the filter and find dialogs and batch
 * updates. The rest test HTML, CSV, text and xlsx output through the grid, the workbook writer and
 * the export wizard. Most cases open a TTestHome and Seed three client rows, while dialogs, file
 * choosers and the open-file step are driven through SetModalHook, SetSaveFileHook and
 * SetOpenHook, and TFakeMessages records each message and hands out the queued answers.
 */
#include "testapp.h"
#include "widgets/modal.h"
#include "data/errors.h"
#include "data/recordset.h"
#include "grid/dataexport.h"
#include "grid/dataexporterfrm.h"
#include "grid/batchupdatefrm.h"
#include "grid/dbgrid.h"
#include "grid/ehvisiblefrm.h"
#include "grid/filterbuilder.h"
#include "grid/filterfrm.h"
#include "grid/gridcolumns.h"
#include "grid/gridexport.h"
#include "grid/gridfooterwidgets.h"
#include "grid/recordsetmodel.h"
#include "grid/sortfrm.h"
#include "grid/workbookwriter.h"
#include "operators/operatorset.h"
#include "testdb.h"
#include "testhome.h"

#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QProcess>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

namespace {

// The client table as the grid sees it. Id and Note are added with false, and the default columns
// come out as Name, Tel, BuyDate and Qty only: four in layoutStoredPerGrid, and the defaults
// string in layoutText_data. The width 50 given to Name and Tel is the 50 in that string.
class TGridClients : public TRecordSet
{
public:
    TGridClients()
    {
        AddField(TFieldKind::Integer, "Id", "用户编码", false);
        AddField(TFieldKind::String, "Name", "用户名称", true, 50);
        AddField(TFieldKind::String, "Tel", "电话", true, 50);
        AddField(TFieldKind::DateTime, "BuyDate", "购买日期", true);
        AddField(TFieldKind::Integer, "Qty", "数量", true);
        AddField(TFieldKind::Memo, "Note", "备注", false);
    }
};

// Inserts three clients with Qty = Id * 2, so the quantities are 2, 4 and 6 and sum to 12 in
// footerValues. Row 2 holds HTML markup in its name and a comma and quotes in its phone, for the
// escaping checks. Only row 1 has a time other than midnight.
void Seed()
{
    const char* rows[][4] = {{"1", "张三", "010-1", "2006-12-25 09:30:00"},
                             {"2", "<b>&Co", "a,\"b\"", "2006-12-24 00:00:00"},
                             {"3", "李四", "010-3", "2007-01-02 00:00:00"}};
    for (const auto& r : rows)
        TDatabase::Instance().Execute("insert into client(Id, Name, Tel, BuyDate, Qty) values (:Id, :Name, :Tel, :BuyDate, :Qty)",
                                      {MakeParam("Id", QString(r[0]).toInt()), MakeParam("Name", QString::fromUtf8(r[1])),
                                       MakeParam("Tel", QString::fromUtf8(r[2])),
                                       MakeParam("BuyDate", QDateTime::fromString(r[3], "yyyy-MM-dd HH:mm:ss")),
                                       MakeParam("Qty", QString(r[0]).toInt() * 2)});
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // An empty array comes back when the file cannot be opened, so a missing file reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList Names(TDataSet* ds)
{
    QStringList names;
    // Walks the visible records through PhysicalRow, so the names come in the data set's current
    // sort and respect its filter.
    for (int i = 0; i < ds->RecordCount(); ++i)
        names << ds->RowText(ds->PhysicalRow(i), ds->FieldByName("Name")->Index());
    return names;
}

} // namespace

// QTest runs the private slots in declaration order, and each name_data slot supplies the rows for
// the slot of the same name without the suffix. The class is declared in this .cpp file, which is
// why tst_grid.moc is included at the end.
class TstGrid : public QObject
{
    Q_OBJECT
private slots:
    void layoutText_data();
    void layoutText();
    void layoutStoredPerGrid_data();
    void layoutStoredPerGrid();
    void cellsAndCurrentRow();
    void titleClicks();
    void sortDialogSetsTitleArrows();
    void footerValues();
    void footerPlacement();
    void leftRightSkipHiddenColumns();
    void columnChooser();
    void htmlExport();
    void xlsxExport();
    void workbookSheetsAndCuts();
    void workbookFailures_data();
    void workbookFailures();
    void saveDialogsAddExtension();
    void suffixRule_data();
    void suffixRule();
    void workbookTakesForeignBytes();
    void rights();
    void sortDialog();
    void filterTexts();
    void findNextAndPrevious();
    void batchUpdate();
    void delimitedFiles();
    void formulaGuard_data();
    void formulaGuard();
    void wizardLists();
    void wizardChecksAndWrites();
    void wizardWritesWorkbook();
};

void TstGrid::layoutText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The default layout as Compose writes it: one CRLF-ended line per default column, giving the
    // field name, True or False, then the width.
    const QString defaults = "Name=True50\r\nTel=True50\r\nBuyDate=True18\r\nQty=True10\r\n";
    QTest::newRow("none") << "" << defaults;
    // Each line's column moves to the line's position.
    QTest::newRow("hide and resize") << "Tel=False64\r\n" << "Tel=False64\r\nName=True50\r\nBuyDate=True18\r\nQty=True10\r\n";
    // With two lines, Qty comes first with width 30, and Name, with width 120, lands after Tel.
    QTest::newRow("order of the lines") << "Qty=True30\r\nName=True120\r\n"
                                        << "Qty=True30\r\nTel=True50\r\nName=True120\r\nBuyDate=True18\r\n";
    // Nope names no column and changes nothing; Tel keeps its place and takes the width 70.
    QTest::newRow("unknown fields ignored") << "Nope=True10\r\nTel=True70\r\n"
                                            << "Name=True50\r\nTel=True70\r\nBuyDate=True18\r\nQty=True10\r\n";
    // Tel=True has no width, so Name's line is applied, but Tel keeps 50 and the Qty line after it
    // is never applied.
    QTest::newRow("no width stops there") << "Name=False90\r\nTel=True\r\nQty=False5\r\n"
                                          << "Name=False90\r\nTel=True50\r\nBuyDate=True18\r\nQty=True10\r\n";
    // FALSE is read without case and a bare LF ends a line, yet Compose still writes False and
    // CRLF.
    QTest::newRow("word in any case") << "Name=FALSE33\n" << "Name=False33\r\nTel=True50\r\nBuyDate=True18\r\nQty=True10\r\n";
}

void TstGrid::layoutText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    TTestHome home;
    TGridClients rs;
    rs.Open("select * from client");
    TGridColumns columns = GridLayout::DefaultColumns(*rs.DataSet());
    // The model path: defaults from the data set, the text applied, then composed again for
    // comparison.
    GridLayout::Apply(columns, text);
    QCOMPARE(GridLayout::Compose(columns), expected);
    // The grid applies the same; its own default widths are sized for its font.
    TmqDBGrid grid;
    grid.SetRecordSet(&rs);
    grid.ApplyLayoutText(text);
    const TGridColumns shown = grid.Columns();
    const TGridColumns plain = GridLayout::DefaultColumns(*rs.DataSet());
    // shown and columns are indexed alike, so a grid that ordered the columns differently fails on
    // FieldName first.
    for (size_t i = 0; i < columns.size(); ++i) {
        QCOMPARE(shown[i].FieldName, columns[i].FieldName);
        QCOMPARE(shown[i].Visible, columns[i].Visible);
        // The plain defaults are searched by name, since the applied layout may have moved the
        // column to another index.
        const auto before = std::find_if(plain.begin(), plain.end(),
                                         [&](const TGridColumn& c) { return c.FieldName == columns[i].FieldName; });
        if (before->Width != columns[i].Width) // a width the layout set
            QCOMPARE(shown[i].Width, columns[i].Width);
    }
    // Two columns of one field share a line with the later values.
    TGridColumns twice = {columns[0], columns[0]};
    // The second copy differs only in width, so the single composed line shows the later copy's
    // values; for the "none" row it reads Name=True77.
    twice[1].Width = 77;
    QCOMPARE(GridLayout::Compose(twice), QString("%1=%2\r\n").arg(columns[0].FieldName, QString(columns[0].Visible ? "True" : "False") + "77"));
}

void TstGrid::layoutStoredPerGrid_data()
{
    // Adds one row per database backend, which the slot fetches as backend.
    AddBackendRows();
}

void TstGrid::layoutStoredPerGrid()
{
    QFETCH(QString, backend);
    TTestHome home; // the home folder; the database is the backend's
    TTestDatabase db(backend);
    // A backend that cannot be reached fails the run under CI and is skipped elsewhere.
    if (!db.Unavailable().isEmpty()) {
        if (TTestDatabase::UnderCI())
            QFAIL(qPrintable(db.Unavailable()));
        QSKIP(qPrintable(db.Unavailable()));
    }
    db.Create(true);
    QVERIFY(TDatabase::Instance().Connect(db.ConnectionString()));
    TFakeMessages messages;
    TGridClients rs;
    rs.Open("select * from client");
    TDBGrid grid;
    grid.SetRecordSet(&rs);
    // The row saved below is later found with F02=0, and its layout text is read from F06.
    grid.SetGridNumber(0);
    grid.LoadLayout(0); // nothing stored: the default columns
    QCOMPARE(grid.Columns().size(), size_t(4));
    // Tel is widened to 99 and BuyDate is moved to the front, and the stored text then shows
    // Tel=True99 and a leading BuyDate line.
    grid.setColumnWidth(1, 99);
    grid.horizontalHeader()->moveSection(2, 0); // BuyDate first
    // Saving from the button needs right 3, which rights() shows is refused to an operator lacking
    // it, so sa is loaded here.
    CurrentOperator().LoadByLoginId("sa");
    grid.SaveLayoutClick(); // inserts
    QCOMPARE(messages.texts.last(), QString("\r\n列样式保存成功.\t"));
    // Column 0 is Name, which the next save stores as Name=False.
    grid.setColumnHidden(0, true);
    QVERIFY(grid.SaveLayout(0)); // updates the same row
    TRecordSet rows;
    // Open returns one row, so the second save updated the first one's row instead of adding
    // another.
    QCOMPARE(rows.Open("select F06 from syscols where F02=0"), 1);
    const QString stored = rows.DataSet()->Field(0)->AsString();
    QVERIFY(stored.startsWith("BuyDate=True"));
    QVERIFY(stored.contains("\r\nName=False"));
    QVERIFY(stored.contains("\r\nTel=True99\r\n"));
    QVERIFY(stored.endsWith("\r\n"));
    TDBGrid again;
    again.SetRecordSet(&rs);
    again.LoadLayout(0);
    // A grid loading the stored row must compose exactly the stored text.
    QCOMPARE(again.LayoutText(), rows.DataSet()->Field(0)->AsString());
    // A refused statement leaves the connection ready: the layout still saves afterwards.
    QVERIFY_THROWS_EXCEPTION(EError, TDatabase::Instance().Execute("insert into no_such_table (F02) values (1)"));
    QVERIFY(grid.SaveLayout(0));
    // A save the server refuses leaves the stored layout as it was.
    TDatabase& dbase = TDatabase::Instance();
    // On PostgreSQL the refusing trigger is a plpgsql function plus a trigger that calls it;
    // otherwise it uses SQLite's form with raise(abort).
    const bool pg = dbase.Driver() == TDriverKind::PostgreSQL;
    if (pg) {
        dbase.Execute("create function refuse() returns trigger language plpgsql as "
                      "$$ begin raise exception 'refused'; end $$");
        dbase.Execute("create trigger syscols_refuse before update on syscols for each row "
                      "execute function refuse()");
    } else {
        dbase.Execute("create trigger syscols_refuse before update on syscols "
                      "begin select raise(abort, 'refused'); end");
    }
    // Kept to compare with what the database still holds after the refused update.
    const QString saved = grid.LayoutText();
    grid.setColumnHidden(1, true);
    QVERIFY_THROWS_EXCEPTION(EError, grid.SaveLayout(0));
    // There is still a single row, and it holds the text from before the refused save.
    QCOMPARE(rows.Open("select F06 from syscols"), 1);
    QCOMPARE(rows.DataSet()->Field(0)->AsString(), saved);
    dbase.Execute(pg ? "drop trigger syscols_refuse on syscols" : "drop trigger syscols_refuse");
    // With the trigger dropped, the same grid saves again.
    QVERIFY(grid.SaveLayout(0));
    // CurrentOperator() is shared by every case, so sa is cleared here.
    CurrentOperator().Clear();
}

void TstGrid::cellsAndCurrentRow()
{
    TTestHome home;
    Seed();
    TGridClients rs;
    rs.Open("select * from client order by Id");
    TmqDBGrid grid;
    grid.SetRecordSet(&rs);
    TRecordSetModel* m = grid.Model();
    QCOMPARE(m->rowCount(), 3);
    // Column 2 is BuyDate: a time other than midnight is shown to the minute, and a midnight value
    // as the date alone.
    QCOMPARE(m->data(m->index(0, 2), Qt::DisplayRole).toString(), QString("2006-12-25 09:30"));
    QCOMPARE(m->data(m->index(1, 2), Qt::DisplayRole).toString(), QString("2006-12-24"));
    // Column 3, Qty, is a number and is aligned right.
    QCOMPARE(m->data(m->index(0, 3), Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));
    // The grid follows the record set and the record set follows the grid.
    rs.DataSet()->SetRecNo(2);
    // SetRecNo(2) moves the grid's current row, and setCurrentIndex on row 1 then moves RecNo the
    // other way.
    QCOMPARE(grid.currentIndex().row(), 2);
    grid.setCurrentIndex(m->index(1, 0));
    QCOMPARE(rs.DataSet()->RecNo(), 1);
    // Rows added to the record set show at once.
    rs.DataSet()->Append();
    rs.FieldByName("Id")->SetValue(9);
    rs.FieldByName("Name")->SetValue("新");
    rs.DataSet()->Post();
    // The posted row shows as the fourth row, and the grid's current row follows the record set
    // onto it.
    QCOMPARE(m->rowCount(), 4);
    QCOMPARE(grid.currentIndex().row(), 3);
}

void TstGrid::titleClicks()
{
    TTestHome home;
    Seed();
    TGridClients rs;
    rs.Open("select * from client order by Id");
    TmqDBGrid grid;
    grid.SetRecordSet(&rs);
    const QStringList original = Names(rs.DataSet());
    // Each click on a title cycles its field through ascending, descending and none, and a click
    // on another title adds that field after the earlier ones.
    grid.TitleClick(0); // Name ascending
    QCOMPARE(rs.DataSet()->Sort(), QString("Name"));
    grid.TitleClick(1); // then Tel ascending
    grid.TitleClick(1); // Tel descending
    // The marker text lists the fields in click order, with DESC and a trailing space.
    QCOMPARE(grid.MarkerSortText(), QString("Name, Tel DESC "));
    grid.TitleClick(1);
    grid.TitleClick(0); // descending
    // Tel was removed by its third click and Name by its third, so no sort is left and the rows
    // return to the statement's order.
    grid.TitleClick(0); // none: the order of the statement again
    QCOMPARE(rs.DataSet()->Sort(), QString());
    QCOMPARE(Names(rs.DataSet()), original);
    // With the sort cleared, the title carries no arrow.
    QCOMPARE(grid.Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("用户名称"));
}

void TstGrid::sortDialogSetsTitleArrows()
{
    TTestHome home;
    Seed();
    TGridClients rs;
    rs.Open("select * from client order by Id");
    TmqDBGrid grid;
    grid.SetRecordSet(&rs);
    const auto title = [&](int column) {
        return grid.Model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    };
    // The dialog opens with the sort in force, so Qty is its first row.
    grid.TitleClick(3); // Qty ascending, to be replaced by the dialog's sort
    SetModalHook([](QDialog* d) {
        auto* dialog = static_cast<TSortFrm*>(d);
        // QCOMPARE returns from the enclosing function when it fails, so the immediately called
        // lambda gives it a void function to return from, since the hook itself must return an
        // int.
        [&] { QCOMPARE(dialog->FieldNameAt(0), QString("Qty")); }(); // the sort in force first
        dialog->CycleRow(0); // Qty: ascending -> descending
        dialog->CycleRow(0); // -> none
        dialog->SetSortString("Tel DESC,Id ASC,Name ASC"); // Id has no column
        dialog->accept();
        return dialog->result();
    });
    grid.SortClick();
    QCOMPARE(rs.DataSet()->Sort(), QString("Tel DESC,Id ASC,Name ASC"));
    // Name sorted ascending shows ▲ and Tel descending shows ▼. Qty, no longer sorted, shows its
    // title alone, and Id, having no column, gets no arrow anywhere.
    QCOMPARE(title(0), QString("用户名称 ▲"));
    QCOMPARE(title(1), QString("电话 ▼"));
    QCOMPARE(title(3), QString("数量"));
    // The next title click adds to the dialog's order instead of starting over.
    grid.TitleClick(3);
    // A title click rewrites the order in its own form: the dialog's fields are kept, Qty is
    // appended and ASC is left out.
    QCOMPARE(rs.DataSet()->Sort(), QString("Tel DESC , Id, Name, Qty"));
    QCOMPARE(title(3), QString("数量 ▲"));
    grid.TitleClick(1); // Tel: descending -> none
    QCOMPARE(rs.DataSet()->Sort(), QString("Id, Name, Qty"));
    QCOMPARE(title(1), QString("电话"));
    // A sort that a window's own command puts on the rows shows as well.
    rs.DataSet()->SetSort("Qty DESC");
    QCOMPARE(title(0), QString("用户名称"));
    QCOMPARE(title(3), QString("数量 ▼"));
    // A new layout keeps the arrows of the sort in force.
    grid.ApplyLayoutText("Qty=True30\r\n");
    // Qty becomes column 0 and keeps its ▼.
    QCOMPARE(title(0), QString("数量 ▼"));
}

namespace {

// Four fields, all shown, for the footer cases; the statement computes Price as Qty * 1.25.
class TPricedClients : public TRecordSet
{
public:
    TPricedClients()
    {
        AddField(TFieldKind::Integer, "Id", "用户编码", true);
        AddField(TFieldKind::String, "Name", "用户名称", true, 50);
        AddField(TFieldKind::Integer, "Qty", "数量", true);
        AddField(TFieldKind::Float, "Price", "单价", true);
    }
};

} // namespace

void TstGrid::footerValues()
{
    TTestHome home;
    Seed();
    TPricedClients rs;
    rs.Open("select Id, Name, Qty, Qty * 1.25 as Price from client order by Id");
    TmqDBGrid grid;
    grid.SetRecordSet(&rs);
    QVERIFY(!grid.FooterVisible()); // lists without a footer stay as they were
    QVERIFY(grid.Footer()->isHidden());
    // Each field gets a footer kind: Text shows a fixed text, Count counts rows and Sum adds.
    // "name" finds Name, so the field name is matched without case.
    grid.SetFooter("Id", TFooterKind::Text, "合计");
    grid.SetFooter("name", TFooterKind::Count);
    grid.SetFooter("Qty", TFooterKind::Sum);
    grid.SetFooter("Price", TFooterKind::Sum);
    grid.SetFooterVisible(true);
    const auto footer = [&] {
        QStringList texts;
        for (int c = 0; c < grid.Model()->columnCount(); ++c)
            texts << grid.FooterText(c);
        return texts;
    };
    // Three rows give count 3, Qty 2 + 4 + 6 = 12 and Price 2.5 + 5 + 7.5 = 15.
    QCOMPARE(footer(), QStringList({"合计", "3", "12", "15"}));
    TDataSet* ds = rs.DataSet();
    ds->SetFilter("Qty >= 4"); // the filter hides a row
    // The filter hides Id 1, giving count 2, Qty 4 + 6 = 10 and Price 5 + 7.5 = 12.5.
    QCOMPARE(footer(), QStringList({"合计", "2", "10", "12.5"}));
    ds->SetFilter("");
    ds->Append(); // a row without a quantity counts, its empty quantity adds nothing
    rs.FieldByName("Id")->SetValue(9);
    ds->Post();
    QCOMPARE(footer(), QStringList({"合计", "4", "12", "15"}));
    ds->SetRecNo(0);
    ds->Edit();
    // Qty of Id 1 becomes 100, so the sum is 100 + 4 + 6 = 110. Price came from the statement and
    // is not recomputed.
    rs.FieldByName("Qty")->SetValue(100);
    ds->Post();
    QCOMPARE(footer().at(2), QString("110"));
    ds->SetRecNo(1);
    ds->Delete();
    // Deleting Id 2 leaves Id 1, Id 3 and Id 9, giving count 3, Qty 100 + 6 = 106 and Price 2.5 +
    // 7.5 = 10.
    QCOMPARE(footer(), QStringList({"合计", "3", "106", "10"}));
    // Changes while display updates are suspended show when they resume.
    ds->DisableControls();
    ds->SetRecNo(0);
    ds->Delete();
    ds->EnableControls();
    // Id 1 was deleted while controls were disabled, and the count of 2 appears once
    // EnableControls has run.
    QCOMPARE(footer().at(1), QString("2"));
    // Cells belong to fields: they follow the columns through a new layout, and go with None.
    grid.ApplyLayoutText("Qty=True30\r\nId=False10\r\n");
    // Qty now leads; of the rows left, Id 3 has 6 and Id 9 has none, so its sum is 6.
    QCOMPARE(grid.FooterText(0), QString("6"));
    grid.SetFooter("Qty", TFooterKind::None);
    QCOMPARE(grid.FooterText(0), QString());
    // A new statement's rows, and a closed data set.
    rs.Open("select Id, Name, Qty, Qty * 1.25 as Price from client where Id < 0");
    // The new statement returns no rows, so Name's count is 0, and the layout with Qty first is
    // still in force.
    QCOMPARE(grid.FooterText(1), QString("0")); // Name, after Qty
    ds->Close();
    // A closed data set gives empty footer cells.
    QCOMPARE(grid.FooterText(1), QString());
}

void TstGrid::footerPlacement()
{
    TTestHome home;
    Seed();
    TGridClients rs;
    rs.Open("select * from client order by Id");
    TmqDBGrid grid;
    grid.SetRecordSet(&rs);
    // 200 pixels is narrower than the columns, so a horizontal scroll bar appears, and the footer
    // must stay above it.
    grid.resize(200, 200); // narrower than the columns: scrolls sideways
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const int fullHeight = grid.viewport()->height();
    grid.SetFooter("Name", TFooterKind::Count);
    grid.SetFooterVisible(true);
    // QTRY_VERIFY keeps processing events until the footer is shown or the wait runs out.
    QTRY_VERIFY(grid.Footer()->isVisible());
    // The footer takes a band right under the rows, as wide as they are, and the rows give way.
    const QRect rows = grid.viewport()->geometry();
    QCOMPARE(grid.Footer()->geometry().top(), rows.bottom() + 1);
    QCOMPARE(grid.Footer()->width(), rows.width());
    // The rows lose exactly the footer's height.
    QCOMPARE(rows.height(), fullHeight - grid.Footer()->height());
    QVERIFY(grid.Footer()->geometry().bottom() < grid.horizontalScrollBar()->mapTo(&grid, QPoint(0, 0)).y());
    // It keeps its place when the grid is resized; hiding it gives the room back.
    grid.resize(260, 300);
    QTRY_COMPARE(grid.Footer()->geometry().top(), grid.viewport()->geometry().bottom() + 1);
    grid.SetFooterVisible(false);
    QVERIFY(grid.Footer()->isHidden());
    // Hidden again, the footer gives its band back, and the rows reach down to where the band
    // ended.
    QCOMPARE(grid.viewport()->geometry().bottom(), grid.Footer()->geometry().bottom());
}

void TstGrid::leftRightSkipHiddenColumns()
{
    TTestHome home;
    Seed();
    TGridClients rs;
    rs.Open("select * from client order by Id");
    TmqDBGrid grid;
    grid.SetRecordSet(&rs);
    grid.setColumnHidden(1, true);
    grid.show();
    grid.setCurrentIndex(grid.Model()->index(0, 0));
    QTest::keyClick(&grid, Qt::Key_Left); // nothing to the left
    QCOMPARE(grid.currentIndex().column(), 0);
    QTest::keyClick(&grid, Qt::Key_Right); // over the hidden Tel
    QCOMPARE(grid.currentIndex().column(), 2);
    QTest::keyClick(&grid, Qt::Key_Left);
    QCOMPARE(grid.currentIndex().column(), 0);
    // Down moves the data set's record, not only the grid's cell.
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(rs.DataSet()->RecNo(), 1);
}

void TstGrid::columnChooser()
{
    TTestHome home;
    TGridClients rs;
    rs.Open("select * from client");
    TmqDBGrid grid;
    grid.SetRecordSet(&rs);
    // The chooser needs right 10008, which rights() shows is refused to an operator without it.
    CurrentOperator().LoadByLoginId("sa");
    SetModalHook([](QDialog* d) {
        auto* chooser = static_cast<TehVisibleFrm*>(d);
        chooser->Toggle(1); // hide Tel
        chooser->Toggle(3); // hide Qty
        chooser->accept();
        return chooser->result();
    });
    grid.PickColumnsClick();
    // Chooser rows 1 and 3 are grid columns 1 and 3, while Name in column 0 stays shown.
    QVERIFY(grid.isColumnHidden(1));
    QVERIFY(grid.isColumnHidden(3));
    QVERIFY(!grid.isColumnHidden(0));
    CurrentOperator().Clear();
}

void TstGrid::htmlExport()
{
    TTestHome home;
    TFakeMessages messages;
    Seed();
    TGridClients rs;
    rs.Open("select * from client order by Id");
    TmqDBGrid grid;
    grid.SetRecordSet(&rs);
    const QString path = home.File("list.html");
    // Written straight from the data set and the grid's columns, with no dialogs involved.
    GridExport::WriteHtml(path, rs.DataSet(), grid.Columns());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    file.close();
    QVERIFY(html.startsWith("<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title></title>\r\n"));
    // Each cell is a nowrap td ending in &nbsp;, titles included.
    QVERIFY(html.contains("<td nowrap>用户名称&nbsp;</td>\r\n"));
    QVERIFY(html.contains("<td nowrap>&lt;b&gt;&amp;Co&nbsp;</td>"));
    QVERIFY(!html.contains("<b>&Co"));
    // One header row plus three data rows.
    QCOMPARE(html.count("<tr>"), 4);
    // A closed data set gives the header alone.
    rs.DataSet()->Close();
    // Cancel answers the question whether to open the file now, and the save hook supplies the
    // name the file dialog would give.
    messages.answers << TMessageService::Cancel;
    SetSaveFileHook([&](const QString&) { return home.File("closed.html"); });
    grid.ExportToHtml();
    QFile closed(home.File("closed.html"));
    QVERIFY(closed.open(QIODevice::ReadOnly));
    // Only the header row remains.
    QCOMPARE(QString::fromUtf8(closed.readAll()).count("<tr>"), 1);
    QCOMPARE(messages.texts.last(), QString("\r\n导出成功,是否现在就打开?    "));
    SetSaveFileHook(nullptr);
}

void TstGrid::xlsxExport()
{
    TTestHome home;
    TFakeMessages messages;
    Seed();
    TGridClients rs;
    rs.Open("select * from client order by Id");
    TmqDBGrid grid;
    grid.SetRecordSet(&rs);
    // Tel is hidden, so its 010-1 must not appear in the workbook.
    grid.setColumnHidden(1, true);
    QString opened;
    SetSaveFileHook([&](const QString& suggested) {
        [&] { QVERIFY(suggested.endsWith(".xlsx")); }();
        return home.File("list.xlsx");
    });
    // The comma expression records the path and returns false, an open that failed, and the grid
    // then names the path in a message.
    SetOpenHook([&](const QString& path) { return opened = path, false; });
    grid.ExportToExcel();
    SetSaveFileHook(nullptr);
    SetOpenHook(nullptr);
    QCOMPARE(opened, home.File("list.xlsx"));
    QVERIFY(messages.texts.last().contains(home.File("list.xlsx"))); // no program to open it
    // Read the workbook back.
    QProcess unzip;
    // unzip -p writes both parts one after the other to standard output, so the checks below look
    // at the sheet and the styles together. An unzip program must be on the PATH.
    unzip.start("unzip", {"-p", home.File("list.xlsx"), "xl/worksheets/sheet1.xml", "xl/styles.xml"});
    QVERIFY(unzip.waitForFinished(30000));
    const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
    QVERIFY(xml.contains("用户名称"));
    QVERIFY(xml.contains("&lt;b&gt;&amp;Co"));
    QVERIFY(xml.contains("2006-12-25 09:30"));
    QVERIFY(!xml.contains("010-1")); // the hidden Tel column is not exported
    // Accepts either a text format written out as "@" or the built-in number format 49, which is
    // the text format.
    QVERIFY(xml.contains("formatCode=\"@\"") || xml.contains("numFmtId=\"49\""));
    QVERIFY(xml.contains("t=\"inlineStr\"")); // cells are strings, written row by row
}

namespace {

// The parts of a workbook, read back with unzip.
QString WorkbookPart(const QString& path, const QString& part)
{
    // The wait's result is not checked, so a failed or slow unzip gives an empty or short text,
    // and the checks on it then fail.
    QProcess unzip;
    unzip.start("unzip", {"-p", path, part});
    unzip.waitForFinished(30000);
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

} // namespace

void TstGrid::workbookSheetsAndCuts()
{
    TTestHome home;
    const QString path = home.File("rows.xlsx");
    // Three rows to a sheet (the header and two rows), so five rows need three sheets.
    TWorkbookWriter book(path, {{"名称", 10}, {"备注", 0}}, 3);
    QVERIFY(book.Open());
    // CellChars - 1 characters, then an emoji of two UTF-16 units and one more character. Cutting
    // at CellChars would split the emoji, so the kept text is CellChars - 1 long, and neither the
    // emoji nor 尾 survives.
    const QString longText = QString(TWorkbookWriter::CellChars - 1, QChar(u'长')) + QStringLiteral("😀尾");
    for (int i = 1; i <= 5; ++i) {
        QVERIFY(book.NextRow());
        QVERIFY(book.WriteText(0, QStringLiteral("第%1行").arg(i)));
        // Only row 4 carries the long text; every other row writes an empty cell.
        QVERIFY(book.WriteUtf8(1, i == 4 ? longText.toUtf8() : QByteArray()));
    }
    QVERIFY(book.Finish());
    // Two data rows fit under each header, so rows 1-2, 3-4 and 5 make three sheets.
    QCOMPARE(book.Sheets(), 3);
    QCOMPARE(book.CutTexts(), 1);
    QVERIFY(book.Notes().contains("3 张工作表"));
    // The note gives the cell limit as 32767 characters.
    QVERIFY(book.Notes().contains("有 1 个单元格的文字超过 32767 个字符"));
    const QString sheet1 = WorkbookPart(path, "xl/worksheets/sheet1.xml");
    const QString sheet2 = WorkbookPart(path, "xl/worksheets/sheet2.xml");
    const QString sheet3 = WorkbookPart(path, "xl/worksheets/sheet3.xml");
    QVERIFY(sheet1.contains("名称") && sheet1.contains("第1行") && sheet1.contains("第2行"));
    QVERIFY(!sheet1.contains("第3行"));
    // Each further sheet starts with the header row again.
    QVERIFY(sheet2.contains("<c r=\"A1\"") && sheet2.contains("名称") && sheet2.contains("第3行"));
    // Row 4 is the second data row of sheet 2, so it sits in row 3 after the header.
    QVERIFY(sheet2.contains("<c r=\"A3\"") && sheet2.contains("第4行"));
    QVERIFY(sheet3.contains("名称") && sheet3.contains("<c r=\"A2\"") && sheet3.contains("第5行"));
    // The long text is cut to what a cell holds, before the emoji whose halves would be split.
    const qsizetype start = sheet2.indexOf(QString(10, QChar(u'长')));
    QVERIFY(start > 0);
    const QString kept = sheet2.mid(start, sheet2.indexOf("</t>", start) - start);
    QCOMPARE(kept.size(), qsizetype(TWorkbookWriter::CellChars - 1));
    QVERIFY(!sheet2.contains("尾"));
    // After Finish, no file with .part in its name, hidden ones included, remains in the home
    // folder.
    QVERIFY(QDir(home.dir.path()).entryList(QDir::Hidden | QDir::Files).filter(".part").isEmpty());

    // The grid's export goes through the same writer: a list longer than a sheet continues.
    Seed();
    TGridClients rs;
    rs.Open("select * from client order by Id");
    TmqDBGrid grid;
    grid.SetRecordSet(&rs);
    GridExport::TXlsxResult result;
    // Three rows to a sheet again, so the three seeded clients need two sheets, and 李四, the third,
    // is on the second.
    QVERIFY(GridExport::WriteXlsx(home.File("list.xlsx"), rs.DataSet(), grid.Columns(), &result, 3));
    QVERIFY(result.Notes.contains("2 张工作表"));
    QVERIFY(WorkbookPart(home.File("list.xlsx"), "xl/worksheets/sheet2.xml").contains("李四"));
}

void TstGrid::suffixRule_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << "/d/list" << "xlsx" << "/d/list.xlsx";
    // A suffix of its own is recognised without case and kept as typed.
    QTest::newRow("its own") << "/d/list.XLSX" << "xlsx" << "/d/list.XLSX";
    // A dot inside the name makes no suffix, so the name still gets .xlsx.
    QTest::newRow("a dot in the name") << "/d/客户 2024.01" << "xlsx" << "/d/客户 2024.01.xlsx";
    // htm and html count as the same suffix, in both directions.
    QTest::newRow("htm for html") << "/d/page.htm" << "html" << "/d/page.htm";
    QTest::newRow("html for htm") << "/d/page.html" << "htm" << "/d/page.html";
    // An empty name, as from a cancelled dialog, stays empty.
    QTest::newRow("nothing typed") << "" << "csv" << "";
}

void TstGrid::suffixRule()
{
    QFETCH(QString, typed);
    QFETCH(QString, suffix);
    QFETCH(QString, expected);
    QCOMPARE(DataExport::WithDefaultSuffix(typed, suffix), expected);
}

void TstGrid::workbookTakesForeignBytes()
{
    // Bytes another program left (GBK, a NUL) give a readable sheet, not a broken one.
    TTestHome home;
    const QString path = home.File("foreign.xlsx");
    TWorkbookWriter book(path, {{"名称", 0}});
    QVERIFY(book.Open());
    QVERIFY(book.NextRow());
    // Bytes that are not UTF-8 come before " lab", and the readable part must still reach the
    // sheet.
    QVERIFY(book.WriteUtf8(0, QByteArray("\xb3\xce\xe1\xb0 lab")));
    QVERIFY(book.NextRow());
    // The length 12 keeps the NUL and the bytes after it in the array; the sheet then shows them
    // with the NUL left out.
    QVERIFY(book.WriteUtf8(0, QByteArray("before\0after", 12)));
    QVERIFY(book.Finish());
    const QString sheet = WorkbookPart(path, "xl/worksheets/sheet1.xml");
    QVERIFY(sheet.contains(" lab"));
    QVERIFY(sheet.contains("beforeafter"));
    QVERIFY(!sheet.contains(QChar(0)));
}

void TstGrid::workbookFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("folder that does not exist") << "nowhere/list.xlsx";
    QTest::newRow("name of a folder") << "folder.xlsx";
}

void TstGrid::workbookFailures()
{
    QFETCH(QString, name);
    TTestHome home;
    TFakeMessages messages;
    // folder.xlsx is made a folder holding a file, for the second row, and keep must still be
    // there afterwards.
    QVERIFY(QDir(home.dir.path()).mkpath("folder.xlsx/keep"));
    Seed();
    TGridClients rs;
    rs.Open("select * from client order by Id");
    TmqDBGrid grid;
    grid.SetRecordSet(&rs);
    const QString path = home.File(name);
    GridExport::TXlsxResult result;
    // Called directly, the failure is a false return with an error text.
    QVERIFY(!GridExport::WriteXlsx(path, rs.DataSet(), grid.Columns(), &result));
    QVERIFY(!result.Error.isEmpty());
    // From the grid: reported as a failure, nothing opened, nothing left behind.
    bool opened = false;
    SetSaveFileHook([&](const QString&) { return path; });
    // The open hook must not be reached for a workbook that was not written.
    SetOpenHook([&](const QString&) { return opened = true; });
    grid.ExportToExcel();
    SetSaveFileHook(nullptr);
    SetOpenHook(nullptr);
    QVERIFY(!opened);
    // The message starts with the path and a colon, followed by the reason.
    QVERIFY(messages.texts.last().startsWith(QString("无法写入 Excel 工作簿 %1:").arg(path)));
    QVERIFY(QDir(home.File("folder.xlsx")).exists("keep"));
    QVERIFY(QDir(home.dir.path()).entryList(QDir::Hidden | QDir::Files).filter(".part").isEmpty());
    // The wizard says the same through the error handler and stays open.
    TDataExporterFrm wizard(rs.DataSet());
    // Field 1 is chosen, then the wizard moves to the output page and gets the Excel format and
    // the failing path.
    wizard.Available()->setCurrentRow(1);
    wizard.AddClick();
    wizard.NextClick();
    wizard.ChooseFormat(DataExport::Excel);
    wizard.FileNameEdit()->setText(path);
    // Only the folder row has something at the path, and then the wizard asks to replace it, so
    // Yes is queued for that question.
    if (QFileInfo::exists(path))
        messages.answers << TMessageService::Yes;
    // The failure reaches the caller as EError, and the wizard is not accepted.
    QVERIFY_THROWS_EXCEPTION(EError, wizard.NextClick());
    QVERIFY(wizard.result() != QDialog::Accepted);
}

void TstGrid::saveDialogsAddExtension()
{
    TTestHome home;
    TFakeMessages messages;
    Seed();
    TGridClients rs;
    rs.Open("select * from client order by Id");
    TmqDBGrid grid;
    grid.SetRecordSet(&rs);
    QString typed;
    // The save hook returns whatever typed holds at that moment, so each export below sees a
    // different name.
    SetSaveFileHook([&](const QString&) { return typed; });
    SetOpenHook([](const QString&) { return true; });
    messages.answers << TMessageService::Cancel; // "open it now?"
    typed = home.File("list");
    grid.ExportToHtml();
    QVERIFY(QFile::exists(home.File("list.html")));
    typed = home.File("book");
    // The name without a suffix becomes book.xlsx, a zip file starting with PK.
    grid.ExportToExcel();
    QVERIFY(ReadAll(home.File("book.xlsx")).startsWith("PK"));
    typed = home.File("page.htm"); // an extension of the user's own stays
    messages.answers << TMessageService::Cancel;
    grid.ExportToHtml();
    QVERIFY(QFile::exists(home.File("page.htm")));
    QVERIFY(!QFile::exists(home.File("page.htm.html")));
    // The dialog only asked about "book": replacing book.xlsx is asked here, and No keeps it.
    const QByteArray before = ReadAll(home.File("book.xlsx"));
    messages.answers << TMessageService::No;
    // The filter would give a different workbook, so an unchanged file shows that nothing was
    // written after No.
    rs.DataSet()->SetFilter("Id = 1");
    typed = home.File("book");
    grid.ExportToExcel();
    QVERIFY(messages.texts.last().contains("book.xlsx 已经存在"));
    QCOMPARE(ReadAll(home.File("book.xlsx")), before);
    // The wizard's "浏览..." gives the chosen format's extension.
    TDataExporterFrm wizard(rs.DataSet());
    wizard.ChooseFormat(DataExport::Csv);
    typed = home.File("out");
    wizard.BrowseClick();
    // BrowseClick runs the hook's name through the suffix rule of the chosen format.
    QCOMPARE(wizard.FileNameEdit()->text(), home.File("out.csv"));
    wizard.ChooseFormat(DataExport::Excel);
    // Changing the format changes the suffix in the edit, so .csv becomes .xlsx.
    QCOMPARE(wizard.FileNameEdit()->text(), home.File("out.xlsx"));
    typed = QString(); // cancelled: the name stays
    wizard.BrowseClick();
    QCOMPARE(wizard.FileNameEdit()->text(), home.File("out.xlsx"));
    SetSaveFileHook(nullptr);
    SetOpenHook(nullptr);
}

void TstGrid::rights()
{
    TTestHome home;
    TFakeMessages messages;
    // The last argument lists wang's rights between commas, which here is 4 alone.
    TOperatorSet().AddOperator("wang", "w", "", "", "", ",4,");
    CurrentOperator().LoadByLoginId("wang");
    TGridClients rs;
    rs.Open("select * from client");
    TDBGrid grid;
    grid.SetRecordSet(&rs);
    // Each refused action throws EAbort and names the missing right in its message: 10004 for HTML
    // export, 3 for saving the layout and 10008 for the column chooser.
    QVERIFY_THROWS_EXCEPTION(EAbort, grid.SaveToHtmlClick()); // has 4, lacks 10004
    QVERIFY(messages.texts.last().contains("(10004)"));
    QVERIFY_THROWS_EXCEPTION(EAbort, grid.SaveLayoutClick());
    QVERIFY(messages.texts.last().contains("(3)"));
    QVERIFY_THROWS_EXCEPTION(EAbort, grid.PickColumnsClick());
    QVERIFY(messages.texts.last().contains("(10008)"));
    CurrentOperator().Clear();
    // A closed data set is reported before anything else.
    TmqDBGrid bare;
    // A grid with no record set gives the system error, while one with an unopened record set
    // gives the prompt to open data first.
    bare.SortClick();
    QCOMPARE(messages.texts.last(), QString("\r\n系统错误: 没有为DBGrid指定DataSource对象,请与作者联系!\t"));
    TGridClients closed;
    bare.SetRecordSet(&closed);
    bare.SortClick();
    QCOMPARE(messages.texts.last(), QString("\r\n系统提示: 请先打开数据再操作!\t"));
}

void TstGrid::sortDialog()
{
    TTestHome home;
    TGridClients rs;
    rs.Open("select * from client");
    TSortFrm dialog;
    dialog.LoadFields(rs.DataSet(), true);
    // Id, Name, Tel, BuyDate and Qty are offered, while Note, a memo, is not.
    QCOMPARE(dialog.Grid()->rowCount(), 5); // the memo is not offered, the hidden Id is
    QCOMPARE(dialog.SortString(), QString());
    // The named fields take the top rows in the string's order, and column 1 of a row shows its
    // direction, with 降序 for descending.
    dialog.SetSortString("Tel DESC, Name");  // a name without a word is ascending
    QCOMPARE(dialog.FieldNameAt(0), QString("Tel"));
    QCOMPARE(dialog.FieldNameAt(1), QString("Name"));
    QCOMPARE(dialog.Grid()->item(0, 1)->text(), QString("降序"));
    // The string comes back normalised, with no spaces after commas and ASC written out.
    QCOMPARE(dialog.SortString(), QString("Tel DESC,Name ASC"));
    dialog.CycleRow(0); // descending -> none
    // CycleRow(4) turns Qty on, and the sort string lists the active rows from top to bottom.
    dialog.CycleRow(4); // Qty: none -> ascending
    QCOMPARE(dialog.SortString(), QString("Name ASC,Qty ASC"));
    dialog.MoveRow(4, 0);
    // MoveRow puts Qty above Name, and the string follows the new row order.
    QCOMPARE(dialog.SortString(), QString("Qty ASC,Name ASC"));
    TSortFrm other;
    other.LoadFields(rs.DataSet(), true);
    other.SetSortString("Nope ASC,Id DESC,Qty"); // not offered: skipped
    // Nope is dropped, while Id, though hidden in the grid, is offered and kept.
    QCOMPARE(other.SortString(), QString("Id DESC,Qty ASC"));
}

void TstGrid::filterTexts()
{
    TTestHome home;
    Seed();
    TGridClients rs;
    rs.Open("select * from client order by Id");
    TDataSet* ds = rs.DataSet();
    TFilterBuilder b;
    QCOMPARE(b.GetFilterStr(), QString());
    // Field 1 is Name, and Contains becomes like with % on both sides.
    b.Add(*ds, 1, TFilterBuilder::Contains, "abc");
    b.SetBracket(0, "(");
    b.SetConnector(0, " or");
    b.Add(*ds, 1, TFilterBuilder::Contains, "def");
    b.SetBracket(1, ")");
    // The composed filter starts with a space.
    QCOMPARE(b.GetFilterStr(), QString(" (Name like '%abc%' or Name like '%def%')"));
    // Lines() gives each condition in words, with its bracket and connector.
    QCOMPARE(b.Lines().first(), QString("(用户名称包含\"abc\" 或者"));
    TFilterBuilder d;
    d.Add(*ds, 3, TFilterBuilder::Greater, "2006-12-25");
    // BeginsWith doubles the quote in O'B and appends %.
    d.Add(*ds, 1, TFilterBuilder::BeginsWith, "O'B");
    d.SetConnector(0, " and");
    d.SetConnector(1, " and"); // a trailing connector is not passed on
    QCOMPARE(d.GetFilterStr(), QString(" BuyDate > '2006-12-25' and Name like 'O''B%'"));
    QCOMPARE(d.Lines().at(1), QString("用户名称以\"O'B\"开头 并且"));
    ds->SetFilter(d.GetFilterStr()); // parses
    // No name contains abc or def, so no record is left.
    ds->SetFilter(b.GetFilterStr());
    QCOMPARE(ds->RecordCount(), 0);
    // Through the dialog: a quote typed in a value filters for the quote.
    TFilterFrm dialog(ds, TFilterFrm::FilterMode);
    dialog.ChooseField(1);
    dialog.ChooseOperator(TFilterBuilder::Contains);
    dialog.SetTextValue("&C");
    dialog.AddClick();
    dialog.ChooseField(4);
    dialog.ChooseOperator(TFilterBuilder::GreaterEqual);
    dialog.SetTextValue("4");
    dialog.AddClick();
    dialog.SelectLine(0);
    dialog.Lines()->setCurrentRow(0);
    dialog.SetConnector(" and");
    QCOMPARE(dialog.GetFilterStr(), QString(" Name like '%&C%' and Qty >= 4"));
    ds->SetFilter(dialog.GetFilterStr());
    // Only Id 2 has &C in its name together with a Qty of at least 4.
    QCOMPARE(Names(ds), QStringList({"<b>&Co"}));
    dialog.ClearClick();
    // A second clear on the emptied list leaves it empty, with no bottom text.
    dialog.ClearClick();
    QCOMPARE(dialog.Lines()->count(), 0);
    QCOMPARE(dialog.BottomText(), QString());
}

void TstGrid::findNextAndPrevious()
{
    TTestHome home;
    TFakeMessages messages;
    Seed();
    TGridClients rs;
    rs.Open("select * from client order by Id");
    TDataSet* ds = rs.DataSet();
    TFilterFrm dialog(ds, TFilterFrm::FindMode);
    dialog.ChooseField(4);
    dialog.ChooseOperator(TFilterBuilder::GreaterEqual);
    dialog.SetTextValue("2");
    dialog.AddClick();
    // Qty >= 2 matches all three rows (2, 4 and 6), and StartFind lands on the first one, row 0.
    QVERIFY(dialog.StartFind());
    QCOMPARE(ds->RecNo(), 0);
    dialog.SetDirection(0);
    // With direction 0 the search steps forward to row 1, and with 3 on to row 2. From the last
    // row, direction 0 finds nothing and says so, and direction 1 then steps back to row 1.
    QVERIFY(dialog.FindNext());
    QCOMPARE(ds->RecNo(), 1);
    dialog.SetDirection(3);
    QVERIFY(dialog.FindNext());
    QCOMPARE(ds->RecNo(), 2);
    dialog.SetDirection(0);
    QVERIFY(!dialog.FindNext());
    QCOMPARE(messages.texts.last(), QString("\r\n\r\n没有找到相匹配的下一条记录.    \t"));
    dialog.SetDirection(1);
    QVERIFY(dialog.FindNext());
    QCOMPARE(ds->RecNo(), 1);
}

void TstGrid::batchUpdate()
{
    TTestHome home;
    TFakeMessages messages;
    Seed();
    TGridClients rs;
    rs.Open("select * from client order by Id");
    TmqDBGrid grid;
    // Without a record set, and then without BatchProc, the click only reports what is missing.
    grid.BatchUpdateClick();
    QCOMPARE(messages.texts.last(), QString("\r\n没有指定数据集DataSet, 操作被取消.\t"));
    grid.SetRecordSet(&rs);
    grid.BatchUpdateClick();
    QCOMPARE(messages.texts.last(), QString("\r\n没有指定更新过程BatchProc, 操作被取消.\t"));
    int changed = 0;
    // BatchProc is called once per selected row; rows 0 and 2 are selected, so it runs twice.
    grid.BatchProc = [&] { ++changed; };
    grid.setSelectionMode(QAbstractItemView::MultiSelection);
    for (int row : {0, 2})
        grid.selectionModel()->select(grid.Model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    rs.DataSet()->SetRecNo(1);
    SetModalHook([](QDialog* d) {
        auto* dialog = static_cast<TBatchUpdateFrm*>(d);
        // Accepting with no entry chosen is refused: the dialog stays open and its result is still
        // Rejected.
        dialog->accept(); // no entry chosen: stays open
        [&] { QCOMPARE(dialog->result(), int(QDialog::Rejected)); }();
        // Entry 1 is 电话, so 88 goes into Tel of the selected rows, while row 1 keeps a,"b".
        dialog->SetItemIndex(1); // 电话
        dialog->SetValue("88");
        dialog->accept();
        return dialog->result();
    });
    grid.BatchUpdateClick();
    QCOMPARE(changed, 2);
    TDataSet* ds = rs.DataSet();
    const int tel = ds->FieldByName("Tel")->Index();
    QCOMPARE(ds->RowText(ds->PhysicalRow(0), tel), QString("88"));
    QCOMPARE(ds->RowText(ds->PhysicalRow(1), tel), QString("a,\"b\""));
    QCOMPARE(ds->RowText(ds->PhysicalRow(2), tel), QString("88"));
    QCOMPARE(ds->RecNo(), 1); // back on the row that was current
}

void TstGrid::delimitedFiles()
{
    TTestHome home;
    Seed();
    TGridClients rs;
    rs.Open("select * from client order by Id");
    // Field indexes 1, 2 and 4 are Name, Tel and Qty.
    const QList<DataExport::TExportColumn> cols = {{1, "用户名称"}, {2, "电话"}, {4, "数量"}};
    QVERIFY(DataExport::Write(home.File("a.csv"), DataExport::Csv, *rs.DataSet(), cols, {}, nullptr));
    const QByteArray csv = ReadAll(home.File("a.csv"));
    // The CSV starts with a UTF-8 byte order mark, and every line, header included, ends with a
    // comma before CRLF.
    QVERIFY(csv.startsWith("\xEF\xBB\xBF用户名称,电话,数量,\r\n"));
    QVERIFY(csv.contains("\r\n<b>&Co,\"a,\"\"b\"\"\",4,\r\n")); // quoted as RFC 4180 says
    QVERIFY(DataExport::Write(home.File("a.txt"), DataExport::Text, *rs.DataSet(), cols, {}, nullptr));
    const QByteArray tsv = ReadAll(home.File("a.txt"));
    // The text file separates with tabs and leaves quotes and commas as they are.
    QVERIFY(tsv.contains("\r\n张三\t010-1\t2\t\r\n"));
    QVERIFY(tsv.contains("<b>&Co\ta,\"b\"\t"));
    // Cancelling leaves nothing behind.
    TDatabase::Instance().Execute("delete from client");
    // The 9000 inserts run inside one transaction.
    TDatabase::Instance().Connection().transaction();
    for (int i = 1; i <= 9000; ++i)
        TDatabase::Instance().Execute("insert into client(Id, Name) values (:Id, 'x')", {MakeParam("Id", i)});
    TDatabase::Instance().Connection().commit();
    rs.Open("select * from client");
    // The progress callback returns false once 4096 rows are done, so Write gives false and the
    // file it started is gone afterwards.
    QVERIFY(!DataExport::Write(home.File("b.csv"), DataExport::Csv, *rs.DataSet(), cols,
                               [](int done, int) { return done < 4096; }, nullptr));
    QVERIFY(!QFile::exists(home.File("b.csv")));
    // No rows: the header alone.
    rs.Open("select * from client where Id < 0");
    QVERIFY(DataExport::Write(home.File("c.html"), DataExport::Html, *rs.DataSet(), cols, {}, nullptr));
    // A statement without rows gives one <tr>, the header.
    QCOMPARE(QString::fromUtf8(ReadAll(home.File("c.html"))).count("<tr>"), 1);
}

void TstGrid::formulaGuard_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("csv"); // the name's cell in the CSV line
    QTest::addColumn<QByteArray>("txt"); // and in the tab-separated one
    // A leading =, +, -, @, tab or CR gets an apostrophe in front. The CSV cell is also quoted,
    // with quotes doubled, when it holds a quote or a CR. The text file quotes a cell that holds
    // its separator tab or a CR.
    QTest::newRow("equals") << "=HYPERLINK(\"x\")" << QByteArray("\"'=HYPERLINK(\"\"x\"\")\",") << QByteArray("'=HYPERLINK(\"x\")\t");
    QTest::newRow("plus") << "+1+1" << QByteArray("'+1+1,") << QByteArray("'+1+1\t");
    QTest::newRow("minus") << "-2+3" << QByteArray("'-2+3,") << QByteArray("'-2+3\t");
    QTest::newRow("at") << "@SUM(A1)" << QByteArray("'@SUM(A1),") << QByteArray("'@SUM(A1)\t");
    QTest::newRow("tab") << "\t=1" << QByteArray("'\t=1,") << QByteArray("\"'\t=1\"\t");
    QTest::newRow("carriage return") << "\r=1" << QByteArray("\"'\r=1\",") << QByteArray("\"'\r=1\"\t");
    // An = inside the text is left alone.
    QTest::newRow("inside is fine") << "a=1" << QByteArray("a=1,") << QByteArray("a=1\t");
}

void TstGrid::formulaGuard()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, txt);
    TTestHome home;
    // A single row whose name is the case's text and whose Qty is -5.
    TDatabase::Instance().Execute("insert into client(Id, Name, Qty, BuyDate) values (1, :Name, -5, :Day)",
                                  {MakeParam("Name", name), MakeParam("Day", QDateTime(QDate(2024, 1, 5), QTime(0, 0)))});
    TGridClients rs;
    rs.Open("select * from client");
    // Numbers and dates are not texts a user typed: a negative quantity stays a number.
    const QList<DataExport::TExportColumn> cols = {{1, "用户名称"}, {4, "数量"}};
    QVERIFY(DataExport::Write(home.File("a.csv"), DataExport::Csv, *rs.DataSet(), cols, {}, nullptr));
    QVERIFY(DataExport::Write(home.File("a.txt"), DataExport::Text, *rs.DataSet(), cols, {}, nullptr));
    // Splitting at LF gives the data line with its trailing CR, and no apostrophe is put before
    // -5.
    QCOMPARE(ReadAll(home.File("a.csv")).split('\n').value(1), csv + "-5,\r"); // the line after the header
    QVERIFY(ReadAll(home.File("a.txt")).endsWith("\r\n" + txt + "-5\t\r\n"));
    // HTML and workbooks show texts as texts anyway: written as typed.
    QVERIFY(DataExport::Write(home.File("a.html"), DataExport::Html, *rs.DataSet(), cols, {}, nullptr));
    // The HTML cell holds the name escaped, without the apostrophe.
    QVERIFY(QString::fromUtf8(ReadAll(home.File("a.html"))).contains("<td nowrap>" + name.toHtmlEscaped() + "&nbsp;</td>"));
}

void TstGrid::wizardLists()
{
    TTestHome home;
    TGridClients rs;
    rs.Open("select * from client");
    TDataExporterFrm wizard(rs.DataSet());
    // All six fields are listed, Id and Note included.
    QCOMPARE(wizard.Available()->count(), 6); // hidden fields too
    wizard.Available()->setCurrentRow(5);
    // Six adds move every field to Chosen, after which the add button is disabled.
    for (int i = 0; i < 6; ++i)
        wizard.AddClick();
    QCOMPARE(wizard.Available()->count(), 0);
    QVERIFY(!wizard.findChild<QPushButton*>("AddBtn1")->isEnabled());
    wizard.Chosen()->setCurrentRow(0);
    wizard.RemoveClick();
    // Removing one puts it back and enables adding again.
    QCOMPARE(wizard.Available()->count(), 1);
    QVERIFY(wizard.findChild<QPushButton*>("AddBtn1")->isEnabled());
    wizard.Chosen()->setCurrentRow(0);
    wizard.DownClick();
    // DownClick moves the chosen row down, and the selection moves with it.
    QCOMPARE(wizard.Chosen()->currentRow(), 1);
    wizard.FileNameEdit()->setText(home.File("a.txt"));
    wizard.ChooseFormat(DataExport::Csv);
    // Choosing a format swaps the suffix of the name in the edit, or adds one where there is none.
    QCOMPARE(wizard.FileNameEdit()->text(), home.File("a.csv"));
    wizard.ChooseFormat(DataExport::Html);
    QCOMPARE(wizard.FileNameEdit()->text(), home.File("a.html"));
    wizard.FileNameEdit()->setText(home.File("plain"));
    wizard.ChooseFormat(DataExport::Excel);
    QCOMPARE(wizard.FileNameEdit()->text(), home.File("plain.xlsx"));
}

void TstGrid::wizardChecksAndWrites()
{
    TTestHome home;
    TFakeMessages messages;
    TGridClients rs;
    rs.Open("select * from client");
    TDataExporterFrm wizard(rs.DataSet());
    // With nothing chosen the wizard still reaches page 1, and the missing columns are reported on
    // the following step.
    wizard.NextClick(); // to the output page
    QCOMPARE(wizard.Page(), 1);
    wizard.NextClick();
    QCOMPARE(messages.texts.last(), QString("\r\n没有选择任何要导出的列,请返回上一步并选择.\t"));
    wizard.PriorClick();
    wizard.Available()->setCurrentRow(1);
    wizard.AddClick();
    wizard.NextClick();
    wizard.NextClick();
    QCOMPARE(messages.texts.last(), QString("\r\n必须指定要导出的格式.\t"));
    wizard.ChooseFormat(DataExport::Csv);
    // A name made only of spaces counts as no name.
    wizard.FileNameEdit()->setText("  ");
    wizard.NextClick();
    QCOMPARE(messages.texts.last(), QString("\r\n必须指定要导出的文件位置.\t"));
    // An existing file and No: untouched, the wizard stays.
    const QString path = home.File("out.csv");
    QFile existing(path);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("keep");
    existing.close();
    wizard.FileNameEdit()->setText(path);
    // No to the replace question keeps the file as it was and the wizard open.
    messages.answers << TMessageService::No;
    wizard.NextClick();
    QCOMPARE(ReadAll(path), QByteArray("keep"));
    QVERIFY(wizard.result() != QDialog::Accepted);
    // Yes: written, 0 rows reported, the wizard closes.
    messages.answers << TMessageService::Yes << TMessageService::Cancel;
    wizard.NextClick();
    QCOMPARE(ReadAll(path), QByteArray("\xEF\xBB\xBF用户名称,\r\n"));
    QCOMPARE(messages.texts.last(), QString("\r\n数据导出成功,共 0条记录,是否现在就打开?    "));
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
}

void TstGrid::wizardWritesWorkbook()
{
    TTestHome home;
    TFakeMessages messages;
    Seed();
    TGridClients rs;
    rs.Open("select * from client order by Id");
    TDataExporterFrm wizard(rs.DataSet());
    wizard.Available()->setCurrentRow(1); // 用户名称
    wizard.AddClick();
    wizard.NextClick();
    // A .xls name is not kept; the Excel format writes .xlsx.
    wizard.FileNameEdit()->setText(home.File("clients.xls"));
    wizard.ChooseFormat(DataExport::Excel);
    QCOMPARE(wizard.FileNameEdit()->text(), home.File("clients.xlsx"));
    messages.answers << TMessageService::Cancel;
    wizard.NextClick();
    // Cancel answers the open question, and the wizard closes accepted after writing all three
    // seeded rows.
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
    QCOMPARE(messages.texts.last(), QString("\r\n数据导出成功,共 3条记录,是否现在就打开?    "));
    // A real workbook, not text under a spreadsheet's name.
    const QString path = home.File("clients.xlsx");
    // PK begins a zip archive, which is what an xlsx file is.
    QVERIFY(ReadAll(path).startsWith("PK"));
    const QString sheet = WorkbookPart(path, "xl/worksheets/sheet1.xml");
    QVERIFY(sheet.contains("用户名称"));
    QVERIFY(sheet.contains("&lt;b&gt;&amp;Co"));
    QVERIFY(sheet.contains("李四"));
}

int main(int argc, char* argv[])
{
    // The test application is created before qExec runs the slots.
    TTestApplication app(argc, argv);
    TstGrid t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_grid.moc"
