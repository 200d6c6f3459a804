/*
 * Holds the editable model behind the report designer. It points at a report template it does not
 * own, tracks the shown page, and gives every band and object a nonzero design id. Each edit runs
 * through Change, which copies the page, runs the edit, restacks band tops, relinks bands, fills
 * missing ids and pushes a TDesignSnapshotCommand. Undo and redo therefore swap whole pages. Rank,
 * one-per-page kinds and data blocks decide where AddBand inserts and which band moves are
 * allowed. Object edits, properties, clipboard and data-tree drops all use the same Change path.
 */
#include "reports/designer/designdocument.h"

#include "data/errors.h"
#include "reports/designer/designproperties.h"

#include <QSet>
#include <QUndoCommand>
#include <algorithm>

// Every change is one snapshot step: the page as it was before and after. Pages are small
// (tens of bands and objects, pictures shared), so a copy costs little and undo can never meet
// a band or object in a state a hand-written inverse forgot.
class TDesignSnapshotCommand : public QUndoCommand
{
public:
    // Both pages are taken by value and moved in, so the command owns its own copies.
    TDesignSnapshotCommand(TDesignDocument* doc, const QString& text, int pageIndex,
                           TReportPage before, TReportPage after, int mergeId,
                           QList<TDesignId> mergeKey)
        : QUndoCommand(text), m_doc(doc), m_pageIndex(pageIndex), m_before(std::move(before)),
          m_after(std::move(after)), m_mergeId(mergeId), m_mergeKey(std::move(mergeKey))
    {
    }

    // Undo writes the before copy back and also switches the document to that page.
    void undo() override { Apply(m_before); }
    void redo() override
    {
        // The change is already made when the command is pushed.
        if (m_first) {
            m_first = false;
            return;
        }
        Apply(m_after);
    }
    // QUndoStack offers mergeWith only between consecutive commands whose ids are equal and not
    // -1. Nudge pushes with id 1.
    int id() const override { return m_mergeId; }
    bool mergeWith(const QUndoCommand* other) override
    {
        // The cast relies on every command pushed with this id being a snapshot command.
        const auto* o = static_cast<const TDesignSnapshotCommand*>(other);
        // Steps merge only when they are on the same page with the same object list. For example,
        // three arrow-key nudges of the same two memos become one undo step.
        if (o->m_pageIndex != m_pageIndex || o->m_mergeKey != m_mergeKey)
            return false;
        // The merged step keeps its own before page and takes the newer after page, so one undo
        // returns to the state before the first nudge.
        m_after = o->m_after;
        return true;
    }

private:
    // The page is replaced whole by index. An index beyond the current pages is ignored rather
    // than written.
    void Apply(const TReportPage& page)
    {
        auto& pages = m_doc->Report().pages;
        if (m_pageIndex < 0 || m_pageIndex >= int(pages.size()))
            return;
        pages[size_t(m_pageIndex)] = page;
        // The view is moved to the page the step belongs to, so the change is visible after undo
        // or redo.
        m_doc->m_page = m_pageIndex;
        emit m_doc->Changed();
    }

    TDesignDocument* m_doc;
    int m_pageIndex;
    TReportPage m_before, m_after;
    int m_mergeId;
    QList<TDesignId> m_mergeKey;
    bool m_first = true;
};

namespace {

// Where a band kind sits in the page's order: the middle holds the data bands with their
// headers, footers, groups and children, which the user arranges.
int Rank(TBandKind kind)
{
    switch (kind) {
    case TBandKind::ReportTitle: return 0;
    case TBandKind::PageHeader: return 1;
    case TBandKind::ColumnHeader: return 2;
    case TBandKind::ColumnFooter: return 4;
    case TBandKind::ReportSummary: return 5;
    case TBandKind::PageFooter: return 6;
    // All data bands, headers, footers, groups and child bands share rank 3. The user orders them,
    // and only this middle rank can move.
    default: return 3;
    }
}

// For example, a second PageHeader is refused by AddBand, while any number of MasterData bands are
// allowed.
bool OnePerPage(TBandKind kind) { return Rank(kind) != 3; }

// The prefix feeds NewName. For example, the first MasterData band is named MasterData1.
QString ClassPrefix(TBandKind kind)
{
    switch (kind) {
    case TBandKind::ReportTitle: return QStringLiteral("ReportTitle");
    case TBandKind::ReportSummary: return QStringLiteral("ReportSummary");
    case TBandKind::PageHeader: return QStringLiteral("PageHeader");
    case TBandKind::PageFooter: return QStringLiteral("PageFooter");
    case TBandKind::ColumnHeader: return QStringLiteral("ColumnHeader");
    case TBandKind::ColumnFooter: return QStringLiteral("ColumnFooter");
    case TBandKind::MasterData: return QStringLiteral("MasterData");
    case TBandKind::DetailData: return QStringLiteral("DetailData");
    case TBandKind::SubdetailData: return QStringLiteral("SubdetailData");
    case TBandKind::GroupHeader: return QStringLiteral("GroupHeader");
    case TBandKind::GroupFooter: return QStringLiteral("GroupFooter");
    case TBandKind::Header: return QStringLiteral("Header");
    case TBandKind::Footer: return QStringLiteral("Footer");
    case TBandKind::Child: return QStringLiteral("Child");
    default: return QStringLiteral("Band");
    }
}

QString ObjectPrefix(TObjectKind kind)
{
    switch (kind) {
    case TObjectKind::Memo: return QStringLiteral("Memo");
    case TObjectKind::Line: return QStringLiteral("Line");
    case TObjectKind::Shape: return QStringLiteral("Shape");
    case TObjectKind::Picture: return QStringLiteral("Picture");
    default: return QStringLiteral("View");
    }
}

// Used when an object is placed by a click or a drop rather than dragged out. A line gets a height
// of zero.
QSizeF DefaultSize(TObjectKind kind)
{
    switch (kind) {
    case TObjectKind::Memo: return {100, 20};
    case TObjectKind::Line: return {100, 0};
    case TObjectKind::Shape: return {100, 50};
    case TObjectKind::Picture: return {100, 100};
    default: return {100, 20};
    }
}

// New data bands start at 22 pixels high and all other kinds at 30.
double DefaultHeight(TBandKind kind)
{
    return IsDataBand(kind) ? 22 : 30;
}

QRectF RectOf(const TReportObject& o) { return {o.left, o.top, o.width, o.height}; }

// A negative size, for example from a rectangle dragged leftwards or upwards, is clamped to zero
// rather than stored.
void SetRect(TReportObject& o, const QRectF& r)
{
    o.left = r.left();
    o.top = r.top();
    o.width = std::max(0.0, r.width());
    o.height = std::max(0.0, r.height());
}

} // namespace

