#pragma once

#include <QList>
#include <QString>

#include <utility>

class QWidget;
class TFrmSum;

// The commands of the main window's report menu: each opens its window or dialog, owned by
// `owner`, after the rights check it needs.
namespace ReportCommands {
// The client reports (group 1) that the output and print menus offer: Id and title, in title
// order, read from the database each time (another workstation may have added one).
QList<std::pair<int, QString>> ClientReports();
// 安装汇总表 and 维修汇总表: no rights check. The window shows without blocking.
TFrmSum* OpenFixSum(QWidget* owner);
TFrmSum* OpenRepairSum(QWidget* owner);
// 维修查询: right 15; without it the rights message and nullptr.
TFrmSum* OpenRepairRecord(QWidget* owner);
// 安装统计表 and 维修统计表: right 15, then the modal period dialog until it closes.
void ShowFixStatistics(QWidget* owner);
void ShowRepairStatistics(QWidget* owner);
} // namespace ReportCommands
