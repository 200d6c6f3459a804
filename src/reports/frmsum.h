#pragma once

#include "widgets/afrm.h"

#include <QDateTime>

class QAction;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class TDBGrid;
class TSumChart;
class TSumSet;
class TmqPopupMenu;

// The base of the summary windows: a period, the rows of the window's summary record set over it
// in a grid and on a chart page, and the printing of those rows with the report whose number is
// the grid's number.
class TFrmSum : public TWinFrm
{
    Q_OBJECT
public:
    explicit TFrmSum(QWidget* parent = nullptr);

    TSumSet* SumSet() const { return m_set; }
    TDBGrid* Grid() const { return DBGrid1; }
    TSumChart* Chart() const { return m_chart; }
    QDateTime From() const;
    QDateTime To() const;
    void SetPeriod(const QDateTime& from, const QDateTime& to);

    void ShowHelp(const QString& topic = QString()) override;

public slots:
    void QueryClick();  // 查询
    void OutputClick(); // 输出: the pop-up menu under the button
    void PrintClick();  // 打印
    void DesignClick(); // 打印设计...

protected:
    // Ctrl+Enter queries, as "查询" does.
    void Confirm() override { QueryClick(); }
    // Called once by the descendant's constructor; the window owns `set`.
    void Setup(const QString& caption, const QString& periodLabel, TSumSet* set, int gridNumber,
               const QString& valueField, const QString& dateField);
    // The order the report template expects its rows in; empty leaves the window's order.
    virtual QString PrintSort() const { return QString(); }

private:
    void RunReport(bool design);

    QLabel* Label1;
    QDateTimeEdit* DateTimePicker1;
    QDateTimeEdit* DateTimePicker2;
    QPushButton* Button1;
    QPushButton* Button2;
    QTabWidget* m_pages;
    TDBGrid* DBGrid1;
    TSumChart* m_chart;
    TmqPopupMenu* PopupMenu1;
    QAction* N1;
    QAction* N2;
    QAction* N3;
    QAction* N4;
    TSumSet* m_set = nullptr;
};

// 安装汇总表: machines installed per installer, address and model.
class TFrmFixSum : public TFrmSum
{
    Q_OBJECT
public:
    explicit TFrmFixSum(QWidget* parent = nullptr);

protected:
    // Report 101 groups its rows by installer.
    QString PrintSort() const override { return QStringLiteral("Fixman"); }
};

// 维修汇总表: repairs finished per repairman, address and model.
class TFrmRepairSum : public TFrmSum
{
    Q_OBJECT
public:
    explicit TFrmRepairSum(QWidget* parent = nullptr);

protected:
    // Report 102 groups its rows by repairman.
    QString PrintSort() const override { return QStringLiteral("Fixman"); }
};

// 维修查询: every repair finished in the period.
class TFrmRepairRecord : public TFrmSum
{
    Q_OBJECT
public:
    explicit TFrmRepairRecord(QWidget* parent = nullptr);
};
