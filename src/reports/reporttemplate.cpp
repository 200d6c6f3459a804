/*
 * Reads an FR3 report template, held as a TFr3Document tree, into pages, bands, objects and
 * variables, and writes that model back into the same tree. Load checks the root, reads each
 * TfrxReportPage with its bands and their objects, sorts the bands by Top and links them with
 * LinkBands. Save detaches elements the model dropped, moves or restores those it holds through
 * Adopt and creates elements for new items. It then writes values through the Put helpers. During
 * Load and Save a thread-local scope publishes the document encoding that Memo.UTF8 text depends
 * on.
 */
#include "reports/reporttemplate.h"

#include "reports/fontmap.h"
#include "reports/fr3document.h"
#include "data/errors.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QBuffer>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

// Reading and writing share one set of readers: Save reads each element again as it is in the
// tree and writes only the values where the model differs, so whatever the model does not
// describe, and every value the user did not change, keeps its stored form.

namespace {

// ---- values ------------------------------------------------------------------------------

double ToNumber(const QString& text, double defaultValue)
{
    // Trimmed, and with a comma read as the decimal point, so " 12,5" gives 12.5; text that does
    // not parse, or parses to an infinity or NaN, gives defaultValue.
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : defaultValue;
}

// A missing attribute and an unreadable one both give defaultValue.
double Number(const TFr3Node* n, const char* name, double defaultValue)
{
    const QString key = QLatin1String(name);
    return n->HasAttribute(key) ? ToNumber(n->Attribute(key), defaultValue) : defaultValue;
}

bool Bool(const TFr3Node* n, const char* name, bool defaultValue)
{
    // Accepts True or False in any case, and 1 or 0; any other text, "yes" for example, keeps
    // defaultValue.
    const QString v = n->Attribute(QLatin1String(name)).trimmed();
    if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1"))
        return true;
    if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || v == QLatin1String("0"))
        return false;
    return defaultValue;
}

bool Same(double a, double b)
{
    // Numbers are compared within 1e-6, so a value that only went through reading and printing is
    // not taken for a change.
    return std::abs(a - b) < 1e-6;
}

