/*
 * Keeps the in-memory company profile in step with its row in the Company table. Load fills the
 * members from row Id 0 and records the stored values, nulls included. Save first checks text
 * widths, then takes one of three paths: an update guarded by those recorded values when a row was
 * read, a plain update when the row exists, or an insert. After a write it records the saved
 * values as the new baseline. The record set used by Load and Exists is shared, and CurrentCompany
 * hands out one object for the whole process.
 */
#include "admin/company.h"

#include "data/database.h"
#include "config/gbk.h"
#include "data/errors.h"
#include "data/recordset.h"

#include <tuple>

void TCompany::Load()
{
    TRecordSet& rs = SharedRecordSet();
    // Anything other than exactly one row leaves both the members and m_read untouched.
    if (rs.Open(QStringLiteral("select * from Company where Id=:Id"), {MakeParam(QStringLiteral("Id"), 0)}) != 1)
        return;
    Id = int(rs.FieldByName(QStringLiteral("Id"))->AsInteger());
    CompanyName = rs.FieldByName(QStringLiteral("CompanyName"))->AsString();
    Manager = rs.FieldByName(QStringLiteral("Manager"))->AsString();
    Tel = rs.FieldByName(QStringLiteral("Tel"))->AsString();
    Fax = rs.FieldByName(QStringLiteral("Fax"))->AsString();
    Address = rs.FieldByName(QStringLiteral("Address"))->AsString();
    Zip = rs.FieldByName(QStringLiteral("Zip"))->AsString();
    Profile = rs.FieldByName(QStringLiteral("Profile"))->AsString();
    Updated = rs.FieldByName(QStringLiteral("Updated"))->AsBoolean();
    // As stored, nulls included: the members cannot tell a null from false or an empty text.
    m_read = Stored();
    // Stored supplies the column names and kinds; each value is then replaced by the raw field
    // value, so a null stays a null for the later comparison.
    for (TReadValue& v : m_read)
        v.Value = rs.FieldByName(v.Column)->Value();
}

TReadValues TCompany::Stored() const
{
    // These are the columns whose stored values must be unchanged for a guarded update; Id is left
    // out because it already appears in the where clause.
    return {{QStringLiteral("CompanyName"), TFieldKind::WideString, CompanyName},
            {QStringLiteral("Manager"), TFieldKind::WideString, Manager},
            {QStringLiteral("Tel"), TFieldKind::WideString, Tel},
            {QStringLiteral("Fax"), TFieldKind::WideString, Fax},
            {QStringLiteral("Address"), TFieldKind::WideString, Address},
            {QStringLiteral("Zip"), TFieldKind::WideString, Zip},
            {QStringLiteral("Profile"), TFieldKind::Memo, Profile},
            {QStringLiteral("Updated"), TFieldKind::Boolean, Updated}};
}

bool TCompany::Exists() const
{
    return SharedRecordSet().Open(QStringLiteral("select 1 as One from Company where Id=:Id"),
                                  {MakeParam(QStringLiteral("Id"), Id)}) == 1;
}

void TCompany::CheckWidths() const
{
    // The column widths of the Company table. SQLite would keep a longer text where PostgreSQL
    // and SQL Server refuse it with their own message, so every server refuses alike, here.
    for (const auto& [value, caption, column, width] :
         {std::tuple{&CompanyName, "企业名称", "CompanyName", 100}, std::tuple{&Manager, "负责人", "Manager", 50},
          std::tuple{&Tel, "联系电话", "Tel", 50}, std::tuple{&Fax, "传真号码", "Fax", 50},
          std::tuple{&Address, "地址", "Address", 100}, std::tuple{&Zip, "邮编", "Zip", 10}}) {
        // size() counts UTF-16 units, the same unit the dialog's setMaxLength uses. For example,
        // an 11-digit Zip raises the message with 邮编, 10 and 11, and names the column "Zip". The
        // check runs before any statement, so nothing is written.
        if (value->size() > width)
            throw EError(QStringLiteral("\"%1\" 最多只能有 %2 个字符,现在是 %3 个,请改短后再保存。")
                             .arg(QString::fromUtf8(caption))
                             .arg(width)
                             .arg(value->size()),
                         QString::fromLatin1(column));
    }
}

void TCompany::Save()
{
    CheckWidths();
    TDBParameters params{
        MakeParam(QStringLiteral("Id"), Id),           MakeParam(QStringLiteral("CompanyName"), CompanyName),
        MakeParam(QStringLiteral("Manager"), Manager), MakeParam(QStringLiteral("Tel"), Tel),
        MakeParam(QStringLiteral("Fax"), Fax),         MakeParam(QStringLiteral("Address"), Address),
        MakeParam(QStringLiteral("Zip"), Zip),         MakeParam(QStringLiteral("Profile"), Profile),
        MakeParam(QStringLiteral("Updated"), Updated)};
    const QString update =
        QStringLiteral("update Company set CompanyName=:CompanyName,Manager=:Manager,Tel=:Tel,"
                       "Fax=:Fax,Address=:Address,Zip=:Zip,Profile=:Profile,Updated=:Updated "
                       "where Id=:Id");
    TDatabase& db = TDatabase::Instance();
    // A non-empty m_read means a row was read or written earlier, so the update must match it
    // exactly. An empty m_read means no row was ever met, so the row is checked for and then
    // updated or inserted.
    if (!m_read.isEmpty()) {
        // The row this object read must still be there as it was.
        ExecuteForOneRow(db, update + QStringLiteral(" and ") + UnchangedCondition(db, m_read, params), params);
    } else if (Exists()) {
        db.Execute(update, params);
    } else {
        db.Execute(QStringLiteral("insert into Company(Id,CompanyName,Manager,Tel,Fax,Address,Zip,Profile,"
                                  "Updated) values (:Id,:CompanyName,:Manager,:Tel,:Fax,:Address,:Zip,"
                                  ":Profile,:Updated)"),
                   params);
    }
    // Reached only after a write that raised nothing; on an exception the old baseline stays.
    m_read = Stored();
}

bool TCompany::IsFilled() const
{
    // In GBK a Chinese character takes 2 bytes and an ASCII character 1. So "某某公司" gives 8 bytes
    // and passes, while "AB公司" gives 6 bytes and fails.
    return Gbk::Encode(CompanyName).size() >= 8;
}

TCompany& CurrentCompany()
{
    // The object is built on the first call with default members; nothing here loads it.
    static TCompany company;
    return company;
}
