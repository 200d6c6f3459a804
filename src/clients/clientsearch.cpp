/*
 * Builds the client search statement from the finder's criteria. Date ranges are appended as the
 * connection's literals, and each non-empty text becomes a parameterized match anywhere in its
 * column.
 */
#include "clients/clientsearch.h"

#include "data/database.h"

// '!' is the escape character, so it is escaped too: "50%_!" becomes "%50!%!_!!%".
QString ContainsPattern(const QString& text)
{
    QString escaped;
    for (const QChar c : text) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
            escaped += QLatin1Char('!');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

namespace {

void Like(TClientSearch& s, const QString& column, const QString& value)
{
    if (value.isEmpty())
        return;
    // Parameters are named p0, p1, and so on by how many exist already, so no name repeats within
    // one statement.
    const QString name = QStringLiteral("p%1").arg(s.Params.size());
    s.Sql += QStringLiteral(" and %1 like :%2 escape '!'").arg(column, name);
    s.Params << MakeParam(name, ContainsPattern(value));
}

QString Range(const TDatabase& db, const char* column, const QDateTime& from, const QDateTime& to)
{
    // A range runs from midnight of its first day up to, but not including, midnight after its
    // last day, so the whole last day counts.
    return QStringLiteral(" and %1>=%2 and %1<%3")
        .arg(QString::fromLatin1(column), db.DateLiteral(from.date()), db.DateLiteral(to.date().addDays(1)));
}

} // namespace

TClientSearch BuildClientSearch(const TClientCriteria& c, const TDatabase& db)
{
    TClientSearch s;
    if (c.ByTable == 0) {
        QString cond;
        if (c.BuyDate)
            cond += Range(db, "BuyDate", c.BuyDate1, c.BuyDate2);
        if (c.FixDate)
            cond += Range(db, "FixDate", c.FixDate1, c.FixDate2);
        s.Sql = QStringLiteral("select * from client where 1=1 ") + cond;
        Like(s, QStringLiteral("Name"), c.ClientName);
        Like(s, QStringLiteral("Tel"), c.Tel);
        Like(s, QStringLiteral("Shop"), c.Shop);
        Like(s, QStringLiteral("Fixman"), c.Fixman);
        Like(s, QStringLiteral("MachineNo"), c.MachineNo);
        Like(s, QStringLiteral("OuterNo"), c.OuterNo);
        Like(s, QStringLiteral("Saleman"), c.Saleman);
        return s;
    }
    QString cond;
    if (c.RepDate)
        cond += Range(db, "RepDate", c.RepDate1, c.RepDate2);
    if (c.GoDate)
        cond += Range(db, "GoDate", c.GoDate1, c.GoDate2);
    if (c.RepairDate)
        cond += Range(db, "FixedDate", c.RepairDate1, c.RepairDate2);
    // The repair page selects clients through their repairs. The text conditions also fall inside
    // the subquery, so the closing parenthesis added after them must stay last.
    s.Sql = QStringLiteral("select * from client where Id in (select distinct ClientId from servicing where 1=1 ") + cond;
    Like(s, QStringLiteral("Fixman"), c.Repairman);
    Like(s, QStringLiteral("Reason"), c.Reason);
    Like(s, QStringLiteral("Solution"), c.Solution);
    s.Sql += QLatin1Char(')');
    return s;
}
