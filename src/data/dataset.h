#pragma once

#include "data/column.h"
#include "data/field.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TCollationKeys;
class TRowFilter;

// The rows of one query held in memory, with named fields, a current row, browse / edit / insert
// states, bookmarks, a client-side sort and filter, and an optional link to a master data set.
// Rows are stored once; the sort and the filter only keep an index of row numbers over them.
//
// Row numbers come in two kinds: a view row is a position in the rows as shown (sorted and
// filtered); a physical row is where the values are stored, and stays the same while the row
// lives (a bookmark is one).
//
// Threads: a data set belongs to the GUI thread, and every function here is for that thread only.
// The sort and the filter may read the columns on a second thread of their own for the time of
// one call, and wait for it before they return; nothing else touches the rows meanwhile. Rows
// read in the background reach it only through AppendLoaded, on the GUI thread.
class TDataSet : public QObject
{
    Q_OBJECT
public:
    enum TState { dsInactive, dsBrowse, dsEdit, dsInsert };
    using TBookmark = qint64;
    static constexpr TBookmark NoBookmark = -1;

    explicit TDataSet(QObject* parent = nullptr);
    ~TDataSet() override;

    // Fields. Declared fields belong to the data set and live as long as it does.
    TField* AddField(TFieldKind kind, const QString& name, const QString& caption, bool shown,
                     int width);
    // Removes every field; only on a closed data set.
    void ClearFields();
    int FieldCount() const { return int(m_fields.size()); }
    TField* Field(int index) const { return m_fields[size_t(index)].get(); }
    TField* FindField(const QString& name) const; // without regard to case; nullptr if none
    TField* FieldByName(const QString& name) const; // raises EError when missing
    QStringList FieldNames() const;

    // Opening and closing.
    bool Active() const { return m_state != dsInactive; }
    void Close();
    TState State() const { return m_state; }

    // Rows as shown.
    int RecordCount() const; // raises EError on a closed data set
    // Rows held, shown or not (the filter and the master link do not change it).
    int HeldCount() const { return int(m_natural.size()); }
    bool IsEmpty() const { return m_view.empty(); }
    int RecNo() const { return m_cursor; } // view row of the current row, -1 when empty
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    void First();
    void Last();
    void Next();
    void Prior();
    void MoveBy(int distance);
    void SetRecNo(int viewRow);

    // Editing the rows held; nothing is written to the database.
    void Edit();
    void Append();
    void Insert() { Append(); }
    void Post();
    void Cancel();
    void Delete();

    // Bookmarks: a bookmark names a row for as long as it is held.
    TBookmark GetBookmark() const;
    bool BookmarkValid(TBookmark bookmark) const;
    bool GotoBookmark(TBookmark bookmark);

    // While display updates are suspended, no scroll or row notifications go out; resuming sends
    // one reset so views show the rows as they are then.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disabled > 0; }

    // Client-side sort: column names separated by commas, each optionally followed by ASC or
    // DESC. Stable; empty values first when ascending; texts in pinyin order. An empty text
    // restores the order of the statement.
    void SetSort(const QString& sortText);
    const QString& Sort() const { return m_sortText; }
    // Client-side filter: comparisons, like / not like, and, or, not, brackets, quoted texts.
    // A text that does not parse raises EError and leaves the rows as they were.
    void SetFilter(const QString& filterText);
    const QString& Filter() const { return m_filterText; }
    // Shows only the rows whose `detailField` equals `masterField` in the current row of
    // `master`; follows the master as it scrolls. nullptr removes the link.
    void SetMasterLink(TDataSet* master, const QString& masterField, const QString& detailField);

    // Looks for a row shown that matches `filterText`, from view row `from` stepping by `step`
    // (1 forward, -1 backward), without filtering the rows. Returns the view row or -1; raises
    // EError when the text does not parse.
    int FindRow(const QString& filterText, int from, int step) const;

    // Values by position, for grids, exports and reports, without moving the current row.
    int PhysicalRow(int viewRow) const { return m_view[size_t(viewRow)]; }
    int ViewRowOf(int physicalRow) const; // -1 when not shown
    QVariant RowValue(int physicalRow, int field) const;
    QString RowText(int physicalRow, int field) const;
    bool RowIsNull(int physicalRow, int field) const;
    // The stored column of a data field (nullptr for a calculated field).
    const TColumn* Column(int field) const
    {
        return m_fields[size_t(field)]->Calculated() ? nullptr : m_columns[size_t(field)].get();
    }
    // Bytes held for the rows, with the sort keys and orders kept for them, for the memory figures.
    size_t MemoryUsage() const;

