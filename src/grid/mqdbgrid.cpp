/*
 * A table view over a record-set model, with a footer band, sort markers in the titles, stored
 * column layouts and a tool menu of sort, column, layout and export commands. The current row is
 * kept in step with the data set's record number in both directions, and m_syncing stops each side
 * from echoing the other. Columns start from the data set's defaults sized to the font, and a
 * layout text read from or written to the syscols table under a grid number can replace them. The
 * data set's sort text alone drives both the title markers and title-click sorting: SortKeys
 * parses it and TitleSortText rewrites it.
 */
#include "grid/mqdbgrid.h"

#include "widgets/modal.h"
#include "data/dataset.h"
#include "data/errors.h"
#include "data/messages.h"
#include "data/recordset.h"
#include "grid/batchupdatefrm.h"
#include "grid/dataexport.h"
#include "grid/ehvisiblefrm.h"
#include "grid/filterfrm.h"
#include "grid/gridexport.h"
#include "grid/gridfooterwidgets.h"
#include "grid/mqpopupmenu.h"
#include "grid/recordsetmodel.h"
#include "grid/sortfrm.h"
#include "operators/operator.h"
#include "operators/rights.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScrollBar>
#include <QStandardPaths>

namespace {

// One sort key: a field index into the data set, and its direction.
struct TSortKey {
    int Field;
    bool Descending;
};

// The keys of a data set's sort text in order of priority, whether the sort dialog wrote it
// ("Name ASC,Tel DESC") or title clicks did ("Name, Tel DESC ").
std::vector<TSortKey> SortKeys(const TDataSet& dataSet)
{
    std::vector<TSortKey> keys;
    // Empty parts, such as the one after a trailing comma, are skipped. Trace for "Name, Tel DESC
    // ": the parts trim to "Name" and "Tel DESC"; in the second, the last blank is at 3 and the
    // word DESC marks it descending, leaving "Tel".
    for (const QString& part : dataSet.Sort().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString item = part.trimmed();
        bool descending = false;
        const qsizetype blank = item.lastIndexOf(QLatin1Char(' '));
        // A trailing word counts only after a name; a word other than ASC or DESC stays part of
        // the name, so "First Name" remains whole.
        if (blank > 0) {
            const QString word = item.mid(blank + 1);
            descending = word.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
            if (descending || word.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0)
                item = item.left(blank).trimmed();
        }
        // Brackets are stripped, so "[Name]" finds the field Name.
        if (item.startsWith(QLatin1Char('[')) && item.endsWith(QLatin1Char(']')))
            item = item.mid(1, item.size() - 2);
        // A name that matches no field is dropped, so it neither marks a title nor survives a
        // rewrite after a title click.
        if (const TField* field = dataSet.FindField(item))
            keys.push_back({field->Index(), descending});
    }
    return keys;
}

// The sort text as title clicks write it: "Name, Tel DESC " for Name ascending, then Tel
// descending.
QString TitleSortText(const TDataSet& dataSet, const std::vector<TSortKey>& keys)
{
    QString text;
    for (const TSortKey& key : keys)
        text += dataSet.Field(key.Field)->FieldName() +
                (key.Descending ? QStringLiteral(" DESC , ") : QStringLiteral(", "));
    if (!text.isEmpty())
        text.chop(2);
    return text;
}

} // namespace

