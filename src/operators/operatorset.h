#pragma once

#include "data/recordset.h"

// Every operator but the super user, for the administration dialogs. Passwords are stored
// hashed; an empty password given to UpdateOperator keeps the stored one.
class TOperatorSet : public TRecordSet
{
    Q_OBJECT
public:
    explicit TOperatorSet(TDatabase* database = nullptr, QObject* parent = nullptr);

    void OpenOperators();
    void AddOperator(const QString& loginId, const QString& password, const QString& name,
                     const QString& contact, const QString& note, const QString& rights);
    // Update and Delete raise EStaleRow, writing nothing, when another workstation deleted the
    // operator or changed what the administration dialog shows of it since it was read.
    void UpdateOperator(const QString& loginId, const QString& password, const QString& name,
                        const QString& contact, const QString& note, const QString& rights);
    void DeleteOperator(const QString& loginId);
    // Moves to the row of `loginId` (exact); false when there is none.
    bool Locate(const QString& loginId);

    TField* UserIdField;
    TField* PasswdField;
    TField* NameField;
    TField* ContactField;
    TField* NoteField;
    TField* RightsField;

private:
    // The columns the administration dialog shows, compared before a row is written.
    QList<TField*> ShownFields() const;
};
