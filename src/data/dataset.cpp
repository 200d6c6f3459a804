/*
 * Keeps an in-memory table as one column object per field, addressed by physical row number, and
 * shows it through a view: a vector of the physical rows that pass the filter and the master-link
 * test, in sort order. A cursor indexes that view. Navigation, editing through a per-field buffer
 * (Edit or Append, then Post or Cancel), deletion and bookmarks all move or change the cursor and
 * emit model-style signals. Loading runs BeginLoad, then filling the columns, then EndLoad, and
 * optionally AppendLoaded batches closed by EndGrowing. Sorting builds a TRowOrder from the sort
 * keys and caches collation keys for text fields, plus a full sorted order that later filter
 * changes only need to filter. DisableControls and EnableControls nest, turning signals into one
 * pending reset and scroll emitted at the end.
 */
#include "data/dataset.h"

#include "data/collation.h"
#include "data/errors.h"
#include "data/rowfilter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <thread>
#include <utility>

TDataSet::TDataSet(QObject* parent) : QObject(parent) {}

TDataSet::~TDataSet() = default;

// Fields can only be added while closed, and duplicate names throw. Each field gets the next
// index, a column of the same kind at that index, and a lower-cased entry in the name index, so
// lookups ignore case.
TField* TDataSet::AddField(TFieldKind kind, const QString& name, const QString& caption,
                           bool shown, int width)
{
    if (Active())
        throw EError(QStringLiteral("数据集已打开,不能再添加字段 %1").arg(name));
    if (FindField(name))
        throw EError(QStringLiteral("字段 %1 重复").arg(name));
    const int index = FieldCount();
    m_fields.push_back(std::make_unique<TField>(this, index, kind, name, caption, shown, width));
    m_columns.push_back(std::make_unique<TColumn>(kind));
    m_fieldIndex.insert(name.toLower(), index);
    return m_fields.back().get();
}

void TDataSet::ClearFields()
{
    if (Active())
        throw EError(QStringLiteral("数据集已打开,不能清除字段"));
    // The cached collation keys and sorted order are indexed by field and row, so they go before
    // the columns they were built from.
    DropSortCaches();
    m_fields.clear();
    m_columns.clear();
    m_fieldIndex.clear();
}

TField* TDataSet::FindField(const QString& name) const
{
    // The looked-up name is trimmed and lower-cased, so " NAME " finds a field added as "Name".
    // Stored names are lower-cased but not trimmed.
    const auto it = m_fieldIndex.constFind(name.trimmed().toLower());
    return it == m_fieldIndex.constEnd() ? nullptr : m_fields[size_t(*it)].get();
}

TField* TDataSet::FieldByName(const QString& name) const
{
    TField* field = FindField(name);
    if (!field)
        throw EError(QStringLiteral("字段 %1 不存在").arg(name));
    return field;
}

QStringList TDataSet::FieldNames() const
{
    QStringList names;
    for (const auto& f : m_fields)
        names << f->FieldName();
    return names;
}

void TDataSet::RequireActive() const
{
    if (!Active())
        throw EError(QStringLiteral("无法对已关闭的数据集执行此操作"));
}

// Throws when the data set is closed or while an edit or insert is pending. The operation text is
// inserted into the message.
void TDataSet::RequireBrowse(const char* operation) const
{
    RequireActive();
    if (m_state != dsBrowse)
        throw EError(QStringLiteral("数据集正在编辑,不能%1").arg(QString::fromUtf8(operation)));
}

void TDataSet::Close()
{
    DropSortCaches();
    if (!Active()) {
        for (auto& c : m_columns) // rows of a load that failed half-way
            c->Clear();
        return;
    }
    // While controls are disabled the reset is only recorded in m_pendingReset. StateChanged and
    // Closed are emitted either way.
    if (!m_disabled)
        emit AboutToReset();
    for (auto& c : m_columns)
        c->Clear();
    m_physicalRows = 0;
    m_natural = {};
    m_view = {};
    m_deleted = {};
    m_buffer.clear();
    m_cursor = -1;
    m_bof = m_eof = true;
    m_state = dsInactive;
    if (!m_disabled)
        emit Reset();
    else
        m_pendingReset = true;
    emit StateChanged();
    emit Closed();
}

// The caller fills the columns directly after this and must finish with EndLoad, giving the number
// of rows appended to every column.
void TDataSet::BeginLoad()
{
    Close();
    for (auto& c : m_columns)
        c->Clear();
}

void TDataSet::EndLoad(int rowCount)
{
    m_physicalRows = rowCount;
    // Natural order is simply 0..n-1, and no row starts out deleted.
    m_natural.resize(size_t(rowCount));
    std::iota(m_natural.begin(), m_natural.end(), 0);
    m_deleted.assign(size_t(rowCount), false);
    // The sort is resolved again by name against the current fields. If a named field is gone, the
    // sort is dropped instead of failing the load.
    if (!m_sortText.isEmpty()) {
        const QString sort = m_sortText;
        try {
            SetSort(sort); // the fields may be new ones of the same names
        } catch (const EError&) {
            m_sortKeys.clear();
            m_sortText.clear();
        }
    }
    m_state = dsBrowse;
    if (!m_filterText.isEmpty()) {
        // The filter of the earlier rows stays when it still fits the fields.
        try {
            m_filter = TRowFilter::Compile(m_filterText, *this);
        } catch (const EError&) {
            m_filter.reset();
            m_filterText.clear();
        }
    }
    // Builds the view from scratch, with the cursor on the first shown row.
    RebuildView(false);
    emit StateChanged();
    emit Opened();
}

