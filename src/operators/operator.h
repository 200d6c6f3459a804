#pragma once

#include <QString>

// One operator: who logged in, and the rights granted. The super user "sa" holds every right.
class TOperator
{
public:
    QString LoginId;
    QString Password; // as stored: a hash, or a plain password from an older database
    QString Name;
    QString Contact;
    QString Note;
    QString Rights;

    // Loads the operator's row; the object becomes empty when there is not exactly one.
    void LoadByLoginId(const QString& loginId);
    // Whether `password` is this operator's password. A plain stored password (an older
    // database) matches once and is stored again as a hash.
    bool CheckPassword(const QString& password);
    bool HasRight(int right) const;
    // The form every command uses: with the right, true. Without it, the rights message; then
    // the silent abort (EAbort) when `abort` is set, otherwise false.
    bool RequireRight(int right, bool abort = true) const;
    // Stores a new password (hashed) for this operator. An empty one is refused with EError: an
    // operator who could set it would leave the system open to anyone at the login.
    void UpdatePassword(const QString& newPassword);
    void Clear() { *this = TOperator(); }
    bool IsSuperUser() const { return LoginId == QLatin1String("sa"); }

private:
    void StorePassword(const QString& password);
};

// The operator logged in on this workstation; empty before the first login.
TOperator& CurrentOperator();
