#pragma once

#include "widgets/afrm.h"

#include <QDateTime>
#include <memory>

class QDateTimeEdit;
class QPushButton;
class TRecordSet;

// The period dialog of a statistics report: the rows of the period, read anew for each preview
// or design and sorted by the person, go to the report of the dialog's number.
class TRepFixByManFrm : public TaFrm
{
    Q_OBJECT
public:
    explicit TRepFixByManFrm(QWidget* parent = nullptr);

    QDateTime From() const;
    QDateTime To() const;
    void SetPeriod(const QDateTime& from, const QDateTime& to);
    virtual int ReportNumber() const = 0;

    void ShowHelp(const QString& topic = QString()) override;

public slots:
    void PreviewClick(); // 预览
    void DesignClick();  // 设计

protected:
    void Confirm() override { PreviewClick(); }
    // A fresh record set (child of this dialog) with the rows of the period, not yet sorted.
    virtual std::unique_ptr<TRecordSet> OpenRows(const QDateTime& from, const QDateTime& to) = 0;

private:
    void RunReport(bool design);

    QDateTimeEdit* DateTimePicker1;
    QDateTimeEdit* DateTimePicker2;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
};

// 安装统计: the clients installed in the period by installer, report 104.
class TRepFixFrm : public TRepFixByManFrm
{
    Q_OBJECT
public:
    explicit TRepFixFrm(QWidget* parent = nullptr);
    int ReportNumber() const override { return 104; }

protected:
    std::unique_ptr<TRecordSet> OpenRows(const QDateTime& from, const QDateTime& to) override;
};

// 维修统计: the repairs finished in the period by repairman, report 105.
class TRepRepairFrm : public TRepFixByManFrm
{
    Q_OBJECT
public:
    explicit TRepRepairFrm(QWidget* parent = nullptr);
    int ReportNumber() const override { return 105; }

protected:
    std::unique_ptr<TRecordSet> OpenRows(const QDateTime& from, const QDateTime& to) override;
};
