#include "admin/company.h"

#include "data/database.h"
#include "config/gbk.h"
#include "data/recordset.h"

void TCompany::Load()
{
    TRecordSet& rs = SharedRecordSet();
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
}

bool TCompany::Exists() const
{
    return SharedRecordSet().Open(QStringLiteral("select 1 as One from Company where Id=:Id"),
                                  {MakeParam(QStringLiteral("Id"), Id)}) == 1;
}

void TCompany::Save() const
{
    const TDBParameters params{
        MakeParam(QStringLiteral("Id"), Id),           MakeParam(QStringLiteral("CompanyName"), CompanyName),
        MakeParam(QStringLiteral("Manager"), Manager), MakeParam(QStringLiteral("Tel"), Tel),
        MakeParam(QStringLiteral("Fax"), Fax),         MakeParam(QStringLiteral("Address"), Address),
        MakeParam(QStringLiteral("Zip"), Zip),         MakeParam(QStringLiteral("Profile"), Profile),
        MakeParam(QStringLiteral("Updated"), Updated)};
    if (Exists())
        TDatabase::Instance().Execute(
            QStringLiteral("update Company set CompanyName=:CompanyName,Manager=:Manager,Tel=:Tel,"
                           "Fax=:Fax,Address=:Address,Zip=:Zip,Profile=:Profile,Updated=:Updated "
                           "where Id=:Id"),
            params);
    else
        TDatabase::Instance().Execute(
            QStringLiteral("insert into Company(Id,CompanyName,Manager,Tel,Fax,Address,Zip,Profile,"
                           "Updated) values (:Id,:CompanyName,:Manager,:Tel,:Fax,:Address,:Zip,"
                           ":Profile,:Updated)"),
            params);
}

bool TCompany::IsFilled() const
{
    return Gbk::Encode(CompanyName).size() >= 8;
}

TCompany& CurrentCompany()
{
    static TCompany company;
    return company;
}