TmqDBGrid::TmqDBGrid(QWidget* parent)
    : QTableView(parent), m_model(new TRecordSetModel(this)), m_tools(new TmqPopupMenu(this)),
      m_footer(new TGridFooter(this))
{
    // The footer starts hidden; SetFooterVisible shows it and reserves its band.
    m_footer->hide();
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    // Every row the same height: a million rows scroll without measuring any of them.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are one line of the grid's font tall, plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    // Stored layouts hold exact pixel widths, narrow ones included.
    horizontalHeader()->setMinimumSectionSize(1);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        // A hidden column reports size 0 and is not copied, so the model keeps its last real width
        // for the stored layout.
        if (size > 0 && column < m_model->columnCount())
            m_model->SetWidth(column, size);
        m_footer->update();
    });
    // The footer's cells stand under the columns: they follow every move and the sideways scroll.
    const auto repaintFooter = [this] { m_footer->update(); };
    connect(horizontalHeader(), &QHeaderView::sectionMoved, m_footer, repaintFooter);
    connect(horizontalHeader(), &QHeaderView::sectionCountChanged, m_footer, repaintFooter);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, repaintFooter);
    // Its values follow the rows shown.
    connect(m_model, &QAbstractItemModel::modelReset, m_footer, &TGridFooter::Invalidate);
    connect(m_model, &QAbstractItemModel::layoutChanged, m_footer, &TGridFooter::Invalidate);
    connect(m_model, &QAbstractItemModel::rowsInserted, m_footer, &TGridFooter::Invalidate);
    connect(m_model, &QAbstractItemModel::rowsRemoved, m_footer, &TGridFooter::Invalidate);
    connect(m_model, &QAbstractItemModel::dataChanged, m_footer, &TGridFooter::Invalidate);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TmqDBGrid::TitleClick);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // A move the user makes passes the row to the data set; a move that FollowDataSet
                // makes is ignored through m_syncing.
                if (m_syncing || !current.isValid() || !DataSet() || !DataSet()->Active())
                    return;
                m_syncing = true;
                // The model row is used as the record number, the same numbering FollowDataSet
                // reads back through RecNo.
                DataSet()->SetRecNo(current.row());
                m_syncing = false;
            });

    m_tools->AddMenuItem(QStringLiteral("排序"), false, [this] { SortClick(); });
    m_tools->AddMenuItem(QStringLiteral("-"), false, {});
    m_tools->AddMenuItem(QStringLiteral("列选择"), false, [this] { PickColumnsClick(); });
    m_tools->AddMenuItem(QStringLiteral("保存表格样式"), false, [this] { SaveLayoutClick(); });
    m_tools->AddMenuItem(QStringLiteral("-"), false, {});
    m_tools->AddMenuItem(QStringLiteral("导出到Excel文档"), false, [this] { SaveToExcelClick(); });
    m_tools->AddMenuItem(QStringLiteral("导出到Html网页文件"), false, [this] { SaveToHtmlClick(); });
}

void TmqDBGrid::SetRecordSet(TRecordSet* recordSet)
{
    SetDataSet(recordSet ? recordSet->DataSet() : nullptr);
}

void TmqDBGrid::SetDataSet(TDataSet* dataSet)
{
    if (DataSet())
        disconnect(DataSet(), nullptr, this, nullptr);
    m_model->SetDataSet(dataSet);
    if (dataSet) {
        connect(dataSet, &TDataSet::Scrolled, this, &TmqDBGrid::FollowDataSet);
        // Queued, so the grid follows the record once control returns to the event loop rather
        // than in the middle of the reset.
        connect(dataSet, &TDataSet::Reset, this, &TmqDBGrid::FollowDataSet, Qt::QueuedConnection);
        // A new sort, set here or by any dialog of the window, shows in the titles at once.
        connect(dataSet, &TDataSet::Reset, this, &TmqDBGrid::ShowSortMarkers);
        // A new data set gets the default columns; LoadLayout can replace them afterwards.
        SetColumns(DefaultColumns());
    }
    // Also runs with no data set, where FollowDataSet returns at once.
    FollowDataSet();
}

TGridColumns TmqDBGrid::DefaultColumns() const
{
    // A field's width counts characters; on screen a column gets room for that many characters
    // of the grid's font (and for its title), so an unsaved layout is readable at once.
    TGridColumns columns = GridLayout::DefaultColumns(*DataSet());
    const QFontMetrics metrics(font());
    for (TGridColumn& c : columns) {
        // For example, a width of 10 characters at an average of 7 pixels gives 10*7+8 = 78; a
        // title 30 pixels wide asks for 54; 78 wins. Date fields get at least room for the sample
        // date, and the result is clamped to 40..320.
        int width = std::max(c.Width * metrics.averageCharWidth() + 8, metrics.horizontalAdvance(c.Title) + 24);
        if (DataSet()->Field(c.Field)->Kind() == TFieldKind::DateTime)
            width = std::max(width, metrics.horizontalAdvance(QStringLiteral("0000-00-00 00:00")) + 16);
        c.Width = std::clamp(width, 40, 320);
    }
    return columns;
}

