// The stored layout of a list grid ("Name=True120" lines), kept in the database per user and list,
// so it may be old, hand-edited or written for other columns. Applying any text leaves the same
// columns, each once, only reordered, resized or hidden; and the text composed for the result
// gives the result back when applied to the default columns.

#include "fuzzing.h"

#include "data/dataset.h"
#include "grid/gridcolumns.h"

#include <algorithm>

namespace {

TDataSet* g_fields = nullptr;

QList<int> FieldsOf(const TGridColumns& columns)
{
    QList<int> fields;
    for (const TGridColumn& c : columns)
        fields << c.Field;
    return fields;
}

QString Describe(const TGridColumns& columns)
{
    QStringList parts;
    for (const TGridColumn& c : columns)
        parts << QStringLiteral("%1:%2%3").arg(c.FieldName).arg(c.Visible ? "+" : "-").arg(c.Width);
    return parts.join(QLatin1Char(' '));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::StartApplication();
    g_fields = new TDataSet;
    g_fields->AddField(TFieldKind::Integer, "No", "编号", true, 6);
    g_fields->AddField(TFieldKind::String, "Name", "名称", true, 20);
    g_fields->AddField(TFieldKind::String, "Tel", "电话", true, 15);
    g_fields->AddField(TFieldKind::String, "Hidden", "隐藏", false, 10);
    g_fields->AddField(TFieldKind::DateTime, "BuyDate", "购买日期", true, 10);
    g_fields->AddField(TFieldKind::String, "名称2", "名称二", true, 10);
    g_fields->AddField(TFieldKind::Memo, "Note", "备注", true, 40);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const TGridColumns defaults = GridLayout::DefaultColumns(*g_fields);
    TGridColumns columns = defaults;
    GridLayout::Apply(columns, text);

    QList<int> before = FieldsOf(defaults), after = FieldsOf(columns);
    const QString detail = QStringLiteral("layout %1\nresult %2").arg(Fuzz::Shown(text), Describe(columns));
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    Fuzz::Require(before == after, "the columns are only reordered, none lost or doubled", detail);
    for (const TGridColumn& c : columns) {
        const TGridColumn& d = *std::find_if(defaults.begin(), defaults.end(),
                                             [&](const TGridColumn& x) { return x.Field == c.Field; });
        Fuzz::Require(c.FieldName == d.FieldName && c.Title == d.Title && c.Sortable == d.Sortable,
                      "a column keeps its field and title", detail);
    }

    const QString composed = GridLayout::Compose(columns);
    TGridColumns again = defaults;
    GridLayout::Apply(again, composed);
    Fuzz::Require(Describe(again) == Describe(columns), "the composed layout gives the same columns",
                  detail + QStringLiteral("\ncomposed %1\nagain %2").arg(Fuzz::Shown(composed), Describe(again)));
    return 0;
}
