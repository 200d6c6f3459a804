#include "grid/mqdbgrid.h"

#include "widgets/modal.h"
#include "data/dataset.h"
#include "data/errors.h"
#include "data/messages.h"
#include "data/recordset.h"
#include "grid/batchupdatefrm.h"
#include "grid/ehvisiblefrm.h"
#include "grid/filterfrm.h"
#include "grid/gridexport.h"
#include "grid/mqpopupmenu.h"
#include "grid/recordsetmodel.h"
#include "grid/sortfrm.h"
#include "operators/operator.h"
#include "operators/rights.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStandardPaths>

TmqDBGrid::TmqDBGrid(QWidget* parent)
    : QTableView(parent), m_model(new TRecordSetModel(this)), m_tools(new TmqPopupMenu(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    // Every row the same height: a million rows scroll without measuring any of them.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    // Stored layouts hold exact pixel widths, narrow ones included.
    horizontalHeader()->setMinimumSectionSize(1);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (size > 0 && column < m_model->columnCount())
            m_model->SetWidth(column, size);
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TmqDBGrid::TitleClick);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (m_syncing || !current.isValid() || !DataSet() || !DataSet()->Active())
                    return;
                m_syncing = true;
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
    m_marked.clear();
    if (dataSet) {
        connect(dataSet, &TDataSet::Scrolled, this, &TmqDBGrid::FollowDataSet);
        connect(dataSet, &TDataSet::Reset, this, &TmqDBGrid::FollowDataSet, Qt::QueuedConnection);
        SetColumns(DefaultColumns());
    }
    FollowDataSet();
}

TGridColumns TmqDBGrid::DefaultColumns() const
{
    // A field's width counts characters; on screen a column gets room for that many characters
    // of the grid's font (and for its title), so an unsaved layout is readable at once.
    TGridColumns columns = GridLayout::DefaultColumns(*DataSet());
    const QFontMetrics metrics(font());
    for (TGridColumn& c : columns) {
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
    if (m_syncing || !ds || !ds->Active() || ds->RecNo() < 0 || ds->RecNo() >= m_model->rowCount())
        return;
    m_syncing = true;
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
    m_marked.clear();
}

void TmqDBGrid::ApplyLayoutText(const QString& text)
{
    if (!DataSet())
        return;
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
        if (rs.Open(QStringLiteral("select F06 from syscols where F02=:KeyId"),
                    {MakeParam(QStringLiteral("KeyId"), key)}) > 0)
            text = rs.DataSet()->Field(0)->AsString();
    } catch (const EError&) {
        // The failed read was shown; the default columns stay.
    }
    ApplyLayoutText(text);
}

bool TmqDBGrid::SaveLayout(int key)
{
    const QString text = LayoutText();
    TRecordSet& rs = SharedRecordSet();
    TDatabase& db = rs.Database();
    int affected;
    if (rs.Open(QStringLiteral("select 1 as One from syscols where F02=:Id"), {MakeParam(QStringLiteral("Id"), key)}) == 1)
        affected = db.ExecuteQuery(QStringLiteral("update syscols set F06=:Value where F02=:KeyId"),
                                   {MakeParam(QStringLiteral("Value"), text), MakeParam(QStringLiteral("KeyId"), key)});
    else
        affected = db.ExecuteQuery(QStringLiteral("insert into syscols (F02,F06) values (:Id, :S)"),
                                   {MakeParam(QStringLiteral("Id"), key), MakeParam(QStringLiteral("S"), text)});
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

void TmqDBGrid::ClearMarkers()
{
    for (int c : m_marked)
        m_model->SetMarker(c, 0);
    m_marked.clear();
}

QString TmqDBGrid::MarkerSortText() const
{
    QString text;
    for (int c : m_marked)
        text += m_model->Columns()[size_t(c)].FieldName +
                (m_model->Marker(c) == 2 ? QStringLiteral(" DESC , ") : QStringLiteral(", "));
    if (!text.isEmpty())
        text.chop(2);
    return text;
}

void TmqDBGrid::TitleClick(int column)
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || column < 0 || column >= m_model->columnCount() ||
        !m_model->Columns()[size_t(column)].Sortable)
        return;
    const int marker = (m_model->Marker(column) + 1) % 3;
    m_model->SetMarker(column, marker);
    if (marker == 1)
        m_marked.push_back(column);
    else if (marker == 0)
        m_marked.erase(std::find(m_marked.begin(), m_marked.end(), column));
    ds->SetSort(MarkerSortText());
}