// The rows must already be appended to every column. Each new row is tested against the filter and
// the master link, and the ones that pass go to the end of the view under one insert signal, even
// when a sort is set; EndGrowing sorts them in later. For example, with 10 rows shown and 5 new
// rows of which 3 pass, the signals carry (10, 12).
void TDataSet::AppendLoaded(int rowCount)
{
    if (rowCount <= 0)
        return;
    const int first = m_physicalRows;
    m_physicalRows += rowCount;
    m_deleted.resize(size_t(m_physicalRows), false);
    m_sortedRowsValid = false; // the kept order does not hold the new rows
    std::vector<int> shown;
    shown.reserve(size_t(rowCount));
    for (int row = first; row < m_physicalRows; ++row) {
        m_natural.push_back(row);
        if ((!m_filter || m_filter->Matches(row)) && MatchesMaster(row))
            shown.push_back(row);
    }
    if (shown.empty())
        return;
    const int at = int(m_view.size());
    const int last = at + int(shown.size()) - 1;
    if (!m_disabled)
        emit AboutToInsertRows(at, last);
    m_view.insert(m_view.end(), shown.begin(), shown.end());
    if (!m_disabled)
        emit RowsInserted(at, last);
    else
        m_pendingReset = true;
    // A cursor of -1 means no row was shown before this batch.
    if (m_cursor < 0) {
        // The first rows shown: the current row becomes the first, as after an open.
        m_bof = true;
        m_eof = false;
        SetCursor(0, true);
    } else if (m_eof && m_state == dsBrowse) {
        m_eof = false; // there is a next row now
    }
}

// Sorts the rows added by AppendLoaded into place, keeping the current row. This happens only when
// a sort is set and no edit is pending.
void TDataSet::EndGrowing()
{
    if (Active() && !m_sortKeys.empty() && m_state == dsBrowse)
        RebuildView(true);
}

// A data set without a completer counts as complete. Otherwise the completer decides.
bool TDataSet::EnsureComplete()
{
    return !m_completer || m_completer();
}

int TDataSet::RecordCount() const
{
    RequireActive();
    return int(m_view.size());
}

// ---- moving ----

void TDataSet::NotifyScroll()
{
    if (m_disabled)
        m_pendingScroll = true;
    else
        emit Scrolled();
}

// Scrolled fires only when the view row actually changes.
void TDataSet::SetCursor(int viewRow, bool notify)
{
    const bool moved = viewRow != m_cursor;
    m_cursor = viewRow;
    if (notify && moved)
        NotifyScroll();
}

// Each move posts a pending edit or insert first, so the buffer is written to the row being left.
void TDataSet::First()
{
    RequireActive();
    if (m_state != dsBrowse)
        Post();
    SetCursor(m_view.empty() ? -1 : 0, true);
    m_bof = true;
    m_eof = m_view.empty();
}

void TDataSet::Last()
{
    RequireActive();
    if (m_state != dsBrowse)
        Post();
    // On an empty view this sets the cursor to -1, and BOF and EOF both become true.
    SetCursor(int(m_view.size()) - 1, true);
    m_eof = true;
    m_bof = m_view.empty();
}

void TDataSet::Next()
{
    RequireActive();
    if (m_state != dsBrowse)
        Post();
    // At the last row the cursor stays where it is and only EOF is set.
    if (m_cursor + 1 < int(m_view.size())) {
        SetCursor(m_cursor + 1, true);
        m_bof = m_eof = false;
    } else {
        m_eof = true;
    }
}

void TDataSet::Prior()
{
    RequireActive();
    if (m_state != dsBrowse)
        Post();
    if (m_cursor > 0) {
        SetCursor(m_cursor - 1, true);
        m_bof = m_eof = false;
    } else {
        m_bof = true;
    }
}

// Moves one row at a time through Next and Prior, so every step posts and notifies. MoveBy(5) from
// the second of three rows stops on the last row with EOF set.
void TDataSet::MoveBy(int distance)
{
    for (; distance > 0; --distance)
        Next();
    for (; distance < 0; ++distance)
        Prior();
}

void TDataSet::SetRecNo(int viewRow)
{
    RequireActive();
    if (m_view.empty())
        return;
    if (m_state != dsBrowse)
        Post();
    // Out-of-range numbers are clamped to the zero-based view. With 5 rows, SetRecNo(9) lands on
    // view row 4 and SetRecNo(-3) on row 0.
    SetCursor(std::clamp(viewRow, 0, int(m_view.size()) - 1), true);
    m_bof = m_eof = false;
}

// ---- values ----

QVariant TDataSet::RowValue(int physicalRow, int field) const
{
    // Takes a physical row, not a view row. Calculated fields are computed on every call and
    // nothing is stored for them.
    const TField* f = m_fields[size_t(field)].get();
    if (f->Calculated())
        return f->Calculate(physicalRow);
    return m_columns[size_t(field)]->Value(physicalRow);
}

