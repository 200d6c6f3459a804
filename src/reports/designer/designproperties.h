#pragma once

#include "reports/reporttemplate.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// The editable properties of the designer, one row each: what the object inspector lists, how
// it edits them and how the one "set property" command reads and writes them. A new property
// is one row here.
enum class TPropertyType {
    Length,     // pixels in the model, millimetres in the inspector (double)
    Number,     // a plain number (double): font size, frame width
    Text,       // one line
    Memo,       // several lines (the text of a text object)
    Expression, // an expression without brackets (a group's condition)
    Bool,
    Color,      // QColor; invalid for "none"
    FontFamily, // a font family name
    Choice,     // int, an index into `choices`
    DataSet,    // the name of a data set the caller registered
};

struct TPropertyDesc
{
    const char* name;   // the template's own name for it ("Font.Name"), also the row's key
    QString caption;    // what the inspector shows ("字体")
    QString group;      // the inspector's heading ("位置", "字体", "边框" ...)
    TPropertyType type;
    QStringList choices;
    // Which bands or objects have it.
    bool (*appliesToObject)(const TReportObject&) = nullptr;
    bool (*appliesToBand)(const TReportBand&) = nullptr;
    QVariant (*getObject)(const TReportObject&) = nullptr;
    void (*setObject)(TReportObject&, const QVariant&) = nullptr;
    QVariant (*getBand)(const TReportBand&) = nullptr;
    void (*setBand)(TReportBand&, const QVariant&) = nullptr;
};

const std::vector<TPropertyDesc>& DesignProperties();
// The row named `name`, or nullptr.
const TPropertyDesc* FindDesignProperty(const char* name);

// Millimetres and the template's pixels at 96 dpi.
inline double PixelsToMm(double px) { return px * 25.4 / 96.0; }
inline double MmToPixels(double mm) { return mm * 96.0 / 25.4; }