void TmqDBGrid::SortClick()
{
    if (!DataReady())
        return;
    TSortFrm dialog(this);
    dialog.LoadFields(DataSet(), true);
    dialog.SetSortString(DataSet()->Sort());
    if (ExecModal(&dialog) != QDialog::Accepted)
        return;
    ClearMarkers();
    DataSet()->SetSort(dialog.SortString());
}

void TmqDBGrid::FilterClick()
{
    if (!DataReady())
        return;
    TFilterFrm dialog(DataSet(), TFilterFrm::FilterMode, this);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return;
    DataSet()->SetFilter(dialog.GetFilterStr());
}

void TmqDBGrid::BatchUpdateClick()
{
    TDataSet* ds = DataSet();
    if (!ds) {
        ShowInfo(QStringLiteral("没有指定数据集DataSet, 操作被取消."));
        return;
    }
    if (!BatchProc) {
        ShowInfo(QStringLiteral("没有指定更新过程BatchProc, 操作被取消."));
        return;
    }
    TBatchUpdateFrm dialog(this);
    for (const TGridColumn& c : m_model->Columns())
        if (ds->Field(c.Field)->Visible() && !ds->Field(c.Field)->Calculated())
            dialog.AddItem(c.Title, c.FieldName);
    if (ExecModal(&dialog) != QDialog::Accepted || !ds->Active())
        return;
    TField* field = ds->FieldByName(dialog.FieldName());
    const TDataSet::TBookmark current = ds->GetBookmark();
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    QList<TDataSet::TBookmark> marks;
    for (int row : rows)
        marks << ds->PhysicalRow(row);
    ds->DisableControls();
    try {
        for (TDataSet::TBookmark mark : marks) {
            if (!ds->GotoBookmark(mark))
                continue;
            ds->Edit();
            field->SetValue(dialog.Value());
            ds->Post();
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
    for (int visual = 0; visual < header->count() && visual < shown.size(); ++visual)
        setColumnHidden(header->logicalIndex(visual), !shown[visual]);
}

QString TmqDBGrid::SuggestedFileName(const QString& extension) const
{
    QString title = window() ? window()->windowTitle().trimmed() : QString();
    title.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (title.isEmpty())
        title = QStringLiteral("导出");
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder + QLatin1Char('/') + title + QLatin1Char('.') + extension;
}

void TmqDBGrid::ExportToExcel()
{
    const QString path = AskSaveFileName(this, QStringLiteral("导出到Excel文档"), SuggestedFileName(QStringLiteral("xlsx")),
                                         QStringLiteral("Excel 工作簿(*.xlsx)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!GridExport::WriteXlsx(path, DataSet(), Columns(), &error)) {
        Messages().Ask(TMessageService::Icon::Error, MessageTitle(),
                       QStringLiteral("Excel 没有正确安装!\r\n") + error, TMessageService::Ok,
                       TMessageService::Ok);
        return;
    }
    if (!OpenDocument(path))
        ShowInfo(QStringLiteral("工作簿已保存到 %1,\r\n但没有找到可以打开 Excel 工作簿的程序。").arg(path));
}

void TmqDBGrid::ExportToHtml()
{
    const QString path = AskSaveFileName(this, QStringLiteral("导出到Html网页文件"), SuggestedFileName(QStringLiteral("html")),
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
    if (sender)
        m_tools->popup(sender->mapToGlobal(QPoint(0, sender->height())));
}

void TmqDBGrid::keyPressEvent(QKeyEvent* event)
{
    QTableView::keyPressEvent(event);
    emit KeyDown(event->key());
}

void TmqDBGrid::contextMenuEvent(QContextMenuEvent* event)
{
    if (contextMenuPolicy() == Qt::DefaultContextMenu)
        m_tools->popup(event->globalPos());
}
