#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// A named statement parameter, written ":Name" in the statement text.
struct TDBParameter {
    QString Name;
    QVariant Value; // text, integer, floating point, Boolean, date-time or null
};
using TDBParameters = QList<TDBParameter>;

inline TDBParameter MakeParam(const QString& name, const QVariant& value)
{
    return TDBParameter{name, value};
}

// The value given for `name` (matched without regard to case), or null when none is given.
inline QVariant ParamValue(const TDBParameters& params, const QString& name)
{
    for (const TDBParameter& p : params)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return p.Value;
    return QVariant();
}

// A named parameter whose contents are bound as a binary large object.
struct TxDBParameter {
    QString Name;
    QByteArray Stream;
};
using TxDBParameters = QList<TxDBParameter>;
