#include "data/dataset.h"

#include "data/collation.h"
#include "data/errors.h"
#include "data/rowfilter.h"

#include <QCollatorSortKey>
#include <algorithm>
#include <numeric>

TDataSet::TDataSet(QObject* parent) : QObject(parent) {}

TDataSet::~TDataSet() = default;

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
    m_fields.clear();
    m_columns.clear();
    m_fieldIndex.clear();
}

TField* TDataSet::FindField(const QString& name) const
{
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

void TDataSet::RequireBrowse(const char* operation) const
{
    RequireActive();
    if (m_state != dsBrowse)
        throw EError(QStringLiteral("数据集正在编辑,不能%1").arg(QString::fromUtf8(operation)));
}

void TDataSet::Close()
{
    if (!Active()) {
        for (auto& c : m_columns) // rows of a load that failed half-way
            c->Clear();
        return;
    }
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

void TDataSet::BeginLoad()
{
    Close();
    for (auto& c : m_columns)
        c->Clear();
}

void TDataSet::EndLoad(int rowCount)
{
    m_physicalRows = rowCount;
    m_natural.resize(size_t(rowCount));
    std::iota(m_natural.begin(), m_natural.end(), 0);
    m_deleted.assign(size_t(rowCount), false);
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
    RebuildView(false);
    emit StateChanged();
    emit Opened();
}

void TDataSet::AppendLoaded(int rowCount)
{
    if (rowCount <= 0)
        return;
    const int first = m_physicalRows;
    m_physicalRows += rowCount;
    m_natural.reserve(m_natural.size() + size_t(rowCount));
    m_deleted.resize(size_t(m_physicalRows), false);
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
    if (m_cursor < 0) {
        // The first rows shown: the current row becomes the first, as after an open.
        m_bof = true;
        m_eof = false;
        SetCursor(0, true);
    } else if (m_eof && m_state == dsBrowse) {
        m_eof = false; // there is a next row now
    }
}

void TDataSet::EndGrowing()
{
    if (Active() && !m_sortKeys.empty() && m_state == dsBrowse)
        RebuildView(true);
}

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

void TDataSet::SetCursor(int viewRow, bool notify)
{
    const bool moved = viewRow != m_cursor;
    m_cursor = viewRow;
    if (notify && moved)
        NotifyScroll();
}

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
    SetCursor(int(m_view.size()) - 1, true);
    m_eof = true;
    m_bof = m_view.empty();
}

void TDataSet::Next()
{
    RequireActive();
    if (m_state != dsBrowse)
        Post();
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
    SetCursor(std::clamp(viewRow, 0, int(m_view.size()) - 1), true);
    m_bof = m_eof = false;
}

// ---- values ----

QVariant TDataSet::RowValue(int physicalRow, int field) const
{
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
    if (m_view.empty()) {
        Append();
        return;
    }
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
    m_buffer.assign(m_fields.size(), QVariant());
    m_state = dsInsert;
    emit StateChanged();
}

void TDataSet::Post()
{
    RequireActive();
    if (m_state == dsEdit) {
        const int row = m_view[size_t(m_cursor)];
        for (int i = 0; i < FieldCount(); ++i)
            if (!m_fields[size_t(i)]->Calculated())
                m_columns[size_t(i)]->Set(row, m_buffer[size_t(i)]);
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
    const int row = m_physicalRows++;
    for (int i = 0; i < FieldCount(); ++i) {
        if (m_fields[size_t(i)]->Calculated())
            m_columns[size_t(i)]->AppendNull();
        else
            m_columns[size_t(i)]->AppendVariant(m_buffer[size_t(i)]);
    }
    m_natural.push_back(row);
    m_deleted.push_back(false);
    m_state = dsBrowse;
    m_buffer.clear();
    const int at = m_sortKeys.empty() ? int(m_view.size()) : SortedPosition(row);
    if (!m_disabled)
        emit AboutToInsertRow(at);
    m_view.insert(m_view.begin() + at, row);
    if (!m_disabled)
        emit RowInserted(at);
    else
        m_pendingReset = true;
    m_cursor = -2; // force the scroll notification
    SetCursor(at, true);
    m_bof = m_eof = false;
    emit StateChanged();
}

void TDataSet::Cancel()
{
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    m_state = dsBrowse;
    m_buffer.clear();
    emit StateChanged();
}

void TDataSet::Delete()
{
    RequireActive();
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
    m_view.erase(m_view.begin() + at);
    m_natural.erase(std::find(m_natural.begin(), m_natural.end(), row));
    m_deleted[size_t(row)] = true;
    if (!m_disabled)
        emit RowRemoved(at);
    else
        m_pendingReset = true;
    m_cursor = m_view.empty() ? -1 : std::min(at, int(m_view.size()) - 1);
    m_bof = m_cursor <= 0;
    m_eof = m_view.empty();
    NotifyScroll();
}

// ---- bookmarks ----

TDataSet::TBookmark TDataSet::GetBookmark() const
{
    return m_cursor >= 0 && Active() ? m_view[size_t(m_cursor)] : NoBookmark;
}

bool TDataSet::BookmarkValid(TBookmark bookmark) const
{
    return bookmark >= 0 && bookmark < m_physicalRows && !m_deleted[size_t(bookmark)];
}

int TDataSet::ViewRowOf(int physicalRow) const
{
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
    ++m_disabled;
}

void TDataSet::EnableControls()
{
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
    m_sortKeys = std::move(keys);
    m_sortText = sortText.trimmed();
    if (Active())
        RebuildView(true);
}

void TDataSet::SetFilter(const QString& filterText)
{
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
    if (Active())
        RebuildView(false);
}

bool TDataSet::MatchesMaster(int physicalRow) const
{
    if (!m_master)
        return true;
    if (!m_master->Active() || m_master->IsEmpty())
        return false;
    const QVariant key = m_master->CurrentValue(m_masterField);
    const QVariant mine = RowValue(physicalRow, m_detailField);
    if (!key.isValid() || !mine.isValid())
        return false;
    return TColumn::Convert(key, m_fields[size_t(m_detailField)]->Kind()) == mine;
}

void TDataSet::RebuildView(bool keepCurrent)
{
    const int current = (keepCurrent && m_cursor >= 0) ? m_view[size_t(m_cursor)] : -1;
    if (!m_disabled)
        emit AboutToReset();
    m_view.clear();
    m_view.reserve(m_natural.size());
    for (int row : m_natural)
        if ((!m_filter || m_filter->Matches(row)) && MatchesMaster(row))
            m_view.push_back(row);
    ApplySort(m_view);
    int at = m_view.empty() ? -1 : 0;
    if (current >= 0) {
        const int found = ViewRowOf(current);
        if (found >= 0)
            at = found;
    }
    m_cursor = at;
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

void TDataSet::ApplySort(std::vector<int>& rows) const
{
    if (m_sortKeys.empty() || rows.size() < 2)
        return;
    // Texts are compared through collation keys made once per row; other kinds straight from
    // their columns.
    struct TKeyData {
        const TColumn* column = nullptr;
        int field = 0;
        bool descending = false;
        std::vector<QCollatorSortKey> textKeys;
        std::vector<bool> empty;
        std::vector<QVariant> calculated;
    };
    const QCollator& collator = ChineseCollator();
    std::vector<TKeyData> keys;
    keys.reserve(m_sortKeys.size());
    for (const TSortKey& k : m_sortKeys) {
        TKeyData data;
        data.field = k.field;
        data.descending = k.descending;
        const TField* field = m_fields[size_t(k.field)].get();
        if (field->Calculated()) {
            data.calculated.reserve(rows.size());
            for (int row : rows)
                data.calculated.push_back(field->Calculate(row));
        } else {
            data.column = m_columns[size_t(k.field)].get();
            if (IsTextKind(field->Kind()) && field->Kind() != TFieldKind::Blob) {
                data.textKeys.reserve(rows.size());
                data.empty.reserve(rows.size());
                for (int row : rows) {
                    const QByteArrayView bytes = data.column->Bytes(row);
                    data.empty.push_back(bytes.isEmpty());
                    data.textKeys.push_back(collator.sortKey(QString::fromUtf8(bytes)));
                }
            }
        }
        keys.push_back(std::move(data));
    }
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (const TKeyData& k : keys) {
            int c;
            if (!k.calculated.empty()) {
                c = CompareVariants(k.calculated[size_t(a)], k.calculated[size_t(b)]);
            } else if (!k.textKeys.empty()) {
                const bool ea = k.empty[size_t(a)], eb = k.empty[size_t(b)];
                c = (ea || eb) ? (ea == eb ? 0 : (ea ? -1 : 1))
                               : k.textKeys[size_t(a)].compare(k.textKeys[size_t(b)]);
            } else {
                c = k.column->Compare(rows[size_t(a)], rows[size_t(b)]);
            }
            if (c != 0)
                return k.descending ? c > 0 : c < 0;
        }
        return false;
    });
    std::vector<int> sorted(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        sorted[i] = rows[size_t(order[i])];
    rows.swap(sorted);
}

int TDataSet::SortedPosition(int physicalRow) const
{
    const auto compare = [this](int a, int b) {
        for (const TSortKey& k : m_sortKeys) {
            const TField* field = m_fields[size_t(k.field)].get();
            int c;
            if (field->Calculated() || IsTextKind(field->Kind()))
                c = CompareVariants(RowValue(a, k.field), RowValue(b, k.field));
            else
                c = m_columns[size_t(k.field)]->Compare(a, b);
            if (c != 0)
                return k.descending ? c > 0 : c < 0;
        }
        return false;
    };
    const auto it = std::upper_bound(m_view.begin(), m_view.end(), physicalRow, compare);
    return int(it - m_view.begin());
}

size_t TDataSet::MemoryUsage() const
{
    size_t bytes = (m_natural.capacity() + m_view.capacity()) * sizeof(int) + m_deleted.capacity() / 8;
    for (const auto& c : m_columns)
        bytes += c->MemoryUsage();
    return bytes;
}

int TDataSet::FindRow(const QString& filterText, int from, int step) const
{
    RequireActive();
    const auto filter = TRowFilter::Compile(filterText, *this);
    for (int i = from; i >= 0 && i < int(m_view.size()); i += step)
        if (filter->Matches(m_view[size_t(i)]))
            return i;
    return -1;
}