TDesignDocument::TDesignDocument(TReportTemplate& report, QObject* parent)
    : QObject(parent), m_report(&report)
{
    // Bands and objects loaded from the template have no ids yet, and every lookup needs one.
    for (TReportPage& page : m_report->pages)
        GiveIds(page);
    // Beyond 500 steps QUndoStack drops the oldest ones.
    m_undo.setUndoLimit(500);
}

TDesignDocument::~TDesignDocument() = default;

// m_replaced is needed because a freshly cleared undo stack counts as clean even though the whole
// template was just replaced.
bool TDesignDocument::Modified() const { return m_replaced || !m_undo.isClean(); }

void TDesignDocument::MarkSaved()
{
    m_replaced = false;
    m_undo.setClean();
}

void TDesignDocument::ReplaceReport(TReportTemplate&& report)
{
    // The old snapshots belong to the previous template, so the undo history is cleared before the
    // template is overwritten.
    m_undo.clear();
    *m_report = std::move(report);
    for (TReportPage& page : m_report->pages)
        GiveIds(page);
    m_page = 0;
    m_replaced = true;
    emit Changed();
}

// AddBand gives new master data bands the first of these names as their data set.
void TDesignDocument::SetDataSetNames(const QStringList& names) { m_dataSetNames = names; }

void TDesignDocument::SetPageIndex(int index)
{
    // An out-of-range index or the current index changes nothing and emits no signal.
    if (index < 0 || index >= int(m_report->pages.size()) || index == m_page)
        return;
    m_page = index;
    emit Changed();
}

// There is no bounds check, so m_page must name an existing page.
TReportPage& TDesignDocument::Page() { return m_report->pages[size_t(m_page)]; }
const TReportPage& TDesignDocument::Page() const { return m_report->pages[size_t(m_page)]; }

// ---- finding ----------------------------------------------------------------------------

TReportBand* TDesignDocument::Band(TDesignId id)
{
    const int i = BandIndex(id);
    return i < 0 ? nullptr : &Page().bands[size_t(i)];
}

TReportObject* TDesignDocument::Object(TDesignId id)
{
    // Id 0 means none and never matches. Anything not yet given an id cannot be found.
    if (!id)
        return nullptr;
    for (TReportBand& band : Page().bands) {
        for (TReportObject& o : band.objects) {
            if (o.designId == id)
                return &o;
        }
    }
    return nullptr;
}

int TDesignDocument::BandIndex(TDesignId id) const
{
    if (!id)
        return -1;
    const auto& bands = Page().bands;
    for (size_t i = 0; i < bands.size(); ++i) {
        if (bands[i].designId == id)
            return int(i);
    }
    return -1;
}

TDesignId TDesignDocument::BandOfObject(TDesignId object) const
{
    for (const TReportBand& band : Page().bands) {
        for (const TReportObject& o : band.objects) {
            if (o.designId == object)
                return band.designId;
        }
    }
    // Returns 0 when no band on the current page holds the object.
    return 0;
}

bool TDesignDocument::IsBand(TDesignId id) const { return BandIndex(id) >= 0; }

// Each band sits one BandGap below the one above it. For heights 30 and 22, band 0 starts at
// BandGap, band 1 at 30 + 2·BandGap, and index 2 at 52 + 3·BandGap.
double TDesignDocument::BandTop(int index) const
{
    const auto& bands = Page().bands;
    double y = BandGap;
    for (int i = 0; i < index && i < int(bands.size()); ++i)
        y += bands[size_t(i)].height + BandGap;
    return y;
}

TDesignId TDesignDocument::BandAt(double y) const
{
    const auto& bands = Page().bands;
    for (int i = 0; i < int(bands.size()); ++i) {
        const double top = BandTop(i);
        // Each band also claims the gap above it, so a point in a gap maps to the band below. A
        // point below the last band returns 0.
        if (y >= top - BandGap && y < top + bands[size_t(i)].height)
            return bands[size_t(i)].designId;
    }
    return 0;
}

// The top of an imaginary band past the last one, which equals the total height including the
// gaps.
double TDesignDocument::StackHeight() const { return BandTop(int(Page().bands.size())); }

double TDesignDocument::PageWidth() const
{
    const TReportPage& p = Page();
    // The width between the margins, converted from millimetres to designer pixels.
    return MmToPixels(p.paperWidthMm - p.leftMarginMm - p.rightMarginMm);
}

