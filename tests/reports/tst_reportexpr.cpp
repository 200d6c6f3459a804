/*
 * Tests the report expression engine with Qt Test. It covers parsing and evaluating expressions,
 * splitting memo text into literal and bracketed expression parts, exact summing, and formatting
 * values both for display and as Excel number formats. TFakeContext supplies one row of data set
 * "d", some named variables, fixed system values and aggregate results built from each call's id,
 * and it records the aggregate calls it is asked for. Show, ErrorOf and Fmt shorten three common
 * steps: parse-evaluate-print, catching an EError message, and building a TDisplayFormat.
 * initTestCase sets the default locale before any data-driven row runs.
 */
#include "data/errors.h"
#include "reports/displayformat.h"
#include "reports/reportexpr.h"
#include "reports/reporttemplate.h"

#include <QtTest>

namespace {

// One row of the data set "d" and a few report variables, as the engine would hand them over.
class TFakeContext : public TExprContext
{
public:
    // Each value has a type chosen for a test. Qty is qint64 and Price is double, for mixed
    // arithmetic. Tel has surrounding spaces for Trim and Length. Code is the text 10, for
    // comparing numbers with numeric text. Memo is a null QVariant, for null handling.
    QMap<QString, QVariant> fields{
        {QStringLiteral("Name"), QStringLiteral("张三")},
        {QStringLiteral("Qty"), QVariant::fromValue(qint64(3))},
        {QStringLiteral("Price"), 12.5},
        {QStringLiteral("BuyDate"), QDate(2024, 3, 5)},
        {QStringLiteral("Tel"), QStringLiteral("  13800 ")},
        {QStringLiteral("Code"), QStringLiteral("10")},
        {QStringLiteral("Done"), QVariant::fromValue(qint64(1))},
        {QStringLiteral("Memo"), QVariant()},
    };
    // u_Empty is null, so it prints as empty text. "My Var" contains a space, so it can only be
    // reached inside angle brackets.
    QMap<QString, QVariant> variables{
        {QStringLiteral("u_Company"), QStringLiteral("澄岚仪器")},
        {QStringLiteral("u_Empty"), QVariant()},
        {QStringLiteral("My Var"), QStringLiteral("有空格")},
    };
    // Records every aggregate call in the order evaluation asks for it. The aggregates test checks
    // its size and its second entry.
    QList<TAggregateCall> asked;
    int fieldReads = 0;

    // The data set name matches case-insensitively, which is why D."Qty" works, but the field name
    // must match exactly. An unknown field throws the message that the "unknown field" error row
    // looks for.
    QVariant FieldValue(const QString& dataSet, const QString& field) override
    {
        // Counts every lookup, including the ones that throw.
        ++fieldReads;
        if (dataSet.compare(QLatin1String("d"), Qt::CaseInsensitive) != 0
            || !fields.contains(field))
            throw EError(QStringLiteral("未知的字段: %1.%2").arg(dataSet, field));
        return fields.value(field);
    }
    // Returning false for an unknown name is what lets u_Nope surface as the unknown-variable
    // error in errors_data.
    bool Variable(const QString& name, QVariant& value) override
    {
        if (!variables.contains(name))
            return false;
        value = variables.value(name);
        return true;
    }
    QVariant SystemValue(TSystemVar var) override
    {
        switch (var) {
        case TSystemVar::Page: return 2;
        case TSystemVar::TotalPages: return 7;
        case TSystemVar::Line: return 4;
        case TSystemVar::Date: return QDate(2024, 6, 1);
        case TSystemVar::Time: return QTime(9, 5, 0);
        }
        // Reached only for a value outside the listed enumerators; it yields an invalid QVariant.
        return {};
    }
    // The result is 100 + id, so the evaluated expression shows which call was asked. A call whose
    // id was never assigned keeps -1 and yields 99, so SUM(...) + 1 prints 100.
    QVariant AggregateValue(const TAggregateCall& call) override
    {
        asked << call;
        // The result is qint64, so sums built from it stay integers unless division makes them
        // double.
        return QVariant::fromValue(qint64(100 + call.id));
    }
};

// A fresh context on each call means earlier calls never leave records behind. Parse and
// evaluation errors propagate to the caller.
QString Show(const QString& expr)
{
    TFakeContext ctx;
    return DisplayFormat::PlainText(TExpression::Parse(expr).Evaluate(ctx));
}

// Returns the message of an EError thrown by f, or an empty string if nothing is thrown. Other
// exception types are not caught.
QString ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EError& e) {
        return e.Message();
    }
    return QString();
}

