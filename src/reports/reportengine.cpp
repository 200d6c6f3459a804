/*
 * Turns a report template, named data sets and variables into prepared pages of drawing
 * operations. The constructor resolves data sets, master-detail links and template variables, then
 * compiles and resets. Callers then call Step with a time budget until it returns true, or call
 * PrepareAll, and read or take the result. While walking, TImpl is also the expression context:
 * fields read each data set's current view row, and aggregates read accumulators that are fed as
 * data bands print. Page and TotalPages come from the growing page list, and a template that needs
 * the total page count inside an expression is laid out twice.
 */
#include "reports/reportengine.h"

#include "data/dataset.h"
#include "data/errors.h"
#include "data/field.h"
#include "reports/displayformat.h"
#include "reports/fontmap.h"
#include "reports/reportexpr.h"
#include "reports/reportmetrics.h"
#include "reports/reporttemplate.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <optional>

// How the engine works. The template's bands are compiled once (memo texts parsed, fonts
// resolved, aggregates bound to their accumulators); then the rows are walked with an explicit
// stack of data-band frames instead of recursion, so preparation can stop after any row and go
// on at the next Step. Each band is placed by one routine that knows the room left above the
// page footer and starts a new page when the band does not fit.

namespace {

// The factor is 96 pixels per inch over 25.4 mm per inch, about 3.78 px per mm, so a 210 mm paper
// width comes to about 793.7 px.
constexpr double PxPerMm = 96.0 / 25.4;
using ObjectOps::GapX;
using ObjectOps::GapY;

double MmToPx(double mm) { return mm * PxPerMm; }

// Days since 1899-12-30: the serial date of the workbook export.
double SerialDays(const QDateTime& dt)
{
    // Serial dates count from this epoch, so a time two days after it at noon gives 2.5.
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    // Rebuilding from the date and time alone makes both ends local times, so a UTC or offset spec
    // on `dt` does not shift the serial.
    const QDateTime local(dt.date(), dt.time());
    return double(epoch.msecsTo(local)) / 86400000.0;
}

TDrawOp FillOp(double x, double y, double w, double h, const QColor& color)
{
    TDrawOp op;
    op.kind = TDrawOp::Kind::Fill;
    op.x = float(x), op.y = float(y), op.w = float(w), op.h = float(h);
    op.color = color.rgba();
    return op;
}

TDrawOp FrameOp(double x, double y, double w, double h, const TFrameDef& frame, int sides)
{
    TDrawOp op;
    op.kind = TDrawOp::Kind::Frame;
    op.x = float(x), op.y = float(y), op.w = float(w), op.h = float(h);
    op.sides = quint8(sides);
    op.penWidth = float(frame.width);
    op.color = frame.color.rgba();
    return op;
}

QString StripBrackets(QString text)
{
    // " [Sum(x)] " becomes "Sum(x)". Text that does not both start with '[' and end with ']' is
    // only trimmed.
    text = text.trimmed();
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        text = text.mid(1, text.size() - 2).trimmed();
    return text;
}

} // namespace

// --------------------------------------------------------------------------------------------
// Data: a registered data set read by view row, without moving its cursor.

struct TEngineData
{
    TReportData given;
    // Field names are stored in lower case, so field lookups and link fields ignore case.
    QHash<QString, int> fieldIndex; // lower-case name -> field
    int master = -1;                // index of the master data
    int masterFieldIndex = -1;      // in the master
    int detailFieldIndex = -1;      // in this data
    // Keys are the plain display text of the detail's link field, so a master row matches when its
    // link value prints the same.
    QHash<QString, std::vector<int>> byKey; // detail rows by their link value, built once
    bool indexed = false;
    // While this is -1, Value gives an invalid QVariant, and RowsOf gives no detail rows under
    // this set as master.
    int current = -1; // view row of the current row, -1 for none

    int RowCount() const
    {
        // A missing or closed data set counts as empty, so the bands that use it print no rows.
        if (!given.dataSet || !given.dataSet->Active())
            return 0;
        return given.dataSet->RecordCount();
    }
    QVariant Value(int field) const
    {
        if (current < 0 || !given.dataSet)
            return QVariant();
        // `current` is a view row; PhysicalRow maps it, so rows are read in the order the data
        // set's view presents them.
        return given.dataSet->RowValue(given.dataSet->PhysicalRow(current), field);
    }
    QString KeyAt(int viewRow, int field) const
    {
        const QVariant v = given.dataSet->RowValue(given.dataSet->PhysicalRow(viewRow), field);
        return DisplayFormat::PlainText(v);
    }
};

// --------------------------------------------------------------------------------------------
// The compiled template.

struct TAccumulator
{
    TAggregateKind kind = TAggregateKind::Sum;
    std::shared_ptr<const TExprNode> argument;
    // The band is an index into its page's bands. Accumulate feeds this accumulator only when that
    // band prints a row.
    int dataBand = -1;  // the band whose rows it counts
    QString where;      // the object and the expression it was written in, for messages
    QString expression;
    TDecimalSum sum;
    QVariant min, max;
    // `count` counts every printed row, while the sum's own Count counts only the non-null values
    // added, which is what Avg divides by.
    int count = 0;

    void Reset()
    {
        sum.Reset();
        min = max = QVariant();
        count = 0;
    }
};

struct TCompiledObject
{
    const TReportObject* def = nullptr;
    TMemoText memo;
    quint16 font = 0;
    double lineHeight = 0;
    int picture = -1;
    bool hasExpressions = false;
    // These are indexes into the band's objects after they are sorted by top, so each one is lower
    // than the object it belongs to.
    std::vector<int> above; // objects above it that it moves down with when they grow
};

// Where a band's objects go in one printing of it, with their evaluated texts.
struct TObjectLayout
{
    QString text;
    QStringList lines;
    QVariant single; // the value of a memo that prints one expression, for the workbook
    double top = 0, height = 0;
};

struct TBandLayout
{
    std::vector<TObjectLayout> objects;
    double height = 0;
};

struct TCompiledBand
{
    const TReportBand* def = nullptr;
    int index = -1;
    std::vector<TCompiledObject> objects;
    // A data band without a data set has -1 here and prints its designed rowCount of blank rows
    // instead.
    int data = -1;                 // data bands: index into the engine's data, -1 without
    TExpression condition;         // group headers
    std::vector<int> resetOnPrint; // accumulators to reset after this band is printed
    // Stateful bands are laid out again after a page break or after their row is accumulated, so
    // their totals and page numbers are current.
    bool stateful = false;         // prints totals or page numbers that change as it is placed
};

struct TCompiledPage
{
    const TReportPage* def = nullptr;
    std::vector<TCompiledBand> bands;
    // The walk goes through these bands one after another; details are reached only through their
    // master's details list.
    std::vector<int> topLevel; // master data bands, in order
    int title = -1, summary = -1, pageHeader = -1, pageFooter = -1, columnHeader = -1,
        columnFooter = -1;
    // All values are pixels; `bottom` is the y of the bottom margin, not a margin width.
    double widthPx = 0, heightPx = 0, left = 0, top = 0, bottom = 0;
};

