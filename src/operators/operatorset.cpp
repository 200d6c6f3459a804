/*
 * Keeps the operator rows other than the super user in a record set and writes every change both
 * to the table and to the rows held, so the list stays in step without being reopened. AddOperator
 * inserts a row and appends it to the set. UpdateOperator and DeleteOperator first Locate the held
 * row, which makes it the current record. If it is found, they add a condition that the shown
 * columns still hold what was read, so a row changed or deleted elsewhere raises EStaleRow instead
 * of being overwritten. A password is hashed with PasswordHash::Make before it is written
 * anywhere.
 */
#include "operators/operatorset.h"

#include "operators/passwordhash.h"

#include "data/rowcheck.h"

TOperatorSet::TOperatorSet(TDatabase* database, QObject* parent) : TRecordSet(database, parent)
{
    UserIdField = AddField(TFieldKind::String, QStringLiteral("LoginId"), QStringLiteral("登陆名"), true);
    PasswdField = AddField(TFieldKind::String, QStringLiteral("Password"), QStringLiteral("密码"), true);
    NameField = AddField(TFieldKind::String, QStringLiteral("Name"), QStringLiteral("姓名"), true);
    ContactField = AddField(TFieldKind::String, QStringLiteral("Contact"), QStringLiteral("联系方式"), true);
    NoteField = AddField(TFieldKind::String, QStringLiteral("Note"), QStringLiteral("备注"), true);
    RightsField = AddField(TFieldKind::Memo, QStringLiteral("Rights"), QStringLiteral("权限"), true);
    // The rows are loaded during construction, so a new set is ready to list, as the login dialog
    // expects.
    OpenOperators();
}

void TOperatorSet::OpenOperators()
{
    // Because "sa" is left out, the super user can be neither listed, edited nor deleted through
    // this set.
    Open(QStringLiteral("select * from operator where LoginId<>'sa'"));
}

void TOperatorSet::AddOperator(const QString& loginId, const QString& password, const QString& name,
                               const QString& contact, const QString& note, const QString& rights)
{
    const QString hash = PasswordHash::Make(password);
    Database().Execute(QStringLiteral("insert into operator(LoginId,[Password],Name,Contact,[Note],Rights)"
                                      "values(:LoginId,:Password,:Name,:Contact,:Note,:Rights)"),
                       {MakeParam(QStringLiteral("LoginId"), loginId),
                        MakeParam(QStringLiteral("Password"), hash),
                        MakeParam(QStringLiteral("Name"), name),
                        MakeParam(QStringLiteral("Contact"), contact),
                        MakeParam(QStringLiteral("Note"), note),
                        MakeParam(QStringLiteral("Rights"), rights)});
    // This is reached only after Execute returned. The held row gets the hash, never the plain
    // password, matching the table.
    TDataSet* ds = DataSet();
    ds->Append();
    UserIdField->SetValue(loginId);
    PasswdField->SetValue(hash);
    NameField->SetValue(name);
    ContactField->SetValue(contact);
    NoteField->SetValue(note);
    RightsField->SetValue(rights);
    ds->Post();
}

void TOperatorSet::UpdateOperator(const QString& loginId, const QString& password,
                                  const QString& name, const QString& contact, const QString& note,
                                  const QString& rights)
{
    TDBParameters params{MakeParam(QStringLiteral("LoginId"), loginId),
                         MakeParam(QStringLiteral("Name"), name),
                         MakeParam(QStringLiteral("Contact"), contact),
                         MakeParam(QStringLiteral("Note"), note),
                         MakeParam(QStringLiteral("Rights"), rights)};
    // Locate makes the operator's row the current record, which the Edit below changes.
    const bool held = Locate(loginId);
    QString hash;
    QString sql;
    // With an empty password the [Password] column is left out of the statement, so the stored
    // hash stays.
    if (password.isEmpty()) {
        sql = QStringLiteral("update operator set Name=:Name,Contact=:Contact,"
                             "[Note]=:Note,Rights=:Rights where LoginId=:LoginId");
    } else {
        hash = PasswordHash::Make(password);
        params << MakeParam(QStringLiteral("Password"), hash);
        sql = QStringLiteral("update operator set [Password]=:Password,Name=:Name,"
                             "Contact=:Contact,[Note]=:Note,Rights=:Rights "
                             "where LoginId=:LoginId");
    }
    // A row not held in the set is updated by LoginId alone, without the check for changes made
    // elsewhere.
    if (held)
        sql += QStringLiteral(" and ") + UnchangedCondition(Database(), ReadValuesOf(*this, ShownFields()), params);
    ExecuteForOneRow(Database(), sql, params);
    // Without a held row there is nothing in the set to refresh.
    if (!held)
        return;
    DataSet()->Edit();
    NameField->SetValue(name);
    // The held password changes only when a new hash was written.
    if (!hash.isEmpty())
        PasswdField->SetValue(hash);
    ContactField->SetValue(contact);
    NoteField->SetValue(note);
    RightsField->SetValue(rights);
    DataSet()->Post();
}

void TOperatorSet::DeleteOperator(const QString& loginId)
{
    TDBParameters params{MakeParam(QStringLiteral("LoginId"), loginId)};
    QString sql = QStringLiteral("delete from operator where LoginId=:LoginId");
    const bool held = Locate(loginId);
    if (held)
        sql += QStringLiteral(" and ") + UnchangedCondition(Database(), ReadValuesOf(*this, ShownFields()), params);
    ExecuteForOneRow(Database(), sql, params);
    // The held row is removed only after the delete went through.
    if (held)
        DataSet()->Delete();
}

QList<TField*> TOperatorSet::ShownFields() const
{
    // Rights matter most: an administrator must not silently undo the rights another one just
    // gave or took away. The password is left out: the administrator never sees it, and an
    // operator changing their own meanwhile does not make the administrator's change wrong.
    return {NameField, ContactField, NoteField, RightsField};
}

bool TOperatorSet::Locate(const QString& loginId)
{
    TDataSet* ds = DataSet();
    // The first row whose login id text equals loginId exactly, case included, becomes the current
    // record.
    for (int i = 0; i < ds->RecordCount(); ++i) {
        if (ds->RowText(ds->PhysicalRow(i), UserIdField->Index()) == loginId) {
            ds->SetRecNo(i);
            return true;
        }
    }
    return false;
}
