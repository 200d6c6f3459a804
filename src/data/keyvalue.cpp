#include "data/keyvalue.h"

#include "data/column.h"
#include "data/database.h"
#include "data/errors.h"
#include "data/recordset.h"

TKeyValue::TKeyValue(TDatabase* database) : m_database(database) {}

QVariant TKeyValue::GetValue(int key) const
{
    TRecordSet local(m_database);
    TRecordSet& rs = m_database ? local : SharedRecordSet();
    if (rs.Open(QStringLiteral("select [Value] from keyvalue where KeyId=:KeyId"),
                {MakeParam(QStringLiteral("KeyId"), key)}) == 0)
        return QVariant();
    return rs.DataSet()->Field(0)->Value();
}

void TKeyValue::SetValue(int key, const QVariant& value) const
{
    TRecordSet local(m_database);
    TRecordSet& rs = m_database ? local : SharedRecordSet();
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