QString TDesignDocument::BandKindName(TBandKind kind)
{
    switch (kind) {
    case TBandKind::ReportTitle: return QStringLiteral("报表标题");
    case TBandKind::ReportSummary: return QStringLiteral("报表汇总");
    case TBandKind::PageHeader: return QStringLiteral("页眉");
    case TBandKind::PageFooter: return QStringLiteral("页脚");
    case TBandKind::ColumnHeader: return QStringLiteral("栏首");
    case TBandKind::ColumnFooter: return QStringLiteral("栏尾");
    case TBandKind::MasterData: return QStringLiteral("主数据");
    case TBandKind::DetailData: return QStringLiteral("明细数据");
    case TBandKind::SubdetailData: return QStringLiteral("子明细数据");
    case TBandKind::GroupHeader: return QStringLiteral("分组首");
    case TBandKind::GroupFooter: return QStringLiteral("分组尾");
    case TBandKind::Header: return QStringLiteral("数据首");
    case TBandKind::Footer: return QStringLiteral("数据尾");
    case TBandKind::Child: return QStringLiteral("子波段");
    default: return QStringLiteral("其他波段");
    }
}

QList<TBandKind> TDesignDocument::AddableBandKinds()
{
    // Listed in the order the kinds sit on a page, from the report title down to the page footer.
    return {TBandKind::ReportTitle,  TBandKind::PageHeader,    TBandKind::ColumnHeader,
            TBandKind::Header,       TBandKind::GroupHeader,   TBandKind::MasterData,
            TBandKind::DetailData,   TBandKind::SubdetailData, TBandKind::GroupFooter,
            TBandKind::Footer,       TBandKind::Child,         TBandKind::ColumnFooter,
            TBandKind::ReportSummary, TBandKind::PageFooter};
}

QString TDesignDocument::BandCaption(TDesignId id) const
{
    const int i = BandIndex(id);
    if (i < 0)
        return {};
    const TReportBand& b = Page().bands[size_t(i)];
    // For example, a master data band named MasterData1 on data set "d" reads "主数据: MasterData1
    // (d)".
    QString caption = QStringLiteral("%1: %2").arg(BandKindName(b.kind), b.name);
    if (IsDataBand(b.kind))
        caption += b.dataSet.isEmpty() ? QStringLiteral("  (未指定数据集)")
                                       : QStringLiteral("  (%1)").arg(b.dataSet);
    if (b.kind == TBandKind::GroupHeader && !b.condition.isEmpty())
        caption += QStringLiteral("  [%1]").arg(b.condition);
    return caption;
}

// ---- the change machinery ---------------------------------------------------------------

void TDesignDocument::Change(const QString& text, const std::function<void()>& edit, int mergeId,
                             const QList<TDesignId>& mergeKey)
{
    // The whole page is copied first. If the edit throws, the copy is restored and the exception
    // is passed on, so no half-made edit stays and nothing is pushed.
    TReportPage before = Page();
    try {
        edit();
    } catch (...) {
        Page() = std::move(before);
        throw;
    }
    // Tops, links and ids are fixed before the snapshot is pushed, so the after page already holds
    // them and redo needs no fixing up.
    Restack();
    LinkBands(Page().bands);
    GiveIds(Page());
    // The current page is copied as the after state, while the command keeps undo's before copy.
    m_undo.push(new TDesignSnapshotCommand(this, text, m_page, std::move(before), Page(), mergeId,
                                           mergeKey));
    emit Changed();
}

void TDesignDocument::GiveIds(TReportPage& page)
{
    for (TReportBand& band : page.bands) {
        // Only zero ids are filled, so ids already handed out, including ones AddBand and
        // AddObject set before Change, stay as they are.
        if (!band.designId)
            band.designId = m_nextId++;
        for (TReportObject& o : band.objects) {
            if (!o.designId)
                o.designId = m_nextId++;
        }
    }
}

// Names are unique over the whole template, as the format's expressions refer to them.
QString TDesignDocument::NewName(const QString& prefix) const
{
    QSet<QString> used;
    for (const TReportPage& page : m_report->pages) {
        for (const TReportBand& band : page.bands) {
            used.insert(band.name.toLower());
            for (const TReportObject& o : band.objects)
                used.insert(o.name.toLower());
        }
    }
    // The check ignores case. For example, with Memo1 and memo2 taken, the result is Memo3. The
    // loop always ends because the set of used names is finite.
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!used.contains(name.toLower()))
            return name;
    }
}

// The stored tops keep the designer's order, which is the order the engine reads the bands in.
void TDesignDocument::Restack()
{
    auto& bands = Page().bands;
    for (int i = 0; i < int(bands.size()); ++i)
        bands[size_t(i)].top = BandTop(i);
}

// ---- bands -------------------------------------------------------------------------------