QString TDataSet::RowText(int physicalRow, int field) const
{
    const TField* f = m_fields[size_t(field)].get();
    if (f->Calculated())
        return TColumn::TextOf(f->Calculate(physicalRow), f->Kind());
    return m_columns[size_t(field)]->Text(physicalRow);
}

bool TDataSet::RowIsNull(int physicalRow, int field) const
{
    const TField* f = m_fields[size_t(field)].get();
    if (f->Calculated()) {
        const QVariant v = f->Calculate(physicalRow);
        return !v.isValid() || v.isNull();
    }
    return m_columns[size_t(field)]->IsNull(physicalRow);
}

QVariant TDataSet::CurrentValue(int field) const
{
    // While editing, a calculated field is read from the stored row because its buffer slot is
    // never filled. While inserting there is no stored row, so the slot's empty value is returned.
    if (m_state == dsEdit || m_state == dsInsert) {
        if (m_fields[size_t(field)]->Calculated() && m_state == dsEdit)
            return RowValue(m_view[size_t(m_cursor)], field);
        return m_buffer[size_t(field)];
    }
    if (m_cursor < 0 || m_state == dsInactive)
        return QVariant();
    return RowValue(m_view[size_t(m_cursor)], field);
}

void TDataSet::SetCurrentValue(int field, const QVariant& value)
{
    if (m_state != dsEdit && m_state != dsInsert)
        throw EError(QStringLiteral("数据集不在编辑或插入状态"));
    const TField* f = m_fields[size_t(field)].get();
    if (f->Calculated())
        throw EError(QStringLiteral("字段 %1 是计算字段,不能赋值").arg(f->FieldName()));
    // An invalid conversion result is an error only for a real input. Null, invalid or blank text
    // stores an empty value: "abc" into an integer field throws, while "  " stores nothing.
    const QVariant converted = TColumn::Convert(value, f->Kind());
    if (!converted.isValid() && value.isValid() && !value.isNull() &&
        !(value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()))
        throw EError(QStringLiteral("\"%1\" 不是字段 %2 的有效值").arg(value.toString(), f->FieldName()));
    m_buffer[size_t(field)] = converted;
}

// ---- editing ----

void TDataSet::Edit()
{
    RequireActive();
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    // Edit on an empty view starts an insert instead.
    if (m_view.empty()) {
        Append();
        return;
    }
    // The buffer copies the stored values. Slots of calculated fields stay invalid.
    m_buffer.assign(m_fields.size(), QVariant());
    const int row = m_view[size_t(m_cursor)];
    for (int i = 0; i < FieldCount(); ++i)
        if (!m_fields[size_t(i)]->Calculated())
            m_buffer[size_t(i)] = m_columns[size_t(i)]->Value(row);
    m_state = dsEdit;
    emit StateChanged();
}

void TDataSet::Append()
{
    RequireActive();
    if (m_state != dsBrowse)
        Post();
    // An insert starts with every buffer slot invalid, which means empty values.
    m_buffer.assign(m_fields.size(), QVariant());
    m_state = dsInsert;
    emit StateChanged();
}

void TDataSet::Post()
{
    RequireActive();
    // Writes the buffer back to the cursor's physical row. It also updates any cached collation
    // keys of that field, so a later sort on cached ranks sees the new text. The row keeps its
    // view position; only the cached full order is invalidated.
    if (m_state == dsEdit) {
        const int row = m_view[size_t(m_cursor)];
        for (int i = 0; i < FieldCount(); ++i) {
            if (m_fields[size_t(i)]->Calculated())
                continue;
            m_columns[size_t(i)]->Set(row, m_buffer[size_t(i)]);
            if (size_t(i) < m_textKeys.size() && m_textKeys[size_t(i)])
                m_textKeys[size_t(i)]->Update(row, m_columns[size_t(i)]->Bytes(row));
        }
        m_sortedRowsValid = false;
        m_state = dsBrowse;
        m_buffer.clear();
        if (!m_disabled)
            emit RowChanged(m_cursor);
        else
            m_pendingReset = true;
        emit StateChanged();
        return;
    }
    if (m_state != dsInsert)
        return;
    // The inserted row takes the next physical number. Calculated columns get a null placeholder
    // so every column keeps the same length.
    const int row = m_physicalRows++;
    for (int i = 0; i < FieldCount(); ++i) {
        if (m_fields[size_t(i)]->Calculated())
            m_columns[size_t(i)]->AppendNull();
        else
            m_columns[size_t(i)]->AppendVariant(m_buffer[size_t(i)]);
    }
    m_natural.push_back(row);
    m_deleted.push_back(false);
    m_sortedRowsValid = false;
    m_state = dsBrowse;
    m_buffer.clear();
    // Unsorted views append at the end. Sorted views place the row after its equals among the rows
    // already shown.
    const int at = m_sortKeys.empty() ? int(m_view.size()) : SortedPosition(row);
    if (!m_disabled)
        emit AboutToInsertRow(at);
    m_view.insert(m_view.begin() + at, row);
    if (!m_disabled)
        emit RowInserted(at);
    else
        m_pendingReset = true;
    // -2 is never a view row, so SetCursor always sees a move and Scrolled fires even when the new
    // row's position equals the old cursor.
    m_cursor = -2; // force the scroll notification
    SetCursor(at, true);
    m_bof = m_eof = false;
    emit StateChanged();
}

