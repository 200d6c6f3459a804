#include "data/keyvalue.h"

#include "data/column.h"
#include "data/database.h"
#include "data/errors.h"
#include "data/recordset.h"

#include <optional>

TKeyValue::TKeyValue(TDatabase* database) : m_database(database) {}

TRecordSet& TKeyValue::Query(std::optional<TRecordSet>& own) const
{
    // The process-wide connection reads through the shared record set; another one through a
    // record set of its own.
    if (!m_database)
        return SharedRecordSet();
    own.emplace(m_database);
    return *own;
}

QVariant TKeyValue::GetValue(int key) const
{
    std::optional<TRecordSet> own;
    TRecordSet& rs = Query(own);
    if (rs.Open(QStringLiteral("select [Value] from keyvalue where KeyId=:KeyId"),
                {MakeParam(QStringLiteral("KeyId"), key)}) == 0)
        return QVariant();
    return rs.DataSet()->Field(0)->Value();
}

void TKeyValue::SetValue(int key, const QVariant& value) const
{
    std::optional<TRecordSet> own;
    TRecordSet& rs = Query(own);
    TDatabase& db = rs.Database();
    const TDBParameters params{MakeParam(QStringLiteral("KeyId"), key),
                               MakeParam(QStringLiteral("Value"), value)};
    const QString update = QStringLiteral("update keyvalue set [Value]=:Value where KeyId=:KeyId");
    if (rs.Open(QStringLiteral("select KeyId from keyvalue where KeyId=:KeyId"),
                {MakeParam(QStringLiteral("KeyId"), key)}) > 0) {
        db.Execute(update, params);
        return;
    }
    try {
        db.Execute(QStringLiteral("insert into keyvalue(KeyId, [Value]) values (:KeyId, :Value)"),
                   params);
    } catch (const EDatabaseError& e) {
        // Another workstation inserted the key a moment ago: the unique key refused ours, and
        // the value is written over theirs, as a later write would be.
        if (!e.IsDuplicateKey())
            throw;
        db.Execute(update, params);
    }
}

bool TKeyValue::ToBool(const QVariant& value)
{
    const QVariant b = TColumn::Convert(value, TFieldKind::Boolean);
    return b.isValid() && b.toBool();
}

bool TKeyValue::GetBool(int key) const
{
    return ToBool(GetValue(key));
}

TKeyValue& KeyValues()
{
    static TKeyValue instance;
    return instance;
}
