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

// A named parameter whose contents are bound as a binary large object.
struct TxDBParameter {
    QString Name;
    QByteArray Stream;
};
using TxDBParameters = QList<TxDBParameter>;