void TDataSet::Cancel()
{
    // Nothing was stored for an insert before Post, so dropping the buffer undoes it completely.
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    m_state = dsBrowse;
    m_buffer.clear();
    emit StateChanged();
}

void TDataSet::Delete()
{
    RequireActive();
    // Deleting during an insert only cancels it. An edit is cancelled, not posted, before its row
    // is deleted.
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    Cancel();
    if (m_view.empty())
        throw EError(QStringLiteral("数据集为空,无法删除"));
    const int at = m_cursor;
    const int row = m_view[size_t(at)];
    if (!m_disabled)
        emit AboutToRemoveRow(at);
    // The row stays in the columns and is only marked deleted and taken out of the orders. Other
    // rows keep their physical numbers, so their bookmarks stay valid.
    m_view.erase(m_view.begin() + at);
    m_natural.erase(std::find(m_natural.begin(), m_natural.end(), row));
    if (m_sortedRowsValid) // the others keep their order
        m_sortedRows.erase(std::find(m_sortedRows.begin(), m_sortedRows.end(), row));
    m_deleted[size_t(row)] = true;
    if (!m_disabled)
        emit RowRemoved(at);
    else
        m_pendingReset = true;
    // The cursor keeps its index, which now holds the next row, or steps back when the last row
    // went. With 3 rows, deleting row 2 leaves the cursor on row 1.
    m_cursor = m_view.empty() ? -1 : std::min(at, int(m_view.size()) - 1);
    m_bof = m_cursor <= 0;
    m_eof = m_view.empty();
    NotifyScroll();
}

// ---- bookmarks ----

TDataSet::TBookmark TDataSet::GetBookmark() const
{
    // A bookmark is the physical row number of the current row.
    return m_cursor >= 0 && Active() ? m_view[size_t(m_cursor)] : NoBookmark;
}

bool TDataSet::BookmarkValid(TBookmark bookmark) const
{
    // A valid bookmark can still be hidden by the filter or the master link. GotoBookmark then
    // returns false without moving.
    return bookmark >= 0 && bookmark < m_physicalRows && !m_deleted[size_t(bookmark)];
}

int TDataSet::ViewRowOf(int physicalRow) const
{
    // Linear search over the view.
    const auto it = std::find(m_view.begin(), m_view.end(), physicalRow);
    return it == m_view.end() ? -1 : int(it - m_view.begin());
}

bool TDataSet::GotoBookmark(TBookmark bookmark)
{
    if (!Active() || !BookmarkValid(bookmark))
        return false;
    const int at = ViewRowOf(int(bookmark));
    if (at < 0)
        return false;
    if (m_state != dsBrowse)
        Post();
    SetCursor(at, true);
    m_bof = m_eof = false;
    return true;
}

// ---- display updates ----

void TDataSet::DisableControls()
{
    // A nesting counter. Only the outermost EnableControls releases the deferred signals.
    ++m_disabled;
}

void TDataSet::EnableControls()
{
    // Extra calls at zero are ignored. A deferred insert, removal or change is reported as one
    // whole reset.
    if (m_disabled == 0 || --m_disabled > 0)
        return;
    if (m_pendingReset) {
        m_pendingReset = false;
        emit AboutToReset();
        emit Reset();
    }
    if (m_pendingScroll) {
        m_pendingScroll = false;
        emit Scrolled();
    }
}

// ---- sort, filter, master link ----

void TDataSet::SetSort(const QString& sortText)
{
    // Parses items separated by commas, each a field name, optionally in brackets, followed
    // optionally by ASC or DESC. "[Unit Price] desc, Name" sorts by Unit Price descending, then
    // Name ascending. A last word that is neither keyword stays part of the name. An unknown name
    // throws before anything changes.
    std::vector<TSortKey> keys;
    for (const QString& part : sortText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString item = part.trimmed();
        if (item.isEmpty())
            continue;
        bool descending = false;
        const qsizetype blank = item.lastIndexOf(QLatin1Char(' '));
        if (blank > 0) {
            const QString word = item.mid(blank + 1);
            if (word.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0) {
                descending = true;
                item = item.left(blank).trimmed();
            } else if (word.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0) {
                item = item.left(blank).trimmed();
            }
        }
        if (item.startsWith(QLatin1Char('[')) && item.endsWith(QLatin1Char(']')))
            item = item.mid(1, item.size() - 2);
        const TField* field = FindField(item);
        if (!field)
            throw EError(QStringLiteral("排序字段 %1 不存在").arg(item));
        keys.push_back({field->Index(), descending});
    }
    // Setting the same keys again keeps the cached full sorted order.
    const bool same = keys.size() == m_sortKeys.size() &&
                      std::equal(keys.begin(), keys.end(), m_sortKeys.begin(),
                                 [](const TSortKey& a, const TSortKey& b) {
                                     return a.field == b.field && a.descending == b.descending;
                                 });
    if (!same)
        m_sortedRowsValid = false;
    m_sortKeys = std::move(keys);
    // Empty text stores no keys, which removes the sort.
    m_sortText = sortText.trimmed();
    if (Active())
        RebuildView(true);
}