TDataSet* TmqDBGrid::DataSet() const
{
    return m_model->DataSet();
}

void TmqDBGrid::FollowDataSet()
{
    TDataSet* ds = DataSet();
    // A record number outside the model's rows has no row to show, so nothing moves.
    if (m_syncing || !ds || !ds->Active() || ds->RecNo() < 0 || ds->RecNo() >= m_model->rowCount())
        return;
    m_syncing = true;
    // Keeps the column of the current cell, so the sideways position stays as it was.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex target = m_model->index(ds->RecNo(), column);
    // With several rows selectable, moving the current row leaves the selection alone.
    const auto how = selectionMode() == QAbstractItemView::SingleSelection
                         ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                         : QItemSelectionModel::NoUpdate;
    selectionModel()->setCurrentIndex(target, how);
    scrollTo(target);
    m_syncing = false;
}

TGridColumns TmqDBGrid::Columns() const
{
    TGridColumns columns;
    const QHeaderView* header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        // The columns are listed in visual order, with visibility and width read from the view. A
        // hidden column keeps the model's width, since the view reports 0 for it.
        TGridColumn c = m_model->Columns()[size_t(logical)];
        c.Visible = !isColumnHidden(logical);
        if (c.Visible)
            c.Width = columnWidth(logical);
        columns.push_back(c);
    }
    return columns;
}

void TmqDBGrid::SetColumns(const TGridColumns& columns)
{
    m_model->SetColumns(columns);
    QHeaderView* header = horizontalHeader();
    // The model's order is the shown order: undo any moves the user made before.
    for (int logical = 0; logical < header->count(); ++logical)
        header->moveSection(header->visualIndex(logical), logical);
    for (int i = 0; i < int(columns.size()); ++i) {
        setColumnWidth(i, columns[size_t(i)].Width);
        setColumnHidden(i, !columns[size_t(i)].Visible);
    }
    // The markers are worked out again against the new column list.
    ShowSortMarkers();
}

void TmqDBGrid::ApplyLayoutText(const QString& text)
{
    if (!DataSet())
        return;
    // The text is applied onto a fresh default set, not onto the current columns.
    TGridColumns columns = DefaultColumns();
    GridLayout::Apply(columns, text);
    SetColumns(columns);
}

QString TmqDBGrid::LayoutText() const
{
    return GridLayout::Compose(Columns());
}

void TmqDBGrid::LoadLayout(int key)
{
    TRecordSet& rs = SharedRecordSet();
    QString text;
    try {
        // The text is taken only when Open reports at least one row; the query's single column F06
        // holds it.
        if (rs.Open(QStringLiteral("select F06 from syscols where F02=:KeyId"),
                    {MakeParam(QStringLiteral("KeyId"), key)}) > 0)
            text = rs.DataSet()->Field(0)->AsString();
    } catch (const EError&) {
        // The failed read was shown; the default columns stay.
    }
    // This also runs with an empty text, when nothing was read, so the grid always ends up with
    // columns built from the defaults.
    ApplyLayoutText(text);
}

bool TmqDBGrid::SaveLayout(int key)
{
    const QString text = LayoutText();
    TDatabase& db = SharedRecordSet().Database();
    int affected = 0;
    // One transaction: a save that fails half-way leaves the stored layout as it was, and a row
    // deleted between the update and the insert cannot leave the grid without one.
    db.InTransaction([&] {
        const TDBParameters params{MakeParam(QStringLiteral("Value"), text), MakeParam(QStringLiteral("KeyId"), key)};
        affected = db.ExecuteQuery(QStringLiteral("update syscols set F06=:Value where F02=:KeyId"), params);
        if (affected == 0)
            affected = db.ExecuteQuery(QStringLiteral("insert into syscols (F02,F06) values (:KeyId, :Value)"), params);
    });
    // The save counts as done only when exactly one row was updated or inserted.
    return affected == 1;
}