// A data band being walked.
struct TFrame
{
    // Start reads the rows and prints the header, Row prints one row, Details pushes one frame per
    // detail band, and End prints the footers and pops the frame.
    enum class Phase { Start, Row, Details, End };
    int band = -1;
    Phase phase = Phase::Start;
    std::vector<int> rows; // view rows of its data, in order
    size_t i = 0;
    size_t detail = 0;
    // Line# restarts at 1 on the row where any group changes.
    size_t lineBase = 0; // Line# counts from the first row of the innermost group
    // The previous row's group texts, one per group level, are kept to find the outermost level
    // that changed.
    std::vector<QString> groupValues;
};

class TReportEngine::TImpl : public TExprContext
{
public:
    TImpl(const TReportTemplate& report, std::vector<TReportData> data,
          std::vector<std::pair<QString, QString>> variables, QString templateName);

    bool Step(int budgetMs);

    // TExprContext
    QVariant FieldValue(const QString& dataSet, const QString& field) override;
    bool Variable(const QString& name, QVariant& value) override;
    QVariant SystemValue(TSystemVar var) override;
    QVariant AggregateValue(const TAggregateCall& call) override;

    // The result also collects the fonts, pictures and notes that compiling registers, before any
    // page exists.
    TPreparedReport result;
    bool done = false;
    // Cancel only sets this flag; Step notices it after the next unit of work and returns.
    bool cancelled = false;

private:
    void Compile();
    void CompileObject(TCompiledBand& band, const TReportObject& object);
    int BandByName(const TCompiledPage& page, const QString& name) const;
    int CountingBand(const TCompiledPage& page, const TCompiledBand& band) const;
    [[noreturn]] void Fail(const TCompiledBand& band, const TReportObject* object,
                           const QString& expression, const QString& message) const;

    // Walking
    void Restart();
    bool Advance(); // one unit of work; false when the report is complete
    bool AdvanceFrame();
    void BeginPage();
    void EndPage(bool last);
    void NewPage();
    std::vector<int> RowsOf(const TCompiledBand& band);
    double Room() const;
    double MeasureRows(int bandIndex, const std::vector<int>& rows, size_t from, size_t to);
    void KeepTogether(double height);
    void StartGroups(TFrame& frame, size_t from);
    void EndGroups(TFrame& frame, size_t from);
    std::vector<QString> GroupValues(const TCompiledBand& data);
    void Accumulate(int dataBand);

    // Placing
    TBandLayout LayoutBand(TCompiledBand& band);
    void PlaceBand(int bandIndex, bool allowBreak = true);
    void PlaceAt(TCompiledBand& band, const TBandLayout& layout, double y);
    void EmitMemo(TCompiledObject& object, const TObjectLayout& layout, double x, double y);
    QString EvaluateMemo(TCompiledObject& object, const TCompiledBand& band, QVariant* single);

    const TReportTemplate& m_template;
    QString m_name;
    std::vector<TEngineData> m_data;
    std::vector<std::pair<QString, QString>> m_variables;
    QHash<QString, TExpression> m_templateVariables;
    std::vector<TCompiledPage> m_pages;
    std::vector<TAccumulator> m_accumulators;
    // These accumulators belong to page headers, page footers and column footers, and EndPage
    // clears them after the footer has printed.
    std::vector<int> m_pageAccumulators; // reset at every new page

    // Walk state
    enum class Stage { Begin, Title, Bands, Summary, Finish };
    Stage m_stage = Stage::Begin;
    size_t m_pageIndex = 0;
    size_t m_topIndex = 0;
    std::vector<TFrame> m_stack;
    TCompiledPage* m_page = nullptr;
    // This is a y in pixels on the current prepared page and moves down by each placed band's
    // laid-out height.
    double m_cursor = 0;      // where the next band goes
    // A band that does not fit while the cursor is still at this line prints anyway, so an
    // oversized band cannot open page after page.
    double m_bodyTop = 0;     // first y below the page's headers
    int m_bandCounter = 0;
    int m_line = 0;           // Line#: the current row's number in its band
    // Set while BeginPage reprints bands, so those bands never start another page break from
    // inside one.
    bool m_inPageBreak = false;
    // This limits how deep child bands can follow one another.
    int m_childDepth = 0;
    // Compile sets this when TotalPages sits inside a larger expression; m_secondPass marks the
    // rerun that uses the known page count.
    bool m_twoPass = false;
    bool m_secondPass = false;
    int m_firstPassPages = 0;
    // These are headers marked to print again at the top of each new page while their group or
    // band is open.
    std::vector<int> m_reprint; // bands printed again at the top of a new page
    // The time is read once, so Date and Time are the same on every page and in both passes.
    QDateTime m_now = QDateTime::currentDateTime();
};

TReportEngine::TImpl::TImpl(const TReportTemplate& report, std::vector<TReportData> data,
                            std::vector<std::pair<QString, QString>> variables, QString templateName)
    : m_template(report), m_name(std::move(templateName)), m_variables(std::move(variables))
{
    for (TReportData& d : data) {
        TEngineData e;
        e.given = std::move(d);
        if (e.given.dataSet) {
            // Field indexes are built at once, because the link checks below and every FieldValue
            // call need them.
            for (int f = 0; f < e.given.dataSet->FieldCount(); ++f)
                e.fieldIndex.insert(e.given.dataSet->Field(f)->FieldName().toLower(), f);
        }
        m_data.push_back(std::move(e));
    }
    // Masters are resolved only after every set is registered, so a detail may be listed before
    // its master. There is no break, so with two sets of the same name the later one is the
    // master.
    for (TEngineData& e : m_data) {
        if (e.given.masterName.isEmpty())
            continue;
        for (size_t m = 0; m < m_data.size(); ++m) {
            if (m_data[m].given.name.compare(e.given.masterName, Qt::CaseInsensitive) == 0)
                e.master = int(m);
        }
        // An unresolved master or link field throws from the constructor, so no engine exists and
        // nothing is prepared.
        if (e.master < 0)
            throw EError(QStringLiteral("数据集 %1 的主数据集 %2 没有登记").arg(e.given.name,
                                                                               e.given.masterName));
        e.masterFieldIndex = m_data[size_t(e.master)].fieldIndex.value(e.given.masterField.toLower(), -1);
        e.detailFieldIndex = e.fieldIndex.value(e.given.detailField.toLower(), -1);
        if (e.masterFieldIndex < 0 || e.detailFieldIndex < 0)
            throw EError(QStringLiteral("数据集 %1 与 %2 之间的关联字段不存在")
                             .arg(e.given.name, e.given.masterName));
    }
    for (const auto& [name, text] : m_template.variables) {
        try {
            // Each template variable is parsed once, without its brackets. Evaluating it is left
            // to Variable(), which does so on every use against the rows current at that moment.
            m_templateVariables.insert(name.toLower(), TExpression::Parse(StripBrackets(text)));
        } catch (const EError& e) {
            throw EError(QStringLiteral("报表“%1”的变量 %2 无法计算:\n%3").arg(m_name, name, e.Message()));
        }
    }
    // Compile binds bands to m_data and accumulators to calls, and Restart then clears the walk
    // state they share. Swapping the order would reset accumulators that do not exist yet.
    Compile();
    Restart();
}

// --------------------------------------------------------------------------------------------
// Compiling

void TReportEngine::TImpl::Fail(const TCompiledBand& band, const TReportObject* object,
                               const QString& expression, const QString& message) const
{
    // A band-level failure, such as a group condition, names the band because there is no object
    // to name.
    const QString where = object ? object->name : band.def->name;
    throw EError(QStringLiteral("报表“%1”无法准备: 对象 %2 的表达式 [%3] 出错。\n%4")
                     .arg(m_name, where, expression, message));
}

