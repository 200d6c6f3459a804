#pragma once

#include "callin/callinmgr.h"
#include "widgets/afrm.h"

#include <QDateTime>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QTimeEdit;

// "来电": one incoming call. Nothing is checked: every field may be left empty.
class TCallinEditorFrm : public TADlgFrm
{
    Q_OBJECT
    Q_PROPERTY(QString ClientName READ ClientName WRITE SetClientName)
    Q_PROPERTY(QString PhoneNo READ PhoneNo WRITE SetPhoneNo)
    Q_PROPERTY(QString Caller READ Caller WRITE SetCaller)
    Q_PROPERTY(QString Receptionist READ Receptionist WRITE SetReceptionist)
    Q_PROPERTY(QDateTime CallDate READ CallDate WRITE SetCallDate)
    Q_PROPERTY(QString Question READ Question WRITE SetQuestion)
    Q_PROPERTY(QString Deals READ Deals WRITE SetDeals)
    Q_PROPERTY(QString Results READ Results WRITE SetResults)
public:
    // Opens empty, at the current date and time, offering the receptionist pick list.
    explicit TCallinEditorFrm(QWidget* parent = nullptr);

    QString ClientName() const;
    void SetClientName(const QString& v);
    QString PhoneNo() const;
    void SetPhoneNo(const QString& v);
    QString Caller() const;
    void SetCaller(const QString& v);
    QString Receptionist() const;
    void SetReceptionist(const QString& v);
    // The date picker's day at the time picker's hours and minutes; the seconds are 0.
    QDateTime CallDate() const;
    void SetCallDate(const QDateTime& v);
    QString Question() const;
    void SetQuestion(const QString& v);
    QString Deals() const;
    void SetDeals(const QString& v);
    QString Results() const;
    void SetResults(const QString& v);

    TCallinEntry Entry() const;
    void SetEntry(const TCallinEntry& e);

private:
    QLineEdit *m_clientName, *m_phoneNo, *m_caller;
    QComboBox* m_receptionist;
    QDateEdit* m_date;
    QTimeEdit* m_time;
    QPlainTextEdit *m_question, *m_deals, *m_results;
};
