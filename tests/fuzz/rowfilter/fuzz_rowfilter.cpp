// The list filter language, as typed or pasted by users. Any text compiles or raises EError, never
// crashes or runs out of stack; a compiled filter matches every row without fault. With a NUL in
// the input, the part before it is a value and the part after a "like" pattern: the filter's
// verdict must agree with the equivalent regular expression.

#include "fuzzing.h"

#include "data/dataset.h"
#include "data/errors.h"
#include "data/rowfilter.h"

#include <QRegularExpression>

namespace {

TDataSet* g_rows = nullptr;

// A few rows covering every kind of field, nulls included.
void FillRows(TDataSet& ds)
{
    ds.AddField(TFieldKind::String, "Name", "名称", true, 20);
    ds.AddField(TFieldKind::Integer, "Qty", "数量", true, 6);
    ds.AddField(TFieldKind::Float, "Price", "价格", true, 8);
    ds.AddField(TFieldKind::DateTime, "BuyDate", "购买日期", true, 10);
    ds.AddField(TFieldKind::Boolean, "Done", "完成", true, 4);
    ds.AddField(TFieldKind::Memo, "Note", "备注", true, 30);
    ds.BeginLoad();
    const QList<QVariantList> rows = {
        {"A1234", 5, 1.5, QDateTime(QDate(2006, 12, 25), QTime(8, 30)), true, "北京仪器厂"},
        {"O'Brien", 0, -2.25, QDateTime(QDate(1899, 12, 30), QTime(0, 0)), false, ""},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {"%_*?", 123456789, 1e300, QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)), true, "Tel-010"},
    };
    for (const QVariantList& row : rows)
        for (int f = 0; f < row.size(); ++f)
            ds.LoadColumn(f).AppendVariant(row[f]);
    ds.EndLoad(int(rows.size()));
}

// The regular expression a "like" pattern stands for: % and * any run of characters, _ and ? one
// character; Latin letters folded beforehand on both sides.
QString Folded(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

QRegularExpression RegexOf(const QString& pattern)
{
    QString rx;
    for (const QChar c : Folded(pattern)) {
        // A run of stars is one star; written out, dozens of ".*" in a row send the regular
        // expression into so much backtracking that it gives up and answers "no match".
        if (c == QLatin1Char('%') || c == QLatin1Char('*')) {
            if (!rx.endsWith(QStringLiteral(".*")) || rx.endsWith(QStringLiteral("\\.*")))
                rx += QStringLiteral(".*");
        }
        else if (c == QLatin1Char('_') || c == QLatin1Char('?'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(rx),
                              QRegularExpression::DotMatchesEverythingOption);
}

void CheckLike(const QByteArray& valueBytes, const QByteArray& patternBytes)
{
    // Only well-formed UTF-8 counts here: the rows hold what the database gave as text.
    const QString value = QString::fromUtf8(valueBytes);
    const QString pattern = QString::fromUtf8(patternBytes);
    if (value.toUtf8() != valueBytes || pattern.toUtf8() != patternBytes)
        return;
    const QRegularExpression rx = RegexOf(pattern);
    if (!rx.isValid())
        return;
    const bool expected = rx.match(Folded(value)).hasMatch();

    const QByteArray p = pattern.toUtf8(), v = value.toUtf8();
    const bool direct = LikeMatch(v.constData(), v.size(), p.constData(), p.size());
    Fuzz::Require(direct == expected, "LikeMatch agrees with the regular expression",
                  QStringLiteral("value %1\npattern %2\nregex %3\nlike %4")
                      .arg(Fuzz::Shown(v), Fuzz::Shown(p), rx.pattern())
                      .arg(direct));

    // The same through the filter text, where the pattern is a quoted literal.
    TDataSet ds;
    ds.AddField(TFieldKind::String, "Name", "名称", true, 20);
    ds.BeginLoad();
    ds.LoadColumn(0).AppendBytes(v);
    ds.EndLoad(1);
    QString quoted = pattern;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    for (const bool negate : {false, true}) {
        const QString text = QStringLiteral("Name %1like '%2'").arg(negate ? "not " : "", quoted);
        const auto filter = TRowFilter::Compile(text, ds);
        Fuzz::Require(filter->Matches(0) == (expected != negate),
                      "a like filter agrees with the regular expression",
                      QStringLiteral("value %1\nfilter %2").arg(Fuzz::Shown(v), Fuzz::Shown(text)));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::StartApplication();
    g_rows = new TDataSet;
    FillRows(*g_rows);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const auto filter = TRowFilter::Compile(QString::fromUtf8(input), *g_rows);
        for (int row = 0; row < g_rows->HeldCount(); ++row)
            filter->Matches(row);
    } catch (const EError&) {
        // A text that does not parse is refused with a message: that is the expected outcome.
    }
    const qsizetype nul = input.indexOf('\0');
    if (nul >= 0)
        CheckLike(input.left(nul), input.mid(nul + 1));
    return 0;
}
