#include "data/rowcheck.h"

#include "data/database.h"
#include "data/recordset.h"

#include <QDateTime>
#include <cmath>

EStaleRow::EStaleRow() : EError(Text()) {}

QString EStaleRow::Text()
{
    return QStringLiteral("该记录已被其他工作站修改或删除,请重新打开列表后再修改.");
}

TReadValues ReadValuesOf(const TRecordSet& rs, const QList<TField*>& fields)
{
    const TDataSet* ds = rs.DataSet();
    TReadValues values;
    if (!ds->Active() || ds->IsEmpty() || ds->State() == TDataSet::dsInsert)
        return values;
    const int row = ds->PhysicalRow(ds->RecNo());
    for (TField* f : fields)
        values << TReadValue{f->FieldName(), f->Kind(), ds->RowValue(row, f->Index())};
    return values;
}

namespace {

bool IsText(TFieldKind kind)
{
    return kind == TFieldKind::String || kind == TFieldKind::WideString || kind == TFieldKind::Memo;
}

// How far apart two stored moments may be and still be the value read: SQL Server's datetime
// keeps steps of 1/300 s; PostgreSQL keeps microseconds where the rows hold milliseconds.
qint64 DateToleranceMs(TDriverKind driver)
{
    return driver == TDriverKind::SqlServer ? 4 : 1;
}

} // namespace

QString UnchangedCondition(const TDatabase& database, const TReadValues& values,
                           TDBParameters& params)
{
    QStringList terms;
    int serial = 0;
    for (const TReadValue& v : values) {
        const QString column = QLatin1Char('[') + v.Column + QLatin1Char(']');
        const QString name = QStringLiteral("Read%1_").arg(serial++);
        const bool null = !v.Value.isValid() || v.Value.isNull();
        if (IsText(v.Kind)) {
            // The rows hold an empty text where the server may hold null, and a text written
            // empty may come back as null: both mean "nothing entered".
            const QString text = null ? QString() : v.Value.toString();
            if (text.isEmpty()) {
                terms << QStringLiteral("(%1 is null or %1 = :%2)").arg(column, name);
                params << MakeParam(name, QStringLiteral(""));
            } else {
                terms << QStringLiteral("%1 = :%2").arg(column, name);
                params << MakeParam(name, text);
            }
            continue;
        }
        if (null) {
            terms << column + QStringLiteral(" is null");
            continue;
        }
        if (v.Kind == TFieldKind::DateTime && v.Value.typeId() == QMetaType::QDateTime) {
            const QDateTime at = v.Value.toDateTime();
            if (database.Driver() == TDriverKind::SQLite) {
                // The stored text is the program's own form; julianday also matches a moment
                // stored in another form ("T" between date and time, a zone). A form SQLite
                // cannot read ("2024-1-5", which this program reads) is not compared, rather
                // than making the row impossible to save.
                terms << QStringLiteral("(%1 = :%2 or julianday(%1) = julianday(:%2) or "
                                        "(%1 is not null and julianday(%1) is null))")
                             .arg(column, name);
                params << MakeParam(name, at);
            } else {
                const qint64 slack = DateToleranceMs(database.Driver());
                terms << QStringLiteral("(%1 > :%2lo and %1 < :%2hi)").arg(column, name);
                params << MakeParam(name + QStringLiteral("lo"), at.addMSecs(-slack))
                       << MakeParam(name + QStringLiteral("hi"), at.addMSecs(slack));
            }
            continue;
        }
        if (v.Kind == TFieldKind::Float) {
            const double x = v.Value.toDouble();
            const double slack = std::max(std::fabs(x) * 1e-12, 1e-300);
            terms << QStringLiteral("(%1 >= :%2lo and %1 <= :%2hi)").arg(column, name);
            params << MakeParam(name + QStringLiteral("lo"), x - slack)
                   << MakeParam(name + QStringLiteral("hi"), x + slack);
            continue;
        }
        // Integers, Booleans, and a date the program could not read, kept as its stored text.
        terms << QStringLiteral("%1 = :%2").arg(column, name);
        params << MakeParam(name, v.Value);
    }
    return terms.join(QStringLiteral(" and "));
}

void ExecuteForOneRow(TDatabase& database, const QString& sql, const TDBParameters& params)
{
    if (database.ExecuteQuery(sql, params) == 0)
        throw EStaleRow();
}