bool TmqDBGrid::DataReady() const
{
    if (!DataSet()) {
        ShowInfo(QStringLiteral("系统错误: 没有为DBGrid指定DataSource对象,请与作者联系!"));
        return false;
    }
    if (!DataSet()->Active()) {
        ShowInfo(QStringLiteral("系统提示: 请先打开数据再操作!"));
        return false;
    }
    return true;
}

void TmqDBGrid::ShowSortMarkers()
{
    // With no data set there are no keys, and every marker is cleared.
    const std::vector<TSortKey> keys = DataSet() ? SortKeys(*DataSet()) : std::vector<TSortKey>();
    const TGridColumns& columns = m_model->Columns();
    for (size_t c = 0; c < columns.size(); ++c) {
        int marker = 0;
        for (const TSortKey& key : keys)
            if (key.Field == columns[c].Field) {
                // Marker 1 means ascending, 2 descending and 0 unsorted; the first key on the
                // column's field decides it.
                marker = key.Descending ? 2 : 1;
                break;
            }
        // Only changed markers are set, so unchanged columns cause no model update.
        if (m_model->Marker(int(c)) != marker)
            m_model->SetMarker(int(c), marker);
    }
}

QString TmqDBGrid::MarkerSortText() const
{
    return DataSet() ? TitleSortText(*DataSet(), SortKeys(*DataSet())) : QString();
}

void TmqDBGrid::TitleClick(int column)
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || column < 0 || column >= m_model->columnCount() ||
        !m_model->Columns()[size_t(column)].Sortable)
        return;
    // A sort orders every row of the statement, not only those that have arrived.
    if (!ds->EnsureComplete())
        return;
    // The click advances this column's key and keeps the others as they are, in their order,
    // also those the sort dialog set on fields the grid does not show.
    std::vector<TSortKey> keys = SortKeys(*ds);
    const int field = m_model->Columns()[size_t(column)].Field;
    const auto key = std::find_if(keys.begin(), keys.end(),
                                  [field](const TSortKey& k) { return k.Field == field; });
    // Each click cycles the key. An absent key is appended as the lowest priority, ascending; an
    // ascending key turns descending; a descending key is removed. For example, with the sort
    // "Name", clicks on Tel give "Name, Tel", then "Name, Tel DESC ", then "Name".
    if (key == keys.end())
        keys.push_back({field, false});
    else if (!key->Descending)
        key->Descending = true;
    else
        keys.erase(key);
    // The text is always rewritten in the title-click form, even when the dialog wrote it.
    ds->SetSort(TitleSortText(*ds, keys));
    ShowSortMarkers();
}

void TmqDBGrid::SortClick()
{
    // Fetching the remaining rows comes first; DataReady then reports a missing or closed data
    // set.
    if ((DataSet() && !DataSet()->EnsureComplete()) || !DataReady())
        return;
    TSortFrm dialog(this);
    dialog.LoadFields(DataSet(), true);
    // The dialog starts from the current sort text and replaces it whole when accepted.
    dialog.SetSortString(DataSet()->Sort());
    if (ExecModal(&dialog) != QDialog::Accepted)
        return;
    DataSet()->SetSort(dialog.SortString());
    ShowSortMarkers();
}

void TmqDBGrid::FilterClick()
{
    if (!DataReady())
        return;
    TFilterFrm dialog(DataSet(), TFilterFrm::FilterMode, this);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return;
    // The dialog's filter replaces any filter already on the data set, such as one typed into a
    // list frame's box.
    DataSet()->SetFilter(dialog.GetFilterStr());
}