int TReportEngine::TImpl::BandByName(const TCompiledPage& page, const QString& name) const
{
    // The search ignores case and returns the first match, or -1 when no band has that name.
    for (const TCompiledBand& b : page.bands) {
        if (b.def->name.compare(name, Qt::CaseInsensitive) == 0)
            return b.index;
    }
    return -1;
}

// The data band whose rows an aggregate in `band` counts when the call names none.
int TReportEngine::TImpl::CountingBand(const TCompiledPage& page, const TCompiledBand& band) const
{
    // A band that names its data band counts that band's rows. A data band counts its own rows.
    // Any other band counts the page's first master data band, or nothing when there is none.
    if (band.def->dataBand >= 0)
        return band.def->dataBand;
    if (IsDataBand(band.def->kind))
        return band.index;
    return page.topLevel.empty() ? -1 : page.topLevel.front();
}

void TReportEngine::TImpl::Compile()
{
    m_pages.reserve(m_template.pages.size());
    for (const TReportPage& p : m_template.pages) {
        TCompiledPage page;
        page.def = &p;
        page.widthPx = MmToPx(p.paperWidthMm);
        page.heightPx = MmToPx(p.paperHeightMm);
        page.left = MmToPx(p.leftMarginMm);
        page.top = MmToPx(p.topMarginMm);
        // For 297 mm paper with a 10 mm bottom margin, `bottom` is about 1122.5 − 37.8 = 1084.7
        // px.
        page.bottom = page.heightPx - MmToPx(p.bottomMarginMm);
        // Bands keep their template order, so `index` equals the position both here and in the
        // template. The groups, header, footer, details and child indexes in band definitions rely
        // on that.
        for (size_t i = 0; i < p.bands.size(); ++i) {
            TCompiledBand band;
            band.def = &p.bands[i];
            band.index = int(i);
            page.bands.push_back(std::move(band));
        }
        for (TCompiledBand& band : page.bands) {
            const TReportBand& b = *band.def;
            switch (b.kind) {
            // When a kind appears more than once on a page, the last band of that kind is the one
            // used; master data bands are all kept, in order.
            case TBandKind::ReportTitle: page.title = band.index; break;
            case TBandKind::ReportSummary: page.summary = band.index; break;
            case TBandKind::PageHeader: page.pageHeader = band.index; break;
            case TBandKind::PageFooter: page.pageFooter = band.index; break;
            case TBandKind::ColumnHeader: page.columnHeader = band.index; break;
            case TBandKind::ColumnFooter: page.columnFooter = band.index; break;
            case TBandKind::MasterData: page.topLevel.push_back(band.index); break;
            default: break;
            }
            if (IsDataBand(b.kind) && !b.dataSet.isEmpty()) {
                // Matching ignores case, and the last set with the name wins. A data band naming
                // an unknown set stops preparation with an error.
                for (size_t d = 0; d < m_data.size(); ++d) {
                    if (m_data[d].given.name.compare(b.dataSet, Qt::CaseInsensitive) == 0)
                        band.data = int(d);
                }
                if (band.data < 0)
                    throw EError(QStringLiteral("报表“%1”的数据带 %2 使用的数据集 %3 没有提供")
                                     .arg(m_name, b.name, b.dataSet));
            }
            if (b.kind == TBandKind::GroupHeader) {
                // The group condition is parsed here; GroupValues evaluates it for every row.
                const QString text = StripBrackets(b.condition);
                try {
                    band.condition = TExpression::Parse(text);
                } catch (const EError& e) {
                    Fail(band, nullptr, text, e.Message());
                }
            }
        }
        m_pages.push_back(std::move(page));
    }
    // Objects after every band is known, so aggregates can find the band they name.
    for (TCompiledPage& page : m_pages) {
        for (TCompiledBand& band : page.bands) {
            for (const TReportObject& o : band.def->objects)
                CompileObject(band, o);
            // Objects in the order of their tops, so the ones above are laid out first.
            std::stable_sort(band.objects.begin(), band.objects.end(),
                             [](const TCompiledObject& a, const TCompiledObject& b) {
                                 return a.def->top < b.def->top;
                             });
            for (size_t i = 0; i < band.objects.size(); ++i) {
                const TReportObject& d = *band.objects[i].def;
                for (size_t j = 0; j < i; ++j) {
                    const TReportObject& a = *band.objects[j].def;
                    // For example, an object at top 0 and height 20 is above one at top 20, or at
                    // top 20.4 thanks to the half-unit slack. The two must also overlap
                    // horizontally by more than half a unit.
                    const bool below = a.top + a.height <= d.top + 0.5;
                    const bool overlaps = a.left < d.left + d.width - 0.5 && d.left < a.left + a.width - 0.5;
                    if (below && overlaps)
                        band.objects[i].above.push_back(int(j));
                }
            }
        }
        // The aggregates of each memo now know their band; bind them to accumulators.
        for (TCompiledBand& band : page.bands) {
            for (TCompiledObject& o : band.objects) {
                for (TMemoText::TPart& part : o.memo.Parts()) {
                    if (part.expression.IsNull())
                        continue;
                    // A bare [TotalPages] is written as a mark and needs no second pass. The page
                    // count inside a larger expression, like [TotalPages - 1], must be known while
                    // laying out.
                    if (part.expression.Uses(TSystemVar::TotalPages) &&
                        !part.expression.Is(TSystemVar::TotalPages))
                        m_twoPass = true;
                    for (TAggregateCall& call : part.expression.Aggregates()) {
                        TAccumulator acc;
                        acc.kind = call.kind;
                        acc.argument = call.argument;
                        // An aggregate that names no band counts the one CountingBand picks. One
                        // that names a band counts that band.
                        acc.dataBand = call.bandName.isEmpty() ? CountingBand(page, band)
                                                               : BandByName(page, call.bandName);
                        // The counted band must be a data band, because only data bands feed
                        // accumulators.
                        if (acc.dataBand < 0 || !IsDataBand(page.bands[size_t(acc.dataBand)].def->kind))
                            Fail(band, o.def, part.expression.Text(),
                                 QStringLiteral("统计函数没有可以统计的数据带 %1").arg(call.bandName));
                        acc.where = o.def->name;
                        acc.expression = part.expression.Text();
                        // The id is written back into the parsed call, which is how AggregateValue
                        // later finds this accumulator.
                        call.id = int(m_accumulators.size());
                        m_accumulators.push_back(std::move(acc));
                        // Totals reset after the band that prints them: per group in a group
                        // footer, per page in a page footer, never in the summary.
                        switch (band.def->kind) {
                        case TBandKind::PageFooter:
                        case TBandKind::PageHeader:
                        case TBandKind::ColumnFooter:
                            m_pageAccumulators.push_back(call.id);
                            break;
                        case TBandKind::ReportSummary:
                        case TBandKind::ReportTitle:
                            break;
                        case TBandKind::GroupHeader:
                            // printed before its rows: the total so far, reset with its footer
                            if (band.def->groupFooter >= 0)
                                page.bands[size_t(band.def->groupFooter)].resetOnPrint.push_back(call.id);
                            break;
                        // Every other kind, including data bands and group footers, clears its
                        // totals after it prints, so each printing starts counting again.
                        default:
                            band.resetOnPrint.push_back(call.id);
                        }
                    }
                }
            }
        }
    }
}

