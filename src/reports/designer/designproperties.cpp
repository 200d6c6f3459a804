/*
 * Builds the designer's single property table. Each TPropertyDesc row pairs a key, a caption and
 * an inspector group with predicates that decide which objects and bands show the row. It also
 * holds getter and setter function pointers that read and write one model field through QVariant.
 * MakeTable fills the rows once, DesignProperties keeps them in a function-local static, and
 * FindDesignProperty looks a row up by key. Most setters trim, bound or replace their input before
 * storing it, and rows that do not apply to objects or to bands leave those function pointers
 * null.
 */
#include "reports/designer/designproperties.h"

#include <QColor>
#include <cstring>

// Each row reads and writes one value of the model; the inspector and the set-property command
// know nothing else about the properties.

namespace {

// Every object kind except Unknown gets the rows meant for all objects.
bool AnyObject(const TReportObject& o) { return o.kind != TObjectKind::Unknown; }
bool MemoOnly(const TReportObject& o) { return o.kind == TObjectKind::Memo; }
bool Framed(const TReportObject& o)
{
    // The kinds that have frame sides and a fill colour.
    return o.kind == TObjectKind::Memo || o.kind == TObjectKind::Shape
           || o.kind == TObjectKind::Picture;
}
bool ShapeOnly(const TReportObject& o) { return o.kind == TObjectKind::Shape; }
bool LineOnly(const TReportObject& o) { return o.kind == TObjectKind::Line; }
bool PictureOnly(const TReportObject& o) { return o.kind == TObjectKind::Picture; }

// Rows shared by all bands, such as the name and height.
bool AnyBand(const TReportBand&) { return true; }
bool DataBand(const TReportBand& b) { return IsDataBand(b.kind); }
bool GroupHeaderBand(const TReportBand& b) { return b.kind == TBandKind::GroupHeader; }
// Only these band kinds show the reprint-on-new-page row.
bool Reprinted(const TReportBand& b)
{
    return b.kind == TBandKind::GroupHeader || b.kind == TBandKind::Header;
}
bool PageBand(const TReportBand& b)
{
    return b.kind == TBandKind::PageHeader || b.kind == TBandKind::PageFooter;
}
// Data, group, summary, header and footer bands can force a page break; page and title bands
// cannot.
bool NewPageBand(const TReportBand& b)
{
    return IsDataBand(b.kind) || b.kind == TBandKind::GroupHeader
           || b.kind == TBandKind::GroupFooter || b.kind == TBandKind::ReportSummary
           || b.kind == TBandKind::Header || b.kind == TBandKind::Footer;
}
bool KeptTogether(const TReportBand& b)
{
    return IsDataBand(b.kind) || b.kind == TBandKind::GroupHeader;
}

// Frame sides as four rows that share one bit set.
template <int Side>
QVariant GetSide(const TReportObject& o) { return bool(o.frame.sides & Side); }
// Side is one bit of frame.sides: setting ORs it in and clearing masks it out, so the other sides
// keep their values.
template <int Side>
void SetSide(TReportObject& o, const QVariant& v)
{
    o.frame.sides = v.toBool() ? (o.frame.sides | Side) : (o.frame.sides & ~Side);
}

// Folds the two stretch flags into one choice index: 0 means no stretch, 1 stretch, 2 stretch to
// the band. stretchToBand set without stretch reads as 0.
int StretchChoice(const TReportObject& o) { return !o.stretch ? 0 : o.stretchToBand ? 2 : 1; }

std::vector<TPropertyDesc> MakeTable()
{
    // Group headings for the rows below; a row's group string selects its inspector heading.
    const QString general = QStringLiteral("常规");
    const QString place = QStringLiteral("位置");
    const QString text = QStringLiteral("文本");
    const QString font = QStringLiteral("字体");
    const QString frame = QStringLiteral("边框与填充");
    const QString format = QStringLiteral("显示格式");
    const QString band = QStringLiteral("波段");
    using T = TPropertyType;
    std::vector<TPropertyDesc> t;
    // Rows keep their insertion order, which is the order DesignProperties returns them in.
    auto add = [&t](TPropertyDesc d) { t.push_back(std::move(d)); };

    // Rows for objects and bands alike.
    add({"Name", QStringLiteral("名称"), general, T::Text, {}, AnyObject, AnyBand,
         [](const TReportObject& o) -> QVariant { return o.name; },
         [](TReportObject& o, const QVariant& v) { o.name = v.toString().trimmed(); },
         [](const TReportBand& b) -> QVariant { return b.name; },
         [](TReportBand& b, const QVariant& v) { b.name = v.toString().trimmed(); }});

    // Objects: where they are.
    add({"Left", QStringLiteral("左"), place, T::Length, {}, AnyObject, nullptr,
         [](const TReportObject& o) -> QVariant { return o.left; },
         [](TReportObject& o, const QVariant& v) { o.left = v.toDouble(); }});
    add({"Top", QStringLiteral("上"), place, T::Length, {}, AnyObject, nullptr,
         [](const TReportObject& o) -> QVariant { return o.top; },
         [](TReportObject& o, const QVariant& v) { o.top = v.toDouble(); }});
    // Width and height are clamped at 0, while left and top may be negative.
    add({"Width", QStringLiteral("宽"), place, T::Length, {}, AnyObject, nullptr,
         [](const TReportObject& o) -> QVariant { return o.width; },
         [](TReportObject& o, const QVariant& v) { o.width = std::max(0.0, v.toDouble()); }});
    // Height is the one length row shared by objects and bands, so it fills both pairs of
    // accessors.
    add({"Height", QStringLiteral("高"), place, T::Length, {}, AnyObject, AnyBand,
         [](const TReportObject& o) -> QVariant { return o.height; },
         [](TReportObject& o, const QVariant& v) { o.height = std::max(0.0, v.toDouble()); },
         [](const TReportBand& b) -> QVariant { return b.height; },
         [](TReportBand& b, const QVariant& v) { b.height = std::max(0.0, v.toDouble()); }});

    // Text objects.
    add({"Text", QStringLiteral("内容"), text, T::Memo, {}, MemoOnly, nullptr,
         [](const TReportObject& o) -> QVariant { return o.text; },
         [](TReportObject& o, const QVariant& v) { o.text = v.toString(); }});
    // Choice rows store an index, and the setter bounds it to the number of choices so any int
    // gives a valid enum value; for example, 7 becomes 3.
    add({"HAlign", QStringLiteral("水平对齐"), text, T::Choice,
         {QStringLiteral("左对齐"), QStringLiteral("右对齐"), QStringLiteral("居中"),
          QStringLiteral("两端对齐")},
         MemoOnly, nullptr, [](const TReportObject& o) -> QVariant { return int(o.hAlign); },
         [](TReportObject& o, const QVariant& v) { o.hAlign = THAlign(qBound(0, v.toInt(), 3)); }});
    add({"VAlign", QStringLiteral("垂直对齐"), text, T::Choice,
         {QStringLiteral("顶端"), QStringLiteral("居中"), QStringLiteral("底端")}, MemoOnly,
         nullptr, [](const TReportObject& o) -> QVariant { return int(o.vAlign); },
         [](TReportObject& o, const QVariant& v) { o.vAlign = TVAlign(qBound(0, v.toInt(), 2)); }});
    add({"WordWrap", QStringLiteral("自动换行"), text, T::Bool, {}, MemoOnly, nullptr,
         [](const TReportObject& o) -> QVariant { return o.wordWrap; },
         [](TReportObject& o, const QVariant& v) { o.wordWrap = v.toBool(); }});
    // Writing 2 sets both flags, 1 sets only stretch, and 0 clears both, so StretchChoice reads
    // back the same index.
    add({"StretchMode", QStringLiteral("随文字增高"), text, T::Choice,
         {QStringLiteral("不增高"), QStringLiteral("随文字增高"), QStringLiteral("增高到波段底")},
         MemoOnly, nullptr, [](const TReportObject& o) -> QVariant { return StretchChoice(o); },
         [](TReportObject& o, const QVariant& v) {
             const int c = qBound(0, v.toInt(), 2);
             o.stretch = c > 0;
             o.stretchToBand = c == 2;
         }});

    add({"Font.Name", QStringLiteral("字体"), font, T::FontFamily, {}, MemoOnly, nullptr,
         [](const TReportObject& o) -> QVariant { return o.font.family; },
         [](TReportObject& o, const QVariant& v) {
             // A blank family is ignored, so the previous family stays instead of being cleared.
             if (!v.toString().trimmed().isEmpty())
                 o.font.family = v.toString().trimmed();
         }});
    add({"Font.Size", QStringLiteral("字号"), font, T::Number, {}, MemoOnly, nullptr,
         [](const TReportObject& o) -> QVariant { return o.font.sizePt; },
         [](TReportObject& o, const QVariant& v) { o.font.sizePt = qBound(1.0, v.toDouble(), 400.0); }});
    add({"Font.Bold", QStringLiteral("粗体"), font, T::Bool, {}, MemoOnly, nullptr,
         [](const TReportObject& o) -> QVariant { return o.font.bold; },
         [](TReportObject& o, const QVariant& v) { o.font.bold = v.toBool(); }});
    add({"Font.Italic", QStringLiteral("斜体"), font, T::Bool, {}, MemoOnly, nullptr,
         [](const TReportObject& o) -> QVariant { return o.font.italic; },
         [](TReportObject& o, const QVariant& v) { o.font.italic = v.toBool(); }});
    add({"Font.Underline", QStringLiteral("下划线"), font, T::Bool, {}, MemoOnly, nullptr,
         [](const TReportObject& o) -> QVariant { return o.font.underline; },
         [](TReportObject& o, const QVariant& v) { o.font.underline = v.toBool(); }});
    add({"Font.StrikeOut", QStringLiteral("删除线"), font, T::Bool, {}, MemoOnly, nullptr,
         [](const TReportObject& o) -> QVariant { return o.font.strikeOut; },
         [](TReportObject& o, const QVariant& v) { o.font.strikeOut = v.toBool(); }});
    add({"Font.Color", QStringLiteral("文字颜色"), font, T::Color, {}, MemoOnly, nullptr,
         [](const TReportObject& o) -> QVariant { return o.font.color; },
         [](TReportObject& o, const QVariant& v) {
             const QColor c = v.value<QColor>();
             // An invalid colour, the "none" value, falls back to black, because text needs a
             // visible colour.
             o.font.color = c.isValid() ? c : QColor(Qt::black);
         }});

    add({"DisplayFormat.Kind", QStringLiteral("格式类别"), format, T::Choice,
         {QStringLiteral("文本"), QStringLiteral("数值"), QStringLiteral("日期时间"),
          QStringLiteral("逻辑")},
         MemoOnly, nullptr, [](const TReportObject& o) -> QVariant { return int(o.format.kind); },
         [](TReportObject& o, const QVariant& v) {
             o.format.kind = TDisplayFormat::Kind(qBound(0, v.toInt(), 3));
         }});
    add({"DisplayFormat.FormatStr", QStringLiteral("格式"), format, T::Text, {}, MemoOnly, nullptr,
         [](const TReportObject& o) -> QVariant { return o.format.formatStr; },
         [](TReportObject& o, const QVariant& v) { o.format.formatStr = v.toString(); }});
    // Keeps only the first character; an empty input stays empty.
    add({"DisplayFormat.DecimalSeparator", QStringLiteral("小数点"), format, T::Text, {}, MemoOnly,
         nullptr,
         [](const TReportObject& o) -> QVariant { return o.format.decimalSeparator; },
         [](TReportObject& o, const QVariant& v) { o.format.decimalSeparator = v.toString().left(1); }});
    add({"HideZeros", QStringLiteral("不显示零"), format, T::Bool, {}, MemoOnly, nullptr,
         [](const TReportObject& o) -> QVariant { return o.hideZeros; },
         [](TReportObject& o, const QVariant& v) { o.hideZeros = v.toBool(); }});

    // Four rows share frame.sides through the GetSide and SetSide templates, one bit each.
    add({"Frame.Left", QStringLiteral("左边线"), frame, T::Bool, {}, Framed, nullptr,
         GetSide<ftLeft>, SetSide<ftLeft>});
    add({"Frame.Top", QStringLiteral("上边线"), frame, T::Bool, {}, Framed, nullptr,
         GetSide<ftTop>, SetSide<ftTop>});
    add({"Frame.Right", QStringLiteral("右边线"), frame, T::Bool, {}, Framed, nullptr,
         GetSide<ftRight>, SetSide<ftRight>});
    add({"Frame.Bottom", QStringLiteral("下边线"), frame, T::Bool, {}, Framed, nullptr,
         GetSide<ftBottom>, SetSide<ftBottom>});
    // Width and colour apply to every known object kind, lines included, unlike the side rows. The
    // width is bounded to 0.1 to 50.
    add({"Frame.Width", QStringLiteral("线宽"), frame, T::Number, {}, AnyObject, nullptr,
         [](const TReportObject& o) -> QVariant { return o.frame.width; },
         [](TReportObject& o, const QVariant& v) { o.frame.width = qBound(0.1, v.toDouble(), 50.0); }});
    add({"Frame.Color", QStringLiteral("线条颜色"), frame, T::Color, {}, AnyObject, nullptr,
         [](const TReportObject& o) -> QVariant { return o.frame.color; },
         [](TReportObject& o, const QVariant& v) {
             const QColor c = v.value<QColor>();
             o.frame.color = c.isValid() ? c : QColor(Qt::black);
         }});
    // The fill colour is stored as given, so an invalid colour stays and stands for no fill.
    add({"Color", QStringLiteral("填充颜色"), frame, T::Color, {}, Framed, nullptr,
         [](const TReportObject& o) -> QVariant { return o.fill; },
         [](TReportObject& o, const QVariant& v) { o.fill = v.value<QColor>(); }});

    add({"Shape", QStringLiteral("形状"), general, T::Choice,
         {QStringLiteral("矩形"), QStringLiteral("圆角矩形"), QStringLiteral("椭圆"),
          QStringLiteral("三角形"), QStringLiteral("菱形")},
         ShapeOnly, nullptr, [](const TReportObject& o) -> QVariant { return o.shape; },
         [](TReportObject& o, const QVariant& v) { o.shape = qBound(0, v.toInt(), 4); }});
    add({"Diagonal", QStringLiteral("斜线"), general, T::Bool, {}, LineOnly, nullptr,
         [](const TReportObject& o) -> QVariant { return o.diagonal; },
         [](TReportObject& o, const QVariant& v) { o.diagonal = v.toBool(); }});
    add({"KeepAspectRatio", QStringLiteral("保持比例"), general, T::Bool, {}, PictureOnly, nullptr,
         [](const TReportObject& o) -> QVariant { return o.keepAspectRatio; },
         [](TReportObject& o, const QVariant& v) { o.keepAspectRatio = v.toBool(); }});
    add({"Stretched", QStringLiteral("缩放到框"), general, T::Bool, {}, PictureOnly, nullptr,
         [](const TReportObject& o) -> QVariant { return o.stretchPicture; },
         [](TReportObject& o, const QVariant& v) { o.stretchPicture = v.toBool(); }});

    // Bands.
    add({"DataSet", QStringLiteral("数据集"), band, T::DataSet, {}, nullptr, DataBand, nullptr,
         nullptr, [](const TReportBand& b) -> QVariant { return b.dataSet; },
         [](TReportBand& b, const QVariant& v) { b.dataSet = v.toString().trimmed(); }});
    add({"RowCount", QStringLiteral("无数据集时的行数"), band, T::Number, {}, nullptr, DataBand,
         nullptr, nullptr, [](const TReportBand& b) -> QVariant { return b.rowCount; },
         [](TReportBand& b, const QVariant& v) { b.rowCount = qBound(0, v.toInt(), 100000); }});
    add({"Condition", QStringLiteral("分组条件"), band, T::Expression, {}, nullptr,
         GroupHeaderBand, nullptr, nullptr,
         [](const TReportBand& b) -> QVariant { return b.condition; },
         [](TReportBand& b, const QVariant& v) { b.condition = v.toString().trimmed(); }});
    add({"StartNewPage", QStringLiteral("另起一页"), band, T::Bool, {}, nullptr, NewPageBand,
         nullptr, nullptr, [](const TReportBand& b) -> QVariant { return b.startNewPage; },
         [](TReportBand& b, const QVariant& v) { b.startNewPage = v.toBool(); }});
    add({"KeepTogether", QStringLiteral("保持在同一页"), band, T::Bool, {}, nullptr, KeptTogether,
         nullptr, nullptr, [](const TReportBand& b) -> QVariant { return b.keepTogether; },
         [](TReportBand& b, const QVariant& v) { b.keepTogether = v.toBool(); }});
    add({"ReprintOnNewPage", QStringLiteral("新页上重印"), band, T::Bool, {}, nullptr, Reprinted,
         nullptr, nullptr, [](const TReportBand& b) -> QVariant { return b.reprintOnNewPage; },
         [](TReportBand& b, const QVariant& v) { b.reprintOnNewPage = v.toBool(); }});
    add({"PrintOnFirstPage", QStringLiteral("首页打印"), band, T::Bool, {}, nullptr, PageBand,
         nullptr, nullptr, [](const TReportBand& b) -> QVariant { return b.printOnFirstPage; },
         [](TReportBand& b, const QVariant& v) { b.printOnFirstPage = v.toBool(); }});
    add({"PrintOnLastPage", QStringLiteral("末页打印"), band, T::Bool, {}, nullptr, PageBand,
         nullptr, nullptr, [](const TReportBand& b) -> QVariant { return b.printOnLastPage; },
         [](TReportBand& b, const QVariant& v) { b.printOnLastPage = v.toBool(); }});
    // Bands store this under the same attribute name as pictures; the row's key must be unique.
    add({"Band.Stretched", QStringLiteral("随内容增高"), band, T::Bool, {}, nullptr, AnyBand, nullptr,
         nullptr, [](const TReportBand& b) -> QVariant { return b.stretch; },
         [](TReportBand& b, const QVariant& v) { b.stretch = v.toBool(); }});
    return t;
}

} // namespace

const std::vector<TPropertyDesc>& DesignProperties()
{
    // Built on the first call and kept for the program's lifetime, so the returned reference and
    // the pointers FindDesignProperty returns stay valid.
    static const std::vector<TPropertyDesc> table = MakeTable();
    return table;
}

const TPropertyDesc* FindDesignProperty(const char* name)
{
    // Linear search by exact, case-sensitive key with strcmp, so name must not be null. If two
    // rows shared a key, the first would win, which is why keys are kept unique.
    for (const TPropertyDesc& d : DesignProperties()) {
        if (std::strcmp(d.name, name) == 0)
            return &d;
    }
    return nullptr;
}