    // Used by the record set while it loads a statement's rows.
    void BeginLoad();
    TColumn& LoadColumn(int field) { return *m_columns[size_t(field)]; }
    void EndLoad(int rowCount);
    // Used by the record set while a statement's rows arrive after EndLoad: the caller has
    // appended `rowCount` rows to every column (LoadColumn) and now makes them rows held. Those
    // that pass the filter and the master link are shown at the end of the view, announced as one
    // range (AboutToInsertRows / RowsInserted); under a sort they wait there, unsorted, until
    // EndGrowing sorts the view once.
    void AppendLoaded(int rowCount);
    void EndGrowing();

    // Operations that must see every row of the statement (sorting, finding, exporting, printing)
    // call EnsureComplete first: while the rows are still arriving it waits for the rest through
    // the completer the record set installed. false when the wait was given up; the operation
    // should then not run.
    bool EnsureComplete();
    void SetCompleter(std::function<bool()> completer) { m_completer = std::move(completer); }

    // The value a field has in the current row (or in the edit buffer).
    QVariant CurrentValue(int field) const;
    void SetCurrentValue(int field, const QVariant& value);

signals:
    void Opened();
    void Closed();
    void Scrolled();
    void StateChanged();
    void AboutToReset();
    void Reset();
    void AboutToInsertRow(int viewRow);
    void RowInserted(int viewRow);
    // Rows of a statement that arrived after the open, shown at view rows first..last.
    void AboutToInsertRows(int first, int last);
    void RowsInserted(int first, int last);
    void AboutToRemoveRow(int viewRow);
    void RowRemoved(int viewRow);
    void RowChanged(int viewRow);

private:
    void RequireActive() const;
    void RequireBrowse(const char* operation) const;
    void RebuildView(bool keepCurrent);
    void FilterRows(const std::vector<int>& from, std::vector<int>& to) const;
    class TRowOrder;
    TRowOrder MakeRowOrder(const std::vector<int>& rows);
    void ApplySort(std::vector<int>& rows, bool allRows);
    void SortByTextKeys(const TRowOrder& order, std::vector<int>& rows);
    void SortByLeads(const TRowOrder& order, std::vector<int>& rows);
    int SortedPosition(int physicalRow);
    const TCollationKeys& KeysOf(int field);
    void DropSortCaches();
    void SetCursor(int viewRow, bool notify);
    void NotifyScroll();
    void OnMasterScrolled();
    bool MatchesMaster(int physicalRow) const;

    std::vector<std::unique_ptr<TField>> m_fields;
    std::vector<std::unique_ptr<TColumn>> m_columns;
    QHash<QString, int> m_fieldIndex; // lower-case name -> index
    int m_physicalRows = 0;
    std::vector<int> m_natural; // rows alive, in the statement's order (new rows at the end)
    std::vector<int> m_view;    // rows shown, sorted and filtered
    std::vector<bool> m_deleted;

    TState m_state = dsInactive;
    int m_cursor = -1;
    bool m_bof = true;
    bool m_eof = true;
    std::vector<QVariant> m_buffer; // values of the row being edited or inserted
    int m_disabled = 0;
    bool m_pendingReset = false;
    bool m_pendingScroll = false;

    QString m_sortText;
    struct TSortKey {
        int field;
        bool descending;
    };
    std::vector<TSortKey> m_sortKeys;
    // Kept between sorts while the rows stay the same: the collation keys of the text fields
    // sorted on last (a few, as each takes about as much room as the texts), and every row held
    // in the order of the sort keys, which the filter then only thins out.
    std::vector<std::unique_ptr<TCollationKeys>> m_textKeys; // by field
    std::vector<int> m_keysUsed;                             // fields, the latest last
    std::vector<int> m_sortedRows;
    bool m_sortedRowsValid = false;
    QString m_filterText;
    std::unique_ptr<TRowFilter> m_filter;

    std::function<bool()> m_completer;

    TDataSet* m_master = nullptr;
    int m_masterField = -1;
    int m_detailField = -1;
    QMetaObject::Connection m_masterConnection;
};
