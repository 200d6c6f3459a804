#pragma once

#include <QString>
#include <QVariant>

struct TDisplayFormat;

// Formatting of printed values, in the forms the templates use.
namespace DisplayFormat {

// The text a memo prints for `value` with its display format: numbers with "%2.2f" (C style)
// or "#,##0.00" (picture style), dates with "yyyy-mm-dd hh:nn:ss" (the template's letters:
// "mm" after "h" is minutes, "nn" is minutes), booleans with "否,是". A value that does not
// fit the kind is printed as text.
QString Format(const QVariant& value, const TDisplayFormat& format);
// The plain text of a value without a format: whole numbers without decimals, other numbers
// shortest, dates as yyyy-MM-dd (with hh:mm:ss when the time is not midnight).
QString PlainText(const QVariant& value);
// FormatFloat(format, value) of the expressions: picture style.
QString FormatFloat(const QString& format, double value);
// FormatDateTime(format, value) of the expressions.
QString FormatDateTime(const QString& format, const QDateTime& value);
// The Excel number format equivalent to a display format ("0.00", "#,##0.00", "yyyy-mm-dd"),
// empty for text.
QString ExcelFormat(const TDisplayFormat& format);

} // namespace DisplayFormat
