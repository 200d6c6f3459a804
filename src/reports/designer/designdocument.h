#pragma once

#include "reports/reporttemplate.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUndoStack>
#include <QVariant>
#include <functional>

struct TPropertyDesc;

// A band or an object of the template being designed, for as long as the designer runs. Undo
// commands find their bands and objects by it, never by pointer or name; it is not stored.
using TDesignId = quint32;

enum class TAlignKind { Lefts, Rights, Tops, Bottoms, HorizontalCentres, VerticalCentres };
enum class TSameSizeKind { Width, Height, Both };

// The report designer's document: the template being designed with its undo history. Every
// change goes through one of the operations below, each one undoable step on `UndoStack()`;
// the canvas, the inspector and the tree only show the model and call these operations.
//
// Geometry is in the template's units: pixels at 96 dpi, objects relative to their band. The
// designer stacks the bands of a page one under the other in their order, each under a title
// strip of `BandGap` pixels (`BandTop`); the order is what the engine prints by.
//
// Pointers returned by `Band`/`Object` are valid until the next change (or undo/redo).
// GUI thread only.
class TDesignDocument : public QObject
{
    Q_OBJECT
public:
    // `report` stays owned by the caller and must outlive the document.
    explicit TDesignDocument(TReportTemplate& report, QObject* parent = nullptr);
    ~TDesignDocument() override;

    static constexpr double BandGap = 20;

    TReportTemplate& Report() { return *m_report; }
    QUndoStack* UndoStack() { return &m_undo; }
    // Unsaved changes: the undo history is away from the point marked by `MarkSaved`.
    bool Modified() const;
    void MarkSaved();

    // Replaces the whole template (a file opened in the designer); the history starts again and
    // the document counts as changed, so closing asks to save it.
    void ReplaceReport(TReportTemplate&& report);

    // The names of the data sets the caller registered; a new master data band takes the first.
    void SetDataSetNames(const QStringList& names);

    // The page shown; templates with several pages are designed one page at a time.
    int PageIndex() const { return m_page; }
    void SetPageIndex(int index);
    TReportPage& Page();
    const TReportPage& Page() const;

    // ---- finding ----
    TReportBand* Band(TDesignId id);
    TReportObject* Object(TDesignId id);
    int BandIndex(TDesignId id) const;          // on the shown page, -1 when not there
    TDesignId BandOfObject(TDesignId object) const; // 0 when not there
    bool IsBand(TDesignId id) const;
    // Top of a band's area on the canvas (under its title strip), from the page's top margin.
    double BandTop(int index) const;
    // The band whose area or title strip holds `y` (canvas units from the top margin), or 0.
    TDesignId BandAt(double y) const;
    // The whole stacked height of the page's bands with their title strips.
    double StackHeight() const;
    // The printable width of the page (paper less margins), pixels.
    double PageWidth() const;
    // A caption for a band's title strip: "主数据: MasterData1 (d)".
    QString BandCaption(TDesignId id) const;
    static QString BandKindName(TBandKind kind);
    // Every kind a user can add, in the order the add-band menu offers them.
    static QList<TBandKind> AddableBandKinds();

    // ---- bands ----
    // Adds a band of `kind` where its kind belongs: relative to `anchor` (a band or an object on
    // a band, 0 for none) for headers, footers, groups, details and child bands, otherwise at
    // the kind's place in the page's order. Returns the new band's id.
    TDesignId AddBand(TBandKind kind, TDesignId anchor = 0);
    // Removes bands with their objects.
    void RemoveBands(const QList<TDesignId>& bands);
    // Moves a band one place up (-1) or down (+1) where its kind allows; false when it cannot.
    bool CanMoveBand(TDesignId band, int direction) const;
    bool MoveBand(TDesignId band, int direction);
    void SetBandHeight(TDesignId band, double height);

    // ---- objects ----
    TDesignId AddObject(TObjectKind kind, TDesignId band, const QRectF& rect);
    TDesignId AddPicture(TDesignId band, const QRectF& rect, const QImage& picture);
    // Deletes objects and bands in the list (one undo step).
    void Delete(const QList<TDesignId>& ids);
    // Places objects at new rectangles, each on the band given beside it (which may be another
    // band than before; the rectangle is relative to that band). One undo step; `text` names it.
    struct TPlacement
    {
        TDesignId object = 0;
        TDesignId band = 0;
        QRectF rect;
    };
    void Place(const QList<TPlacement>& placements, const QString& text = {});
    // Moves objects by (dx, dy); consecutive nudges of the same objects merge into one step.
    void Nudge(const QList<TDesignId>& objects, double dx, double dy);
    // The first object of the list is the reference the others follow.
    void Align(const QList<TDesignId>& objects, TAlignKind kind);
    void SameSize(const QList<TDesignId>& objects, TSameSizeKind kind);

    // ---- properties (one table drives the inspector and this command) ----
    // The value every listed object or band shares, or an invalid QVariant when they differ.
    QVariant PropertyValue(const QList<TDesignId>& ids, const TPropertyDesc& property) const;
    // Sets a property on every listed object or band it applies to. One undo step.
    void SetProperty(const QList<TDesignId>& ids, const TPropertyDesc& property,
                     const QVariant& value);
    // Page set-up: paper size as printed, orientation and margins (millimetres).
    void SetPageSetup(double widthMm, double heightMm, bool landscape, double leftMm,
                      double topMm, double rightMm, double bottomMm);

    // ---- clipboard ----
    // The objects as a small template (bands and objects only), for the clipboard.
    QByteArray Copy(const QList<TDesignId>& objects);
    static QString ClipboardMimeType();
    // Puts copied objects onto `band`, shifted by `offset`, with new names; returns their ids.
    // Bytes that are no copied objects are refused with EError and change nothing.
    QList<TDesignId> Paste(const QByteArray& bytes, TDesignId band, QPointF offset = {});

    // ---- the data tree ----
    // A field dropped onto a band at `pos` (relative to the band): a text object showing
    // [dataSet."field"]; on a data band also the caption as a text object in the header band
    // above it (when the band has one). Returns the new objects' ids, field first.
    QList<TDesignId> DropField(const QString& dataSet, const QString& field,
                               const QString& caption, TDesignId band, QPointF pos);
    // A variable or system value ("[u_Company]", "[Page#]") dropped onto a band.
    TDesignId DropExpression(const QString& text, TDesignId band, QPointF pos);

signals:
    // The model changed (any edit, undo or redo); the views show it again.
    void Changed();

private:
    friend class TDesignSnapshotCommand;
    void Change(const QString& text, const std::function<void()>& edit, int mergeId = -1,
                const QList<TDesignId>& mergeKey = {});
    void GiveIds(TReportPage& page);
    QString NewName(const QString& prefix) const;
    void Restack();

    TReportTemplate* m_report;
    QUndoStack m_undo;
    int m_page = 0;
    TDesignId m_nextId = 1;
    bool m_replaced = false;
    QStringList m_dataSetNames;
};
