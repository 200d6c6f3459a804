#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TFr3Document;
class TFr3Node;

// The typed view of a report template, built when the template is read. The engine prints from
// it and the designer edits it; the XML tree under it (TFr3Document) keeps everything else the
// template holds, so a template written back loses nothing.
//
// Positions and sizes are in pixels at 96 dpi, as the template stores them; paper and margins
// in millimetres. An object's position is relative to its band.

struct TFontDef
{
    QString family = QStringLiteral("宋体");
    double sizePt = 9;          // from Font.Size, or from Font.Height (negative pixels at 96 dpi)
    bool bold = false;          // Font.Style bit 1
    bool italic = false;        // bit 2
    bool underline = false;     // bit 4
    bool strikeOut = false;     // bit 8
    QColor color = Qt::black;   // Font.Color
};

// Frame.Typ bits: which sides of an object carry a line.
enum TFrameSide { ftLeft = 1, ftRight = 2, ftTop = 4, ftBottom = 8 };

struct TFrameDef
{
    int sides = 0;            // TFrameSide bits
    double width = 1;         // Frame.Width, pixels
    QColor color = Qt::black; // Frame.Color
};

enum class THAlign { Left, Right, Center, Block };
enum class TVAlign { Top, Center, Bottom };

// How a printed value is formatted (DisplayFormat.Kind / DisplayFormat.FormatStr).
struct TDisplayFormat
{
    enum class Kind { Text, Numeric, DateTime, Boolean };
    Kind kind = Kind::Text;
    QString formatStr;        // "%2.2f", "#,##0.00", "yyyy-mm-dd", "否,是" ...
    QString decimalSeparator; // DisplayFormat.DecimalSeparator; empty for the locale's
};

enum class TObjectKind { Memo, Line, Shape, Picture, Unknown };

struct TReportObject
{
    TObjectKind kind = TObjectKind::Unknown;
    QString className; // the element name, such as TfrxMemoView
    QString name;
    double left = 0, top = 0, width = 0, height = 0;

    // Memo
    QString text;              // with its [expression] parts, lines joined with "\r\n"
    TFontDef font;
    THAlign hAlign = THAlign::Left;
    TVAlign vAlign = TVAlign::Top;
    bool wordWrap = true;
    bool stretch = false;      // StretchMode other than smDontStretch: grows with its text
    bool stretchToBand = false; // smMaxHeight: also grows to the bottom of its band
    bool hideZeros = false;
    bool allowExpressions = true;
    TDisplayFormat format;

    // Every kind
    TFrameDef frame;
    QColor fill;               // invalid when the object is not filled (Color/Fill none)

    // Shape: 0 rectangle, 1 rounded rectangle, 2 ellipse, 3 triangle, 4 diamond
    int shape = 0;
    // Line: Diagonal="True" draws from the top-left to the bottom-right corner, else the line is
    // horizontal (height 0) or vertical (width 0).
    bool diagonal = false;

    // Picture
    QImage picture;
    bool keepAspectRatio = true;
    bool stretchPicture = true;

    TFr3Node* node = nullptr;  // the element it was read from
    quint32 designId = 0;      // the designer's handle on it while it runs; never stored
};

enum class TBandKind {
    ReportTitle, ReportSummary, PageHeader, PageFooter, ColumnHeader, ColumnFooter,
    MasterData, DetailData, SubdetailData, GroupHeader, GroupFooter, Header, Footer, Child,
    Unknown
};

bool IsDataBand(TBandKind kind); // master, detail, subdetail

struct TReportBand
{
    TBandKind kind = TBandKind::Unknown;
    QString className;
    QString name;
    double top = 0, height = 0;

    QString dataSet;        // data bands: the data set's name as the caller registered it ("d")
    int rowCount = 0;       // data bands without a data set: RowCount
    QString condition;      // group header: the expression whose change starts a new group
    bool startNewPage = false;
    bool keepTogether = false;
    bool reprintOnNewPage = false; // group header, header: printed again at the top of a new page
    bool printOnFirstPage = true;  // page header / footer
    bool printOnLastPage = true;
    bool stretch = false;          // Stretched: grows with its growing objects

    std::vector<TReportObject> objects;

    // Links rebuilt from the band order on the page (indexes into TReportPage::bands, -1 none).
    int dataBand = -1;            // header, footer, group header and footer: their data band
    int master = -1;              // detail and subdetail data: the data band above them
    int groupFooter = -1;         // group header: its footer
    int groupHeader = -1;         // group footer: its header
    int header = -1, footer = -1; // data band: its header and footer band
    std::vector<int> groups;      // data band: its group headers, outermost first
    std::vector<int> details;     // data band: the detail bands under it, in order
    int child = -1;               // any band: the child band printed after it
    QString childName;            // the child band's name, as the template links it

    TFr3Node* node = nullptr;
    quint32 designId = 0;         // the designer's handle on it while it runs; never stored
};

// Rebuilds the links between the bands of a page (data band, header, footer, groups, details,
// child) from their order and the child names; the links set before are dropped.
void LinkBands(std::vector<TReportBand>& bands);

struct TReportPage
{
    QString name;
    double paperWidthMm = 210, paperHeightMm = 297; // as printed, orientation applied
    bool landscape = false;
    double leftMarginMm = 10, rightMarginMm = 10, topMarginMm = 10, bottomMarginMm = 10;
    std::vector<TReportBand> bands; // in their vertical order on the page
    TFr3Node* node = nullptr;
};

class TReportTemplate
{
public:
    TReportTemplate();                 // an empty report: one A4 page without bands
    ~TReportTemplate();
    TReportTemplate(TReportTemplate&&) noexcept;
    TReportTemplate& operator=(TReportTemplate&&) noexcept;

    // Reads a template; raises EError with a message saying what is wrong when the bytes are not
    // a template (not XML, no TfrxReport root).
    static TReportTemplate Load(const QByteArray& bytes);
    // Writes the model's values back into the XML tree and returns the document. Unchanged
    // values keep their stored form, so a template loaded and saved gives back the same bytes.
    QByteArray Save();

    std::vector<TReportPage> pages;
    // Objects that the engine does not print (unknown classes, sub-reports ...), counted at load.
    int unknownObjects = 0;
    // The template's own report variables (<TfrxVariable>/Variables), name to expression text.
    std::vector<std::pair<QString, QString>> variables;

    TFr3Document& Document();

private:
    explicit TReportTemplate(std::unique_ptr<TFr3Document> document);
    void Detach(TFr3Node* node);

    std::unique_ptr<TFr3Document> m_document;
    // Elements of bands and objects taken out of the model (deleted in the designer) are kept
    // here rather than freed: an undo may bring the band or object back with its element.
    std::vector<std::unique_ptr<TFr3Node>> m_detached;
};