TDesignId TDesignDocument::AddBand(TBandKind kind, TDesignId anchor)
{
    auto& bands = Page().bands;
    // The one-per-page check throws before anything is changed, so no undo step is pushed.
    if (OnePerPage(kind)) {
        for (const TReportBand& b : bands) {
            if (b.kind == kind)
                throw EError(QStringLiteral("每页只能有一个%1波段。").arg(BandKindName(kind)));
        }
    }
    int anchorIndex = BandIndex(anchor);
    // An anchor that is an object is turned into the band holding it.
    if (anchorIndex < 0 && anchor)
        anchorIndex = BandIndex(BandOfObject(anchor));

    // The data band the anchor belongs to: itself, or the data band of its header or footer.
    auto dataBandOf = [&](int i) -> int {
        if (i < 0)
            return -1;
        const TReportBand& b = bands[size_t(i)];
        if (IsDataBand(b.kind))
            return i;
        // For a header, footer or group band this reads its dataBand index, which may be -1.
        return b.dataBand;
    };
    auto nearestAbove = [&](int from, TBandKind wanted) -> int {
        // The search starts at `from`, clamped to the last index, and walks upward.
        for (int j = std::min(from, int(bands.size()) - 1); j >= 0; --j) {
            if (bands[size_t(j)].kind == wanted)
                return j;
        }
        return -1;
    };
    auto firstOf = [&](TBandKind wanted) -> int {
        for (int j = 0; j < int(bands.size()); ++j) {
            if (bands[size_t(j)].kind == wanted)
                return j;
        }
        return -1;
    };
    // After the last band whose rank is not above `rank`.
    auto placeByRank = [&](int rank) -> int {
        int at = 0;
        for (int j = 0; j < int(bands.size()); ++j) {
            if (Rank(bands[size_t(j)].kind) <= rank)
                at = j + 1;
        }
        return at;
    };
    auto skipWhile = [&](int from, std::initializer_list<TBandKind> kinds) {
        int at = from;
        while (at < int(bands.size())
               && std::find(kinds.begin(), kinds.end(), bands[size_t(at)].kind) != kinds.end())
            ++at;
        return at;
    };
    const QString needData = QStringLiteral("请先选中一个数据波段(或它的页首、页尾)。");

    int at = -1;
    QString parentChild; // the band the new child band follows
    switch (kind) {
    case TBandKind::MasterData:
        // A new master data band goes after the last band of the middle rank.
        at = placeByRank(3);
        break;
    case TBandKind::DetailData:
    case TBandKind::SubdetailData: {
        const TBandKind master =
            kind == TBandKind::DetailData ? TBandKind::MasterData : TBandKind::DetailData;
        // With an anchor, the search looks upward from the anchor's data band for the nearest band
        // of the master kind. Without an anchor, it takes the first such band on the page.
        const int m = anchorIndex >= 0 ? nearestAbove(dataBandOf(anchorIndex) >= 0
                                                          ? dataBandOf(anchorIndex)
                                                          : anchorIndex,
                                                      master)
                                       : firstOf(master);
        if (m < 0)
            throw EError(kind == TBandKind::DetailData
                             ? QStringLiteral("明细数据波段要放在一个主数据波段之下，请先添加主数据波段。")
                             : QStringLiteral("子明细数据波段要放在一个明细数据波段之下，请先添加明细数据波段。"));
        // The new band goes after the master's run of child, detail and subdetail bands. For
        // example, with [Master, Detail, Child] the insert index is 3.
        at = skipWhile(m + 1, {TBandKind::Child, TBandKind::DetailData, TBandKind::SubdetailData});
        break;
    }
    case TBandKind::Header:
    case TBandKind::GroupHeader: {
        int d = dataBandOf(anchorIndex);
        // Only when nothing is selected does it fall back to the first master band. A selected
        // band unrelated to any data band throws needData.
        if (d < 0 && anchorIndex < 0)
            d = firstOf(TBandKind::MasterData);
        if (d < 0)
            throw EError(needData);
        // When the data band already has groups, a plain Header is inserted above the first group
        // header, so it prints above the groups.
        if (kind == TBandKind::Header && !bands[size_t(d)].groups.empty())
            d = bands[size_t(d)].groups.front();
        // Inserting at the data band's index pushes it down, so the new band sits directly above
        // it.
        at = d;
        break;
    }
    case TBandKind::Footer:
    case TBandKind::GroupFooter: {
        int d = dataBandOf(anchorIndex);
        if (d < 0 && anchorIndex < 0)
            d = firstOf(TBandKind::MasterData);
        if (d < 0)
            throw EError(needData);
        const TReportBand& data = bands[size_t(d)];
        // Footers go below the data band's child bands. A group footer also goes past details and
        // existing group footers. A plain Footer passes group footers only when the band has no
        // details.
        at = skipWhile(d + 1, {TBandKind::Child});
        if (kind == TBandKind::GroupFooter)
            at = skipWhile(at, {TBandKind::DetailData, TBandKind::SubdetailData, TBandKind::Child,
                                TBandKind::GroupFooter});
        else if (data.details.empty())
            at = skipWhile(at, {TBandKind::GroupFooter, TBandKind::Child});
        break;
    }
    case TBandKind::Child:
        if (anchorIndex < 0)
            throw EError(QStringLiteral("请先选中子波段要跟随的波段。"));
        // A child index of 0 or more means the band already has a child band.
        if (bands[size_t(anchorIndex)].child >= 0)
            throw EError(QStringLiteral("这个波段已经有子波段了。"));
        // The child band goes directly below its parent. The parent's name is recorded so the link
        // can be set inside Change.
        at = anchorIndex + 1;
        parentChild = bands[size_t(anchorIndex)].name;
        break;
    default:
        at = placeByRank(Rank(kind));
        break;
    }

    TReportBand band;
    band.kind = kind;
    band.name = NewName(ClassPrefix(kind));
    band.height = DefaultHeight(kind);
    // Only master data bands get a default data set. Other data bands are left for the user to
    // set.
    if (IsDataBand(kind) && kind == TBandKind::MasterData && !m_dataSetNames.isEmpty())
        band.dataSet = m_dataSetNames.front();
    // The id is taken before Change so it can be returned. GiveIds leaves it as it is.
    const TDesignId id = m_nextId++;
    band.designId = id;
    const QString name = band.name;
    Change(QStringLiteral("添加%1波段").arg(BandKindName(kind)), [&] {
        auto& list = Page().bands;
        // Clamping keeps the computed index inside the list.
        list.insert(list.begin() + std::clamp(at, 0, int(list.size())), std::move(band));
        if (!parentChild.isEmpty()) {
            for (TReportBand& b : list) {
                // The parent is linked to the new child band by name, not by index.
                if (b.name == parentChild)
                    b.childName = name;
            }
        }
    });
    return id;
}

