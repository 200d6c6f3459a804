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
// "配置...": the tools menu settings (right 8). Refill the menu with FillToolsMenu afterwards.
void ConfigureTools(QWidget* owner);
// What choosing a tools-menu item does: reads the entry `id` and opens it; nothing when it has
// been deleted since.
void RunLink(int id);
} // namespace AdminCommands
