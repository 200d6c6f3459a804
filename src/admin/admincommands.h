#pragma once

class QMenu;
class QString;
class QWidget;

// The administration commands the main window's menus run.
namespace AdminCommands {
// "公司信息": the company profile, for reading only without right 5.
void EditCompany(QWidget* parent);
// "选项...": the pick lists and options (right 1).
void EditOptions(QWidget* parent);
// "记事本" and "计算器": the desktop's own text editor or calculator, the first one installed.
void StartTextEditor();
void StartCalculator();
// Appends the user's tools (the link table) to `menu`, after removing what stands after its
// first `keep` items.
void FillToolsMenu(QMenu* menu, int keep);
// Opens an address, opens a document or starts a program, as a tools-menu item says.
void RunTool(const QString& file, const QString& parameters);
} // namespace AdminCommands
