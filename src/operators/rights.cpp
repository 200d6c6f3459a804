/*
 * Lists the numbered rights and their Chinese captions in two groups, and stores a granted set as
 * one text in which each number is wrapped in commas. Contains then tests membership with a plain
 * substring search.
 */
#include "operators/rights.h"

namespace Rights {

QList<TRight> MainWindowRights()
{
    return {{10, QStringLiteral("添加(复制)用户资料")}, {11, QStringLiteral("修改用户资料")},
            {12, QStringLiteral("删除用户资料")},       {14, QStringLiteral("回访记录")},
            {13, QStringLiteral("维修记录")},           {16, QStringLiteral("来电记录")},
            {15, QStringLiteral("报表")},               {9, QStringLiteral("备份设置")},
            {1, QStringLiteral("选项设置")},            {5, QStringLiteral("公司信息编辑权限")},
            {2, QStringLiteral("操作员及权限管理")},    {3, QStringLiteral("表格样式的保存权限")},
            {4, QStringLiteral("打印及输出权限")},      {6, QStringLiteral("打印设计权限")},
            {8, QStringLiteral("工具菜单设置权限")}};
}

QList<TRight> ListDialogRights()
{
    return {{10000, QStringLiteral("公司信息设置")}, {100001, QStringLiteral("操作员及权限管理")},
            {10002, QStringLiteral("打印")},         {10003, QStringLiteral("打印设计")},
            {10004, QStringLiteral("数据导出")},     {10008, QStringLiteral("列选择")},
            {10006, QStringLiteral("列样式保存")},   {10005, QStringLiteral("备份设置")},
            {10007, QStringLiteral("工具菜单设置")}};
}

QList<TRight> All()
{
    return MainWindowRights() + ListDialogRights();
}

// For example, granted {2, 10} gives ",2,,10,". An empty list gives an empty text, which contains
// no right.
QString Text(const QList<int>& granted)
{
    QString text;
    for (int right : granted)
        text += QStringLiteral(",%1,").arg(right);
    return text;
}

bool Contains(const QString& rightsText, int right)
{
    // The surrounding commas keep one number from matching inside another. For example, ",1," is
    // not found in ",10,", so right 1 is not read as granted when only right 10 is.
    return rightsText.contains(QStringLiteral(",%1,").arg(right));
}

} // namespace Rights
