#include "admin/admincommands.h"

#include "admin/company.h"
#include "admin/companyinfofrm.h"
#include "admin/optioneditorfrm.h"
#include "data/messages.h"
#include "data/recordset.h"
#include "operators/operator.h"
#include "operators/rights.h"
#include "widgets/modal.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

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

void RunTool(const QString& file, const QString& parameters)
{
    if (file == QLatin1String("IEXPLORE.EXE"))
        QDesktopServices::openUrl(QUrl::fromUserInput(parameters));
    else if (QFileInfo(file).isExecutable() && !QFileInfo(file).isDir())
        QProcess::startDetached(file, QProcess::splitCommand(parameters));
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void FillToolsMenu(QMenu* menu, int keep)
{
    const QList<QAction*> items = menu->actions();
    for (qsizetype i = keep; i < items.size(); ++i) {
        menu->removeAction(items[i]);
        delete items[i];
    }
    TRecordSet links;
    links.Open(QStringLiteral("select Id, Title, lpFile, lpParameters, [Note] from link order by Id"));
    TDataSet* ds = links.DataSet();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QAction* item = menu->addAction(links.FieldByName(QStringLiteral("Title"))->AsString());
        item->setData(links.FieldByName(QStringLiteral("Id"))->AsInteger());
        item->setStatusTip(links.FieldByName(QStringLiteral("Note"))->AsString());
        const QString file = links.FieldByName(QStringLiteral("lpFile"))->AsString();
        const QString parameters = links.FieldByName(QStringLiteral("lpParameters"))->AsString();
        QObject::connect(item, &QAction::triggered, menu, [file, parameters] { RunTool(file, parameters); });
    }
}

} // namespace AdminCommands