void TDesignDocument::RemoveBands(const QList<TDesignId>& ids) { Delete(ids); }

namespace {

// The bands that print with data band `d`: its header and footer, its groups with their footers,
// its details with theirs, and the child bands of all of them. They stay together when the band
// moves, or the links the engine prints by would change their meaning.
std::pair<int, int> DataBlock(const std::vector<TReportBand>& bands, int d, int depth = 0)
{
    // For example, a master band at 3 with its header at 2, a detail at 4 and the detail's footer
    // at 5 gives the block [2, 5].
    int first = d, last = d;
    const auto extend = [&](int i) {
        if (i >= 0) {
            first = std::min(first, i);
            last = std::max(last, i);
        }
    };
    const TReportBand& b = bands[size_t(d)];
    extend(b.header);
    extend(b.footer);
    for (int g : b.groups) {
        extend(g);
        extend(bands[size_t(g)].groupFooter);
    }
    // The depth cap of 8 and the hop cap of 16 bound the walk through detail and child links.
    if (depth < 8) {
        for (int detail : b.details) {
            const auto [f, l] = DataBlock(bands, detail, depth + 1);
            extend(f);
            extend(l);
        }
    }
    // The loop reads `last` anew on each pass. A child band found here widens the range, and its
    // own chain is then followed too.
    for (int i = first; i <= last; ++i) {
        int c = bands[size_t(i)].child;
        for (int hops = 0; c >= 0 && c < int(bands.size()) && hops < 16; ++hops) {
            extend(c);
            c = bands[size_t(c)].child;
        }
    }
    return {first, last};
}

// The range that moves when the user moves band `i`, or {-1, -1} when the band only moves with
// its data band (headers, footers, groups and child bands that belong to one).
std::pair<int, int> MovingBlock(const std::vector<TReportBand>& bands, int i)
{
    const TReportBand& b = bands[size_t(i)];
    if (IsDataBand(b.kind))
        return DataBlock(bands, i);
    for (const TReportBand& other : bands) {
        // Bands are compared by address to find any band whose child is this one.
        if (other.child >= 0 && &bands[size_t(other.child)] == &b)
            return {-1, -1};
    }
    // A header, footer or group header of a data band only moves with that band's block.
    if (b.dataBand >= 0 || b.groupHeader >= 0)
        return {-1, -1};
    return {i, i};
}

// The block next to [first, last] in `direction` that the block may trade places with: a data
// band's block at the same level (the same master), or a band belonging to no data band.
std::pair<int, int> NeighbourBlock(const std::vector<TReportBand>& bands, int self, int first,
                                   int last, int direction)
{
    // j is the band just outside the block on the side it would move to.
    const int j = direction < 0 ? first - 1 : last + 1;
    // Only middle-rank bands can be passed. For example, a band can never move above a page
    // header.
    if (j < 0 || j >= int(bands.size()) || Rank(bands[size_t(j)].kind) != 3)
        return {-1, -1};
    const int master = bands[size_t(self)].master;
    for (int e = 0; e < int(bands.size()); ++e) {
        if (e == self || !IsDataBand(bands[size_t(e)].kind) || bands[size_t(e)].master != master)
            continue;
        const auto block = DataBlock(bands, e);
        // j lies in the block of a sibling data band. The trade is allowed only when j is that
        // block's edge facing this block, otherwise the move is refused.
        if (block.first <= j && j <= block.second)
            return (direction < 0 ? block.second == j : block.first == j) ? block
                                                                            : std::pair{-1, -1};
    }
    // A band of no data band moves past, and is passed by, anything of the middle.
    const auto single = MovingBlock(bands, j);
    if (single.first == j && single.second == j && !IsDataBand(bands[size_t(j)].kind))
        return single;
    return {-1, -1};
}

} // namespace

bool TDesignDocument::CanMoveBand(TDesignId id, int direction) const
{
    const auto& bands = Page().bands;
    const int i = BandIndex(id);
    // Fixed-rank bands such as titles, page headers and footers never move.
    if (i < 0 || Rank(bands[size_t(i)].kind) != 3)
        return false;
    const auto [first, last] = MovingBlock(bands, i);
    if (first < 0)
        return false;
    return NeighbourBlock(bands, i, first, last, direction).first >= 0;
}

bool TDesignDocument::MoveBand(TDesignId id, int direction)
{
    if (!CanMoveBand(id, direction))
        return false;
    const auto& bands = Page().bands;
    const int i = BandIndex(id);
    const auto block = MovingBlock(bands, i);
    const auto other = NeighbourBlock(bands, i, block.first, block.second, direction);
    // For example, block [4, 6] moving up past neighbour [2, 3] gives from 2, middle 4 and to 7.
    // std::rotate then brings 4 to 6 to the front, ahead of 2 to 3.
    const int from = std::min(block.first, other.first);
    const int middle = direction < 0 ? block.first : other.first;
    const int to = std::max(block.second, other.second) + 1;
    Change(direction < 0 ? QStringLiteral("波段上移") : QStringLiteral("波段下移"), [&] {
        auto& list = Page().bands;
        std::rotate(list.begin() + from, list.begin() + middle, list.begin() + to);
    });
    return true;
}