void TmqDBGrid::BatchUpdateClick()
{
    TDataSet* ds = DataSet();
    if (!ds) {
        ShowInfo(QStringLiteral("没有指定数据集DataSet, 操作被取消."));
        return;
    }
    // The update goes to every row of the statement.
    if (!ds->EnsureComplete())
        return;
    if (!BatchProc) {
        ShowInfo(QStringLiteral("没有指定更新过程BatchProc, 操作被取消."));
        return;
    }
    TBatchUpdateFrm dialog(this);
    for (const TGridColumn& c : m_model->Columns())
        if (ds->Field(c.Field)->Visible() && !ds->Field(c.Field)->Calculated())
            dialog.AddItem(c.Title, c.FieldName);
    // The data set may have closed while the modal dialog ran; nothing is edited then.
    if (ExecModal(&dialog) != QDialog::Accepted || !ds->Active())
        return;
    TField* field = ds->FieldByName(dialog.FieldName());
    const TDataSet::TBookmark current = ds->GetBookmark();
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << index.row();
    // The selected rows are sorted and turned into physical rows before the first edit, so the set
    // of rows to change is fixed before any Post.
    std::sort(rows.begin(), rows.end());
    QList<TDataSet::TBookmark> marks;
    for (int row : rows)
        marks << ds->PhysicalRow(row);
    // While the loop runs, controls are disabled. On any exception the pending edit is cancelled,
    // the position is restored, controls are enabled again, and the exception is passed on.
    ds->DisableControls();
    try {
        for (TDataSet::TBookmark mark : marks) {
            // A row that can no longer be reached is skipped.
            if (!ds->GotoBookmark(mark))
                continue;
            ds->Edit();
            field->SetValue(dialog.Value());
            ds->Post();
            // BatchProc runs after each row's Post.
            BatchProc();
        }
    } catch (...) {
        ds->Cancel();
        ds->GotoBookmark(current);
        ds->EnableControls();
        throw;
    }
    ds->GotoBookmark(current);
    ds->EnableControls();
}

void TmqDBGrid::PickColumnsClick()
{
    CurrentOperator().RequireRight(Rights::GridColumns, true);
    TehVisibleFrm dialog(Columns(), this);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return;
    const QList<bool> shown = dialog.Shown();
    const QHeaderView* header = horizontalHeader();
    // The dialog's list follows the visual order that Columns gave it, so each entry maps back
    // through logicalIndex; entries beyond the shorter of the two lengths are left alone.
    for (int visual = 0; visual < header->count() && visual < shown.size(); ++visual)
        setColumnHidden(header->logicalIndex(visual), !shown[visual]);
}

QString TmqDBGrid::SuggestedFileName(const QString& extension) const
{
    QString title = window() ? window()->windowTitle().trimmed() : QString();
    // A slash is replaced so the title cannot split the name into folders; for example, "A/B"
    // becomes "A_B".
    title.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (title.isEmpty())
        title = QStringLiteral("导出");
    // Falls back to the home folder when no documents folder is known.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder + QLatin1Char('/') + title + QLatin1Char('.') + extension;
}

QString TmqDBGrid::AskExportFileName(const QString& title, const QString& extension,
                                     const QString& filter)
{
    const QString typed = AskSaveFileName(this, title, SuggestedFileName(extension), filter);
    const QString path = DataExport::WithDefaultSuffix(typed, extension);
    // The dialog asked about replacing the name as typed, not the one with its extension.
    if (path != typed && QFileInfo::exists(path) &&
        Messages().Ask(TMessageService::Icon::Warning, MessageTitle(),
                       QStringLiteral("\r\n文件 %1 已经存在,是否覆盖?").arg(path),
                       TMessageService::Yes | TMessageService::No,
                       TMessageService::No) != TMessageService::Yes)
        return QString();
    // An empty path means the dialog was cancelled or replacing the file was refused.
    return path;
}

void TmqDBGrid::ExportToExcel()
{
    // The export covers every row of the statement, so the remaining rows are fetched first; if
    // that fails, nothing is asked.
    if (DataSet() && !DataSet()->EnsureComplete())
        return;
    const QString path = AskExportFileName(QStringLiteral("导出到Excel文档"), QStringLiteral("xlsx"),
                                           QStringLiteral("Excel 工作簿(*.xlsx)"));
    if (path.isEmpty())
        return;
    GridExport::TXlsxResult result;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = GridExport::WriteXlsx(path, DataSet(), Columns(), &result);
    // The wait cursor is restored before any message is shown.
    QApplication::restoreOverrideCursor();
    if (!written) {
        Messages().Ask(TMessageService::Icon::Error, MessageTitle(),
                       QStringLiteral("无法写入 Excel 工作簿 %1:\r\n%2").arg(path, result.Error),
                       TMessageService::Ok, TMessageService::Ok);
        return;
    }
    // Notes from the writer are shown, but the file still counts as written and is opened.
    if (!result.Notes.isEmpty())
        ShowInfo(QStringLiteral("工作簿已保存到 %1。\r\n%2").arg(path, result.Notes));
    if (!OpenDocument(path))
        ShowInfo(QStringLiteral("工作簿已保存到 %1,\r\n但没有找到可以打开 Excel 工作簿的程序。").arg(path));
}