void TReportEngine::TImpl::CompileObject(TCompiledBand& band, const TReportObject& object)
{
    TCompiledObject c;
    c.def = &object;
    switch (object.kind) {
    case TObjectKind::Memo: {
        const QFont font = FontMap::ReportFont(object.font);
        // Fonts are registered in the result and the object keeps only an index, so text
        // operations share font entries.
        c.font = result.FontIndex(font);
        c.lineHeight = ReportMetrics::LineHeight(font);
        if (FontMap::IsSubstituted(object.font.family)) {
            const QString note = QStringLiteral("字体“%1”未安装，以“%2”代替")
                                     .arg(object.font.family, FontMap::InstalledFamily(object.font.family));
            // Each substitution note is added once, however many objects use the missing font.
            if (!result.notes.contains(note))
                result.notes << note;
        }
        // A memo that does not allow expressions becomes one literal part, so brackets in its text
        // print as written.
        if (object.allowExpressions) {
            try {
                c.memo = TMemoText::Parse(object.text);
            } catch (const EError& e) {
                Fail(band, &object, object.text, e.Message());
            }
        } else {
            TMemoText::TPart part;
            part.literal = object.text;
            c.memo.Parts().push_back(std::move(part));
        }
        c.hasExpressions = c.memo.HasExpressions();
        for (const TMemoText::TPart& part : c.memo.Parts()) {
            const TExpression& e = part.expression;
            // Aggregates, or Page and TotalPages inside larger expressions, make the band
            // stateful. A bare Page or TotalPages prints as a mark and needs no second layout.
            if (!e.IsNull() && (!e.Aggregates().empty() || (e.Uses(TSystemVar::Page) && !e.Is(TSystemVar::Page)) ||
                                (e.Uses(TSystemVar::TotalPages) && !e.Is(TSystemVar::TotalPages))))
                band.stateful = true;
        }
        break;
    }
    case TObjectKind::Picture:
        // The picture is stored once in the result and referenced by index. A null picture leaves
        // -1, so no picture operation is emitted, only its frame.
        if (!object.picture.isNull()) {
            c.picture = int(result.pictures.size());
            result.pictures.push_back(object.picture);
        }
        break;
    case TObjectKind::Line:
    case TObjectKind::Shape:
        break;
    case TObjectKind::Unknown:
        // An unknown object is counted and not added to the band, so neither layout nor placing
        // sees it.
        ++result.skippedObjects;
        return;
    }
    band.objects.push_back(std::move(c));
}

// --------------------------------------------------------------------------------------------
// The expression context

QVariant TReportEngine::TImpl::FieldValue(const QString& dataSet, const QString& field)
{
    for (TEngineData& d : m_data) {
        if (d.given.name.compare(dataSet, Qt::CaseInsensitive) != 0)
            continue;
        // The first set with a matching name, ignoring case, is used. An unknown set or field
        // throws, and the memo or accumulator that asked reports the failure with its expression.
        const int f = d.fieldIndex.value(field.toLower(), -1);
        if (f < 0)
            throw EError(QStringLiteral("数据集 %1 没有字段 %2").arg(dataSet, field));
        return d.Value(f);
    }
    throw EError(QStringLiteral("没有名为 %1 的数据集").arg(dataSet));
}

bool TReportEngine::TImpl::Variable(const QString& name, QVariant& value)
{
    // Variables handed in by the caller are checked first, so they hide a template variable of the
    // same name, ignoring case.
    for (const auto& [n, v] : m_variables) {
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            value = v;
            return true;
        }
    }
    const auto it = m_templateVariables.constFind(name.toLower());
    if (it != m_templateVariables.cend()) {
        value = it->Evaluate(*this);
        return true;
    }
    return false;
}

QVariant TReportEngine::TImpl::SystemValue(TSystemVar var)
{
    switch (var) {
    // The page count so far equals the number of the page now being filled.
    case TSystemVar::Page: return qint64(result.pages.size());
    case TSystemVar::TotalPages:
        // On the first pass this is the count so far. If that pass ends with 7 pages, every
        // TotalPages on the second pass reads 7.
        return qint64(m_secondPass ? m_firstPassPages : int(result.pages.size()));
    case TSystemVar::Line: return qint64(m_line);
    case TSystemVar::Date: return m_now.date();
    case TSystemVar::Time: return m_now.time();
    }
    return QVariant();
}

QVariant TReportEngine::TImpl::AggregateValue(const TAggregateCall& call)
{
    if (call.id < 0 || call.id >= int(m_accumulators.size()))
        return QVariant();
    const TAccumulator& acc = m_accumulators[size_t(call.id)];
    switch (acc.kind) {
    // Sum gives 0 before any row is counted. Avg divides by the non-null values only, so values 4,
    // null and 8 average 6 while Count gives 3.
    case TAggregateKind::Sum: return acc.count ? acc.sum.Value() : QVariant(qint64(0));
    case TAggregateKind::Count: return qint64(acc.count);
    case TAggregateKind::Avg: {
        if (acc.sum.Count() == 0)
            return qint64(0);
        return acc.sum.Value().toDouble() / acc.sum.Count();
    }
    // Min and Max stay invalid until a non-null value arrives.
    case TAggregateKind::Min: return acc.min;
    case TAggregateKind::Max: return acc.max;
    }
    return QVariant();
}

namespace {
int CompareValues(const QVariant& a, const QVariant& b)
{
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    // Values compare as numbers only when both convert and neither is a string, so the strings
    // "10" and "9" compare as text and "10" sorts first.
    if (okA && okB && a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString)
        return x < y ? -1 : (x > y ? 1 : 0);
    if (a.typeId() == QMetaType::QDateTime || a.typeId() == QMetaType::QDate) {
        // A date on the left converts the other side to a date-time as well, so a date equals that
        // day's midnight.
        const QDateTime x = a.toDateTime(), y = b.toDateTime(); // dates order by time
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString());
}
} // namespace

void TReportEngine::TImpl::Accumulate(int dataBand)
{
    for (size_t id = 0; id < m_accumulators.size(); ++id) {
        TAccumulator& acc = m_accumulators[id];
        // Each printing of a data band feeds every accumulator bound to that band exactly once.
        if (acc.dataBand != dataBand)
            continue;
        // Rows are counted before the argument is looked at, so Count counts rows with a null
        // value and calls without an argument too.
        ++acc.count;
        if (!acc.argument)
            continue;
        QVariant v;
        try {
            v = TExpression::Evaluate(*acc.argument, *this);
        } catch (const EError& e) {
            throw EError(QStringLiteral("报表“%1”无法准备: 对象 %2 的表达式 [%3] 出错。\n%4")
                             .arg(m_name, acc.where, acc.expression, e.Message()));
        }
        // Null or invalid values add nothing to the sum, minimum or maximum.
        if (!v.isValid() || v.isNull())
            continue;
        acc.sum.Add(v);
        if (!acc.min.isValid() || CompareValues(v, acc.min) < 0)
            acc.min = v;
        if (!acc.max.isValid() || CompareValues(v, acc.max) > 0)
            acc.max = v;
    }
}

// --------------------------------------------------------------------------------------------
// Walking the rows