void TDesignDocument::SetBandHeight(TDesignId id, double height)
{
    if (!Band(id))
        return;
    // The height is clamped at zero. Restack in Change then shifts every band below.
    Change(QStringLiteral("改变波段高度"), [&] { Band(id)->height = std::max(0.0, height); });
}

// ---- objects ----------------------------------------------------------------------------

TDesignId TDesignDocument::AddObject(TObjectKind kind, TDesignId bandId, const QRectF& rect)
{
    if (!Band(bandId))
        throw EError(QStringLiteral("请把对象放在一个波段上。"));
    TReportObject o;
    o.kind = kind;
    o.name = NewName(ObjectPrefix(kind));
    QRectF r = rect;
    const QSizeF size = DefaultSize(kind);
    // A click rather than a drag gives the kind's usual size.
    if (r.width() < 4 && r.height() < 4)
        r.setSize(size);
    if (kind == TObjectKind::Line) {
        // Lines are horizontal or vertical, as drawn mostly.
        if (r.width() >= r.height())
            r.setHeight(0);
        else
            r.setWidth(0);
        o.frame.sides = 0;
    }
    SetRect(o, r);
    const TDesignId id = m_nextId++;
    o.designId = id;
    Change(QStringLiteral("插入对象"), [&] { Band(bandId)->objects.push_back(std::move(o)); });
    return id;
}

TDesignId TDesignDocument::AddPicture(TDesignId bandId, const QRectF& rect, const QImage& picture)
{
    if (!Band(bandId))
        throw EError(QStringLiteral("请把对象放在一个波段上。"));
    if (picture.isNull())
        throw EError(QStringLiteral("图片无法读取。"));
    TReportObject o;
    o.kind = TObjectKind::Picture;
    o.name = NewName(ObjectPrefix(o.kind));
    QRectF r = rect;
    if (r.width() < 4 && r.height() < 4) {
        // The picture's own size at 96 dpi, kept inside the page's width.
        QSizeF size = picture.size();
        // For example, an 800-pixel-wide picture with 600 pixels left of the drop point is scaled
        // by 0.75 on both sides. At least 10 pixels of width are always allowed.
        const double width = std::max(10.0, PageWidth() - r.left());
        if (size.width() > width)
            size *= width / size.width();
        r.setSize(size);
    }
    SetRect(o, r);
    o.picture = picture;
    const TDesignId id = m_nextId++;
    o.designId = id;
    Change(QStringLiteral("插入图片"), [&] { Band(bandId)->objects.push_back(std::move(o)); });
    return id;
}

void TDesignDocument::Delete(const QList<TDesignId>& ids)
{
    const QSet<TDesignId> gone(ids.begin(), ids.end());
    // If no id matches, nothing is pushed, so an empty or stale selection adds no undo step.
    bool any = false;
    for (const TReportBand& band : Page().bands) {
        any = any || gone.contains(band.designId);
        for (const TReportObject& o : band.objects)
            any = any || gone.contains(o.designId);
    }
    if (!any)
        return;
    Change(QStringLiteral("删除"), [&] {
        auto& bands = Page().bands;
        // Band names are collected before erasing, so parents whose childName points at a removed
        // band can be unlinked.
        QSet<QString> goneBands;
        for (const TReportBand& b : bands) {
            if (gone.contains(b.designId))
                goneBands.insert(b.name);
        }
        bands.erase(std::remove_if(bands.begin(), bands.end(),
                                   [&](const TReportBand& b) { return gone.contains(b.designId); }),
                    bands.end());
        for (TReportBand& b : bands) {
            if (goneBands.contains(b.childName))
                b.childName.clear();
            // Objects on removed bands are gone with their band. Here only the listed objects are
            // removed from the remaining bands.
            b.objects.erase(std::remove_if(b.objects.begin(), b.objects.end(),
                                           [&](const TReportObject& o) {
                                               return gone.contains(o.designId);
                                           }),
                            b.objects.end());
        }
    });
}

void TDesignDocument::Place(const QList<TPlacement>& placements, const QString& text)
{
    QList<TPlacement> valid;
    for (const TPlacement& p : placements) {
        // Placements whose object or band is no longer on the page are dropped before any undo
        // step is made.
        if (Object(p.object) && Band(p.band))
            valid.push_back(p);
    }
    if (valid.isEmpty())
        return;
    Change(text.isEmpty() ? QStringLiteral("移动") : text, [&] {
        for (const TPlacement& p : valid) {
            const TDesignId from = BandOfObject(p.object);
            // An object that changes band is moved and appended to the end of the target band's
            // objects.
            if (from != p.band) {
                auto& source = Band(from)->objects;
                auto it = std::find_if(source.begin(), source.end(), [&](const TReportObject& o) {
                    return o.designId == p.object;
                });
                TReportObject moved = std::move(*it);
                source.erase(it);
                Band(p.band)->objects.push_back(std::move(moved));
            }
            // The rectangle is set after any move, by looking the object up again by id.
            SetRect(*Object(p.object), p.rect);
        }
    });
}

void TDesignDocument::Nudge(const QList<TDesignId>& objects, double dx, double dy)
{
    QList<TDesignId> moving;
    for (TDesignId id : objects) {
        if (Object(id))
            moving.push_back(id);
    }
    if (moving.isEmpty())
        return;
    Change(
        QStringLiteral("微调位置"),
        [&] {
            for (TDesignId id : moving) {
                TReportObject* o = Object(id);
                o->left += dx;
                o->top += dy;
            }
        },
        1, moving);
}

