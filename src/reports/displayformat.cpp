/*
 * Turns report values into display text by a format of four kinds, and translates the same formats
 * into Excel number format codes. Numeric formats are either one C-style % directive or a picture
 * of 0, #, comma and point placeholders. A picture can be split by ; into positive, negative and
 * zero sections. Both styles round through Fixed, which works on the shortest decimal form of the
 * double. Date formats are cut into letter runs by DateTokens, which FormatDateTime and
 * ExcelFormat share. Empty formats, and values that cannot be read in the requested kind, fall
 * back to PlainText.
 */
#include "reports/displayformat.h"

#include "reports/reporttemplate.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <cmath>

namespace {

// Invalid and null variants both count as null; Format and PlainText turn them into empty text.
bool IsNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Only the numeric metatypes listed here count; bools and numeric strings do not.
bool IsNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

struct TSeparators
{
    QString decimal;
    QString group;
};

// The decimal separator is the given one, or the default locale's when empty. When it equals the
// locale's group separator the group becomes the other of comma and point; for example, a given
// "," in a comma-grouping locale groups with ".".
TSeparators Separators(const QString& decimalSeparator)
{
    const QLocale locale;
    TSeparators s{decimalSeparator.isEmpty() ? locale.decimalPoint() : decimalSeparator,
                  locale.groupSeparator()};
    // Never print a number whose groups cannot be told from its decimals.
    if (s.group == s.decimal)
        s.group = s.decimal == QLatin1String(",") ? QStringLiteral(".") : QStringLiteral(",");
    return s;
}

// A number rounded to `decimals` places, as digit texts. Rounding is done on the shortest
// decimal form of the double, half away from zero, so 2.675 shows as 2.68 as it was typed.
struct TFixed
{
    bool negative = false;
    QString intDigits;  // without leading zeros, empty for zero
    QString fracDigits; // exactly `decimals` digits
    bool IsZero() const
    {
        if (!intDigits.isEmpty())
            return false;
        for (const QChar c : fracDigits)
            if (c != u'0')
                return false;
        return true;
    }
};

// Worked case: 2.675 with 2 decimals. The shortest form is "2.675e+00", so digits are "2675" and
// the integer part is "2"; the fraction "675" has '5' at place 2, so "267" rounds up to "268",
// giving "2" and "68". Carry: 9.96 with 1 decimal gives "99", which becomes "00", then "100", so
// "10" and "0". signbit marks -0.0 as negative, so callers check IsZero before printing a minus.
TFixed Fixed(double v, int decimals)
{
    TFixed f;
    f.negative = std::signbit(v);
    const QString e = QString::number(std::fabs(v), 'e', QLocale::FloatingPointShortest);
    const qsizetype ePos = e.indexOf(u'e');
    QString digits = e.left(ePos);
    digits.remove(u'.');
    const int exponent = e.mid(ePos + 1).toInt();
    // digits d0 d1 d2 ... with the point after d0, shifted by exponent
    int pointAt = 1 + exponent; // number of digits before the point
    // Tiny values get leading zeros: 0.05 is "5e-02", pointAt -1, so digits become "05" with an
    // empty integer part.
    if (pointAt < 0) {
        digits.prepend(QString(-pointAt, u'0'));
        pointAt = 0;
    }
    // Large values get trailing zeros: 1e20 is "1e+20", one digit padded to 21.
    if (digits.size() < pointAt)
        digits.append(QString(pointAt - digits.size(), u'0'));
    QString intPart = digits.left(pointAt);
    QString frac = digits.mid(pointAt);
    if (frac.size() > decimals) {
        const bool up = frac[decimals] >= u'5';
        frac.truncate(decimals);
        if (up) {
            QString all = intPart + frac;
            int i = int(all.size()) - 1;
            for (; i >= 0; --i) {
                if (all[i] == u'9')
                    all[i] = u'0';
                else {
                    all[i] = QChar(all[i].unicode() + 1);
                    break;
                }
            }
            // A carry out of every digit, as with 99.96, needs a new leading 1.
            if (i < 0)
                all.prepend(u'1');
            intPart = all.left(all.size() - decimals);
            frac = all.right(decimals);
        }
    }
    // Pads short fractions; 2.5 with 2 decimals gives "50".
    frac.append(QString(decimals - frac.size(), u'0'));
    while (intPart.startsWith(u'0'))
        intPart.remove(0, 1);
    f.intDigits = intPart;
    f.fracDigits = frac;
    return f;
}

// A separator goes before each digit whose count of remaining digits is a multiple of three, so
// "1234567" becomes "1,234,567". Empty input stays empty.
QString Group(const QString& digits, const QString& separator)
{
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

// "%2.2f", "%d", "%n", "%g", with text around the one directive. False when no directive.
bool FormatCStyle(const QString& fmt, double v, bool integer, const TSeparators& sep,
                  QString& out)
{
    // Text around the directive is copied and "%%" becomes "%". Width is capped at 100 and
    // precision at 30. A second directive, or a % at the end, returns false so the caller treats
    // the format as a picture. With "," grouping and "." decimals, "Total: %.1n" of 12345.67
    // rounds to 12345.7 and prints "Total: 12,345.7".
    out.clear();
    bool done = false;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != u'%') {
            out += fmt[i];
            continue;
        }
        if (i + 1 < fmt.size() && fmt[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        bool left = false;
        if (j < fmt.size() && fmt[j] == u'-') {
            left = true;
            ++j;
        }
        int width = 0, precision = -1;
        while (j < fmt.size() && fmt[j].isDigit())
            width = std::min(width * 10 + fmt[j++].digitValue(), 100);
        if (j < fmt.size() && fmt[j] == u'.') {
            precision = 0;
            ++j;
            while (j < fmt.size() && fmt[j].isDigit())
                precision = std::min(precision * 10 + fmt[j++].digitValue(), 30);
        }
        if (j >= fmt.size() || done)
            return false;
        const QChar type = fmt[j].toLower();
        QString text;
        // The value is rounded half away from zero to a whole number; precision pads it with
        // leading zeros. No minus is printed when the rounded value is zero.
        if (type == u'd' || type == u'u' || type == u'x') {
            TFixed f = Fixed(v, 0);
            text = f.intDigits.isEmpty() ? QStringLiteral("0") : f.intDigits;
            if (precision > text.size())
                text.prepend(QString(precision - text.size(), u'0'));
            if (f.negative && !f.IsZero())
                text.prepend(u'-');
        } else if (type == u'f' || type == u'n' || type == u'm') {
            // f is ungrouped, while n and m are grouped; the default is 2 decimals.
            TFixed f = Fixed(v, precision < 0 ? 2 : precision);
            QString intText = f.intDigits.isEmpty() ? QStringLiteral("0") : f.intDigits;
            if (type != u'f')
                intText = Group(intText, sep.group);
            text = intText;
            if (!f.fracDigits.isEmpty())
                text += sep.decimal + f.fracDigits;
            if (f.negative && !f.IsZero())
                text.prepend(u'-');
        } else if (type == u'g') {
            // Whole values, or any integer-typed source, print without decimals; others use up to
            // 15 significant digits unless a precision is given.
            text = integer || v == std::trunc(v)
                ? QString::number(v, 'f', 0)
                : QString::number(v, 'g', precision <= 0 ? 15 : precision);
            text.replace(u'.', sep.decimal);
        } else if (type == u'e') {
            text = QString::number(v, 'E', precision < 0 ? 6 : precision);
            text.replace(u'.', sep.decimal);
        } else {
            return false;
        }
        if (text.size() < width)
            text = left ? text + QString(width - text.size(), u' ')
                        : QString(width - text.size(), u' ') + text;
        out += text;
        done = true;
        i = j;
    }
    return done;
}

// Splits on semicolons outside quotes; the quotes stay in the section text for FormatSection to
// read. For example, "0.00;(0.00);'-'" gives three sections.
QStringList Sections(const QString& fmt)
{
    QStringList sections;
    QString cur;
    QChar quote;
    for (const QChar c : fmt) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            sections << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    sections << cur;
    return sections;
}

bool IsPlaceholder(QChar c) { return c == u'0' || c == u'#' || c == u',' || c == u'.'; }

// One section of a picture: literals kept where they are written, the number printed at the
// first placeholder.
QString FormatSection(const QString& section, double v, const TSeparators& sep, bool withSign)
{
    // First pass: intZeros counts integer places from the first '0' onward, fracPlaces counts
    // every place after the point, and fracZeros is the position of the last '0' there. Grouping
    // is on only when a comma comes before the point. For example, "#,##0.0#" of 1234.5 rounds to
    // 2 places, trims to 1, and gives "1,234.5".
    int intPlaces = 0, intZeros = 0, fracPlaces = 0, fracZeros = 0;
    bool point = false, thousands = false, seenZero = false;
    QChar quote;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'.') {
            point = true;
        } else if (c == u',') {
            thousands = thousands || !point;
        } else if (c == u'0' || c == u'#') {
            if (point) {
                ++fracPlaces;
                if (c == u'0')
                    fracZeros = fracPlaces;
            } else {
                ++intPlaces;
                seenZero = seenZero || c == u'0';
                if (seenZero)
                    ++intZeros;
            }
        }
    }
    const TFixed f = Fixed(v, fracPlaces);
    QString intText = f.intDigits;
    if (intText.size() < intZeros)
        intText.prepend(QString(intZeros - intText.size(), u'0'));
    if (thousands)
        intText = Group(intText, sep.group);
    QString frac = f.fracDigits;
    while (frac.size() > fracZeros && frac.endsWith(u'0'))
        frac.chop(1);
    QString number = intText;
    if (!frac.isEmpty())
        number += sep.decimal + frac;
    // A picture with no required digit, such as "#" for 0.2, would print nothing, so a lone "0" is
    // used.
    if (number.isEmpty())
        number = QStringLiteral("0");
    QString out;
    // Only the main section prints the minus; negative and zero sections get the absolute value or
    // 0 and spell out their own sign.
    if (withSign && f.negative && !f.IsZero())
        out += u'-';
    bool placed = false;
    quote = QChar();
    // Second pass: literals stay where written, the whole number goes at the first placeholder,
    // and later placeholders are dropped.
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (IsPlaceholder(c)) {
            if (!placed)
                out += number;
            placed = true;
        } else {
            out += c;
        }
    }
    // A zero or negative section may be plain words ("零"); a main picture without any digit
    // place still shows the number rather than hiding it.
    if (!placed && withSign)
        out += number;
    return out;
}

