/*
 * Carries out the administration commands of the main window's menus. The company, options and
 * tools dialogs first check the current operator's rights and then open modally. The desktop
 * editor or calculator is started as a separate process. The tools menu is rebuilt from the link
 * table, and each of its items keeps only the entry's id, so the entry is read again when the item
 * is chosen.
 */
#include "admin/admincommands.h"

#include "admin/company.h"
#include "admin/companyinfofrm.h"
#include "admin/link.h"
#include "admin/optioneditorfrm.h"
#include "admin/toolsfrm.h"
#include "data/messages.h"
#include "operators/operator.h"
#include "operators/rights.h"
#include "widgets/modal.h"

#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Tries the candidates in order and stops at the first one that is found on the path and starts
// detached. If none does, the message names `what` and the first candidate, so `programs` must not
// be empty.
void StartFirstOf(const QStringList& programs, const QString& what)
{
    for (const QString& program : programs) {
        const QString path = QStandardPaths::findExecutable(program);
        if (!path.isEmpty() && QProcess::startDetached(path, {}))
            return;
    }
    ShowInfo(QStringLiteral("没有找到可以使用的%1程序。\r\n请先安装一个,例如 %2。").arg(what, programs.first()));
}

} // namespace

namespace AdminCommands {

void EditCompany(QWidget* parent)
{
    // Without the CompanyEdit right the profile still opens, but read-only instead of being
    // refused.
    EditInfo(CurrentCompany(), !CurrentOperator().HasRight(Rights::CompanyEdit), parent);
}

void EditOptions(QWidget* parent)
{
    CurrentOperator().RequireRight(Rights::Options, true);
    TOptionEditorFrm dialog(parent);
    ExecModal(&dialog);
}

void StartTextEditor()
{
    StartFirstOf({QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"), QStringLiteral("kate"),
                  QStringLiteral("kwrite"), QStringLiteral("mousepad"), QStringLiteral("xed"),
                  QStringLiteral("pluma"), QStringLiteral("featherpad"), QStringLiteral("leafpad")},
                 QStringLiteral("记事本(文本编辑器)"));
}

void StartCalculator()
{
    StartFirstOf({QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("galculator"),
                  QStringLiteral("mate-calc"), QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")},
                 QStringLiteral("计算器"));
}

void ConfigureTools(QWidget* owner)
{
    CurrentOperator().RequireRight(Rights::ToolsMenu, true);
    TToolsFrm dialog(owner);
    ExecModal(&dialog);
}

void RunLink(int id)
{
    // Read again now: the entry may have changed, or gone, since the menu was filled.
    TLink link;
    if (link.Load(id))
        link.Run();
}

void FillToolsMenu(QMenu* menu, int keep)
{
    const QList<QAction*> items = menu->actions();
    // The first `keep` actions are left in place. The others are deleted as well as removed,
    // because removeAction does not delete an action.
    for (qsizetype i = keep; i < items.size(); ++i) {
        menu->removeAction(items[i]);
        delete items[i];
    }
    TLinkSet links;
    TDataSet* ds = links.DataSet();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QAction* item = menu->addAction(links.TitleField->AsString());
        const int id = int(links.IdField->AsInteger());
        item->setData(id);
        item->setStatusTip(links.NoteField->AsString());
        item->setToolTip(links.NoteField->AsString());
        // The id is captured by value, and the menu is the context object, so the connection ends
        // when the menu is destroyed.
        QObject::connect(item, &QAction::triggered, menu, [id] { RunLink(id); });
    }
}

} // namespace AdminCommands
