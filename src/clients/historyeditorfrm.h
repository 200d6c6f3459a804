/*
 * Declares the repair and return-visit dialogs. Each is a TADlgFrm whose form is read and written
 * only through typed getters and setters, with Reset clearing it for a new record. The repair
 * dialog keeps a date and a time picker for each event; the visit dialog keeps a single date
 * picker.
 */
#pragma once

#include "widgets/afrm.h"

#include <QDateTime>

class QComboBox;
class QDateEdit;
class QPlainTextEdit;
class QTimeEdit;

// "维修情况": one repair of a client.
class TFrmServicingEditor : public TADlgFrm
{
    Q_OBJECT
public:
    explicit TFrmServicingEditor(QWidget* parent = nullptr);
    void Reset();
    QDateTime RepDate() const;
    void SetRepDate(const QDateTime& v);
    QDateTime GoDate() const;
    void SetGoDate(const QDateTime& v);
    QDateTime FixedDate() const;
    void SetFixedDate(const QDateTime& v);
    QString Fixman() const;
    void SetFixman(const QString& v);
    QString Reason() const;
    void SetReason(const QString& v);
    QString Solution() const;
    void SetSolution(const QString& v);

private:
    // Each date picker pairs with the time picker of the same name on the next line, and the two
    // are read as one QDateTime.
    QDateEdit *m_repDate, *m_goDate, *m_fixedDate;
    QTimeEdit *m_repTime, *m_goTime, *m_fixedTime;
    QComboBox* m_fixman;
    QPlainTextEdit *m_reason, *m_solution;
};

// "回访": one return visit.
class TFrmVisitEditor : public TADlgFrm
{
    Q_OBJECT
public:
    explicit TFrmVisitEditor(QWidget* parent = nullptr);
    void Reset();
    // The day only: the time of day is dropped.
    QDateTime VizDate() const;
    void SetVizDate(const QDateTime& v);
    QString Vizman() const;
    void SetVizman(const QString& v);
    QString VizStuff() const;
    void SetVizStuff(const QString& v);
    QString VizSolution() const;
    void SetVizSolution(const QString& v);

private:
    QDateEdit* m_date;
    QComboBox* m_vizman;
    QPlainTextEdit *m_stuff, *m_solution;
};