// The zero section is used when the value rounds to zero at the positive section's fraction
// places; for example, 0.004 under "0.00;-0.00;'nil'" prints "nil". An empty negative section
// falls back to the positive one with a minus.
QString FormatPicture(const QString& fmt, double v, const TSeparators& sep)
{
    const QStringList sections = Sections(fmt);
    const QString& positive = sections[0];
    if (sections.size() >= 3 && !sections[2].isEmpty()) {
        int fracPlaces = 0;
        const qsizetype pointAt = positive.indexOf(u'.');
        if (pointAt >= 0)
            for (qsizetype i = pointAt; i < positive.size(); ++i)
                fracPlaces += positive[i] == u'0' || positive[i] == u'#';
        if (Fixed(v, fracPlaces).IsZero())
            return FormatSection(sections[2], 0, sep, false);
    }
    if (v < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return FormatSection(sections[1], -v, sep, false);
    return FormatSection(positive, v, sep, true);
}

// A format containing % tries the C style first and falls back to a picture when no single
// directive is found.
QString FormatNumber(double v, bool integer, const QString& fmt, const QString& decimalSeparator)
{
    const TSeparators sep = Separators(decimalSeparator);
    if (fmt.contains(u'%')) {
        QString out;
        if (FormatCStyle(fmt, v, integer, sep, out))
            return out;
    }
    return FormatPicture(fmt, v, sep);
}

// A date picture cut into runs of one letter (kept lower case, so "YYYY" reads as "yyyy") and
// literal text, shared by the printing and the Excel translation so both read it alike.
struct TDateToken
{
    QString letters; // "yyyy", "mm", "am/pm" ...; empty for a literal
    QString literal;
};

// Quoted text becomes one literal up to the matching quote, or to the end when unclosed. "am/pm"
// and "a/p" keep their written text so their case can be mirrored. Runs of y, m, d, h, n, s and z
// become lower-case letter runs, so "YYYY-MM-dd" gives yyyy, "-", mm, "-", dd. Every other
// character is its own literal.
std::vector<TDateToken> DateTokens(const QString& fmt)
{
    std::vector<TDateToken> tokens;
    qsizetype i = 0;
    while (i < fmt.size()) {
        const QChar c = fmt[i];
        const QChar lc = c.toLower();
        if (c == u'\'' || c == u'"') {
            const qsizetype end = fmt.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? fmt.size() : end;
            tokens.push_back({QString(), fmt.mid(i + 1, stop - i - 1)});
            i = end < 0 ? fmt.size() : end + 1;
            continue;
        }
        if (fmt.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            tokens.push_back({QStringLiteral("am/pm"), fmt.mid(i, 5)});
            i += 5;
            continue;
        }
        if (fmt.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            tokens.push_back({QStringLiteral("a/p"), fmt.mid(i, 3)});
            i += 3;
            continue;
        }
        if (fmt.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
            tokens.push_back({QStringLiteral("ampm"), QString()});
            i += 4;
            continue;
        }
        if (QStringLiteral("ymdhnsz").contains(lc)) {
            qsizetype j = i;
            while (j < fmt.size() && fmt[j].toLower() == lc)
                ++j;
            tokens.push_back({QString(j - i, lc), QString()});
            i = j;
            continue;
        }
        tokens.push_back({QString(), QString(c)});
        ++i;
    }
    return tokens;
}

// Zero-pads to a minimum width; wider values are not cut.
QString Pad(int v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); }

} // namespace

