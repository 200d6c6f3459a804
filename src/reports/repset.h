#pragma once

#include "data/recordset.h"

// The report templates of one group, as the report manager and the menus list them.
class TRepSet : public TRecordSet
{
    Q_OBJECT
public:
    explicit TRepSet(TDatabase* database = nullptr, QObject* parent = nullptr);
    void OpenGroup(int groupId);

    TField* IdFld;
    TField* TitleFld;
};