void TmqDBGrid::ExportToHtml()
{
    if (DataSet() && !DataSet()->EnsureComplete())
        return;
    const QString path = AskExportFileName(QStringLiteral("导出到Html网页文件"), QStringLiteral("html"),
                                           QStringLiteral("网页文件(*.htm *.html)"));
    if (path.isEmpty())
        return;
    GridExport::WriteHtml(path, DataSet(), Columns());
    if (Messages().Ask(TMessageService::Icon::Question, MessageTitle(),
                       QStringLiteral("\r\n导出成功,是否现在就打开?    "),
                       TMessageService::Ok | TMessageService::Cancel,
                       TMessageService::Ok) == TMessageService::Ok)
        OpenDocument(path);
}

void TmqDBGrid::SaveToExcelClick()
{
    // The right is checked before any rows are fetched or a file is asked for.
    CurrentOperator().RequireRight(Rights::GridExport, true);
    ExportToExcel();
}

void TmqDBGrid::SaveToHtmlClick()
{
    CurrentOperator().RequireRight(Rights::GridExport, true);
    ExportToHtml();
}

void TmqDBGrid::SaveLayoutClick()
{
    CurrentOperator().RequireRight(Rights::GridLayout, true);
    if (SaveLayout(m_gridNumber))
        ShowInfo(QStringLiteral("列样式保存成功."));
}

void TmqDBGrid::PopupButtonClick(QWidget* sender)
{
    // The menu drops from the sender's bottom-left corner.
    if (sender)
        m_tools->popup(sender->mapToGlobal(QPoint(0, sender->height())));
}

void TmqDBGrid::SetFooterVisible(bool shown)
{
    // Showing or hiding again changes nothing.
    if (shown == m_footerShown)
        return;
    m_footerShown = shown;
    m_footer->setVisible(shown);
    if (!shown) {
        const QMargins margins = viewportMargins();
        // While hidden, updateGeometries leaves the margins alone, so the band reserved for the
        // footer is released here.
        setViewportMargins(margins.left(), margins.top(), margins.right(), 0);
    }
    updateGeometries();
}

void TmqDBGrid::SetFooter(const QString& fieldName, TFooterKind kind, const QString& text)
{
    m_footer->SetCell(fieldName, kind, text);
}

QString TmqDBGrid::FooterText(int column) const
{
    return m_footer->Text(column);
}

void TmqDBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    if (!m_footerShown)
        return;
    // The table's own layout leaves no room below the rows; the footer takes a band there, above
    // the horizontal scroll bar. Setting the margin lays the view out again, which comes back
    // here and finds the margin in place.
    const int height = m_footer->sizeHint().height();
    const QMargins margins = viewportMargins();
    // The margin is set only when it differs, so the layout pass this triggers finds it in place
    // and ends.
    if (margins.bottom() != height)
        setViewportMargins(margins.left(), margins.top(), margins.right(), height);
    const QRect rows = viewport()->geometry();
    // The footer sits directly under the viewport: rows.bottom()+1 is the first pixel below the
    // rows, in the grid's own coordinates, and it spans the viewport's width.
    m_footer->setGeometry(rows.left(), rows.bottom() + 1, rows.width(), height);
    m_footer->update();
}

void TmqDBGrid::keyPressEvent(QKeyEvent* event)
{
    // The table handles the key first, so any move it makes is done before KeyDown is emitted.
    QTableView::keyPressEvent(event);
    emit KeyDown(event->key());
}

void TmqDBGrid::contextMenuEvent(QContextMenuEvent* event)
{
    // With any other policy, such as CustomContextMenu, the tool menu does not open and the
    // request is left to the owner.
    if (contextMenuPolicy() == Qt::DefaultContextMenu)
        m_tools->popup(event->globalPos());
}
