#include "operators/operator.h"

#include "data/database.h"
#include "data/errors.h"
#include "data/messages.h"
#include "data/recordset.h"
#include "data/rowcheck.h"
#include "operators/passwordhash.h"
#include "operators/rights.h"

void TOperator::LoadByLoginId(const QString& loginId)
{
    TRecordSet& rs = SharedRecordSet();
    const int rows =
        rs.Open(QStringLiteral("select LoginId,[Password],Name,Contact,[Note],Rights from operator "
                               "where LoginId=:LoginId"),
                {MakeParam(QStringLiteral("LoginId"), loginId)});
    if (rows != 1) {
        Clear();
        return;
    }
    LoginId = rs.FieldByName(QStringLiteral("LoginId"))->AsString();
    Password = rs.FieldByName(QStringLiteral("Password"))->AsString();
    Name = rs.FieldByName(QStringLiteral("Name"))->AsString();
    Contact = rs.FieldByName(QStringLiteral("Contact"))->AsString();
    Note = rs.FieldByName(QStringLiteral("Note"))->AsString();
    Rights = rs.FieldByName(QStringLiteral("Rights"))->AsString();
}

bool TOperator::CheckPassword(const QString& password)
{
    if (LoginId.isEmpty())
        return false;
    if (PasswordHash::IsHash(Password))
        return PasswordHash::Verify(password, Password);
    // A password kept in the clear by an older installation: accepted this once, then hashed.
    if (Password != password)
        return false;
    try {
        StorePassword(password); // an empty one too: the login that follows asks for a new one
    } catch (const EError&) {
        // The login stands; the hash is stored at a later login.
    }
    return true;
}

bool TOperator::HasRight(int right) const
{
    return IsSuperUser() || Rights::Contains(Rights, right);
}

bool TOperator::RequireRight(int right, bool abort) const
{
    if (HasRight(right))
        return true;
    ShowInfo(QStringLiteral("对不起,您没有该功能的操作权限,请与管理员联系(%1).").arg(right));
    if (abort)
        throw EAbort();
    return false;
}

void TOperator::UpdatePassword(const QString& newPassword)
{
    if (newPassword.isEmpty())
        throw EError(QStringLiteral("新密码不能为空,请输入新密码."));
    StorePassword(newPassword);
}

void TOperator::StorePassword(const QString& password)
{
    const QString hash = PasswordHash::Make(password);
    // The operator may have been deleted at another workstation since logging in.
    ExecuteForOneRow(
        TDatabase::Instance(), QStringLiteral("update operator set [Password]=:Password where LoginId=:LoginId"),
        {MakeParam(QStringLiteral("Password"), hash), MakeParam(QStringLiteral("LoginId"), LoginId)});
    Password = hash;
}

TOperator& CurrentOperator()
{
    static TOperator current;
    return current;
}