void TDataSet::SetFilter(const QString& filterText)
{
    // Empty text removes the filter.
    const QString text = filterText.trimmed();
    std::unique_ptr<TRowFilter> filter;
    if (!text.isEmpty())
        filter = TRowFilter::Compile(text, *this); // raises before anything changes
    m_filter = std::move(filter);
    m_filterText = text;
    if (Active())
        RebuildView(true);
}

void TDataSet::SetMasterLink(TDataSet* master, const QString& masterField,
                             const QString& detailField)
{
    // Only the Scrolled connection is kept and dropped when the link changes. Names are resolved
    // by FieldByName, which throws on an unknown field.
    if (m_masterConnection)
        disconnect(m_masterConnection);
    m_master = master;
    m_masterField = m_detailField = -1;
    if (master) {
        m_masterField = master->FieldByName(masterField)->Index();
        m_detailField = FieldByName(detailField)->Index();
        m_masterConnection = connect(master, &TDataSet::Scrolled, this, &TDataSet::OnMasterScrolled);
        connect(master, &QObject::destroyed, this, [this] { m_master = nullptr; });
    }
    if (Active())
        RebuildView(false);
}

void TDataSet::OnMasterScrolled()
{
    // A new master row selects different detail rows, so the view is rebuilt and the cursor goes
    // to its first row.
    if (Active())
        RebuildView(false);
}

bool TDataSet::MatchesMaster(int physicalRow) const
{
    // Without a link every row matches. A closed or empty master shows no detail rows, and invalid
    // values never match.
    if (!m_master)
        return true;
    if (!m_master->Active() || m_master->IsEmpty())
        return false;
    const QVariant key = m_master->CurrentValue(m_masterField);
    const QVariant mine = RowValue(physicalRow, m_detailField);
    if (!key.isValid() || !mine.isValid())
        return false;
    // The master's value is converted to the detail field's kind first, so keys stored as
    // different kinds can still compare.
    return TColumn::Convert(key, m_fields[size_t(m_detailField)]->Kind()) == mine;
}

void TDataSet::FilterRows(const std::vector<int>& from, std::vector<int>& to) const
{
    to.clear();
    // With neither a filter nor a link the order is copied unchanged.
    if (!m_filter && !m_master) {
        to = from;
        return;
    }
    if (!m_master && m_filter->ColumnsOnly()) {
        // Every stored row is matched in the order it is stored, which reads the columns
        // straight through (in two halves on two threads when there are many); the rows are
        // then taken in the order asked for, sorted ones too, from the answers alone.
        const int stored = m_physicalRows;
        // Indexed by physical row, deleted rows included. It holds one char per row rather than a
        // bit vector, so the two threads write separate bytes. With 250000 rows, rows 0 to 124999
        // are matched here and the rest on the second thread.
        std::vector<char> hit(static_cast<size_t>(stored));
        const auto match = [this, &hit](int begin, int end) {
            for (int row = begin; row < end; ++row)
                hit[size_t(row)] = m_filter->Matches(row);
        };
        constexpr int SplitAt = 100000;
        if (stored >= SplitAt) {
            std::thread second(match, stored / 2, stored);
            match(0, stored / 2);
            second.join();
        } else {
            match(0, stored);
        }
        to.reserve(from.size());
        for (int row : from)
            if (hit[size_t(row)])
                to.push_back(row);
        return;
    }
    // A master link reads the master's current row, and a calculated field may run any code:
    // one thread, and only the rows asked for.
    to.reserve(from.size());
    for (int row : from)
        if ((!m_filter || m_filter->Matches(row)) && MatchesMaster(row))
            to.push_back(row);
}

void TDataSet::RebuildView(bool keepCurrent)
{
    // The current physical row is remembered so the cursor can find it again in the new view. If
    // it is no longer shown, the cursor goes to the first row.
    const int current = (keepCurrent && m_cursor >= 0) ? m_view[size_t(m_cursor)] : -1;
    if (!m_disabled)
        emit AboutToReset();
    const bool calculatedKey = std::any_of(m_sortKeys.begin(), m_sortKeys.end(), [this](const TSortKey& k) {
        return m_fields[size_t(k.field)]->Calculated();
    });
    if (!m_sortKeys.empty() && !m_master && !calculatedKey) {
        // Every row in sorted order, kept while the rows stay the same: a keystroke of the
        // live filter then costs one pass over the rows, not a sort as well. (The order of a
        // part of the rows under a stable sort is the order they have in the whole.)
        if (!m_sortedRowsValid) {
            // Sorting all rows with allRows set also lets ApplySort record text ranks for later
            // sorts.
            m_sortedRows = m_natural;
            ApplySort(m_sortedRows, true);
            m_sortedRowsValid = true;
        }
        FilterRows(m_sortedRows, m_view);
    } else {
        // Filters first, so only the rows shown get sorted.
        FilterRows(m_natural, m_view);
        ApplySort(m_view, false);
    }
    int at = m_view.empty() ? -1 : 0;
    if (current >= 0) {
        const int found = ViewRowOf(current);
        if (found >= 0)
            at = found;
    }
    m_cursor = at;
    // BOF holds on the first row and on an empty view.
    m_bof = at <= 0;
    m_eof = m_view.empty();
    if (!m_disabled)
        emit Reset();
    else
        m_pendingReset = true;
    NotifyScroll();
}

