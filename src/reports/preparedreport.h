#pragma once

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <vector>

// A prepared report: pages of positioned drawing operations, independent of the output. The
// engine fills it; the screen, the printer, PDF and pictures draw it through one renderer, and
// the workbook and RTF exports lay the same operations out into cells and frames.
//
// Coordinates are pixels at 96 dpi from the paper's top-left corner (margins included).

// Marks left in texts for the page numbers, filled in when a page is drawn or exported.
inline constexpr QChar PageNumberMark = QChar(0xE000);
inline constexpr QChar TotalPagesMark = QChar(0xE001);

struct TDrawOp
{
    enum class Kind : quint8 { Text, Line, Frame, Fill, Picture, Shape };
    enum class Value : quint8 { Text, Number, DateTime };

    Kind kind = Kind::Text;
    float x = 0, y = 0, w = 0, h = 0; // Line: from (x, y) to (x + w, y + h)

    // Text: lines already broken by the engine, joined with '\n', drawn in the rectangle with the
    // alignment; may hold the page number marks.
    QString text;
    quint16 font = 0;      // index into TPreparedReport::fonts
    quint8 hAlign = 0;     // 0 left, 1 right, 2 centre, 3 justified
    quint8 vAlign = 0;     // 0 top, 1 centre, 2 bottom
    QRgb color = 0xff000000; // text colour, line, frame and shape outline colour, fill colour

    // Line, Frame and Shape
    float penWidth = 1;
    quint8 sides = 0;      // Frame: TFrameSide bits (left 1, right 2, top 4, bottom 8)

    // Text: the value printed, for the workbook export (numbers as numbers, dates as dates).
    Value valueKind = Value::Text;
    double number = 0;          // Number: the value; DateTime: days since 1899-12-30 (Excel's)
    qint16 numberFormat = -1;   // index into TPreparedReport::numberFormats, -1 for General

    // Shape: its outline in the pen above, filled with fillColor unless that is transparent.
    quint8 shape = 0;      // 0 rectangle, 1 rounded rectangle, 2 ellipse, 3 triangle, 4 diamond
    QRgb fillColor = 0;

    int picture = -1;      // Picture: index into TPreparedReport::pictures
    // Picture: how it fills the rectangle (see PictureRect).
    bool stretchPicture = true;
    bool keepAspect = false;

    // The printed band this operation belongs to, numbered through the report from 0: the
    // workbook export makes each printed band one or more sheet rows.
    int band = -1;
};

struct TPreparedPage
{
    double widthPx = 793.7, heightPx = 1122.5; // the paper, orientation applied
    bool landscape = false;
    std::vector<TDrawOp> ops;
};

struct TPreparedReport
{
    std::vector<TPreparedPage> pages;
    std::vector<QFont> fonts;         // shared by the pages' text operations
    std::vector<QImage> pictures;     // shared by the pages' picture operations
    QStringList numberFormats;        // Excel number formats ("0.00", "yyyy-mm-dd")
    QStringList notes;                // font substitutions, objects skipped: for the status line
    int skippedObjects = 0;
    bool complete = false;            // false while the engine is still adding pages

    int PageCount() const { return int(pages.size()); }
    // Index of `font` in fonts, added when new.
    quint16 FontIndex(const QFont& font);
    qint16 NumberFormatIndex(const QString& format);
};

// Where the first of `lines` lines of `lineHeight` starts in a text operation's rectangle, by its
// vertical alignment; lines that do not all fit start at the top, so the first ones are kept.
double TextBlockTop(const TDrawOp& op, double lineHeight, int lines);

// Where a picture operation draws a picture of `size` pixels: stretched over the rectangle; or,
// keeping its aspect, as large as fits and centred; or, not stretched, at its own size (a pixel
// of the picture a pixel at 96 dpi) from the top-left corner, then cut off at the rectangle.
QRectF PictureRect(const TDrawOp& op, const QSizeF& size);

// The text of a page-numbered text with the marks replaced.
QString ResolvePageMarks(const QString& text, int pageNumber, int totalPages);
