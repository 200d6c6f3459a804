#pragma once

#include "transfer/databasecopier.h"
#include "widgets/afrm.h"

#include <QStringList>
#include <atomic>

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

// The progress window of a database copy. The copy runs on a worker thread with connections of
// its own (see TDatabaseCopier), so this window stays responsive; the worker only reports
// progress to it through queued calls and writes the outcome before it ends, which is read here
// only after the thread has finished. 取消 (or Esc, or closing the window) asks the copy to stop;
// the window closes once the copy has undone its work.
class TCopyDatabaseFrm : public TaFrm
{
    Q_OBJECT
public:
    TCopyDatabaseFrm(QString source, QString target, bool replace, QWidget* parent = nullptr);
    ~TCopyDatabaseFrm() override;

    // Runs the copy with this window shown; returns when it has ended, however it ended.
    void Run();

    bool Succeeded() const { return m_error.isEmpty() && m_targetTables.isEmpty(); }
    const TCopyResult& Result() const { return m_result; }
    // Why the copy did not finish, and in what state it left the target.
    const QString& Error() const { return m_error; }
    // The target's tables, when it was refused for holding them.
    const QStringList& TargetTables() const { return m_targetTables; }

public slots:
    void reject() override;

private:
    void Show(const TCopyProgress& p);

    QString m_source;
    QString m_target;
    bool m_replace;
    QLabel* m_what;
    QLabel* m_left;
    QProgressBar* m_bar;
    QPushButton* m_cancelButton;
    QThread* m_thread = nullptr;
    std::atomic<bool> m_cancel{false};
    bool m_running = false;
    TCopyResult m_result;
    QString m_error;
    QStringList m_targetTables;
};