namespace {

// Empty values (null, or a text of no characters) come first.
int CompareVariants(const QVariant& a, const QVariant& b)
{
    // Null, invalid and zero-length texts are empty. When either value is text both are compared
    // as text by the collator. Other values use QVariant ordering, where unordered pairs count as
    // equal.
    const bool ea = !a.isValid() || a.isNull() || (a.typeId() == QMetaType::QString && a.toString().isEmpty());
    const bool eb = !b.isValid() || b.isNull() || (b.typeId() == QMetaType::QString && b.toString().isEmpty());
    if (ea || eb)
        return ea == eb ? 0 : (ea ? -1 : 1);
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return ChineseCollator().compare(a.toString(), b.toString());
    const QPartialOrdering order = QVariant::compare(a, b);
    return order == QPartialOrdering::Less ? -1 : (order == QPartialOrdering::Greater ? 1 : 0);
}

} // namespace

// A sort's keys made ready for comparing rows (physical row numbers), and the first key turned
// into one unsigned number per row whose order is the key's order: most comparisons end there.
class TDataSet::TRowOrder
{
public:
    // Only one of column, text or values is set, and it decides how the key compares.
    struct TKey {
        const TColumn* column = nullptr;
        const TCollationKeys* text = nullptr;
        QHash<int, QVariant> values; // by physical row: calculated fields, texts of a few rows
        bool descending = false;
    };
    std::vector<TKey> keys;
    // When set, the lead alone orders the first key, and CompareAfterLead skips that key.
    bool leadDecides = false; // equal leads mean an equal first key
    bool concurrent = true;   // no values compared as variants: comparisons may run on two threads

    // Maps the first key to an unsigned number ordered like the key. Floats are mapped by their
    // bits: positives get the sign bit set, negatives have all bits inverted. 1.0 becomes
    // 0xBFF0... and -1.0 becomes 0x400F..., so -1.0 sorts first. Integers flip the sign bit, so -1
    // maps below 0 (0x7FFF... under 0x8000...). Blob columns leave every lead at 0, so all
    // comparing falls to CompareAfterLead.
    quint64 Lead(int row) const
    {
        const TKey& k = keys.front();
        quint64 lead = 0;
        if (k.text) {
            // Ranks are shifted up by one so 0 stays free for rows without a value.
            lead = leadDecides ? quint64(k.text->Rank(row)) + 1 : k.text->Lead(row);
        } else if (k.column && leadDecides && !k.column->IsNull(row)) {
            if (k.column->Kind() == TFieldKind::Float) {
                const double d = k.column->Float(row);
                const quint64 bits = std::bit_cast<quint64>(d == 0 ? 0.0 : d);
                lead = (bits & SignBit) ? ~bits : (bits | SignBit);
            } else {
                lead = quint64(k.column->Integer(row)) ^ SignBit;
            }
            lead = std::max<quint64>(lead, 1); // nulls below every value
        }
        // Inverting every bit reverses the order, which also puts nulls last.
        return k.descending ? ~lead : lead;
    }
    // Compares two rows whose leads are equal.
    int CompareAfterLead(int a, int b) const
    {
        for (size_t i = 0; i < keys.size(); ++i) {
            const TKey& k = keys[i];
            int c;
            if (i == 0 && leadDecides)
                continue;
            if (k.text)
                c = k.text->Compare(a, b);
            else if (k.column)
                c = k.column->Compare(a, b);
            else
                c = CompareVariants(k.values.value(a), k.values.value(b));
            if (c != 0)
                return k.descending ? -c : c;
        }
        return 0;
    }
    // Compares by the keys after the first (each with its direction).
    int CompareAfterFirst(int a, int b) const
    {
        for (size_t i = 1; i < keys.size(); ++i) {
            const int c = CompareKey(keys[i], a, b);
            if (c != 0)
                return keys[i].descending ? -c : c;
        }
        return 0;
    }
    static int CompareKey(const TKey& k, int a, int b)
    {
        if (k.text)
            return k.text->Compare(a, b);
        if (k.column)
            return k.column->Compare(a, b);
        return CompareVariants(k.values.value(a), k.values.value(b));
    }
    int Compare(int a, int b) const
    {
        const quint64 x = Lead(a), y = Lead(b);
        if (x != y)
            return x < y ? -1 : 1;
        return CompareAfterLead(a, b);
    }

private:
    static constexpr quint64 SignBit = quint64(1) << 63;
};

const TCollationKeys& TDataSet::KeysOf(int field)
{
    // Keeps collation keys for at most three recently used fields. The requested field moves to
    // the newest end, and the oldest are dropped first, except fields in the current sort, which
    // are never dropped.
    if (m_textKeys.size() < m_fields.size())
        m_textKeys.resize(m_fields.size());
    auto& keys = m_textKeys[size_t(field)];
    std::erase(m_keysUsed, field);
    m_keysUsed.push_back(field);
    constexpr size_t KeptColumns = 3;
    const auto sortedOn = [this](int f) {
        return std::any_of(m_sortKeys.begin(), m_sortKeys.end(),
                           [f](const TSortKey& k) { return k.field == f; });
    };
    for (auto it = m_keysUsed.begin(); m_keysUsed.size() > KeptColumns && it != m_keysUsed.end();) {
        if (sortedOn(*it)) {
            ++it;
            continue;
        }
        m_textKeys[size_t(*it)].reset();
        it = m_keysUsed.erase(it);
    }
    if (!keys)
        keys = std::make_unique<TCollationKeys>();
    // Extend brings the keys up to the column's current size.
    keys->Extend(*m_columns[size_t(field)]); // rows appended since the keys were made
    return *keys;
}