namespace DisplayFormat {

// Bools print as True or False. Whole doubles under 1e21 in magnitude print as plain integer
// digits, and others use the shortest form, so 1e21 prints with an exponent. A date-time at
// exactly midnight prints as a date only.
QString PlainText(const QVariant& value)
{
    if (IsNull(value))
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e21)
            return QString::number(d, 'f', 0);
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    default:
        return value.toString();
    }
}

// Picture style only, with the locale's separators; a % directive is not interpreted here.
QString FormatFloat(const QString& format, double value)
{
    return FormatPicture(format, value, Separators(QString()));
}

// A 12-hour clock is used when any am/pm marker appears anywhere in the format, even after the
// hour. For example, 14:05 with "h:nn am/pm" gives "2:05 pm". A three-letter y run prints the
// four-digit year. Three letters give short month or day names and four give long ones; five or
// more d letters give the whole ISO date.
QString FormatDateTime(const QString& format, const QDateTime& value)
{
    const QLocale locale;
    const QDate date = value.date();
    const QTime time = value.time();
    const std::vector<TDateToken> tokens = DateTokens(format);
    bool twelveHour = false;
    for (const TDateToken& t : tokens)
        twelveHour = twelveHour || t.letters == QLatin1String("am/pm")
            || t.letters == QLatin1String("a/p") || t.letters == QLatin1String("ampm");
    const bool pm = time.hour() >= 12;
    QString out;
    bool afterHour = false;
    // Literal tokens continue before afterHour is reset, so "hh:mm" reads mm as minutes. In "hh dd
    // mm" the dd run resets it, so mm is the month.
    for (const TDateToken& t : tokens) {
        if (t.letters.isEmpty()) {
            out += t.literal;
            continue;
        }
        const QChar l = t.letters[0];
        const int n = int(t.letters.size());
        bool hour = false;
        if (t.letters == QLatin1String("am/pm")) {
            const QString s = pm ? QStringLiteral("pm") : QStringLiteral("am");
            out += t.literal.at(0).isUpper() ? s.toUpper() : s;
        } else if (t.letters == QLatin1String("a/p")) {
            const QString s = pm ? QStringLiteral("p") : QStringLiteral("a");
            out += t.literal.at(0).isUpper() ? s.toUpper() : s;
        } else if (t.letters == QLatin1String("ampm")) {
            out += pm ? locale.pmText() : locale.amText();
        } else if (l == u'y') {
            out += n <= 2 ? Pad(date.year() % 100, 2) : Pad(date.year(), 4);
        } else if (l == u'm' && afterHour && n <= 2) {
            out += Pad(time.minute(), n);
        } else if (l == u'm') {
            if (n <= 2)
                out += Pad(date.month(), n);
            else
                out += locale.monthName(date.month(),
                                        n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
        } else if (l == u'd') {
            if (n <= 2)
                out += Pad(date.day(), n);
            else if (n <= 4)
                out += locale.dayName(date.dayOfWeek(),
                                      n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            else
                out += date.toString(QStringLiteral("yyyy-MM-dd"));
        } else if (l == u'h') {
            int h = time.hour();
            if (twelveHour) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += Pad(h, std::min(n, 2));
            hour = true;
        } else if (l == u'n') {
            out += Pad(time.minute(), std::min(n, 2));
        } else if (l == u's') {
            out += Pad(time.second(), std::min(n, 2));
        } else if (l == u'z') {
            // Three or more z letters pad milliseconds to 3 digits; fewer print them unpadded.
            out += n >= 3 ? Pad(time.msec(), 3) : QString::number(time.msec());
        }
        // "mm" is minutes right after an hour, whatever literal text stands between them.
        afterHour = hour;
    }
    return out;
}

QString Format(const QVariant& value, const TDisplayFormat& format)
{
    if (IsNull(value))
        return QString();
    switch (format.kind) {
    case TDisplayFormat::Kind::Text:
        break;
    case TDisplayFormat::Kind::Numeric: {
        if (format.formatStr.isEmpty())
            break;
        double v = 0;
        bool integer = false;
        if (IsNumber(value)) {
            v = value.toDouble();
            integer = value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float;
        } else if (value.typeId() == QMetaType::QString) {
            bool ok = false;
            v = value.toString().trimmed().toDouble(&ok);
            if (!ok || !std::isfinite(v))
                break;
        } else {
            break;
        }
        return FormatNumber(v, integer, format.formatStr, format.decimalSeparator);
    }
    case TDisplayFormat::Kind::DateTime: {
        if (format.formatStr.isEmpty())
            break;
        QDateTime dt;
        if (value.typeId() == QMetaType::QDate)
            dt = value.toDate().startOfDay();
        else if (value.typeId() == QMetaType::QDateTime)
            dt = value.toDateTime();
        else if (value.typeId() == QMetaType::QTime)
            dt = QDateTime(QDate(1899, 12, 30), value.toTime());
        else if (value.typeId() == QMetaType::QString)
            dt = QDateTime::fromString(value.toString().trimmed(), Qt::ISODate);
        if (!dt.isValid())
            break;
        return FormatDateTime(format.formatStr, dt);
    }
    case TDisplayFormat::Kind::Boolean: {
        const qsizetype comma = format.formatStr.indexOf(u',');
        if (comma < 0)
            break;
        int truth = -1;
        if (value.typeId() == QMetaType::Bool)
            truth = value.toBool();
        else if (IsNumber(value))
            truth = value.toDouble() != 0;
        else if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == u'1')
                truth = 1;
            else if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == u'0')
                truth = 0;
        }
        if (truth < 0)
            break;
        return truth ? format.formatStr.mid(comma + 1) : format.formatStr.left(comma);
    }
    }
    return PlainText(value);
}

