#pragma once

#include "data/dbparam.h"

#include <QDateTime>
#include <QString>

class TDatabase;

// What the client finder asks for: texts matched anywhere in their column, and date ranges whose
// last day is included.
struct TClientCriteria {
    int ByTable = 0; // 0 the client page, 1 the repair page
    QString ClientName, Tel, Shop, Fixman, MachineNo, OuterNo, Saleman;
    bool BuyDate = false, FixDate = false;
    QDateTime BuyDate1, BuyDate2, FixDate1, FixDate2;
    QString Repairman, Reason, Solution;
    bool RepDate = false, GoDate = false, RepairDate = false;
    QDateTime RepDate1, RepDate2, GoDate1, GoDate2, RepairDate1, RepairDate2;
};

// The search statement for the criteria. Every typed value travels as a parameter, so a quote, a
// percent sign or an underscore in it is looked for as it is; dates are the connection's literals.
struct TClientSearch {
    QString Sql;
    TDBParameters Params;
};
TClientSearch BuildClientSearch(const TClientCriteria& c, const TDatabase& db);

// A value for "like" that matches the text anywhere, with % and _ in it taken literally.
QString ContainsPattern(const QString& text);