void TReportEngine::TImpl::Restart()
{
    // The first pass's page count is taken before the pages are cleared and becomes TotalPages on
    // the second pass. The constructor's call keeps nothing, because m_secondPass is still false
    // then.
    const int keepFirstPass = int(result.pages.size());
    result.pages.clear();
    result.complete = false;
    for (TAccumulator& a : m_accumulators)
        a.Reset();
    // No data set has a current row until a data band's Row phase sets one, so fields read empty
    // before that.
    for (TEngineData& d : m_data)
        d.current = -1;
    m_stage = Stage::Begin;
    m_pageIndex = 0;
    m_topIndex = 0;
    m_stack.clear();
    m_reprint.clear();
    m_bandCounter = 0;
    m_line = 0;
    if (m_secondPass)
        m_firstPassPages = keepFirstPass;
    done = false;
}

bool TReportEngine::TImpl::Step(int budgetMs)
{
    // Once finished or cancelled, further calls return true without doing any work.
    if (done || cancelled)
        return true;
    QElapsedTimer timer;
    timer.start();
    int units = 0;
    while (true) {
        if (!Advance()) {
            // At most one rerun happens, because m_secondPass then stays true and the next end
            // finishes.
            if (m_twoPass && !m_secondPass) {
                // A layout that depends on the page count: now that it is known, lay out again.
                m_secondPass = true;
                Restart();
                continue;
            }
            done = true;
            result.complete = true;
            return true;
        }
        // A cancelled walk returns true with `done` false and the result incomplete.
        if (cancelled)
            return true;
        // The clock is read every 16 units, so even a budget of 0 ms does 16 units of work per
        // call.
        if ((++units & 15) == 0 && timer.elapsed() >= budgetMs)
            return false;
    }
}

bool TReportEngine::TImpl::Advance()
{
    switch (m_stage) {
    case Stage::Begin:
        // When no template page is left, the walk is over, and Step then decides whether a second
        // pass is needed.
        if (m_pageIndex >= m_pages.size()) {
            return false;
        }
        m_page = &m_pages[m_pageIndex];
        m_stage = Stage::Title;
        return true;
    case Stage::Title:
        // The title comes first on the first page, above the page header.
        m_reprint.clear();
        // Each template page starts a new prepared page, sized and oriented like that template
        // page.
        result.pages.emplace_back();
        result.pages.back().widthPx = m_page->widthPx;
        result.pages.back().heightPx = m_page->heightPx;
        result.pages.back().landscape = m_page->def->landscape;
        m_cursor = m_page->top;
        if (m_page->title >= 0)
            PlaceBand(m_page->title, false);
        BeginPage();
        m_stage = Stage::Bands;
        return true;
    case Stage::Bands:
        if (!m_stack.empty())
            return AdvanceFrame();
        if (m_topIndex < m_page->topLevel.size()) {
            TFrame frame;
            // Top-level data bands are walked one after another; a band's frame is popped before
            // the next one starts.
            frame.band = m_page->topLevel[m_topIndex++];
            m_stack.push_back(std::move(frame));
            return true;
        }
        m_stage = Stage::Summary;
        return true;
    case Stage::Summary:
        // The summary may start a new page when it does not fit under the last row.
        if (m_page->summary >= 0)
            PlaceBand(m_page->summary);
        m_stage = Stage::Finish;
        return true;
    case Stage::Finish:
        // Ending the page with `last` set lets a page footer that must not print on the last page
        // be left off.
        EndPage(true);
        ++m_pageIndex;
        m_topIndex = 0;
        m_stage = Stage::Begin;
        return true;
    }
    return false;
}

std::vector<QString> TReportEngine::TImpl::GroupValues(const TCompiledBand& data)
{
    std::vector<QString> values;
    // There is one text per group header of the data band, outermost first, and rows are compared
    // on these texts.
    for (int g : data.def->groups) {
        TCompiledBand& group = m_page->bands[size_t(g)];
        try {
            values.push_back(DisplayFormat::PlainText(group.condition.Evaluate(*this)));
        } catch (const EError& e) {
            Fail(group, nullptr, group.condition.Text(), e.Message());
        }
    }
    return values;
}

std::vector<int> TReportEngine::TImpl::RowsOf(const TCompiledBand& band)
{
    std::vector<int> rows;
    if (band.data < 0) {
        // A band without data prints rowCount rows without touching any current row; a rowCount of
        // 3 gives three blank rows, and a negative one gives none.
        rows.resize(size_t(std::max(0, band.def->rowCount)));
        return rows;
    }
    TEngineData& data = m_data[size_t(band.data)];
    if (data.master >= 0) {
        TEngineData& master = m_data[size_t(data.master)];
        // The detail index is built on first use and reused for every master row, with rows kept
        // in view order under each key.
        if (!data.indexed) {
            const int n = data.RowCount();
            for (int r = 0; r < n; ++r)
                data.byKey[data.KeyAt(r, data.detailFieldIndex)].push_back(r);
            data.indexed = true;
        }
        // With no master row current, the detail has no rows.
        if (master.current >= 0)
            rows = data.byKey.value(master.KeyAt(master.current, data.masterFieldIndex));
        return rows;
    }
    const int n = data.RowCount();
    rows.resize(size_t(n));
    for (int r = 0; r < n; ++r)
        rows[size_t(r)] = r;
    return rows;
}

double TReportEngine::TImpl::Room() const
{
    // For example, bottom 1084.7, cursor 1000 and a 40 px page footer leave 44.7 px.
    double room = m_page->bottom - m_cursor;
    if (m_page->pageFooter >= 0)
        room -= m_page->bands[size_t(m_page->pageFooter)].def->height;
    if (m_page->columnFooter >= 0)
        room -= m_page->bands[size_t(m_page->columnFooter)].def->height;
    return room;
}

// Heights of what a block would print, for keeping it together: the rows [from, to) of a data
// band with everything printed under each. The data sets' current rows are put back.
double TReportEngine::TImpl::MeasureRows(int bandIndex, const std::vector<int>& rows, size_t from, size_t to)
{
    TCompiledBand& band = m_page->bands[size_t(bandIndex)];
    TEngineData* data = band.data >= 0 ? &m_data[size_t(band.data)] : nullptr;
    const int saved = data ? data->current : -1;
    double total = 0;
    for (size_t i = from; i < to; ++i) {
        if (data)
            data->current = rows[i];
        // The band is laid out with the row current, so stretched memos count at their grown
        // height.
        total += LayoutBand(band).height;
        for (int d : band.def->details) {
            const TCompiledBand& detail = m_page->bands[size_t(d)];
            const std::vector<int> detailRows = RowsOf(detail);
            if (detailRows.empty())
                continue;
            // Headers and footers count at their designed height; only the rows are laid out.
            if (detail.def->header >= 0)
                total += m_page->bands[size_t(detail.def->header)].def->height;
            // The recursion measures the details of details the same way, because RowsOf reads the
            // master row set just above.
            total += MeasureRows(d, detailRows, 0, detailRows.size());
            if (detail.def->footer >= 0)
                total += m_page->bands[size_t(detail.def->footer)].def->height;
        }
    }
    // The saved row is restored, so measuring does not change which row later expressions read.
    if (data)
        data->current = saved;
    return total;
}

// Starts a new page first when a block that should stay together does not fit in the room left
// but would fit on a page of its own.
void TReportEngine::TImpl::KeepTogether(double height)
{
    // `fresh` is the room an empty page body would give. With 100 px left and 300 px used, a 150
    // px block moves to a new page, while a 500 px block stays, since it would not fit either way.
    const double fresh = Room() + (m_cursor - m_bodyTop);
    if (height > Room() + 0.01 && height <= fresh && m_cursor > m_bodyTop + 0.01)
        NewPage();
}