QString NumberText(double v, bool decimalComma)
{
    // Six decimals, then trailing zeros and a bare point are cut: 12.5 gives "12.500000" and then
    // "12.5", 3 gives "3", and -0.0000001 ends as "-0", which is turned into "0". The loop
    // requires a point, so an integer such as "100" keeps its zeros.
    QString s = QString::number(v, 'f', 6);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0'))))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    if (decimalComma)
        s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

// Writes `value` only when it differs from `stored`, the value a read of the node gives, so an
// untouched number keeps its original spelling.
void PutNumber(TFr3Node* n, const char* name, double stored, double value)
{
    if (Same(stored, value))
        return;
    const QString key = QLatin1String(name);
    // The new text uses a decimal comma only when the stored text had one, so a file written with
    // commas keeps them.
    n->SetAttribute(key, NumberText(value, n->RawAttribute(key).contains(QLatin1Char(','))));
}

void PutBool(TFr3Node* n, const char* name, bool stored, bool value)
{
    // A changed flag is always written as True or False, even where the file used 1 or 0.
    if (stored != value)
        n->SetAttribute(QLatin1String(name), value ? QStringLiteral("True")
                                                    : QStringLiteral("False"));
}

void PutText(TFr3Node* n, const char* name, const QString& stored, const QString& value)
{
    if (stored != value)
        n->SetAttribute(QLatin1String(name), value);
}

// Delphi system colours, by their index (the low byte of clXxx = $80000000 + index).
QColor SystemColor(int index)
{
    // Maps a system colour index to a fixed RGB value; any index not listed gives black.
    switch (index) {
    case 0: return QColor(0xc8, 0xc8, 0xc8);  // clScrollBar
    case 1: return QColor(0, 0, 0);           // clBackground
    case 2: return QColor(0x99, 0xb4, 0xd1);  // clActiveCaption
    case 3: return QColor(0xbf, 0xcd, 0xdb);  // clInactiveCaption
    case 4: return QColor(0xf0, 0xf0, 0xf0);  // clMenu
    case 5: return QColor(Qt::white);         // clWindow
    case 6: return QColor(0x64, 0x64, 0x64);  // clWindowFrame
    case 10: return QColor(0xb4, 0xb4, 0xb4); // clActiveBorder
    case 11: return QColor(0xf4, 0xf7, 0xfc); // clInactiveBorder
    case 12: return QColor(0xab, 0xab, 0xab); // clAppWorkSpace
    case 13: return QColor(0x00, 0x78, 0xd7); // clHighlight
    case 14: return QColor(Qt::white);        // clHighlightText
    case 15: return QColor(0xf0, 0xf0, 0xf0); // clBtnFace
    case 16: return QColor(0xa0, 0xa0, 0xa0); // clBtnShadow
    case 17: return QColor(0x80, 0x80, 0x80); // clGrayText
    case 20: return QColor(Qt::white);        // clBtnHighlight
    case 21: return QColor(0x69, 0x69, 0x69); // cl3DDkShadow
    case 22: return QColor(0xe3, 0xe3, 0xe3); // cl3DLight
    case 24: return QColor(0xff, 0xff, 0xe1); // clInfoBk
    case 26: return QColor(0x00, 0x66, 0xcc); // clHotLight
    case 27: return QColor(0xb9, 0xd1, 0xea); // clGradientActiveCaption
    case 28: return QColor(0xd7, 0xe4, 0xf2); // clGradientInactiveCaption
    case 29: return QColor(0x33, 0x99, 0xff); // clMenuHighlight
    case 30: return QColor(0xf0, 0xf0, 0xf0); // clMenuBar
    default: return QColor(Qt::black);        // the text colours (clWindowText, clBtnText ...)
    }
}

const QHash<QString, qint64>& ColorNames()
{
    // Built once on first use; the loop below lowercases the keys so ToColor can match a name in
    // any case.
    static const QHash<QString, qint64> names = [] {
        QHash<QString, qint64> h;
        // Values are Delphi colour numbers with red in the low byte, as ColorFromDelphi reads
        // them: clRed is 0x0000FF and gives red 255, and clBlue is 0xFF0000 and gives blue 255.
        const std::pair<const char*, qint64> list[] = {
            {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000},
            {"clOlive", 0x008080}, {"clNavy", 0x800000}, {"clPurple", 0x800080},
            {"clTeal", 0x808000}, {"clGray", 0x808080}, {"clGrey", 0x808080},
            {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00},
            {"clYellow", 0x00FFFF}, {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF},
            {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF}, {"clLtGray", 0xC0C0C0},
            {"clDkGray", 0x808080}, {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
            {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0}, {"clNone", 0x1FFFFFFF},
            {"clDefault", 0x20000000}, {"clScrollBar", 0x80000000}, {"clBackground", 0x80000001},
            {"clActiveCaption", 0x80000002}, {"clInactiveCaption", 0x80000003},
            {"clMenu", 0x80000004}, {"clWindow", 0x80000005}, {"clWindowFrame", 0x80000006},
            {"clMenuText", 0x80000007}, {"clWindowText", 0x80000008},
            {"clCaptionText", 0x80000009}, {"clActiveBorder", 0x8000000A},
            {"clInactiveBorder", 0x8000000B}, {"clAppWorkSpace", 0x8000000C},
            {"clHighlight", 0x8000000D}, {"clHighlightText", 0x8000000E},
            {"clBtnFace", 0x8000000F}, {"clBtnShadow", 0x80000010}, {"clGrayText", 0x80000011},
            {"clBtnText", 0x80000012}, {"clInactiveCaptionText", 0x80000013},
            {"clBtnHighlight", 0x80000014}, {"cl3DDkShadow", 0x80000015},
            {"cl3DLight", 0x80000016}, {"clInfoText", 0x80000017}, {"clInfoBk", 0x80000018},
            {"clHotLight", 0x8000001A}, {"clGradientActiveCaption", 0x8000001B},
            {"clGradientInactiveCaption", 0x8000001C}, {"clMenuHighlight", 0x8000001D},
            {"clMenuBar", 0x8000001E}};
        for (const auto& [name, value] : list)
            h.insert(QString::fromLatin1(name).toLower(), value);
        return h;
    }();
    return names;
}

QColor ColorFromDelphi(qint64 value)
{
    // Only the low 32 bits count, so a negative decimal such as -16777201 becomes 0xFF00000F.
    const quint32 v = quint32(value & 0xFFFFFFFF);
    // clNone and clDefault give an invalid QColor, which ColorText writes back as 536870911.
    if (v == 0x1FFFFFFF || v == 0x20000000)
        return {};
    const quint32 high = v >> 24;
    // A high byte of 0x80 or 0xFF marks a system colour whose index is the low byte: clBtnFace,
    // 0x8000000F, and the -16777201 above both give index 15.
    if (high == 0x80 || high == 0xFF)
        return SystemColor(int(v & 0xFF));
    // Otherwise the bytes are red, green and blue, from low to high.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QColor ToColor(const QString& text, const QColor& defaultValue)
{
    // Tried in order: a colour name, $hex, 0x hex, #rrggbb, then decimal. "$00FF0000" gives
    // 0xFF0000, pure blue. "#abc" is not seven characters long, so it falls to the decimal parse,
    // fails and gives defaultValue.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return defaultValue;
    const auto named = ColorNames().constFind(t.toLower());
    if (named != ColorNames().constEnd())
        return ColorFromDelphi(*named);
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1Char('#')) && t.size() == 7) {
        const QColor c(t);
        // In this form QColor reads the bytes as red, green, blue from the left, unlike the Delphi
        // forms.
        return c.isValid() ? c : defaultValue;
    } else
        v = t.toLongLong(&ok, 10);
    return ok ? ColorFromDelphi(v) : defaultValue;
}

QColor Color(const TFr3Node* n, const char* name, const QColor& defaultValue)
{
    const QString key = QLatin1String(name);
    return n->HasAttribute(key) ? ToColor(n->Attribute(key), defaultValue) : defaultValue;
}

QString ColorText(const QColor& c)
{
    // No colour is written as 536870911, the decimal form of 0x1FFFFFFF, which ColorFromDelphi
    // reads back as no colour.
    if (!c.isValid())
        return QStringLiteral("536870911");
    // Always decimal with red in the low byte: (255, 0, 0) gives "255" and (0, 0, 255) gives
    // "16711680". A name such as clBtnFace is replaced only when the colour actually changes,
    // since PutColor compares first.
    return QString::number(c.red() | (c.green() << 8) | (c.blue() << 16));
}

bool SameColor(const QColor& a, const QColor& b)
{
    // Two missing colours are equal, and a missing one never equals a real one; otherwise rgb()
    // compares red, green and blue, with alpha left out.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return a.rgb() == b.rgb();
}

void PutColor(TFr3Node* n, const char* name, const QColor& stored, const QColor& value)
{
    if (!SameColor(stored, value))
        n->SetAttribute(QLatin1String(name), ColorText(value));
}

// A bit set written as a number or as Delphi set text ("[fsBold,fsItalic]").
int ToBits(const QString& text, const std::vector<std::pair<const char*, int>>& names)
{
    // A plain integer is taken as is, so "5" gives 5. Otherwise the brackets are dropped and each
    // listed name ORs in its bit, so "[fsBold, fsUnderline]" also gives 5. Unknown names are
    // ignored, and empty text or "[]" gives 0.
    const QString t = text.trimmed();
    bool ok = false;
    const int v = t.toInt(&ok);
    if (ok)
        return v;
    int bits = 0;
    QString inner = t;
    inner.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    for (const QString& part : inner.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        for (const auto& [name, bit] : names) {
            if (part.trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                bits |= bit;
        }
    }
    return bits;
}

QString BitsText(int bits, bool asSet, const std::vector<std::pair<const char*, int>>& names)
{
    // Set text lists the names in table order, and no bits give "[]".
    if (!asSet)
        return QString::number(bits);
    QStringList parts;
    for (const auto& [name, bit] : names) {
        if (bits & bit)
            parts << QLatin1String(name);
    }
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

const std::vector<std::pair<const char*, int>> FontStyleNames = {
    {"fsBold", 1}, {"fsItalic", 2}, {"fsUnderline", 4}, {"fsStrikeOut", 8}};
const std::vector<std::pair<const char*, int>> FrameNames = {
    {"ftLeft", 1}, {"ftRight", 2}, {"ftTop", 4}, {"ftBottom", 8}};

void PutBits(TFr3Node* n, const char* name, int stored, int value,
             const std::vector<std::pair<const char*, int>>& names)
{
    if (stored == value)
        return;
    const QString key = QLatin1String(name);
    // The stored spelling decides the form: set text when it starts with a bracket, a number
    // otherwise. So "[fsBold]", once bold and italic, is written "[fsBold,fsItalic]".
    const bool asSet = n->RawAttribute(key).trimmed().startsWith(QLatin1Char('['));
    n->SetAttribute(key, BitsText(value, asSet, names));
}

// An enumeration written by its Delphi names, matched without regard to case.
int ToEnum(const QString& text, const std::vector<const char*>& names, int defaultValue)
{
    // A Delphi name gives its position in `names`, so "haCenter" gives 2. A number is accepted
    // only inside the table: "3" gives 3, while "7" gives defaultValue.
    const QString t = text.trimmed();
    for (size_t i = 0; i < names.size(); ++i) {
        if (t.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return int(i);
    }
    bool ok = false;
    const int v = t.toInt(&ok);
    return ok && v >= 0 && v < int(names.size()) ? v : defaultValue;
}

// Positions in these tables are the numbers ToEnum returns and PutEnum takes, and ReadObject casts
// them straight to the model's enums, so their order carries meaning.
const std::vector<const char*> HAlignNames = {"haLeft", "haRight", "haCenter", "haBlock"};
const std::vector<const char*> VAlignNames = {"vaTop", "vaCenter", "vaBottom"};
const std::vector<const char*> KindNames = {"fkText", "fkNumeric", "fkDateTime", "fkBoolean"};
const std::vector<const char*> ShapeNames = {"skRectangle", "skRoundRectangle", "skEllipse",
                                             "skTriangle", "skDiamond"};

void PutEnum(TFr3Node* n, const char* name, int stored, int value,
             const std::vector<const char*>& names)
{
    // A value outside the table is not written, and the stored text stays.
    if (stored != value && value >= 0 && value < int(names.size()))
        n->SetAttribute(QLatin1String(name), QLatin1String(names[size_t(value)]));
}

// ---- memo text ---------------------------------------------------------------------------

QString NormalizeBreaks(QString text)
{
    // Lines are joined with CR LF in the model, whatever the file used.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // With CR LF already turned into LF, a lone CR becomes LF and then every LF becomes CR LF, so
    // nothing is doubled: "a\rb\nc" gives "a\r\nb\r\nc".
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

// The search order of FindMemoSource: an earlier name wins when a memo holds more than one.
const char* const MemoTextNames[] = {"Text", "Memo.UTF8", "Memo.UTF8W", "Memo.Text"};

// Where a memo keeps its text: an attribute or a child element (nullptr when it has none).
struct TMemoSource
{
    // The attribute's name; empty when the text is in an element or nowhere.
    QString attribute;
    TFr3Node* element = nullptr;
};

TMemoSource FindMemoSource(const TFr3Node* n)
{
    // For each name, an attribute is checked before a child element of that name, and the first
    // hit is returned, so MemoText and WriteObject use the same place.
    for (const char* name : MemoTextNames) {
        const QString key = QLatin1String(name);
        if (n->HasAttribute(key))
            return {key, nullptr};
        if (TFr3Node* e = n->FirstElement(key))
            return {QString(), e};
    }
    return {};
}

// The encoding of the document being read or written, for Memo.UTF8 below.
thread_local QString t_documentEncoding;

struct TDocumentEncodingScope
{
    // Set for the length of a Load or Save; outside them the encoding is empty and FromUtf8Memo
    // returns text unchanged.
    explicit TDocumentEncodingScope(const QString& encoding) { t_documentEncoding = encoding; }
    ~TDocumentEncodingScope() { t_documentEncoding.clear(); }
};

// Memo.UTF8 holds UTF-8 bytes whatever the document's encoding: in a GBK document they were read
// as GBK and are turned back into the bytes they were, then read as UTF-8.
QString FromUtf8Memo(const QString& text)
{
    const QString encoding = t_documentEncoding;
    // Nothing to undo when no encoding is known or it is a UTF one.
    if (encoding.isEmpty() || encoding.startsWith(QLatin1String("UTF"), Qt::CaseInsensitive))
        return text;
    QStringEncoder back(encoding.toLatin1().constData());
    // An encoding name Qt does not know leaves the text as read.
    if (!back.isValid())
        return text;
    const QByteArray raw = back.encode(text);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(raw);
    // If either step hits an error, the text as read is kept instead of a half-decoded string.
    return back.hasError() || utf8.hasError() ? text : decoded;
}

QString MemoText(const TFr3Node* n)
{
    const TMemoSource s = FindMemoSource(n);
    // The prefix test covers both Memo.UTF8 and Memo.UTF8W, whether held as an attribute or as an
    // element.
    const bool utf8 = s.attribute.startsWith(QLatin1String("Memo.UTF8")) ||
                      (s.element && s.element->Name().startsWith(QLatin1String("Memo.UTF8")));
    QString text;
    // A memo with neither source reads as empty text.
    if (s.element)
        text = s.element->Text();
    else if (!s.attribute.isEmpty())
        text = n->Attribute(s.attribute);
    return NormalizeBreaks(utf8 ? FromUtf8Memo(text) : text);
}

// ---- pictures ----------------------------------------------------------------------------

// The picture is stored as hex text: a small header naming the graphic class, then the image
// file's bytes. The image is found by its signature rather than by parsing the header.
QImage PictureFromHex(const QString& hex)
{
    // Spaces and line breaks are removed before the hex is decoded; text that decodes to nothing
    // gives a null image.
    QByteArray compact = hex.toLatin1();
    compact = compact.simplified().replace(' ', "");
    const QByteArray bytes = QByteArray::fromHex(compact);
    if (bytes.isEmpty())
        return {};
    std::vector<qsizetype> starts;
    // Offsets of every PNG, JPEG, GIF and BMP signature are collected, 64 at most across all four.
    for (const char* sig : {"\x89PNG\r\n\x1a\n", "\xFF\xD8\xFF", "GIF8", "BM"}) {
        for (qsizetype at = bytes.indexOf(sig); at >= 0 && starts.size() < 64;
             at = bytes.indexOf(sig, at + 1))
            starts.push_back(at);
    }
    // Offsets are tried from the earliest up, and the first one Qt can decode wins, so a stray
    // "BM" inside the header only costs a failed load.
    std::sort(starts.begin(), starts.end());
    for (const qsizetype at : starts) {
        QImage image;
        if (image.loadFromData(bytes.mid(at)))
            return image;
    }
    return {};
}

const char* const PictureDataNames[] = {"Picture.PropData", "Picture.Data", "Picture"};

QImage Picture(const TFr3Node* n)
{
    // The first name present, as an attribute or an element, decides; if its data does not decode,
    // the result is a null image and later names are not tried.
    for (const char* name : PictureDataNames) {
        const QString key = QLatin1String(name);
        if (n->HasAttribute(key))
            return PictureFromHex(n->Attribute(key));
        if (const TFr3Node* e = n->FirstElement(key))
            return PictureFromHex(e->Text());
    }
    return {};
}

QString PictureHex(const QImage& image)
{
    // A null image is written as empty text.
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Saved as PNG, whatever format the picture was read from.
    image.save(&buffer, "PNG");
    // The graphic class name as a short string, then the image file.
    const QByteArray header = QByteArray("\x09TPngImage", 10);
    // The header's first byte, 9, is the length of "TPngImage". The whole is written as uppercase
    // hex, which PictureFromHex reads back by finding the PNG signature.
    return QString::fromLatin1((header + png).toHex().toUpper());
}

// ---- objects -----------------------------------------------------------------------------

TObjectKind ObjectKind(const QString& className)
{
    // Keys are lowercased class names; both memo classes give Memo, and any other class gives
    // Unknown.
    static const QHash<QString, TObjectKind> kinds = {
        {QStringLiteral("tfrxmemoview"), TObjectKind::Memo},
        {QStringLiteral("tfrxsysmemoview"), TObjectKind::Memo},
        {QStringLiteral("tfrxlineview"), TObjectKind::Line},
        {QStringLiteral("tfrxshapeview"), TObjectKind::Shape},
        {QStringLiteral("tfrxpictureview"), TObjectKind::Picture}};
    return kinds.value(className.toLower(), TObjectKind::Unknown);
}

QString ObjectClass(TObjectKind kind)
{
    // Used only for new objects that have no class name; Unknown becomes TfrxView.
    switch (kind) {
    case TObjectKind::Memo: return QStringLiteral("TfrxMemoView");
    case TObjectKind::Line: return QStringLiteral("TfrxLineView");
    case TObjectKind::Shape: return QStringLiteral("TfrxShapeView");
    case TObjectKind::Picture: return QStringLiteral("TfrxPictureView");
    default: return QStringLiteral("TfrxView");
    }
}

const char* FillName(const TFr3Node* n)
{
    // Fill.BackColor is used only when Color is absent and Fill.BackColor is present. Reading and
    // writing both call this, so they touch the same attribute.
    return !n->HasAttribute(QStringLiteral("Color"))
                   && n->HasAttribute(QStringLiteral("Fill.BackColor"))
               ? "Fill.BackColor"
               : "Color";
}

double FontSize(const TFr3Node* n, double defaultValue)
{
    if (n->HasAttribute(QStringLiteral("Font.Size")))
        return ToNumber(n->Attribute(QStringLiteral("Font.Size")), defaultValue);
    if (n->HasAttribute(QStringLiteral("Font.Height"))) {
        // Height in pixels at 96 dpi; negative is the character height, positive the cell
        // height, which Windows treats about the same for report fonts.
        const double h = ToNumber(n->Attribute(QStringLiteral("Font.Height")), 0);
        // Example: a height of -13 gives 13 * 72 / 96 = 9.75 pt; a height of 0, or text that does
        // not parse, keeps defaultValue.
        return h != 0 ? std::abs(h) * 72.0 / 96.0 : defaultValue;
    }
    return defaultValue;
}

TReportObject ReadObject(TFr3Node* n)
{
    // Starts from the model's defaults, which also serve as the fallbacks for the font and frame
    // attributes below.
    TReportObject o;
    o.node = n;
    o.className = n->Name();
    o.kind = ObjectKind(o.className);
    o.name = n->Attribute(QStringLiteral("Name"));
    o.left = Number(n, "Left", 0);
    o.top = Number(n, "Top", 0);
    o.width = Number(n, "Width", 0);
    o.height = Number(n, "Height", 0);

    // Text, font and alignment are read for every kind, not only memos; WriteObject writes them
    // back only for memos.
    o.text = MemoText(n);
    o.font.family = n->Attribute(QStringLiteral("Font.Name"), o.font.family);
    o.font.sizePt = FontSize(n, o.font.sizePt);
    // A missing Font.Style reads as 0, so none of the four flags is set.
    const int style = ToBits(n->Attribute(QStringLiteral("Font.Style")), FontStyleNames);
    o.font.bold = style & 1;
    o.font.italic = style & 2;
    o.font.underline = style & 4;
    o.font.strikeOut = style & 8;
    o.font.color = Color(n, "Font.Color", o.font.color);
    o.hAlign = THAlign(ToEnum(n->Attribute(QStringLiteral("HAlign")), HAlignNames, 0));
    o.vAlign = TVAlign(ToEnum(n->Attribute(QStringLiteral("VAlign")), VAlignNames, 0));
    o.wordWrap = Bool(n, "WordWrap", true);
    const QString stretchMode = n->Attribute(QStringLiteral("StretchMode")).trimmed();
    // Any mode other than smDontStretch, smActualHeight for one, sets stretch, and only
    // smMaxHeight also sets stretchToBand. No StretchMode at all means no stretching.
    o.stretch = !stretchMode.isEmpty()
                && stretchMode.compare(QLatin1String("smDontStretch"), Qt::CaseInsensitive) != 0;
    o.stretchToBand = stretchMode.compare(QLatin1String("smMaxHeight"), Qt::CaseInsensitive) == 0;
    o.hideZeros = Bool(n, "HideZeros", false);
    o.allowExpressions = Bool(n, "AllowExpressions", true);
    o.format.kind = TDisplayFormat::Kind(
        ToEnum(n->Attribute(QStringLiteral("DisplayFormat.Kind")), KindNames, 0));
    o.format.formatStr = n->Attribute(QStringLiteral("DisplayFormat.FormatStr"));
    o.format.decimalSeparator = n->Attribute(QStringLiteral("DisplayFormat.DecimalSeparator"));

    // Only the four side bits are kept.
    o.frame.sides = ToBits(n->Attribute(QStringLiteral("Frame.Typ")), FrameNames) & 15;
    o.frame.width = Number(n, "Frame.Width", o.frame.width);
    o.frame.color = Color(n, "Frame.Color", o.frame.color);
    // No fill attribute means an invalid colour, that is, no fill.
    o.fill = Color(n, FillName(n), QColor());

    o.shape = ToEnum(n->Attribute(QStringLiteral("Shape")), ShapeNames, 0);
    o.diagonal = Bool(n, "Diagonal", false);
    // Only picture objects decode their image; for other kinds the picture stays null on both
    // sides of WriteObject's comparison.
    if (o.kind == TObjectKind::Picture)
        o.picture = Picture(n);
    o.keepAspectRatio = Bool(n, "KeepAspectRatio", true);
    o.stretchPicture = Bool(n, "Stretched", true);
    return o;
}

void WriteObject(const TReportObject& o, TFr3Node* n)
{
    // The node is read again to get the stored values as the model would see them, and each Put
    // call compares against these.
    const TReportObject s = ReadObject(n);
    // Name and position are written for every kind, Unknown included.
    PutText(n, "Name", s.name, o.name);
    PutNumber(n, "Left", s.left, o.left);
    PutNumber(n, "Top", s.top, o.top);
    PutNumber(n, "Width", s.width, o.width);
    PutNumber(n, "Height", s.height, o.height);

    if (o.kind == TObjectKind::Memo) {
        // Compared after normalising, so a file that used bare LF is not rewritten unless the
        // words change.
        if (s.text != NormalizeBreaks(o.text)) {
            const TMemoSource src = FindMemoSource(n);
            const QString text = NormalizeBreaks(o.text);
            // The new text goes where the old text was found; a memo with no text gets a Text
            // attribute.
            if (src.element)
                src.element->SetText(text);
            else
                n->SetAttribute(src.attribute.isEmpty() ? QStringLiteral("Text") : src.attribute,
                                text);
        }
        PutText(n, "Font.Name", s.font.family, o.font.family);
        if (!Same(s.font.sizePt, o.font.sizePt)) {
            // Font.Size is kept when the file has it. Otherwise the size is written as a negative
            // Font.Height in pixels, so 10 pt gives -qRound(13.33) = -13.
            if (n->HasAttribute(QStringLiteral("Font.Size")))
                PutNumber(n, "Font.Size", s.font.sizePt, o.font.sizePt);
            else
                n->SetAttribute(QStringLiteral("Font.Height"),
                                QString::number(-qRound(o.font.sizePt * 96.0 / 72.0)));
        }
        // The style is rebuilt from the four flags on both sides, so any other bits in a numeric
        // Font.Style play no part in the comparison.
        const int style = (o.font.bold ? 1 : 0) | (o.font.italic ? 2 : 0)
                          | (o.font.underline ? 4 : 0) | (o.font.strikeOut ? 8 : 0);
        const int storedStyle = (s.font.bold ? 1 : 0) | (s.font.italic ? 2 : 0)
                                | (s.font.underline ? 4 : 0) | (s.font.strikeOut ? 8 : 0);
        PutBits(n, "Font.Style", storedStyle, style, FontStyleNames);
        PutColor(n, "Font.Color", s.font.color, o.font.color);
        PutEnum(n, "HAlign", int(s.hAlign), int(o.hAlign), HAlignNames);
        PutEnum(n, "VAlign", int(s.vAlign), int(o.vAlign), VAlignNames);
        PutBool(n, "WordWrap", s.wordWrap, o.wordWrap);
        // StretchMode is written when stretching is turned on or off, or when it stays on and the
        // band mode changes; while stretching is off, a change to stretchToBand alone is ignored.
        if (s.stretch != o.stretch || (o.stretch && s.stretchToBand != o.stretchToBand))
            n->SetAttribute(QStringLiteral("StretchMode"),
                            !o.stretch           ? QStringLiteral("smDontStretch")
                            : o.stretchToBand ? QStringLiteral("smMaxHeight")
                                              : QStringLiteral("smActualHeight"));
        PutBool(n, "HideZeros", s.hideZeros, o.hideZeros);
        PutBool(n, "AllowExpressions", s.allowExpressions, o.allowExpressions);
        PutEnum(n, "DisplayFormat.Kind", int(s.format.kind), int(o.format.kind), KindNames);
        PutText(n, "DisplayFormat.FormatStr", s.format.formatStr, o.format.formatStr);
        PutText(n, "DisplayFormat.DecimalSeparator", s.format.decimalSeparator,
                o.format.decimalSeparator);
    }
    // Unknown objects get only name and geometry; every known kind also takes frame and fill.
    if (o.kind != TObjectKind::Unknown) {
        PutBits(n, "Frame.Typ", s.frame.sides, o.frame.sides, FrameNames);
        PutNumber(n, "Frame.Width", s.frame.width, o.frame.width);
        PutColor(n, "Frame.Color", s.frame.color, o.frame.color);
        PutColor(n, FillName(n), s.fill, o.fill);
    }
    if (o.kind == TObjectKind::Shape)
        PutEnum(n, "Shape", s.shape, o.shape, ShapeNames);
    if (o.kind == TObjectKind::Line)
        PutBool(n, "Diagonal", s.diagonal, o.diagonal);
    if (o.kind == TObjectKind::Picture) {
        PutBool(n, "KeepAspectRatio", s.keepAspectRatio, o.keepAspectRatio);
        PutBool(n, "Stretched", s.stretchPicture, o.stretchPicture);
        // Written under the first of PictureDataNames already present as an attribute, else under
        // Picture.PropData; a removed picture removes that attribute.
        if (s.picture != o.picture) {
            const char* name = "Picture.PropData";
            for (const char* candidate : PictureDataNames) {
                if (n->HasAttribute(QLatin1String(candidate))) {
                    name = candidate;
                    break;
                }
            }
            if (o.picture.isNull())
                n->RemoveAttribute(QLatin1String(name));
            else
                n->SetAttribute(QLatin1String(name), PictureHex(o.picture));
        }
    }
}

// ---- bands -------------------------------------------------------------------------------

const QHash<QString, TBandKind>& BandKinds()
{
    // Keys are lowercased element names; both users lowercase the name before the lookup.
    static const QHash<QString, TBandKind> kinds = {
        {QStringLiteral("tfrxreporttitle"), TBandKind::ReportTitle},
        {QStringLiteral("tfrxreportsummary"), TBandKind::ReportSummary},
        {QStringLiteral("tfrxpageheader"), TBandKind::PageHeader},
        {QStringLiteral("tfrxpagefooter"), TBandKind::PageFooter},
        {QStringLiteral("tfrxcolumnheader"), TBandKind::ColumnHeader},
        {QStringLiteral("tfrxcolumnfooter"), TBandKind::ColumnFooter},
        {QStringLiteral("tfrxmasterdata"), TBandKind::MasterData},
        {QStringLiteral("tfrxdetaildata"), TBandKind::DetailData},
        {QStringLiteral("tfrxsubdetaildata"), TBandKind::SubdetailData},
        {QStringLiteral("tfrxgroupheader"), TBandKind::GroupHeader},
        {QStringLiteral("tfrxgroupfooter"), TBandKind::GroupFooter},
        {QStringLiteral("tfrxheader"), TBandKind::Header},
        {QStringLiteral("tfrxfooter"), TBandKind::Footer},
        {QStringLiteral("tfrxchild"), TBandKind::Child},
        // Bands the engine does not print, kept as bands so their objects are not taken for
        // objects lying on the page.
        {QStringLiteral("tfrxoverlay"), TBandKind::Unknown},
        {QStringLiteral("tfrxnullband"), TBandKind::Unknown},
        {QStringLiteral("tfrxdataband4"), TBandKind::Unknown},
        {QStringLiteral("tfrxdataband5"), TBandKind::Unknown},
        {QStringLiteral("tfrxdataband6"), TBandKind::Unknown},
        {QStringLiteral("tfrxverticalband"), TBandKind::Unknown}};
    return kinds;
}

QString BandClass(TBandKind kind)
{
    // The spelling for new band elements; kinds not listed, Unknown among them, give TfrxNullBand.
    static const QHash<TBandKind, QString> spelled = {
        {TBandKind::ReportTitle, QStringLiteral("TfrxReportTitle")},
        {TBandKind::ReportSummary, QStringLiteral("TfrxReportSummary")},
        {TBandKind::PageHeader, QStringLiteral("TfrxPageHeader")},
        {TBandKind::PageFooter, QStringLiteral("TfrxPageFooter")},
        {TBandKind::ColumnHeader, QStringLiteral("TfrxColumnHeader")},
        {TBandKind::ColumnFooter, QStringLiteral("TfrxColumnFooter")},
        {TBandKind::MasterData, QStringLiteral("TfrxMasterData")},
        {TBandKind::DetailData, QStringLiteral("TfrxDetailData")},
        {TBandKind::SubdetailData, QStringLiteral("TfrxSubdetailData")},
        {TBandKind::GroupHeader, QStringLiteral("TfrxGroupHeader")},
        {TBandKind::GroupFooter, QStringLiteral("TfrxGroupFooter")},
        {TBandKind::Header, QStringLiteral("TfrxHeader")},
        {TBandKind::Footer, QStringLiteral("TfrxFooter")},
        {TBandKind::Child, QStringLiteral("TfrxChild")}};
    return spelled.value(kind, QStringLiteral("TfrxNullBand"));
}

bool IsBandElement(const QString& name)
{
    // Any name in BandKinds counts, including those mapped to Unknown.
    return BandKinds().contains(name.toLower());
}

const char* DataSetAttribute(const TFr3Node* n)
{
    // DataSetName is preferred when present, else DataSet; reading and writing make the same
    // choice.
    return n->HasAttribute(QStringLiteral("DataSetName")) ? "DataSetName" : "DataSet";
}

TReportBand ReadBand(TFr3Node* n)
{
    TReportBand b;
    b.node = n;
    b.className = n->Name();
    // A class not in BandKinds reads as Unknown.
    b.kind = BandKinds().value(b.className.toLower(), TBandKind::Unknown);
    b.name = n->Attribute(QStringLiteral("Name"));
    b.top = Number(n, "Top", 0);
    b.height = Number(n, "Height", 0);
    b.dataSet = n->Attribute(QLatin1String(DataSetAttribute(n)));
    // RowCount is read as a number and cut to an integer.
    b.rowCount = int(Number(n, "RowCount", 0));
    b.condition = n->Attribute(QStringLiteral("Condition"));
    b.startNewPage = Bool(n, "StartNewPage", false);
    b.keepTogether = Bool(n, "KeepTogether", false);
    b.reprintOnNewPage = Bool(n, "ReprintOnNewPage", false);
    b.printOnFirstPage = Bool(n, "PrintOnFirstPage", true);
    b.printOnLastPage = Bool(n, "PrintOnLastPage", true);
    b.stretch = Bool(n, "Stretched", false);
    // Only the name is kept here; LinkBands turns it into an index.
    b.childName = n->Attribute(QStringLiteral("Child")).trimmed();
    return b;
}

void WriteBand(const TReportBand& b, TFr3Node* n)
{
    // As in WriteObject, each value is compared with a fresh read; the Child link is left to Save.
    const TReportBand s = ReadBand(n);
    PutText(n, "Name", s.name, b.name);
    PutNumber(n, "Top", s.top, b.top);
    PutNumber(n, "Height", s.height, b.height);
    PutText(n, DataSetAttribute(n), s.dataSet, b.dataSet);
    PutNumber(n, "RowCount", s.rowCount, b.rowCount);
    PutText(n, "Condition", s.condition, b.condition);
    PutBool(n, "StartNewPage", s.startNewPage, b.startNewPage);
    PutBool(n, "KeepTogether", s.keepTogether, b.keepTogether);
    PutBool(n, "ReprintOnNewPage", s.reprintOnNewPage, b.reprintOnNewPage);
    PutBool(n, "PrintOnFirstPage", s.printOnFirstPage, b.printOnFirstPage);
    PutBool(n, "PrintOnLastPage", s.printOnLastPage, b.printOnLastPage);
    PutBool(n, "Stretched", s.stretch, b.stretch);
}

// ---- pages -------------------------------------------------------------------------------

TReportPage ReadPage(TFr3Node* n)
{
    // Paper size and margins fall back to the model's defaults when absent.
    TReportPage p;
    p.node = n;
    p.name = n->Attribute(QStringLiteral("Name"));
    p.paperWidthMm = Number(n, "PaperWidth", p.paperWidthMm);
    p.paperHeightMm = Number(n, "PaperHeight", p.paperHeightMm);
    // Only poLandscape, in any case, reads as landscape; any other text, or none, is portrait.
    p.landscape = n->Attribute(QStringLiteral("Orientation")).trimmed().compare(
                      QLatin1String("poLandscape"), Qt::CaseInsensitive)
                  == 0;
    p.leftMarginMm = Number(n, "LeftMargin", p.leftMarginMm);
    p.rightMarginMm = Number(n, "RightMargin", p.rightMarginMm);
    p.topMarginMm = Number(n, "TopMargin", p.topMarginMm);
    p.bottomMarginMm = Number(n, "BottomMargin", p.bottomMarginMm);
    return p;
}

void WritePage(const TReportPage& p, TFr3Node* n)
{
    const TReportPage s = ReadPage(n);
    PutText(n, "Name", s.name, p.name);
    PutNumber(n, "PaperWidth", s.paperWidthMm, p.paperWidthMm);
    PutNumber(n, "PaperHeight", s.paperHeightMm, p.paperHeightMm);
    // Orientation is written only when it changes, and then always as poLandscape or poPortrait.
    if (s.landscape != p.landscape)
        n->SetAttribute(QStringLiteral("Orientation"), p.landscape ? QStringLiteral("poLandscape")
                                                                   : QStringLiteral("poPortrait"));
    PutNumber(n, "LeftMargin", s.leftMarginMm, p.leftMarginMm);
    PutNumber(n, "RightMargin", s.rightMarginMm, p.rightMarginMm);
    PutNumber(n, "TopMargin", s.topMarginMm, p.topMarginMm);
    PutNumber(n, "BottomMargin", s.bottomMarginMm, p.bottomMarginMm);
}

// The document behind a default-constructed template: one page of 210 by 297 mm with 10 mm margins
// and no bands.
const char EmptyTemplate[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<TfrxReport Version=\"3.0\">\r\n"
    "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\""
    " LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\"/>\r\n"
    "</TfrxReport>\r\n";

void ReadVariables(const TFr3Node* root, std::vector<std::pair<QString, QString>>& out)
{
    // Without a Variables element `out` is left as it was; found variables are appended and never
    // replace what is already there.
    const TFr3Node* vars = root->FirstElement(QStringLiteral("Variables"));
    if (!vars)
        return;
    for (const TFr3Node* item : vars->Elements()) {
        const QString name = item->Attribute(QStringLiteral("Name"));
        // A name starting with a blank is a category heading, not a variable.
        if (name.trimmed().isEmpty() || name.startsWith(QLatin1Char(' ')))
            continue;
        // An item without a Value attribute is skipped, while one with an empty Value is kept.
        if (!item->HasAttribute(QStringLiteral("Value")))
            continue;
        out.emplace_back(name, item->Attribute(QStringLiteral("Value")));
    }
}

} // namespace

bool IsDataBand(TBandKind kind)
{
    // Only these three kinds count as data bands for header, footer and group matching in
    // LinkBands.
    return kind == TBandKind::MasterData || kind == TBandKind::DetailData
           || kind == TBandKind::SubdetailData;
}

// Links the bands of one page by index into `bands`, with -1 meaning none. Links come from
// position, so the vector must already be sorted by Top, as Load does.
void LinkBands(std::vector<TReportBand>& bands)
{
    const int count = int(bands.size());
    for (TReportBand& b : bands) {
        // All links are reset first, so calling this again after an edit does not pile up stale
        // groups or details.
        b.dataBand = b.master = b.groupFooter = b.groupHeader = b.header = b.footer = b.child = -1;
        b.groups.clear();
        b.details.clear();
    }
    // The first data band below `from`, or -1.
    auto nextData = [&](int from) {
        for (int j = from + 1; j < count; ++j) {
            if (IsDataBand(bands[size_t(j)].kind))
                return j;
        }
        return -1;
    };
    // The nearest band above `from` whose kind passes `accept`, or -1.
    auto previous = [&](int from, auto accept) {
        for (int j = from - 1; j >= 0; --j) {
            if (accept(bands[size_t(j)].kind))
                return j;
        }
        return -1;
    };
    // For each data band, how many of its groups already have a footer.
    std::vector<int> pairedFooters(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        TReportBand& b = bands[size_t(i)];
        switch (b.kind) {
        case TBandKind::Header:
            b.dataBand = nextData(i);
            // A header belongs to the next data band down, which keeps only the first header that
            // claims it.
            if (b.dataBand >= 0 && bands[size_t(b.dataBand)].header < 0)
                bands[size_t(b.dataBand)].header = i;
            break;
        case TBandKind::Footer:
            // A footer belongs to the nearest data band above, which keeps only the topmost footer
            // that claims it.
            b.dataBand = previous(i, IsDataBand);
            if (b.dataBand >= 0 && bands[size_t(b.dataBand)].footer < 0)
                bands[size_t(b.dataBand)].footer = i;
            break;
        case TBandKind::GroupHeader:
            b.dataBand = nextData(i);
            // Group headers are added from top to bottom, so the outermost group comes first in
            // `groups`.
            if (b.dataBand >= 0)
                bands[size_t(b.dataBand)].groups.push_back(i);
            break;
        case TBandKind::GroupFooter:
            // The nearest data band above that still has a group without its footer; its
            // innermost open group takes this footer.
            for (int j = i - 1; j >= 0; --j) {
                // Example: data band D has groups [G1, G2]. The first group footer below D takes
                // G2, the last in the list, and the second takes G1. A footer that finds no open
                // group keeps all its links at -1.
                TReportBand& d = bands[size_t(j)];
                if (!IsDataBand(d.kind) || pairedFooters[size_t(j)] >= int(d.groups.size()))
                    continue;
                const int header = d.groups[d.groups.size() - 1 - size_t(pairedFooters[size_t(j)])];
                ++pairedFooters[size_t(j)];
                b.dataBand = j;
                b.groupHeader = header;
                bands[size_t(header)].groupFooter = i;
                break;
            }
            break;
        case TBandKind::DetailData:
            // A detail band's master is the nearest master data band above; a subdetail band's
            // master is the nearest detail band above.
            b.master = previous(i, [](TBandKind k) { return k == TBandKind::MasterData; });
            break;
        case TBandKind::SubdetailData:
            b.master = previous(i, [](TBandKind k) { return k == TBandKind::DetailData; });
            break;
        default:
            break;
        }
        // The master lists its details in page order.
        if (b.master >= 0)
            bands[size_t(b.master)].details.push_back(i);
    }
    for (int i = 0; i < count; ++i) {
        TReportBand& b = bands[size_t(i)];
        const QString& childName = b.childName;
        if (childName.isEmpty())
            continue;
        // The first Child band other than the band itself whose name matches, ignoring case; a
        // name that matches none leaves child at -1.
        for (int j = 0; j < count; ++j) {
            if (j != i && bands[size_t(j)].kind == TBandKind::Child
                && bands[size_t(j)].name.compare(childName, Qt::CaseInsensitive) == 0) {
                b.child = j;
                break;
            }
        }
    }
}

// Builds from EmptyTemplate through Load, so a new template already has one page.
TReportTemplate::TReportTemplate() : TReportTemplate(Load(QByteArray(EmptyTemplate)))
{
}

TReportTemplate::TReportTemplate(std::unique_ptr<TFr3Document> document)
    : m_document(std::move(document))
{
}

// Defined here, where TFr3Document is a complete type, as std::unique_ptr needs one to destroy it.
TReportTemplate::~TReportTemplate() = default;
TReportTemplate::TReportTemplate(TReportTemplate&&) noexcept = default;
TReportTemplate& TReportTemplate::operator=(TReportTemplate&&) noexcept = default;

TFr3Document& TReportTemplate::Document()
{
    return *m_document;
}

TReportTemplate TReportTemplate::Load(const QByteArray& bytes)
{
    // Empty or whitespace-only bytes are refused before parsing.
    if (bytes.trimmed().isEmpty())
        throw EError(QStringLiteral("报表模板无法读取: 文件是空的"));
    TFr3Document doc = TFr3Document::Parse(bytes);
    TFr3Node* root = doc.Root();
    // The root must be TfrxReport, in any case; otherwise the error names the root that was found.
    if (!root || root->Name().compare(QLatin1String("TfrxReport"), Qt::CaseInsensitive) != 0)
        throw EError(QStringLiteral("报表模板无法读取: 根元素是 %1，不是 TfrxReport")
                         .arg(root ? root->Name() : QString()));

    // The document moves into the template before anything is read, so the node pointers stored in
    // the model refer to the tree the template owns.
    TReportTemplate t(std::make_unique<TFr3Document>(std::move(doc)));
    // Memo.UTF8 decoding during the reads below depends on this scope.
    const TDocumentEncodingScope encoding(t.Document().Encoding());
    // Only TfrxReportPage children are read; other elements under the root, Variables among them,
    // stay in the tree untouched.
    for (TFr3Node* pageNode : root->Elements()) {
        if (pageNode->Name().compare(QLatin1String("TfrxReportPage"), Qt::CaseInsensitive) != 0)
            continue;
        TReportPage page = ReadPage(pageNode);
        for (TFr3Node* child : pageNode->Elements()) {
            if (!IsBandElement(child->Name())) {
                // An object lying on the page outside any band: kept, not printed.
                ++t.unknownObjects;
                continue;
            }
            TReportBand band = ReadBand(child);
            for (TFr3Node* objectNode : child->Elements()) {
                if (objectNode->Name().contains(QLatin1Char('.')))
                    continue; // a property written as an element, not an object
                TReportObject object = ReadObject(objectNode);
                // Unknown objects are counted but still kept in their band, so Save leaves their
                // elements in place.
                if (object.kind == TObjectKind::Unknown)
                    ++t.unknownObjects;
                band.objects.push_back(std::move(object));
            }
            page.bands.push_back(std::move(band));
        }
        // stable_sort keeps document order for bands with the same Top, and LinkBands depends on
        // this order.
        std::stable_sort(page.bands.begin(), page.bands.end(),
                         [](const TReportBand& a, const TReportBand& b) { return a.top < b.top; });
        LinkBands(page.bands);
        t.pages.push_back(std::move(page));
    }
    // A template whose root holds no page is refused.
    if (t.pages.empty())
        throw EError(QStringLiteral("报表模板无法读取: 模板中没有报表页"));
    ReadVariables(root, t.variables);
    return t;
}

void TReportTemplate::Detach(TFr3Node* node)
{
    // A node without a parent is left as it is.
    TFr3Node* parent = node->Parent();
    if (!parent)
        return;
    // The indentation in front of the element goes with it, so deleting leaves no blank lines.
    const int index = parent->IndexOf(node);
    // The whitespace before the node is removed only when the node is not its parent's last child.
    if (index > 0) {
        TFr3Node* before = parent->Children()[size_t(index - 1)].get();
        if (before->Type() == TFr3Node::TType::Text && before->Text().trimmed().isEmpty()
            && (index + 1 < int(parent->Children().size())))
            parent->RemoveChild(before);
    }
    // The removed element is kept alive in m_detached, so model pointers to it stay valid and
    // Adopt can put it back after an undo.
    m_detached.push_back(parent->RemoveChild(node));
}

// Puts `node` under `parent` when it is elsewhere: a band or an object the designer moved, or
// one brought back by an undo after its element had been detached. It goes before `before` (an
// element already in place) so the document keeps the model's order, or last.
static void Adopt(TFr3Node* parent, TFr3Node* node, TFr3Node* before,
                  std::vector<std::unique_ptr<TFr3Node>>& detached)
{
    // A node already under `parent` is left where it is, whatever its position among its siblings.
    if (node->Parent() == parent)
        return;
    std::unique_ptr<TFr3Node> owned;
    // The node is taken from its current parent, or from the detached list when it has no parent;
    // a node found in neither is not touched.
    if (node->Parent()) {
        owned = node->Parent()->RemoveChild(node);
    } else {
        for (auto it = detached.begin(); it != detached.end(); ++it) {
            if (it->get() == node) {
                owned = std::move(*it);
                detached.erase(it);
                break;
            }
        }
    }
    if (!owned)
        return;
    // A `before` that is not under `parent` means the node is appended.
    const int at = before ? parent->IndexOf(before) : -1;
    if (at < 0) {
        parent->AddElement(std::move(owned));
        return;
    }
    // Lined up like the element it goes before.
    const TFr3Node* lead = at > 0 ? parent->Children()[size_t(at - 1)].get() : nullptr;
    // Example: with children [indent, X] and the node inserted before X, the result is [indent,
    // node, copy of indent, X], so X keeps its indentation.
    const bool indented = lead && lead->Type() == TFr3Node::TType::Text
                          && lead->Text().trimmed().isEmpty();
    parent->InsertChild(at, std::move(owned));
    if (indented)
        parent->InsertChild(at + 1, TFr3Node::NewText(lead->Text()));
}

// The first element after position `from` of `items` that already sits under `parent`.
template <typename T>
static TFr3Node* NextInPlace(const std::vector<T>& items, size_t from, const TFr3Node* parent)
{
    // Items with no node, or under another parent, are skipped.
    for (size_t i = from + 1; i < items.size(); ++i) {
        if (items[i].node && items[i].node->Parent() == parent)
            return items[i].node;
    }
    return nullptr;
}

QByteArray TReportTemplate::Save()
{
    // Memo.UTF8 reads inside WriteObject use the document's encoding through this scope.
    const TDocumentEncodingScope encoding(m_document->Encoding());
    TFr3Node* root = m_document->Root();
    for (TReportPage& page : pages) {
        // A new page gets an element appended to the root, carrying its name; WritePage writes the
        // rest.
        if (!page.node) {
            page.node = root->AddElement(TFr3Node::NewElement(QStringLiteral("TfrxReportPage")));
            page.node->SetAttribute(QStringLiteral("Name"), page.name);
        }
        WritePage(page, page.node);

        // Bands and objects the model no longer holds leave the document; those it holds are
        // put where the model has them.
        QSet<const TFr3Node*> held;
        // The set spans the whole page, so an object moved to another band is not detached from
        // its old band; Adopt moves it below.
        for (const TReportBand& band : page.bands) {
            held.insert(band.node);
            for (const TReportObject& object : band.objects)
                held.insert(object.node);
        }
        // Only band elements are considered; an object lying on the page outside any band stays.
        for (TFr3Node* child : page.node->Elements()) {
            if (IsBandElement(child->Name()) && !held.contains(child))
                Detach(child);
        }
        for (size_t b = 0; b < page.bands.size(); ++b) {
            TReportBand& band = page.bands[b];
            if (band.node) {
                // An existing band is moved or restored in front of the next band that is already
                // in place, so moved bands follow the model's order.
                Adopt(page.node, band.node, NextInPlace(page.bands, b, page.node), m_detached);
                for (TFr3Node* child : band.node->Elements()) {
                    // Property elements, whose names hold a point, are never detached.
                    if (!child->Name().contains(QLatin1Char('.')) && !held.contains(child))
                        Detach(child);
                }
            }
        }

        for (TReportBand& band : page.bands) {
            if (!band.node) {
                // A new band is appended with its own class name or, when it has none, the class
                // for its kind.
                band.node = page.node->AddElement(TFr3Node::NewElement(
                    band.className.isEmpty() ? BandClass(band.kind) : band.className));
                band.node->SetAttribute(QStringLiteral("Name"), band.name);
            }
            WriteBand(band, band.node);
            for (size_t i = 0; i < band.objects.size(); ++i) {
                TReportObject& object = band.objects[i];
                // An existing object is moved into this band when it sits elsewhere or was
                // detached.
                if (object.node)
                    Adopt(band.node, object.node, NextInPlace(band.objects, i, band.node),
                          m_detached);
                // Tested again because a model object may have no node at all.
                if (!object.node) {
                    const QString cls =
                        object.className.isEmpty() ? ObjectClass(object.kind) : object.className;
                    object.node = band.node->AddElement(TFr3Node::NewElement(cls));
                    object.node->SetAttribute(QStringLiteral("Name"), object.name);
                    if (object.kind == TObjectKind::Memo) {
                        // Readers elsewhere assume their own default font; say which one.
                        object.node->SetAttribute(QStringLiteral("Font.Name"), object.font.family);
                        // Font.Height is the size as negative pixels, so 10 pt gives -13;
                        // WriteObject then compares against these values and leaves them alone.
                        object.node->SetAttribute(
                            QStringLiteral("Font.Height"),
                            QString::number(-qRound(object.font.sizePt * 96.0 / 72.0)));
                    }
                }
                WriteObject(object, object.node);
            }
        }
        // A child link set in the model is written by the child band's name.
        for (const TReportBand& band : page.bands) {
            // The wanted name comes from the child index; an index outside the bands means no
            // child.
            const QString stored = band.node->Attribute(QStringLiteral("Child"));
            const QString wanted = band.child >= 0 && band.child < int(page.bands.size())
                                       ? page.bands[size_t(band.child)].name
                                       : QString();
            // A stored name equal to the wanted one, ignoring case and surrounding blanks, is left
            // alone.
            if (stored.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
                continue;
            bool storedResolves = false;
            for (const TReportBand& other : page.bands) {
                if (other.kind == TBandKind::Child
                    && other.name.compare(stored.trimmed(), Qt::CaseInsensitive) == 0)
                    storedResolves = true;
            }
            // A stored name that matches no band was not understood; leave it as written.
            if (wanted.isEmpty() && !storedResolves)
                continue;
            // Removed only when the model has no child and the stored name did name a Child band;
            // otherwise the wanted name is written.
            if (wanted.isEmpty())
                band.node->RemoveAttribute(QStringLiteral("Child"));
            else
                band.node->SetAttribute(QStringLiteral("Child"), wanted);
        }
    }
    // The whole tree is serialized, including every element and attribute the model never read.
    return m_document->Serialize();
}
