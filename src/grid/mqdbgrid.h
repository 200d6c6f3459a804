#pragma once

#include "grid/gridcolumns.h"
#include "grid/gridfooter.h"

#include <QTableView>
#include <functional>

class TDataSet;
class TGridFooter;
class TRecordSet;
class TRecordSetModel;
class TmqPopupMenu;

// The grid every list of the system is shown in: the rows of a record set, read where they are
// held; whole-row selection following the record set's current row both ways; title clicks that
// sort (several columns at once); a column layout stored per grid number; the column chooser;
// export to Excel and HTML; a footer row under the data; and a tools menu offering these commands.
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
    // The data set's sort as title clicks write it ("Name, Tel DESC "); the title markers show it.
    QString MarkerSortText() const;

    // The footer row: hidden until a window shows it. Under each column it shows what is set for
    // the column's field: nothing, the number of rows shown, the sum of the field over the rows
    // shown, or a fixed text; the values follow the rows, their changes and the filter.
    void SetFooterVisible(bool shown);
    bool FooterVisible() const { return m_footerShown; }
    void SetFooter(const QString& fieldName, TFooterKind kind, const QString& text = QString());
    // The footer text under model column `column`.
    QString FooterText(int column) const;
    TGridFooter* Footer() const { return m_footer; }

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
    // Keeps room under the rows for the footer and places it there.
    void updateGeometries() override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The data-ready check: says what is missing and answers false.
    bool DataReady() const;
    QString SuggestedFileName(const QString& extension) const;
    // The save dialog for an export; a name typed without extension gets `extension`.
    QString AskExportFileName(const QString& title, const QString& extension,
                              const QString& filter);

private:
    void FollowDataSet();
    // Sets the title markers from the data set's sort text, whoever set it.
    void ShowSortMarkers();

    TRecordSetModel* m_model;
    TmqPopupMenu* m_tools;
    TGridFooter* m_footer;
    int m_gridNumber = 0;
    bool m_syncing = false;
    bool m_footerShown = false;
};