void TReportEngine::TImpl::StartGroups(TFrame& frame, size_t from)
{
    const TCompiledBand& data = m_page->bands[size_t(frame.band)];
    // Levels from `from` inward start again; the outer ones are still open.
    for (size_t g = from; g < data.def->groups.size(); ++g) {
        const int header = data.def->groups[g];
        const TCompiledBand& h = m_page->bands[size_t(header)];
        // A new group after the first starts a page of its own when the header asks.
        const bool newPage = h.def->startNewPage && m_cursor > m_bodyTop + 0.01;
        if (newPage)
            NewPage();
        if (h.def->keepTogether) {
            // The group's rows: those with the same values of this group and the ones around it.
            TEngineData* d = data.data >= 0 ? &m_data[size_t(data.data)] : nullptr;
            const std::vector<QString> start = GroupValues(data);
            // The group's rows end at the first row where any level up to and including this one
            // changes.
            size_t end = frame.i + 1;
            const int saved = d ? d->current : -1;
            for (; end < frame.rows.size(); ++end) {
                if (d)
                    d->current = frame.rows[end];
                const std::vector<QString> values = GroupValues(data);
                if (!std::equal(values.begin(), values.begin() + long(g) + 1, start.begin()))
                    break;
            }
            if (d)
                d->current = saved;
            // The block counts as the header's layout, the rows' measured heights and the footer's
            // designed height.
            double height = LayoutBand(m_page->bands[size_t(header)]).height +
                            MeasureRows(frame.band, frame.rows, frame.i, end);
            if (h.def->groupFooter >= 0)
                height += m_page->bands[size_t(h.def->groupFooter)].def->height;
            KeepTogether(height);
        }
        PlaceBand(header);
        // The header is listed for reprinting until EndGroups closes its group.
        if (h.def->reprintOnNewPage)
            m_reprint.push_back(header);
    }
}

void TReportEngine::TImpl::EndGroups(TFrame& frame, size_t from)
{
    const TCompiledBand& data = m_page->bands[size_t(frame.band)];
    // Groups end innermost first, down to and including level `from`.
    for (size_t g = data.def->groups.size(); g-- > from;) {
        const int header = data.def->groups[g];
        // The header leaves the reprint list before its footer prints, so a page break caused by
        // the footer does not repeat the header above it.
        m_reprint.erase(std::remove(m_reprint.begin(), m_reprint.end(), header), m_reprint.end());
        const int footer = m_page->bands[size_t(header)].def->groupFooter;
        if (footer >= 0)
            PlaceBand(footer);
    }
}

bool TReportEngine::TImpl::AdvanceFrame()
{
    TFrame& frame = m_stack.back();
    TCompiledBand& band = m_page->bands[size_t(frame.band)];
    TEngineData* data = band.data >= 0 ? &m_data[size_t(band.data)] : nullptr;
    switch (frame.phase) {
    case TFrame::Phase::Start: {
        frame.rows = RowsOf(band);
        // A band with no rows prints neither header nor footer and is simply popped.
        if (frame.rows.empty()) {
            m_stack.pop_back();
            return true;
        }
        if (band.def->header >= 0) {
            PlaceBand(band.def->header);
            if (m_page->bands[size_t(band.def->header)].def->reprintOnNewPage)
                m_reprint.push_back(band.def->header);
        }
        frame.i = 0;
        frame.phase = TFrame::Phase::Row;
        return true;
    }
    case TFrame::Phase::Row: {
        if (data)
            data->current = frame.rows[frame.i];
        // For example, with lineBase 0 the row at index 4 is Line# 5.
        m_line = int(frame.i - frame.lineBase) + 1;
        std::vector<QString> values = GroupValues(band);
        if (frame.i == 0) {
            StartGroups(frame, 0);
        } else {
            // This finds the outermost changed level. With groups (region, city) going from
            // ("N","A") to ("N","B"), the level is 1, so only the city group closes and reopens.
            size_t changed = values.size();
            for (size_t g = 0; g < values.size(); ++g) {
                if (values[g] != frame.groupValues[g]) {
                    changed = g;
                    break;
                }
            }
            if (changed < values.size()) {
                // The footers still see the group's last row.
                if (data)
                    data->current = frame.rows[frame.i - 1];
                // The footers get the closing group's last row and its Line#, so counts like
                // "Line#" read the group's size.
                m_line = int(frame.i - frame.lineBase);
                EndGroups(frame, changed);
                if (data)
                    data->current = frame.rows[frame.i];
                frame.lineBase = frame.i;
                m_line = 1;
                StartGroups(frame, changed);
            }
        }
        frame.groupValues = std::move(values);
        // The first row and a row at the top of the body never start a new page.
        if (band.def->startNewPage && frame.i > 0 && m_cursor > m_bodyTop + 0.01)
            NewPage();
        else if (band.def->keepTogether && !band.def->details.empty())
            KeepTogether(MeasureRows(frame.band, frame.rows, frame.i, frame.i + 1));
        PlaceBand(frame.band);
        frame.detail = 0;
        frame.phase = TFrame::Phase::Details;
        return true;
    }
    case TFrame::Phase::Details: {
        if (frame.detail < band.def->details.size()) {
            TFrame detail;
            detail.band = band.def->details[frame.detail++];
            m_stack.push_back(std::move(detail)); // `frame` is not used after this
            return true;
        }
        // After the last detail frame has been popped, the walk moves to the next row, or to End
        // after the last row.
        if (++frame.i < frame.rows.size())
            frame.phase = TFrame::Phase::Row;
        else
            frame.phase = TFrame::Phase::End;
        return true;
    }
    case TFrame::Phase::End: {
        // The footers see the band's last row, as the group footers do at a change.
        if (data)
            data->current = frame.rows.back();
        m_line = int(frame.rows.size() - frame.lineBase);
        EndGroups(frame, 0);
        const int header = band.def->header;
        // The data header leaves the reprint list before the footer prints, for the same reason as
        // in EndGroups.
        m_reprint.erase(std::remove(m_reprint.begin(), m_reprint.end(), header), m_reprint.end());
        if (band.def->footer >= 0)
            PlaceBand(band.def->footer);
        m_stack.pop_back();
        return true;
    }
    }
    return false;
}

void TReportEngine::TImpl::BeginPage()
{
    // This is true only while the result holds a single page, so only the very first page of the
    // whole report counts as first.
    const bool first = result.pages.size() == 1;
    if (m_page->pageHeader >= 0) {
        const TCompiledBand& h = m_page->bands[size_t(m_page->pageHeader)];
        if (!first || h.def->printOnFirstPage)
            PlaceBand(m_page->pageHeader, false);
    }
    if (m_page->columnHeader >= 0)
        PlaceBand(m_page->columnHeader, false);
    // The body starts under the page and column headers. Reprinted bands come after this line, so
    // they already count as body.
    m_bodyTop = m_cursor;
    m_inPageBreak = true;
    const std::vector<int> reprint = m_reprint;
    for (int b : reprint)
        PlaceBand(b, false);
    m_inPageBreak = false;
}

