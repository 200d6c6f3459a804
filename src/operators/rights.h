#pragma once

#include <QList>
#include <QString>

// The numbered rights, in the order the rights editor lists them. The first fifteen are added by
// the main window, the last nine by the operator list (both lists end up the same).
struct TRight {
    int Number;
    QString Name;
};

namespace Rights {
enum : int {
    AddClient = 10,
    EditClient = 11,
    DropClient = 12,
    Visits = 14,
    Servicings = 13,
    Calls = 16,
    Reports = 15,
    Backup = 9,
    Options = 1,
    CompanyEdit = 5,
    Operators = 2,
    SaveGridLayout = 3,
    PrintExport = 4,
    PrintDesign = 6,
    ToolsMenu = 8,
    GridExport = 10004,
    GridColumns = 10008,
    GridLayout = 10006,
};

QList<TRight> MainWindowRights(); // the first fifteen
QList<TRight> ListDialogRights(); // the last nine
QList<TRight> All();

// The rights text: ",n," for each granted right, in list order.
QString Text(const QList<int>& granted);
bool Contains(const QString& rightsText, int right);
} // namespace Rights
