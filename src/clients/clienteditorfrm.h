#pragma once

#include "widgets/afrm.h"

#include <QDateTime>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

// "用户信息": one client, typed by the operator. Holds no record: the client list fills it and
// reads it back.
class TClientEditorFrm : public TADlgFrm
{
    Q_OBJECT
public:
    explicit TClientEditorFrm(QWidget* parent = nullptr);

    QString ClientName() const;
    void SetClientName(const QString& v);
    QString Linkman() const;
    void SetLinkman(const QString& v);
    QString LookId() const;
    void SetLookId(const QString& v);
    QString Tel() const;
    void SetTel(const QString& v);
    QString Addr() const;
    void SetAddr(const QString& v);
    QString Zip() const;
    void SetZip(const QString& v);
    QString MachineNo() const;
    void SetMachineNo(const QString& v);
    QString InvoiceNo() const;
    void SetInvoiceNo(const QString& v);
    QString Saleman() const;
    void SetSaleman(const QString& v);
    QString OuterNo() const;
    void SetOuterNo(const QString& v);
    QString Fixman() const;
    void SetFixman(const QString& v);
    QString Shop() const;
    void SetShop(const QString& v);
    QString Note() const;
    void SetNote(const QString& v);
    // Raises EError "数量必须为整数." for anything but a whole number.
    int Qty() const;
    void SetQty(int v);
    QDateTime BuyDate() const;
    void SetBuyDate(const QDateTime& v);
    QDateTime FixTime() const;
    void SetFixTime(const QDateTime& v);
    QDateTime FixedTime() const;
    void SetFixedTime(const QDateTime& v);

    QPushButton* VisitButton() const { return m_visits; }
    QPushButton* ServicingButton() const { return m_servicings; }


protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit *m_name, *m_lookId, *m_tel, *m_addr, *m_zip, *m_outerNo, *m_qty, *m_invoiceNo, *m_linkman;
    QComboBox *m_machineNo, *m_saleman, *m_fixman, *m_shop;
    QDateEdit *m_buyDate, *m_fixDate, *m_fixedDate;
    QTimeEdit *m_fixTime, *m_fixedTime;
    QTime m_buyTime; // the time of day the purchase date carries without showing it
    QPlainTextEdit* m_note;
    QPushButton *m_visits, *m_servicings;
};