void TDesignDocument::Align(const QList<TDesignId>& objects, TAlignKind kind)
{
    // The first id is the reference. Fewer than two ids, or a missing reference, changes nothing.
    if (objects.size() < 2 || !Object(objects.front()))
        return;
    // The reference rectangle is read before Change and does not move. For example, with Rights
    // and a reference right edge of 200, an object 50 wide gets left 150.
    const QRectF ref = RectOf(*Object(objects.front()));
    Change(QStringLiteral("对齐"), [&] {
        for (TDesignId id : objects.mid(1)) {
            TReportObject* o = Object(id);
            if (!o)
                continue;
            switch (kind) {
            case TAlignKind::Lefts: o->left = ref.left(); break;
            case TAlignKind::Rights: o->left = ref.right() - o->width; break;
            case TAlignKind::Tops: o->top = ref.top(); break;
            case TAlignKind::Bottoms: o->top = ref.bottom() - o->height; break;
            case TAlignKind::HorizontalCentres: o->left = ref.center().x() - o->width / 2; break;
            case TAlignKind::VerticalCentres: o->top = ref.center().y() - o->height / 2; break;
            }
        }
    });
}

void TDesignDocument::SameSize(const QList<TDesignId>& objects, TSameSizeKind kind)
{
    if (objects.size() < 2 || !Object(objects.front()))
        return;
    const QRectF ref = RectOf(*Object(objects.front()));
    Change(QStringLiteral("相同大小"), [&] {
        for (TDesignId id : objects.mid(1)) {
            TReportObject* o = Object(id);
            if (!o)
                continue;
            // Width sets only the width, Height only the height, and any other kind sets both.
            if (kind != TSameSizeKind::Height)
                o->width = ref.width();
            if (kind != TSameSizeKind::Width)
                o->height = ref.height();
        }
    });
}

// ---- properties -------------------------------------------------------------------------

QVariant TDesignDocument::PropertyValue(const QList<TDesignId>& ids,
                                        const TPropertyDesc& property) const
{
    // Object and Band are non-const lookups, so the const method casts constness away to reach
    // them.
    auto* self = const_cast<TDesignDocument*>(this);
    QVariant common;
    bool first = true;
    for (TDesignId id : ids) {
        QVariant value;
        if (const TReportObject* o = self->Object(id)) {
            // If any id does not take the property, or the values differ, the result is an empty
            // QVariant. For example, two memos with different texts show no common text.
            if (!property.appliesToObject || !property.appliesToObject(*o))
                return {};
            value = property.getObject(*o);
        } else if (const TReportBand* b = self->Band(id)) {
            if (!property.appliesToBand || !property.appliesToBand(*b))
                return {};
            value = property.getBand(*b);
        } else {
            return {};
        }
        if (first) {
            common = value;
            first = false;
        } else if (value != common) {
            return {};
        }
    }
    return common;
}

void TDesignDocument::SetProperty(const QList<TDesignId>& ids, const TPropertyDesc& property,
                                  const QVariant& value)
{
    // Renaming is recognised by the descriptor's name and gets extra checks before any change.
    const bool naming = qstrcmp(property.name, "Name") == 0;
    if (naming) {
        const QString name = value.toString().trimmed();
        if (name.isEmpty())
            throw EError(QStringLiteral("名称不能为空。"));
        if (ids.size() > 1)
            throw EError(QStringLiteral("名称不能重复，请只选中一个对象再改名称。"));
        // Names must be unique over every page, ignoring case. The renamed item's own id is
        // skipped, so a change of case alone is allowed. With no ids, ids.value(0) gives 0.
        for (const TReportPage& page : m_report->pages) {
            for (const TReportBand& band : page.bands) {
                const bool taken = band.designId != ids.value(0)
                                   && band.name.compare(name, Qt::CaseInsensitive) == 0;
                bool objectTaken = false;
                for (const TReportObject& o : band.objects)
                    objectTaken = objectTaken
                                  || (o.designId != ids.value(0)
                                      && o.name.compare(name, Qt::CaseInsensitive) == 0);
                if (taken || objectTaken)
                    throw EError(QStringLiteral("名称“%1”已经有了，请换一个。").arg(name));
            }
        }
    }
    Change(QStringLiteral("设置%1").arg(property.caption), [&] {
        for (TDesignId id : ids) {
            if (TReportObject* o = Object(id)) {
                // Objects that do not take the property are skipped silently.
                if (property.appliesToObject && property.appliesToObject(*o) && property.setObject)
                    property.setObject(*o, value);
            } else if (TReportBand* b = Band(id)) {
                if (!property.appliesToBand || !property.appliesToBand(*b) || !property.setBand)
                    continue;
                const QString oldName = b->name;
                property.setBand(*b, value);
                // A child band's parent links it by name.
                if (naming && b->kind == TBandKind::Child) {
                    for (TReportBand& other : Page().bands) {
                        if (other.childName.compare(oldName, Qt::CaseInsensitive) == 0)
                            other.childName = b->name;
                    }
                }
            }
        }
    });
}

void TDesignDocument::SetPageSetup(double widthMm, double heightMm, bool landscape, double leftMm,
                                   double topMm, double rightMm, double bottomMm)
{
    // For example, a 210 mm width with 110 mm and 100 mm side margins is refused.
    if (widthMm <= leftMm + rightMm || heightMm <= topMm + bottomMm)
        throw EError(QStringLiteral("页边距太大，纸上没有可打印的地方了。"));
    Change(QStringLiteral("页面设置"), [&] {
        TReportPage& p = Page();
        p.paperWidthMm = widthMm;
        p.paperHeightMm = heightMm;
        p.landscape = landscape;
        p.leftMarginMm = leftMm;
        p.topMarginMm = topMm;
        p.rightMarginMm = rightMm;
        p.bottomMarginMm = bottomMm;
    });
}