void TReportEngine::TImpl::EndPage(bool last)
{
    if (m_page->columnFooter >= 0)
        PlaceBand(m_page->columnFooter, false);
    if (m_page->pageFooter >= 0) {
        TCompiledBand& f = m_page->bands[size_t(m_page->pageFooter)];
        const bool firstPage = result.pages.size() == 1;
        if ((!last || f.def->printOnLastPage) && (!firstPage || f.def->printOnFirstPage)) {
            const TBandLayout layout = LayoutBand(f);
            // The page footer is pinned to the bottom margin instead of following the cursor, and
            // Room() kept its height free.
            PlaceAt(f, layout, m_page->bottom - layout.height);
        }
    }
    // Page totals are cleared after the footer has printed them.
    for (int id : m_pageAccumulators)
        m_accumulators[size_t(id)].Reset();
}

void TReportEngine::TImpl::NewPage()
{
    // The old page is finished first, so its footers print their totals before those totals are
    // cleared for the new page.
    EndPage(false);
    result.pages.emplace_back();
    result.pages.back().widthPx = m_page->widthPx;
    result.pages.back().heightPx = m_page->heightPx;
    result.pages.back().landscape = m_page->def->landscape;
    m_cursor = m_page->top;
    BeginPage();
}

// --------------------------------------------------------------------------------------------
// Placing bands

TBandLayout TReportEngine::TImpl::LayoutBand(TCompiledBand& band)
{
    TBandLayout layout;
    layout.objects.resize(band.objects.size());
    double extension = 0; // how far the lowest grown object reaches below its designed bottom
    for (size_t i = 0; i < band.objects.size(); ++i) {
        TCompiledObject& o = band.objects[i];
        TObjectLayout& l = layout.objects[i];
        const TReportObject& d = *o.def;
        l.top = d.top;
        l.height = d.height;
        if (d.kind == TObjectKind::Memo) {
            l.text = EvaluateMemo(o, band, &l.single);
            l.lines = ObjectOps::MemoLines(result.fonts[o.font], l.text, d);
            // A stretched memo with 3 lines of 14 px and GapY 2 grows to max(designed, 46).
            if (d.stretch)
                l.height = std::max(d.height, l.lines.size() * o.lineHeight + 2 * GapY);
        }
        // An object below a grown one moves down with it, so growing text never runs over it.
        for (int j : o.above) {
            const TObjectLayout& a = layout.objects[size_t(j)];
            const TReportObject& ad = *band.objects[size_t(j)].def;
            // An object below one that grew by 30 moves down by 30. Taking the maximum over all
            // objects above keeps it below the lowest of them.
            l.top = std::max(l.top, d.top + (a.top - ad.top) + (a.height - ad.height));
        }
        extension = std::max(extension, (l.top + l.height) - (d.top + d.height));
    }
    // The band grows only by how far objects reach below their designed bottoms; it never shrinks.
    layout.height = band.def->height + std::max(0.0, extension);
    // A memo set to grow to its band fills it down to the bottom, so the frames of a row line up.
    for (size_t i = 0; i < band.objects.size(); ++i) {
        // This runs after the band height is known, since stretching to the band needs the final
        // height.
        if (band.objects[i].def->stretchToBand)
            layout.objects[i].height = std::max(layout.objects[i].height, layout.height - layout.objects[i].top);
    }
    return layout;
}

void TReportEngine::TImpl::PlaceBand(int bandIndex, bool allowBreak)
{
    TCompiledBand& band = m_page->bands[size_t(bandIndex)];
    TBandLayout layout = LayoutBand(band);
    const double room = Room();
    // A band taller than a whole page is printed where it stands rather than looping.
    bool moved = false;
    // A break needs something above the cursor on the page. A band placed at the body top prints
    // even when it is taller than the room.
    if (allowBreak && !m_inPageBreak && layout.height > room + 0.01 && m_cursor > m_bodyTop + 0.01) {
        NewPage();
        moved = true;
    }
    // Totals count the row on the page where it is printed.
    if (IsDataBand(band.def->kind))
        Accumulate(bandIndex);
    // Totals and page numbers inside the band are read again once the row counts and the page
    // is known.
    if (band.stateful && (moved || IsDataBand(band.def->kind)))
        layout = LayoutBand(band);
    PlaceAt(band, layout, m_cursor);
    m_cursor += layout.height;
    // These resets come after placing, so the band prints its totals before they start counting
    // again.
    for (int id : band.resetOnPrint)
        m_accumulators[size_t(id)].Reset();
    // A child band follows the band that names it; a chain that loops back is cut short.
    if (band.def->child >= 0 && band.def->child != bandIndex && m_childDepth < 16) {
        ++m_childDepth;
        PlaceBand(band.def->child, allowBreak);
        --m_childDepth;
    }
}

void TReportEngine::TImpl::PlaceAt(TCompiledBand& band, const TBandLayout& layout, double y)
{
    // Every operation of one placement shares this id, so the operations of one printing of a band
    // can be told apart.
    const int bandId = m_bandCounter++;
    TPreparedPage& page = result.pages.back();
    const size_t first = page.ops.size();
    for (size_t i = 0; i < band.objects.size(); ++i) {
        TCompiledObject& o = band.objects[i];
        const TObjectLayout& l = layout.objects[i];
        const TReportObject& d = *o.def;
        const double x = m_page->left + d.left;
        const double top = y + l.top;
        switch (d.kind) {
        case TObjectKind::Memo:
            EmitMemo(o, l, x, top);
            break;
        case TObjectKind::Unknown:
            break;
        default:
            ObjectOps::Append(page.ops, d, x, top, l.height, {}, 0, o.picture);
            break;
        }
    }
    for (size_t i = first; i < page.ops.size(); ++i)
        page.ops[i].band = bandId;
}

QString TReportEngine::TImpl::EvaluateMemo(TCompiledObject& object, const TCompiledBand& band,
                                           QVariant* single)
{
    // A memo without expressions returns its literal unchanged, and `single` is left untouched.
    if (!object.hasExpressions)
        return object.memo.Parts().empty() ? QString() : object.memo.Parts().front().literal;
    QString text;
    int expressions = 0;
    bool onlyBlankLiterals = true;
    QVariant last;
    for (const TMemoText::TPart& part : object.memo.Parts()) {
        if (part.expression.IsNull()) {
            text += part.literal;
            if (!part.literal.trimmed().isEmpty())
                onlyBlankLiterals = false;
            continue;
        }
        ++expressions;
        if (part.expression.Is(TSystemVar::Page)) {
            // A bare page number is written as a mark instead of a value.
            text += PageNumberMark;
            onlyBlankLiterals = false;
            continue;
        }
        // A bare TotalPages is also left as a mark on the first pass; on the second pass the known
        // count is evaluated and formatted.
        if (part.expression.Is(TSystemVar::TotalPages) && !m_secondPass) {
            text += TotalPagesMark;
            onlyBlankLiterals = false;
            continue;
        }
        QVariant value;
        try {
            value = part.expression.Evaluate(*this);
        } catch (const EError& e) {
            Fail(band, object.def, part.expression.Text(), e.Message());
        }
        // A hidden zero adds no text and clears `last`, so the memo offers no single value. Only
        // non-string values are tested, so the string "0" still prints.
        if (object.def->hideZeros && value.isValid() && !value.isNull()) {
            bool ok = false;
            if (value.typeId() != QMetaType::QString && value.toDouble(&ok) == 0 && ok) {
                last = QVariant();
                continue;
            }
        }
        last = value;
        text += DisplayFormat::Format(value, object.def->format);
    }
    if (single)
        *single = (expressions == 1 && onlyBlankLiterals) ? last : QVariant();
    return text;
}