void TDataSet::DropSortCaches()
{
    m_textKeys.clear();
    m_keysUsed.clear();
    m_sortedRows = {};
    m_sortedRowsValid = false;
}

// Chooses per key how rows compare. Calculated fields and "few texts" are read once into a hash
// for the given rows; since comparing variants and running calculated code may not be done on two
// threads, this clears concurrent. Other text uses collation keys, and every other kind compares
// its column directly. For "few texts": 100 detail rows against a 10000-row column without keys
// gives 800 < 10000, so the 100 texts are collated directly.
TDataSet::TRowOrder TDataSet::MakeRowOrder(const std::vector<int>& rows)
{
    TRowOrder order;
    for (const TSortKey& k : m_sortKeys) {
        TRowOrder::TKey key;
        key.descending = k.descending;
        const TField* field = m_fields[size_t(k.field)].get();
        // Blob fields go to the column path even though IsTextKind includes them.
        const bool text = IsTextKind(field->Kind()) && field->Kind() != TFieldKind::Blob;
        // A detail set shows a few of the many rows it holds: collating those few texts costs
        // less than making keys for all of them, unless the keys are there already.
        const bool fewTexts = text && !field->Calculated() &&
                              !(size_t(k.field) < m_textKeys.size() && m_textKeys[size_t(k.field)]) &&
                              rows.size() * 8 < size_t(m_columns[size_t(k.field)]->Size());
        if (field->Calculated() || fewTexts) {
            order.concurrent = false;
            key.values.reserve(qsizetype(rows.size()));
            for (int row : rows)
                key.values.insert(row, RowValue(row, k.field));
        } else if (text) {
            key.text = &KeysOf(k.field);
        } else {
            key.column = m_columns[size_t(k.field)].get();
        }
        order.keys.push_back(std::move(key));
    }
    const TRowOrder::TKey& first = order.keys.front();
    // A non-blob column lead is exact, and so is a text lead once ranks exist.
    order.leadDecides = (first.column && first.column->Kind() != TFieldKind::Blob) ||
                        (first.text && first.text->HasRanks());
    return order;
}

void TDataSet::ApplySort(std::vector<int>& rows, bool allRows)
{
    // Nothing to order for fewer than two rows.
    if (m_sortKeys.empty() || rows.size() < 2)
        return;
    const TRowOrder order = MakeRowOrder(rows);
    const TRowOrder::TKey& first = order.keys.front();
    // Text without ranks but with keys takes the dedicated text sort. Everything else, including
    // any key read into a hash, sorts by leads.
    if (first.text && !order.leadDecides && order.concurrent)
        SortByTextKeys(order, rows);
    else
        SortByLeads(order, rows);
    // Sorted by the keys of a text field for the first time: the order gives every row its rank.
    if (allRows && first.text && !first.text->HasRanks())
        m_textKeys[size_t(m_sortKeys.front().field)]->SetRanks(rows, first.descending);
}

namespace {

// Sorts `items` with `less` in two halves on two threads, then merges them into `rows`.
template <typename TItem, typename TLess>
void SortInTwo(std::vector<TItem>& items, const TLess& less, std::vector<int>& rows)
{
    // `less` must be callable from two threads at once, which the callers check through the
    // concurrent flag. The merge takes from the right half only when it is strictly less, so ties
    // keep left-half rows first.
    const auto middle = items.begin() + std::ptrdiff_t(items.size() / 2);
    std::thread second([&] { std::sort(middle, items.end(), less); });
    std::sort(items.begin(), middle, less);
    second.join();
    size_t i = 0;
    auto a = items.begin(), b = middle;
    while (a != middle && b != items.end())
        rows[i++] = less(*b, *a) ? (b++)->row : (a++)->row;
    for (; a != middle; ++a)
        rows[i++] = a->row;
    for (; b != items.end(); ++b)
        rows[i++] = b->row;
}

} // namespace