// Builds a display format from its three settings. Leaving the separator at its empty default
// means no separator is set explicitly.
TDisplayFormat Fmt(TDisplayFormat::Kind kind, const QString& str, const QString& sep = {})
{
    TDisplayFormat f;
    f.kind = kind;
    f.formatStr = str;
    f.decimalSeparator = sep;
    return f;
}

} // namespace

class reportexprTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all test functions, so every expected text below is checked under this
    // default locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

    // Each row pairs an expression with the plain text that Show must produce for it.
    void evaluate_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QString>("expected");
        QTest::newRow("field") << "d.\"Name\"" << "张三";
        QTest::newRow("angle field") << "<d.\"Name\">" << "张三";
        QTest::newRow("unquoted field") << "<d.Qty> * 2" << "6";
        QTest::newRow("plain unquoted field") << "d.Price" << "12.5";
        QTest::newRow("variable") << "u_Company" << "澄岚仪器";
        QTest::newRow("angle variable with space") << "<My Var>" << "有空格";
        QTest::newRow("empty variable") << "u_Empty" << "";
        QTest::newRow("null field") << "<d.\"Memo\">" << "";
        QTest::newRow("null in arithmetic") << "<d.\"Memo\"> + 5" << "5";
        QTest::newRow("null in joining") << "'[' + <d.\"Memo\"> + ']'" << "[]";
        QTest::newRow("int times double") << "<d.\"Qty\"> * <d.\"Price\">" << "37.5";
        QTest::newRow("join fields") << "d.\"Name\" + ' ' + d.\"Tel\"" << "张三   13800 ";
        QTest::newRow("text plus number") << "'第' + 3 + '页'" << "第3页";
        // This evaluates as 2 + 12 - 2.5 = 11.5. Multiplication and division bind tighter than +
        // and -, and / gives a fraction even between integers.
        QTest::newRow("precedence") << "2 + 3 * 4 - 10 / 4" << "11.5";
        QTest::newRow("brackets") << "(2 + 3) * 4" << "20";
        // 17 div 5 is 3, times 10 is 30, and 17 mod 5 is 2, so the total is 32. This shows div and
        // mod sit at the multiplication level.
        QTest::newRow("div mod") << "17 div 5 * 10 + 17 mod 5" << "32";
        QTest::newRow("slash gives double") << "6 / 3" << "2";
        // Qty is 3, so this is -3 + 2 = -1. Unary minus applies to fields and nested brackets
        // alike.
        QTest::newRow("unary minus") << "-<d.Qty> + -(-2)" << "-1";
        // 9007199254740993 is 2^53 + 1, which a double cannot hold. Getting it back exactly shows
        // integer arithmetic stays 64-bit.
        QTest::newRow("big integers stay exact") << "9007199254740993 + 0" << "9007199254740993";
        // The qint64 maximum plus one overflows. The result prints as 2^63, so the sum falls back
        // to double instead of wrapping around.
        QTest::newRow("overflow goes to double") << "9223372036854775807 + 1" << "9223372036854775808";
        QTest::newRow("quote escape") << "'it''s'" << "it's";
        QTest::newRow("case-insensitive names") << "iif(D.\"Qty\" = 3, 'A', 'B')" << "A";
        QTest::newRow("IIF done") << "IIF(<d.\"Done\"> = 1,'是','否')" << "是";
        QTest::newRow("IIF and/or") << "IIF((<d.Qty> > 2) and not (<d.Qty> > 5) or 1 = 0, 1, 0)"
                                    << "1";
        QTest::newRow("comparison precedence") << "IIF(<d.Qty> > 2 and <d.Price> < 20, 'y', 'n')"
                                               << "y";
        // The text 10 compared with the number 9 is compared numerically. In the next row both
        // sides are texts and compare as strings, where '10' sorts before '9'.
        QTest::newRow("number vs numeric text") << "IIF(<d.\"Code\"> > 9, 'num', 'str')" << "num";
        QTest::newRow("texts compare as texts") << "IIF('10' > '9', 'num', 'str')" << "str";
        QTest::newRow("not equal") << "IIF(<d.Name> <> '李四', 1, 2)" << "1";
        // A null field counts as equal to the empty text.
        QTest::newRow("null equals empty") << "IIF(<d.Memo> = '', 1, 2)" << "1";
        QTest::newRow("FormatFloat") << "FormatFloat('#,##0.00',<d.\"Price\"> * 1000)"
                                     << "12,500.00";
        QTest::newRow("FormatDateTime") << "FormatDateTime('yyyy-mm-dd',<d.\"BuyDate\">)"
                                        << "2024-03-05";
        QTest::newRow("Copy") << "Copy('ABCDEFG',2,3)" << "BCD";
        QTest::newRow("Copy past end") << "Copy(<d.\"Name\">,1,4)" << "张三";
        // A start index of zero gives the same result as index 1.
        QTest::newRow("Copy index zero") << "Copy('ABC',0,2)" << "AB";
        QTest::newRow("Length Trim") << "Length(Trim(<d.\"Tel\">))" << "5";
        QTest::newRow("Upper Lower") << "UpperCase('ab') + LowerCase('CD')" << "ABcd";
        QTest::newRow("IntToStr") << "IntToStr(<d.Qty>) + 'x'" << "3x";
        QTest::newRow("FloatToStr") << "FloatToStr(0.1 + 0.2 - 0.3 + 1.5)" << "1.5";
        QTest::newRow("StrToInt") << "StrToInt(' 42 ') + 1" << "43";
        QTest::newRow("StrToFloat") << "StrToFloat('2.5') * 2" << "5";
        QTest::newRow("DateToStr") << "DateToStr(<d.BuyDate>)" << "2024-03-05";
        QTest::newRow("TimeToStr") << "TimeToStr(Time)" << "09:05:00";
        // Rounding half away from zero gives 3 + (-3) = 0. The next row, 12.5 → 13, rules out
        // rounding half to even, which would give 12.
        QTest::newRow("Round half away") << "Round(2.5) + Round(-2.5)" << "0";
        QTest::newRow("Round") << "Round(<d.Price>)" << "13";
        QTest::newRow("Trunc") << "Trunc(-3.7)" << "-3";
        QTest::newRow("Abs") << "Abs(-4) + Abs(-0.5)" << "4.5";
        // 'C' is at 1-based position 3, giving 30, and the missing 'X' adds 0.
        QTest::newRow("Pos") << "Pos('C', 'ABCD') * 10 + Pos('X', 'ABC')" << "30";
        QTest::newRow("Page") << "'第 ' + <Page#> + ' 页 / 共 ' + TotalPages# + ' 页'"
                              << "第 2 页 / 共 7 页";
        QTest::newRow("Line") << "Line# * 10" << "40";
        QTest::newRow("Date") << "Date" << "2024-06-01";
        // Adding an integer to a date moves it forward by that many days.
        QTest::newRow("Date plus days") << "Date + 1" << "2024-06-02";
        QTest::newRow("Time") << "[Time]" << "09:05:00";
        // The id is still -1 here, so the context returns 99, and 99 + 1 = 100.
        QTest::newRow("aggregate via context") << "SUM(<d.Qty>,MasterData1) + 1" << "100";
        // Square brackets group like parentheses, so IIF can return a bracketed field.
        QTest::newRow("square brackets as parentheses") << "IIF(1=1,[d.Name],'')" << "张三";
    }

    void evaluate()
    {
        QFETCH(QString, expr);
        QFETCH(QString, expected);
        QCOMPARE(Show(expr), expected);
    }

    // Checks result types rather than text. Integer * integer stays LongLong, / always gives
    // Double, and a null field gives an invalid QVariant.
    void valueTypes()
    {
        TFakeContext ctx;
        QCOMPARE(TExpression::Parse("2 * 3").Evaluate(ctx).typeId(), QMetaType::LongLong);
        QCOMPARE(TExpression::Parse("6 / 3").Evaluate(ctx).typeId(), QMetaType::Double);
        QCOMPARE(TExpression::Parse("7 div 2").Evaluate(ctx).toLongLong(), 3);
        QCOMPARE(TExpression::Parse("1.5").Evaluate(ctx).typeId(), QMetaType::Double);
        QCOMPARE(TExpression::Parse("Date").Evaluate(ctx).typeId(), QMetaType::QDate);
        QCOMPARE(TExpression::Parse("<d.Memo>").Evaluate(ctx).isValid(), false);
    }

    // Only the chosen branch of IIF may be evaluated, so the other branch's error must never be
    // raised.
    void iifEvaluatesOnlyTheChosenBranch()
    {
        TFakeContext ctx;
        // The other branch would divide by zero and read an unknown field.
        QCOMPARE(TExpression::Parse("IIF(1 = 1, 'ok', 1 div 0)").Evaluate(ctx).toString(),
                 QStringLiteral("ok"));
        QCOMPARE(TExpression::Parse("IIF(0 = 1, d.Nope, 5)").Evaluate(ctx).toLongLong(), 5);
    }

    // Is holds only when the whole expression is that one system variable, with or without angle
    // brackets. Uses finds the variable anywhere, even inside a function call.
    void systemNames()
    {
        QVERIFY(TExpression::Parse("Page#").Is(TSystemVar::Page));
        QVERIFY(TExpression::Parse("<TotalPages#>").Is(TSystemVar::TotalPages));
        QVERIFY(!TExpression::Parse("Page# + 1").Is(TSystemVar::Page));
        QVERIFY(TExpression::Parse("'共 ' + IIF(1=1, TotalPages#, 0)").Uses(TSystemVar::TotalPages));
        QVERIFY(!TExpression::Parse("Page#").Uses(TSystemVar::TotalPages));
    }

    // Parse collects aggregate calls in source order. Each call keeps its kind, band name,
    // argument tree and flags. COUNT's numeric second argument becomes flags 2, lower-case avg is
    // recognised, and an omitted band leaves the name empty.
    void aggregates()
    {
        TExpression e = TExpression::Parse(
            "SUM(<d.\"Qty\"> * <d.Price>,MasterData1) / COUNT(MasterData1, 2) + avg(d.Qty)");
        auto& calls = e.Aggregates();
        QCOMPARE(calls.size(), size_t(3));
        QCOMPARE(int(calls[0].kind), int(TAggregateKind::Sum));
        QCOMPARE(calls[0].bandName, QStringLiteral("MasterData1"));
        QVERIFY(calls[0].argument);
        // Ids start at -1, and the caller assigns the real ones.
        QCOMPARE(calls[0].id, -1);
        QCOMPARE(int(calls[1].kind), int(TAggregateKind::Count));
        QCOMPARE(calls[1].bandName, QStringLiteral("MasterData1"));
        QVERIFY(!calls[1].argument);
        QCOMPARE(calls[1].flags, 2);
        QCOMPARE(int(calls[2].kind), int(TAggregateKind::Avg));
        QCOMPARE(calls[2].bandName, QString());

        TFakeContext ctx;
        // The argument is evaluated per row by the engine.
        QCOMPARE(TExpression::Evaluate(*calls[0].argument, ctx).toDouble(), 37.5);
        // Ids are assigned through the reference returned by Aggregates. Evaluation then passes
        // them to AggregateValue, so the results are 100, 101 and 102.
        calls[0].id = 0;
        calls[1].id = 1;
        calls[2].id = 2;
        // (100 / 101) + 102, with the ids the engine gave.
        QCOMPARE(e.Evaluate(ctx).toDouble(), 100.0 / 101.0 + 102);
        QCOMPARE(ctx.asked.size(), 3);
        QCOMPARE(ctx.asked[1].id, 1);
        QCOMPARE(ctx.asked[1].bandName, QStringLiteral("MasterData1"));

        // Copies keep the calls: the engine stores expressions by value.
        TExpression copy = e;
        // The copy is checked after the ids were set, so it carries the assigned ids as well as
        // the calls.
        QCOMPARE(copy.Aggregates().size(), size_t(3));
        QCOMPARE(copy.Aggregates()[2].id, 2);
    }

    // Each expected part is either literal text, or an expression shown as its source text in
    // braces. Brackets inside quoted strings and quoted field names do not end an expression. An
    // empty pair vanishes and the text around it joins into one literal. A lone ] stays literal.
    void memoText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts"); // literals as written, expressions as {text}
        QTest::newRow("plain") << "只有文字" << QStringList{"只有文字"};
        QTest::newRow("one") << "客户: [d.\"Name\"]" << QStringList{"客户: ", "{d.\"Name\"}"};
        QTest::newRow("pages") << "第 [Page#] 页 / 共 [TotalPages#] 页"
                               << QStringList{"第 ", "{Page#}", " 页 / 共 ", "{TotalPages#}", " 页"};
        QTest::newRow("brackets in strings")
            << "[IIF(1=1,'[a]',']')]x[d.\"a]b\"]"
            << QStringList{"{IIF(1=1,'[a]',']')}", "x", "{d.\"a]b\"}"};
        QTest::newRow("nested") << "A[IIF(1=1,[d.Name],'')]B"
                                << QStringList{"A", "{IIF(1=1,[d.Name],'')}", "B"};
        QTest::newRow("empty pair") << "a[]b" << QStringList{"ab"};
        QTest::newRow("lone close") << "a]b" << QStringList{"a]b"};
        QTest::newRow("adjacent") << "[u_Company][Line#]" << QStringList{"{u_Company}", "{Line#}"};
    }

    // Besides comparing the parts, this requires HasExpressions to be true exactly when some
    // expected part is an expression.
    void memoText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        const TMemoText memo = TMemoText::Parse(text);
        QStringList got;
        for (const auto& p : memo.Parts())
            got << (p.expression.IsNull() ? p.literal : "{" + p.expression.Text() + "}");
        QCOMPARE(got, parts);
        QCOMPARE(memo.HasExpressions(),
                 std::any_of(parts.begin(), parts.end(), [](auto& p) { return p.startsWith('{'); }));
    }

    // Each needle only has to appear somewhere in the message. Character positions are 1-based:
    // "IIF(a," has 6 characters and fails at character 7, and "1 2" fails at the 2, character 3.
    // Each 100000-deep row, even the flat chain of additions, must end in the nesting error.
    void errors_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QString>("needle");
        QTest::newRow("unknown function") << "Foo(1)" << "未知的函数: Foo";
        QTest::newRow("unknown variable") << "u_Nope + 1" << "未知的变量: u_Nope";
        QTest::newRow("unclosed call") << "IIF(a," << "第 7 个字符处语法错误: 缺少 )";
        QTest::newRow("dangling operator") << "1 +" << "语法错误";
        QTest::newRow("trailing text") << "1 2" << "第 3 个字符";
        QTest::newRow("unclosed string") << "'abc" << "引号";
        QTest::newRow("bare double quotes") << "\"abc\"" << "单引号";
        QTest::newRow("wrong argument count") << "Copy('a', 1)" << "参数";
        QTest::newRow("division by zero") << "<d.Qty> / 0" << "除数为零";
        QTest::newRow("div by zero") << "<d.Qty> div (1 - 1)" << "除数为零";
        QTest::newRow("mod by zero") << "5 mod 0" << "除数为零";
        QTest::newRow("not a number") << "<d.Name> * 2" << "不是数字";
        QTest::newRow("unknown field") << "d.Nope" << "未知的字段";
        QTest::newRow("deep parentheses") << QString(100000, u'(') + "1" << "嵌套过深";
        QTest::newRow("deep minus") << QString(100000, u'-') + "1" << "嵌套过深";
        QTest::newRow("long chain") << QString("1+").repeated(100000) + "1" << "嵌套过深";
        QTest::newRow("deep not") << QString("not ").repeated(50000) + "1" << "嵌套过深";
    }

    // Expressions shorter than 100 characters must also be quoted in the message after "[". The
    // unknown-field row is exempt because that message comes from TFakeContext::FieldValue.
    void errors()
    {
        QFETCH(QString, expr);
        QFETCH(QString, needle);
        TFakeContext ctx;
        const QString message = ErrorOf([&] { TExpression::Parse(expr).Evaluate(ctx); });
        QVERIFY2(message.contains(needle), qPrintable(message));
        if (expr.size() < 100 && needle != "未知的字段")
            QVERIFY2(message.contains("[" + expr), qPrintable(message));
    }

    // An unclosed memo bracket reports the whole memo text. A ] inside a quoted string does not
    // close the bracket. An error inside a bracket quotes that bracketed piece, as in "[1 +]".
    void memoErrors()
    {
        QString message = ErrorOf([] { TMemoText::Parse("合计: [SUM(<d.Qty>) 元"); });
        QVERIFY2(message.contains("合计: [SUM(<d.Qty>) 元"), qPrintable(message));
        message = ErrorOf([] { TMemoText::Parse("[Copy('a]')"); });
        QVERIFY2(message.contains("缺少对应的 ]"), qPrintable(message));
        message = ErrorOf([] { TMemoText::Parse("价格 [1 +] 元"); });
        QVERIFY2(message.contains("[1 +]"), qPrintable(message));
        // Deep nesting of memo brackets is counted, not recursed.
        message = ErrorOf([] { TMemoText::Parse(QString(100000, u'[') + QString(100000, u']')); });
        QVERIFY2(message.contains("嵌套过深"), qPrintable(message));
    }

    // Adding 0.1 and 0.2 a thousand times gives exactly 300.0. Plain double accumulation would
    // drift from that, so the sum works on decimal values.
    void decimalSum()
    {
        TDecimalSum sum;
        for (int i = 0; i < 1000; ++i) {
            sum.Add(0.1);
            sum.Add(0.2);
        }
        QCOMPARE(sum.Value().typeId(), QMetaType::Double);
        QCOMPARE(sum.Value().toDouble(), 300.0);
        QCOMPARE(sum.Count(), 2000);

        sum.Reset();
        // 1e15 + 1 + 0.5 - 0.5 must come out as exactly 1000000000000001, with no digits lost at
        // this size.
        sum.Add(1e15);
        sum.Add(QVariant::fromValue(qint64(1)));
        sum.Add(0.5);
        sum.Add(-0.5);
        QCOMPARE(sum.Value().toDouble(), 1000000000000001.0);

        sum.Reset();
        // 5 + 7 + 8 + 2.0 = 22. The null adds nothing and is not counted, so Count is 4 for five
        // Add calls. The text " 8 " is trimmed and parsed. The whole double 2.0 keeps the result
        // LongLong.
        sum.Add(QVariant::fromValue(qint64(5)));
        sum.Add(7);
        sum.Add(QVariant());
        sum.Add(QStringLiteral(" 8 "));
        sum.Add(2.0);
        QCOMPARE(sum.Value().typeId(), QMetaType::LongLong);
        QCOMPARE(sum.Value().toLongLong(), 22);
        QCOMPARE(sum.Count(), 4);

        sum.Reset();
        // Numeric text is summed exactly: 19.99 - 0.99 = 19.0.
        sum.Add(QStringLiteral("19.99"));
        sum.Add(QStringLiteral("-0.99"));
        QCOMPARE(sum.Value().toDouble(), 19.0);

        // Beyond the exact range the total is still close, not wrapped around.
        sum.Reset();
        // At 1e30 the exact range is exceeded. The tiny addend is lost, but the total is still
        // 2e30 rather than a wrapped integer.
        sum.Add(1e30);
        sum.Add(1e30);
        sum.Add(0.000000000001);
        QCOMPARE(sum.Value().toDouble(), 2e30);

        sum.Reset();
        // Text that is not a number makes Add throw an EError.
        QVERIFY(!ErrorOf([&] { sum.Add(QStringLiteral("abc")); }).isEmpty());
    }

    // Each row gives a value, a format, a decimal separator and the expected text. The formats are
    // printf-style codes or picture strings.
    void formatNumbers_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("expected");
        QTest::newRow("%2.2f") << QVariant(12.5) << "%2.2f" << "" << "12.50";
        // As a double, 2.675 lies slightly below 2.675, yet the expected text is 2.68, so rounding
        // follows the digits as written. The next row does the same for -1.005.
        QTest::newRow("%2.2f rounds as typed") << QVariant(2.675) << "%2.2f" << "" << "2.68";
        QTest::newRow("%2.2f negative") << QVariant(-1.005) << "%2.2f" << "" << "-1.01";
        QTest::newRow("%2.2f comma") << QVariant(12.5) << "%2.2f" << "," << "12,50";
        QTest::newRow("%d") << QVariant(3) << "%d" << "" << "3";
        // %d rounds a fraction to the nearest integer rather than cutting it off.
        QTest::newRow("%d of double") << QVariant(3.6) << "%d" << "" << "4";
        QTest::newRow("%.0f") << QVariant(1234.5) << "%.0f" << "" << "1235";
        QTest::newRow("%g") << QVariant(0.25) << "%g" << "" << "0.25";
        QTest::newRow("%n") << QVariant(1234567.891) << "%n" << "" << "1,234,567.89";
        // A comma decimal separator also turns the grouping mark into a dot, so 1234.56 becomes
        // 1.234,6.
        QTest::newRow("%.1n comma decimal") << QVariant(1234.56) << "%.1n" << "," << "1.234,6";
        QTest::newRow("text around") << QVariant(9) << "共 %d 件" << "" << "共 9 件";
        QTest::newRow("width") << QVariant(5) << "%3d" << "" << "  5";
        QTest::newRow("#,##0.00") << QVariant(1234567.5) << "#,##0.00" << "" << "1,234,567.50";
        QTest::newRow("#,##0.00 small") << QVariant(0.5) << "#,##0.00" << "" << "0.50";
        QTest::newRow("#,##0.00 negative") << QVariant(-1234.5) << "#,##0.00" << "" << "-1,234.50";
        QTest::newRow("0.00 sep") << QVariant(3.14159) << "0.00" << "," << "3,14";
        QTest::newRow("#.##") << QVariant(2.5) << "#.##" << "" << "2.5";
        QTest::newRow("#.## whole") << QVariant(2.0) << "#.##" << "" << "2";
        QTest::newRow("0") << QVariant(2.5) << "0" << "" << "3";
        QTest::newRow("0%") << QVariant(45) << "0%" << "" << "45%";
        QTest::newRow("literal") << QVariant(5) << "'¥'#,##0.00" << "" << "¥5.00";
        // The sections are positive;negative;zero. The negative section shows the absolute value
        // inside its own brackets, and 0.001 picks the zero section.
        QTest::newRow("sections neg") << QVariant(-5) << "0.00;(0.00);零" << "" << "(5.00)";
        QTest::newRow("sections zero") << QVariant(0.001) << "0.00;(0.00);零" << "" << "零";
        QTest::newRow("sections pos") << QVariant(5) << "0.00;(0.00);零" << "" << "5.00";
        // 999.999 rounds up to 1000.00 and gains a grouping mark.
        QTest::newRow("rounds up to new digit") << QVariant(999.999) << "#,##0.00" << "" << "1,000.00";
        QTest::newRow("numeric text") << QVariant(QStringLiteral("12.5")) << "0.0" << "" << "12.5";
        // Text that is not a number passes through unchanged, and null gives empty text.
        QTest::newRow("other text") << QVariant(QStringLiteral("N/A")) << "0.00" << "" << "N/A";
        QTest::newRow("null") << QVariant() << "0.00" << "" << "";
    }

    void formatNumbers()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, separator);
        QFETCH(QString, expected);
        QCOMPARE(DisplayFormat::Format(value, Fmt(TDisplayFormat::Kind::Numeric, format, separator)),
                 expected);
    }

    // mm means minutes right after an hour token and months elsewhere, and nn is always minutes.
    // am/pm switches to a 12-hour clock and keeps the marker's case. Literals may be in single or
    // double quotes.
    void formatDates_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        const QDateTime dt(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
        QTest::newRow("date") << QVariant(dt) << "yyyy-mm-dd" << "2024-03-05";
        QTest::newRow("short") << QVariant(dt) << "yy/m/d" << "24/3/5";
        QTest::newRow("time with mm") << QVariant(dt) << "yyyy-mm-dd hh:mm:ss"
                                      << "2024-03-05 14:07:09";
        QTest::newRow("time with nn") << QVariant(dt) << "hh:nn" << "14:07";
        QTest::newRow("msec") << QVariant(dt) << "ss.zzz" << "09.045";
        QTest::newRow("am/pm") << QVariant(dt) << "h:nn am/pm" << "2:07 pm";
        QTest::newRow("AM/PM") << QVariant(dt) << "hh:nn AM/PM" << "02:07 PM";
        QTest::newRow("quoted") << QVariant(dt) << "yyyy'年'm\"月\"d'日'" << "2024年3月5日";
        QTest::newRow("month after day is month") << QVariant(dt) << "dd.mm" << "05.03";
        QTest::newRow("qdate") << QVariant(QDate(2024, 12, 31)) << "dd/mm/yyyy" << "31/12/2024";
        // Text that is not a date is shown as it is.
        QTest::newRow("text date") << QVariant(QStringLiteral("未知")) << "yyyy" << "未知";
    }

    void formatDates()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(DisplayFormat::Format(value, Fmt(TDisplayFormat::Kind::DateTime, format)),
                 expected);
    }

    // A Boolean format is "false text,true text". Integers and the text True map onto it, and
    // other text passes through. The Text kind prints doubles in shortest round-trip form, drops a
    // midnight time and keeps large qint64 values exact.
    void formatOther_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        const int b = int(TDisplayFormat::Kind::Boolean), t = int(TDisplayFormat::Kind::Text);
        QTest::newRow("bool true") << QVariant(true) << b << "否,是" << "是";
        QTest::newRow("bool false") << QVariant(false) << b << "否,是" << "否";
        QTest::newRow("bool from int") << QVariant(0) << b << "否,是" << "否";
        QTest::newRow("bool from text") << QVariant(QStringLiteral("True")) << b << "否,是" << "是";
        QTest::newRow("bool odd text") << QVariant(QStringLiteral("也许")) << b << "否,是" << "也许";
        QTest::newRow("text double") << QVariant(300.0) << t << "" << "300";
        QTest::newRow("text short double") << QVariant(0.1 + 0.2) << t << "" << "0.30000000000000004";
        QTest::newRow("text date") << QVariant(QDate(2024, 1, 2)) << t << "" << "2024-01-02";
        QTest::newRow("text midnight") << QVariant(QDateTime(QDate(2024, 1, 2), QTime(0, 0)))
                                       << t << "" << "2024-01-02";
        QTest::newRow("text datetime") << QVariant(QDateTime(QDate(2024, 1, 2), QTime(8, 3, 4)))
                                       << t << "" << "2024-01-02 08:03:04";
        QTest::newRow("text bool") << QVariant(true) << t << "" << "True";
        QTest::newRow("text big int") << QVariant::fromValue(qint64(9007199254740993)) << t << ""
                                      << "9007199254740993";
    }

    void formatOther()
    {
        QFETCH(QVariant, value);
        QFETCH(int, kind);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(DisplayFormat::Format(value, Fmt(TDisplayFormat::Kind(kind), format)), expected);
    }

    // The formatting functions can also be called directly: 0.125 with "0.##" rounds up to 0.13.
    void formatFunctions()
    {
        QCOMPARE(DisplayFormat::FormatFloat("#,##0.00", 1234.5), QStringLiteral("1,234.50"));
        QCOMPARE(DisplayFormat::FormatFloat("0.##", 0.125), QStringLiteral("0.13"));
        QCOMPARE(DisplayFormat::FormatDateTime("yyyy-mm-dd hh:nn:ss",
                                               QDateTime(QDate(2023, 7, 8), QTime(23, 59, 1))),
                 QStringLiteral("2023-07-08 23:59:01"));
    }

    // Checks conversion to Excel number formats. printf codes become pictures, and %n becomes
    // "#,##0.00". % is escaped with a backslash so Excel does not scale the value by 100.
    // Single-quoted literals become double-quoted, and nn becomes mm. Text and Boolean kinds give
    // an empty format.
    void excelFormat_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        const int n = int(TDisplayFormat::Kind::Numeric), d = int(TDisplayFormat::Kind::DateTime);
        QTest::newRow("%2.2f") << n << "%2.2f" << "0.00";
        QTest::newRow("%.0f") << n << "%.0f" << "0";
        QTest::newRow("%d") << n << "%d" << "0";
        QTest::newRow("%n") << n << "%n" << "#,##0.00";
        QTest::newRow("picture") << n << "#,##0.00" << "#,##0.00";
        QTest::newRow("percent stays literal") << n << "0%" << "0\\%";
        QTest::newRow("quoted literal") << n << "'¥'0.00" << "\"¥\"0.00";
        QTest::newRow("date") << d << "yyyy-mm-dd" << "yyyy-mm-dd";
        QTest::newRow("minutes nn") << d << "yyyy-mm-dd hh:nn" << "yyyy-mm-dd hh:mm";
        QTest::newRow("chinese date") << d << "yyyy'年'mm'月'" << "yyyy\"年\"mm\"月\"";
        QTest::newRow("text") << int(TDisplayFormat::Kind::Text) << "" << "";
        QTest::newRow("boolean") << int(TDisplayFormat::Kind::Boolean) << "否,是" << "";
    }

    void excelFormat()
    {
        QFETCH(int, kind);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(DisplayFormat::ExcelFormat(Fmt(TDisplayFormat::Kind(kind), format)), expected);
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(reportexprTest)
#include "tst_reportexpr.moc"