// C-style numeric formats map their first directive to an Excel number code and quote the text
// around it. For example, "Total %.1n pcs" gives "Total "#,##0.0" pcs" with both text parts in
// double quotes. Width digits are skipped, and directives other than d, u, f, n, m and e become
// General. A leading "%%" sends the format down the picture path.
QString ExcelFormat(const TDisplayFormat& format)
{
    const QString& fmt = format.formatStr;
    if (fmt.isEmpty())
        return QString();
    if (format.kind == TDisplayFormat::Kind::Numeric) {
        const qsizetype pct = fmt.indexOf(u'%');
        if (pct >= 0 && pct + 1 < fmt.size() && fmt[pct + 1] != u'%') {
            qsizetype j = pct + 1;
            if (j < fmt.size() && fmt[j] == u'-')
                ++j;
            while (j < fmt.size() && fmt[j].isDigit())
                ++j;
            int precision = -1;
            if (j < fmt.size() && fmt[j] == u'.') {
                precision = 0;
                ++j;
                while (j < fmt.size() && fmt[j].isDigit())
                    precision = std::min(precision * 10 + fmt[j++].digitValue(), 30);
            }
            const QChar type = j < fmt.size() ? fmt[j].toLower() : QChar();
            const QString decimals = QString(precision < 0 ? 2 : precision, u'0');
            QString number;
            if (type == u'd' || type == u'u')
                number = QStringLiteral("0");
            else if (type == u'f')
                number = decimals.isEmpty() ? QStringLiteral("0") : QStringLiteral("0.") + decimals;
            else if (type == u'n' || type == u'm')
                number = decimals.isEmpty() ? QStringLiteral("#,##0")
                                            : QStringLiteral("#,##0.") + decimals;
            else if (type == u'e')
                number = QStringLiteral("0.") + QString(precision < 0 ? 6 : precision, u'0')
                    + QStringLiteral("E+00");
            else
                number = QStringLiteral("General");
            const auto quoted = [](const QString& s) {
                return s.isEmpty() ? s : QStringLiteral("\"") + s + QStringLiteral("\"");
            };
            return quoted(fmt.left(pct)) + number + quoted(fmt.mid(j + 1));
        }
        // Picture style: the same letters, with quoted literals in Excel's double quotes and a
        // percent sign kept literal, as the report prints it without scaling.
        QString out;
        QChar quote;
        for (const QChar c : fmt) {
            if (!quote.isNull()) {
                if (c == quote) {
                    quote = QChar();
                    out += u'"';
                } else {
                    out += c;
                }
            } else if (c == u'\'' || c == u'"') {
                quote = c;
                out += u'"';
            } else if (c == u'%') {
                out += QStringLiteral("\\%");
            } else {
                out += c;
            }
        }
        return out;
    }
    // Date separators such as -, /, :, space and point stay bare; other literals are quoted. Both
    // am/pm forms become AM/PM, n runs become m runs of at most two, and z becomes 000. Year runs
    // become yy or yyyy, and other letter runs pass through unchanged. Text and Boolean kinds have
    // no Excel code and return empty.
    if (format.kind == TDisplayFormat::Kind::DateTime) {
        QString out;
        for (const TDateToken& t : DateTokens(fmt)) {
            if (t.letters.isEmpty()) {
                if (t.literal == QLatin1String("-") || t.literal == QLatin1String("/")
                    || t.literal == QLatin1String(":") || t.literal == QLatin1String(" ")
                    || t.literal == QLatin1String("."))
                    out += t.literal;
                else
                    out += QStringLiteral("\"") + t.literal + QStringLiteral("\"");
            } else if (t.letters == QLatin1String("am/pm") || t.letters == QLatin1String("ampm")) {
                out += QStringLiteral("AM/PM");
            } else if (t.letters == QLatin1String("a/p")) {
                out += QStringLiteral("A/P");
            } else if (t.letters[0] == u'n') {
                out += QString(std::min<qsizetype>(t.letters.size(), 2), u'm');
            } else if (t.letters[0] == u'z') {
                out += QStringLiteral("000");
            } else if (t.letters[0] == u'y') {
                out += t.letters.size() <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            } else {
                out += t.letters;
            }
        }
        return out;
    }
    return QString();
}

} // namespace DisplayFormat
