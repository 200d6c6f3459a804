#pragma once

#include "widgets/modal.h"
#include "data/database.h"
#include "config/homefolder.h"
#include "data/schema.h"
#include "operators/operator.h"

#include <QTemporaryDir>
#include <QTest>

// A home folder of its own and a new SQLite system database, connected as the process-wide
// database; undone when the test ends.
struct TTestHome {
    TTestHome()
    {
        HomeFolder::SetOverride(dir.path());
        TSchema::CreateDatabase(HomeFolder::DefaultDatabase());
        ok = TDatabase::Instance().Connect("Provider=SQLite;Data Source=" + HomeFolder::DefaultDatabase() + ";");
    }
    ~TTestHome()
    {
        SetModalHook(nullptr);
        CurrentOperator().Clear();
        TDatabase::Instance().SetConnected(false);
        HomeFolder::SetOverride(QString());
    }
    QString File(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    bool ok = false;
};