void TDataSet::SortByTextKeys(const TRowOrder& order, std::vector<int>& rows)
{
    // The first sort on a text field: each item carries its whole key's place, so that rows
    // compare without reaching into the per-row arrays; equal texts mostly share one place.
    const TRowOrder::TKey& first = order.keys.front();
    const TCollationKeys& keys = *first.text;
    const char* rests = keys.Rests();
    struct TItem {
        quint64 lead;
        quint32 restAt;
        quint32 restLength;
        int row;
        int at;
    };
    std::vector<TItem> items(rows.size());
    // Each item copies the row's lead and where its key rest lies in the shared rest buffer.
    for (size_t i = 0; i < rows.size(); ++i)
        items[i] = {keys.Lead(rows[i]), keys.RestAt(rows[i]), keys.RestLength(rows[i]), rows[i], int(i)};
    const bool descending = first.descending;
    const auto less = [&](const TItem& a, const TItem& b) {
        int c = 0;
        if (a.lead != b.lead) {
            c = a.lead < b.lead ? -1 : 1;
        } else if (a.restAt != b.restAt || a.restLength != b.restLength) {
            // Compares the common prefix of the rests, and then the shorter rest first.
            c = std::memcmp(rests + a.restAt, rests + b.restAt, std::min(a.restLength, b.restLength));
            if (c == 0)
                c = a.restLength < b.restLength ? -1 : (a.restLength > b.restLength ? 1 : 0);
        }
        // The direction applies here to the first key only. CompareAfterFirst applies each later
        // key's own direction, and the final tie on `at` keeps input order either way.
        if (c != 0)
            return descending ? c > 0 : c < 0;
        if (order.keys.size() > 1) {
            c = order.CompareAfterFirst(a.row, b.row);
            if (c != 0)
                return c < 0;
        }
        return a.at < b.at;
    };
    constexpr size_t SplitAt = 100000;
    if (items.size() >= SplitAt) {
        SortInTwo(items, less, rows);
    } else {
        std::sort(items.begin(), items.end(), less);
        for (size_t i = 0; i < items.size(); ++i)
            rows[i] = items[i].row;
    }
}

void TDataSet::SortByLeads(const TRowOrder& order, std::vector<int>& rows)
{
    // The position in `rows` breaks ties, which keeps the sort stable while letting it run as
    // an unstable one, in two halves on two threads and then merged.
    struct TItem {
        quint64 lead;
        int row;
        int at;
    };
    std::vector<TItem> items(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        items[i] = {order.Lead(rows[i]), rows[i], int(i)};
    const auto less = [&order](const TItem& a, const TItem& b) {
        if (a.lead != b.lead)
            return a.lead < b.lead;
        const int c = order.CompareAfterLead(a.row, b.row);
        return c != 0 ? c < 0 : a.at < b.at;
    };
    constexpr size_t SplitAt = 100000;
    // The radix path needs a single key whose lead is exact.
    if (order.leadDecides && order.keys.size() == 1) {
        // One key whose number says it all (a date, a number, a ranked text): a radix sort by
        // the bytes in which the numbers differ, stable by its nature, a few passes in all.
        quint64 any = 0, every = ~quint64(0);
        for (const TItem& item : items) {
            any |= item.lead;
            every &= item.lead;
        }
        // Bytes where every lead agrees are skipped. Integers 0 to 1000 map to 0x8000...0000
        // through 0x8000...03E8, so only bytes 0 and 1 vary: two passes.
        const quint64 varying = any ^ every;
        std::vector<TItem> buffer(items.size());
        for (int shift = 0; shift < 64; shift += 8) {
            if (((varying >> shift) & 0xFF) == 0)
                continue;
            size_t start[256] = {};
            for (const TItem& item : items)
                ++start[(item.lead >> shift) & 0xFF];
            size_t sum = 0;
            // Turns counts into start offsets: counts {2, 0, 3} become starts {0, 2, 2}.
            for (size_t& s : start)
                sum += std::exchange(s, sum);
            // Items are scattered in their current order, so each pass keeps the order of earlier
            // passes.
            for (const TItem& item : items)
                buffer[start[(item.lead >> shift) & 0xFF]++] = item;
            items.swap(buffer);
        }
        for (size_t i = 0; i < items.size(); ++i)
            rows[i] = items[i].row;
    } else if (order.concurrent && items.size() >= SplitAt) {
        SortInTwo(items, less, rows);
    } else {
        std::sort(items.begin(), items.end(), less);
        for (size_t i = 0; i < items.size(); ++i)
            rows[i] = items[i].row;
    }
}

// The order is built over the shown rows plus the new one, so hashed values cover every row
// compared. The view must already be sorted by the same keys. upper_bound places the row after its
// equals.
int TDataSet::SortedPosition(int physicalRow)
{
    std::vector<int> rows = m_view;
    rows.push_back(physicalRow);
    const TRowOrder order = MakeRowOrder(rows);
    const auto it = std::upper_bound(m_view.begin(), m_view.end(), physicalRow, [&](int a, int b) {
        return order.Compare(a, b) < 0;
    });
    return int(it - m_view.begin());
}

size_t TDataSet::MemoryUsage() const
{
    // An estimate from vector capacities, counting the deleted flags at one bit per row.
    size_t bytes = (m_natural.capacity() + m_view.capacity() + m_sortedRows.capacity()) * sizeof(int) +
                   m_deleted.capacity() / 8;
    for (const auto& c : m_columns)
        bytes += c->MemoryUsage();
    for (const auto& keys : m_textKeys)
        if (keys)
            bytes += keys->MemoryUsage();
    return bytes;
}

int TDataSet::FindRow(const QString& filterText, int from, int step) const
{
    RequireActive();
    // The filter text is compiled on every call, and bad text throws.
    const auto filter = TRowFilter::Compile(filterText, *this);
    // Walks view rows from `from` by `step` (-1 searches backward) and returns the first matching
    // view row. It returns -1 when none match or `from` is outside the view.
    for (int i = from; i >= 0 && i < int(m_view.size()); i += step)
        if (filter->Matches(m_view[size_t(i)]))
            return i;
    return -1;
}
