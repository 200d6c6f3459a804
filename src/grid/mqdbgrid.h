#pragma once

#include "grid/gridcolumns.h"

#include <QTableView>
#include <functional>

class TDataSet;
class TRecordSet;
class TRecordSetModel;
class TmqPopupMenu;

// The grid every list of the system is shown in: the rows of a record set, read where they are
// held; whole-row selection following the record set's current row both ways; title clicks that
// sort (several columns at once); a column layout stored per grid number; the column chooser;
// export to Excel and HTML; and a tools menu offering these commands.
class TmqDBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TmqDBGrid(QWidget* parent = nullptr);

    void SetDataSet(TDataSet* dataSet);
    void SetRecordSet(TRecordSet* recordSet);
    TDataSet* DataSet() const;
    // The grid number: the key of its stored layout (and of its window's report).
    int GridNumber() const { return m_gridNumber; }
    void SetGridNumber(int number) { m_gridNumber = number; }
    TmqPopupMenu* PopupMenuMq() const { return m_tools; }
    TRecordSetModel* Model() const { return m_model; }
    // Called after each row the batch update changed.
    std::function<void()> BatchProc;

    // The columns as they stand: in their shown order, with widths and shown flags.
    TGridColumns Columns() const;
    // The columns of the shown fields before any stored layout, sized for the grid's font.
    TGridColumns DefaultColumns() const;
    void SetColumns(const TGridColumns& columns);
    void ApplyLayoutText(const QString& text);
    QString LayoutText() const;
    void LoadLayout(int key);
    virtual bool SaveLayout(int key);
    virtual void ExportToExcel();
    virtual void ExportToHtml();
    // The text the title markers give, as set on the data set.
    QString MarkerSortText() const;

public slots:
    void SortClick();
    void FilterClick();
    void BatchUpdateClick();
    virtual void PickColumnsClick();
    virtual void SaveToExcelClick();
    virtual void SaveToHtmlClick();
    virtual void SaveLayoutClick();
    void PopupButtonClick(QWidget* sender);
    void TitleClick(int column);

signals:
    void KeyDown(int key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The data-ready check: says what is missing and answers false.
    bool DataReady() const;
    QString SuggestedFileName(const QString& extension) const;

private:
    void FollowDataSet();
    void ClearMarkers();

    TRecordSetModel* m_model;
    TmqPopupMenu* m_tools;
    int m_gridNumber = 0;
    std::vector<int> m_marked; // columns with a marker, in the order they were marked
    bool m_syncing = false;
};
