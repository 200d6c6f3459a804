#pragma once

#include "data/rowcheck.h"

#include <QString>

class TDatabase;

// The profile of the company that runs the system: one row (Id 0) of the Company table, held in
// memory and loaded once at start-up.
class TCompany
{
public:
    int Id = 0;
    QString CompanyName;
    QString Manager;
    QString Tel;
    QString Fax;
    QString Address;
    QString Zip;
    QString Profile;
    bool Updated = false;

    // Reads the row; with no row (or several) the object keeps what it held.
    void Load();
    bool Exists() const;
    // Updates the row, or inserts it when there is none. Raises EError naming the field when a
    // text is longer than its column (nothing is written then), EStaleRow when the row read was
    // changed or deleted at another workstation since, EDatabaseError on failure.
    void Save();
    // True when the company name takes 8 bytes or more in GBK (four Chinese characters).
    bool IsFilled() const;

private:
    void CheckWidths() const;
    TReadValues Stored() const;

    // The row as last read or written; empty while this object has not met a row.
    TReadValues m_read;
};

// The profile of this installation.
TCompany& CurrentCompany();