void TReportEngine::TImpl::EmitMemo(TCompiledObject& o, const TObjectLayout& l, double x, double y)
{
    const TReportObject& d = *o.def;
    TPreparedPage& page = result.pages.back();
    const size_t first = page.ops.size();
    ObjectOps::Append(page.ops, d, x, y, l.height, l.lines, o.font, -1);
    const QVariant& single = l.single;
    // Without a single value, the operations stay plain text.
    if (!single.isValid() || single.isNull())
        return;
    // The workbook export takes a memo of one value as that value, numbers and dates typed.
    for (size_t i = first; i < page.ops.size(); ++i) {
        TDrawOp& op = page.ops[i];
        // Only the text operation carries the value; a memo with no lines has no text operation,
        // so it carries nothing.
        if (op.kind != TDrawOp::Kind::Text)
            continue;
        const QString excel = DisplayFormat::ExcelFormat(d.format);
        switch (single.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            op.valueKind = TDrawOp::Value::Number;
            op.number = single.toDouble();
            if (!excel.isEmpty())
                op.numberFormat = result.NumberFormatIndex(excel);
            break;
        case QMetaType::QDate:
        case QMetaType::QDateTime: {
            const QDateTime dt = single.typeId() == QMetaType::QDate
                                     ? QDateTime(single.toDate(), QTime(0, 0))
                                     : single.toDateTime();
            if (dt.isValid()) {
                op.valueKind = TDrawOp::Value::DateTime;
                op.number = SerialDays(dt);
                op.numberFormat = result.NumberFormatIndex(
                    excel.isEmpty() ? (dt.time() == QTime(0, 0) ? QStringLiteral("yyyy-mm-dd")
                                                                : QStringLiteral("yyyy-mm-dd hh:mm:ss"))
                                    : excel);
            }
            break;
        }
        default:
            break;
        }
    }
}

// --------------------------------------------------------------------------------------------
// One object's operations

namespace ObjectOps {

QStringList MemoLines(const QFont& font, const QString& text, const TReportObject& memo)
{
    // The available width is the memo width less the gap on both sides, never below 1, so a very
    // narrow memo still breaks into lines.
    return ReportMetrics::BreakLines(font, text, std::max(1.0, memo.width - 2 * GapX),
                                     memo.wordWrap);
}

void Append(std::vector<TDrawOp>& ops, const TReportObject& d, double x, double y, double height,
            const QStringList& lines, quint16 font, int picture)
{
    switch (d.kind) {
    case TObjectKind::Memo:
        // The fill is emitted first, then the text, then the frame, so each is drawn over the one
        // before.
        if (d.fill.isValid())
            ops.push_back(FillOp(x, y, d.width, height, d.fill));
        if (!lines.isEmpty()) {
            TDrawOp op;
            op.kind = TDrawOp::Kind::Text;
            op.x = float(x + GapX);
            op.y = float(y + GapY);
            op.w = float(std::max(0.0, d.width - 2 * GapX));
            op.h = float(std::max(0.0, height - 2 * GapY));
            op.text = lines.join(QLatin1Char('\n'));
            op.font = font;
            op.hAlign = quint8(d.hAlign);
            op.vAlign = quint8(d.vAlign);
            op.color = d.font.color.rgba();
            ops.push_back(std::move(op));
        }
        if (d.frame.sides)
            ops.push_back(FrameOp(x, y, d.width, height, d.frame, d.frame.sides));
        break;
    case TObjectKind::Line: {
        TDrawOp op;
        op.kind = TDrawOp::Kind::Line;
        op.x = float(x);
        op.y = float(y);
        // A line that is not diagonal runs along its longer side: stretched by its handles in
        // the designer it may have gained a little of the other.
        const bool across = d.diagonal || d.width == 0 || height == 0;
        const bool horizontal = std::abs(d.width) >= std::abs(height);
        op.w = float(across || horizontal ? d.width : 0);
        op.h = float(across || !horizontal ? height : 0);
        op.penWidth = float(d.frame.width);
        op.color = d.frame.color.rgba();
        ops.push_back(op);
        break;
    }
    case TObjectKind::Shape: {
        TDrawOp op;
        op.kind = TDrawOp::Kind::Shape;
        op.x = float(x), op.y = float(y), op.w = float(d.width), op.h = float(height);
        // Shape numbers outside 0 to 4 are clamped to the nearest end.
        op.shape = quint8(std::clamp(d.shape, 0, 4));
        op.penWidth = float(d.frame.width);
        op.color = d.frame.color.rgba();
        // A fill colour of 0 stands for no fill colour.
        op.fillColor = d.fill.isValid() ? d.fill.rgba() : 0;
        ops.push_back(op);
        break;
    }
    case TObjectKind::Picture:
        if (picture >= 0) {
            TDrawOp op;
            op.kind = TDrawOp::Kind::Picture;
            op.x = float(x), op.y = float(y), op.w = float(d.width), op.h = float(height);
            op.picture = picture;
            op.stretchPicture = d.stretchPicture;
            op.keepAspect = d.keepAspectRatio;
            ops.push_back(op);
        }
        if (d.frame.sides)
            ops.push_back(FrameOp(x, y, d.width, height, d.frame, d.frame.sides));
        break;
    case TObjectKind::Unknown:
        break;
    }
}

TPreparedReport Alone(const TReportObject& object, const QString& text)
{
    TPreparedReport report;
    TPreparedPage page;
    QStringList lines;
    quint16 font = 0;
    if (object.kind == TObjectKind::Memo) {
        const QFont f = FontMap::ReportFont(object.font);
        font = report.FontIndex(f);
        lines = MemoLines(f, text, object);
    }
    int picture = -1;
    if (object.kind == TObjectKind::Picture && !object.picture.isNull()) {
        picture = int(report.pictures.size());
        report.pictures.push_back(object.picture);
    }
    Append(page.ops, object, 0, 0, object.height, lines, font, picture);
    report.pages.push_back(std::move(page));
    report.complete = true;
    return report;
}

} // namespace ObjectOps

// --------------------------------------------------------------------------------------------

TReportEngine::TReportEngine(const TReportTemplate& report, std::vector<TReportData> data,
                             std::vector<std::pair<QString, QString>> variables, QString templateName)
    : m_impl(std::make_unique<TImpl>(report, std::move(data), std::move(variables),
                                     std::move(templateName)))
{
    // The constructor has already compiled the template, so the number of skipped objects is known
    // before the first Step.
    if (m_impl->result.skippedObjects > 0)
        m_impl->result.notes << QStringLiteral("有 %1 个对象无法打印，已跳过").arg(m_impl->result.skippedObjects);
}

TReportEngine::~TReportEngine() = default;

bool TReportEngine::Step(int budgetMs) { return m_impl->Step(budgetMs); }

void TReportEngine::PrepareAll()
{
    // Steps run with a one-second budget until the report is finished or cancelled.
    while (!m_impl->Step(1000)) {
    }
}

bool TReportEngine::Done() const { return m_impl->done; }
void TReportEngine::Cancel() { m_impl->cancelled = true; }
bool TReportEngine::Cancelled() const { return m_impl->cancelled; }
const TPreparedReport& TReportEngine::Result() const { return m_impl->result; }
// The result is moved out, so Result() afterwards refers to a moved-from report.
TPreparedReport TReportEngine::TakeResult() { return std::move(m_impl->result); }