// ---- clipboard ---------------------------------------------------------------------------

QString TDesignDocument::ClipboardMimeType()
{
    return QStringLiteral("application/x-tesoral-report-objects");
}

// The chosen objects go into one Child band named Clipboard in a fresh template, and the
// template's own Save format is the clipboard bytes.
QByteArray TDesignDocument::Copy(const QList<TDesignId>& objects)
{
    const QSet<TDesignId> wanted(objects.begin(), objects.end());
    TReportTemplate copy;
    TReportBand band;
    band.kind = TBandKind::Child;
    band.name = QStringLiteral("Clipboard");
    for (const TReportBand& b : Page().bands) {
        for (const TReportObject& o : b.objects) {
            // Objects the designer does not know cannot be rebuilt from the model alone.
            if (!wanted.contains(o.designId) || o.kind == TObjectKind::Unknown)
                continue;
            TReportObject c = o;
            c.node = nullptr;
            // The node is cleared and the id zeroed. Paste assigns new ids and names.
            c.designId = 0;
            band.objects.push_back(std::move(c));
        }
    }
    // When nothing copyable is selected, the result is an empty byte array.
    if (band.objects.empty())
        return {};
    copy.pages.front().bands.push_back(std::move(band));
    return copy.Save();
}

QList<TDesignId> TDesignDocument::Paste(const QByteArray& bytes, TDesignId bandId, QPointF offset)
{
    if (!Band(bandId))
        throw EError(QStringLiteral("请先选中要粘贴到的波段。"));
    const QString nothing = QStringLiteral("剪贴板中没有可以粘贴的报表对象。");
    TReportTemplate source;
    try {
        // Any load failure becomes the same "nothing to paste" message.
        source = TReportTemplate::Load(bytes);
    } catch (const EError&) {
        throw EError(nothing);
    }
    std::vector<TReportObject> objects;
    // Objects are taken from every band of the first page and land together on the target band.
    for (const TReportBand& b : source.pages.front().bands) {
        for (const TReportObject& o : b.objects) {
            if (o.kind != TObjectKind::Unknown)
                objects.push_back(o);
        }
    }
    if (objects.empty())
        throw EError(nothing);
    QList<TDesignId> ids;
    Change(QStringLiteral("粘贴"), [&] {
        auto& target = Band(bandId)->objects;
        for (TReportObject& o : objects) {
            o.node = nullptr;
            // Each pasted object gets a new unique name, the offset, and a fresh id, all inside
            // Change so one undo removes them all.
            o.name = NewName(ObjectPrefix(o.kind));
            o.left += offset.x();
            o.top += offset.y();
            o.designId = m_nextId++;
            ids.push_back(o.designId);
            target.push_back(std::move(o));
        }
    });
    return ids;
}

// ---- the data tree -----------------------------------------------------------------------

QList<TDesignId> TDesignDocument::DropField(const QString& dataSet, const QString& field,
                                            const QString& caption, TDesignId bandId, QPointF pos)
{
    const int index = BandIndex(bandId);
    if (index < 0)
        throw EError(QStringLiteral("请把字段放到一个波段上。"));
    const TReportBand& band = Page().bands[size_t(index)];
    const int headerIndex = IsDataBand(band.kind) ? band.header : -1;
    // Only a data band that has a header gets a column title. Dropping on any other band places
    // just the value memo.
    const TDesignId headerId =
        headerIndex >= 0 ? Page().bands[size_t(headerIndex)].designId : TDesignId(0);

    const QSizeF size = DefaultSize(TObjectKind::Memo);
    TReportObject value;
    value.kind = TObjectKind::Memo;
    value.name = NewName(ObjectPrefix(value.kind));
    // For example, data set "d" and field "Name" give the memo text [d."Name"].
    value.text = QStringLiteral("[%1.\"%2\"]").arg(dataSet, field);
    SetRect(value, QRectF(pos, size));
    value.designId = m_nextId++;
    QList<TDesignId> ids{value.designId};

    Change(QStringLiteral("放置字段"), [&] {
        Band(bandId)->objects.push_back(std::move(value));
        if (headerId) {
            TReportBand* header = Band(headerId);
            TReportObject title;
            title.kind = TObjectKind::Memo;
            title.name = NewName(ObjectPrefix(title.kind));
            title.text = caption.isEmpty() ? field : caption;
            title.font.bold = true;
            // The bold title sits at the header's bottom and the same x as the value. For a
            // 30-pixel header and a 20-pixel memo its top is 10. A header shorter than 20 gives
            // top 0.
            const double top = std::max(0.0, header->height - size.height());
            SetRect(title, QRectF(QPointF(pos.x(), top), size));
            title.designId = m_nextId++;
            ids.push_back(title.designId);
            header->objects.push_back(std::move(title));
        }
    });
    // Returns the value memo's id first, then the title's id when a title was added.
    return ids;
}

TDesignId TDesignDocument::DropExpression(const QString& text, TDesignId bandId, QPointF pos)
{
    if (!Band(bandId))
        throw EError(QStringLiteral("请把它放到一个波段上。"));
    TReportObject o;
    o.kind = TObjectKind::Memo;
    o.name = NewName(ObjectPrefix(o.kind));
    o.text = text;
    // The memo gets the default memo size at the drop point, with the dropped text unchanged.
    SetRect(o, QRectF(pos, DefaultSize(o.kind)));
    const TDesignId id = m_nextId++;
    o.designId = id;
    Change(QStringLiteral("放置表达式"), [&] { Band(bandId)->objects.push_back(std::move(o)); });
    return id;
}
