/*
 * Shows a modal progress window while a TDatabaseCopier runs on a worker thread. The worker builds
 * the copier and forwards each progress report to Show on the window's thread through queued
 * calls. It stores the result, the error text or the refused target's tables, and the reader
 * consults these only after the thread is joined. Cancelling sets an atomic flag that the copier
 * polls. The window closes only when the thread's finished signal calls done.
 */
#include "config/copydbfrm.h"

#include "widgets/modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

// Formats the estimated time left; a negative estimate means none is available yet. For example,
// 125.4 s rounds to 125 and shows as 2 minutes 5 seconds.
QString Duration(double seconds)
{
    if (seconds < 0)
        return QStringLiteral("正在估算剩余时间...");
    // Adding 0.5 before truncating rounds half up, so 59.6 becomes 60 and is shown as 1 minute 0
    // seconds rather than as seconds.
    const qint64 s = qint64(seconds + 0.5);
    if (s < 60)
        return QStringLiteral("约剩 %1 秒").arg(s);
    return QStringLiteral("约剩 %1 分 %2 秒").arg(s / 60).arg(s % 60);
}

} // namespace

TCopyDatabaseFrm::TCopyDatabaseFrm(QString source, QString target, bool replace, QWidget* parent)
    : TaFrm(parent), m_source(std::move(source)), m_target(std::move(target)), m_replace(replace)
{
    setObjectName(QStringLiteral("CopyDatabaseFrm"));
    setWindowTitle(QStringLiteral("复制数据库"));
    auto* root = new QVBoxLayout(this);
    m_what = new QLabel(QStringLiteral("正在连接数据库,请稍候..."), this);
    m_what->setObjectName(QStringLiteral("lblWhat"));
    root->addWidget(m_what);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar counts in thousandths, which gives finer steps than a percentage.
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    root->addWidget(m_bar);
    m_left = new QLabel(QString(), this);
    m_left->setObjectName(QStringLiteral("lblLeft"));
    root->addWidget(m_left);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancelButton = new QPushButton(QStringLiteral("取消"), this);
    m_cancelButton->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(m_cancelButton);
    root->addLayout(buttons);
    // Button, Esc and closing the window all reach reject, so each of them cancels in the same
    // way.
    connect(m_cancelButton, &QPushButton::clicked, this, &TCopyDatabaseFrm::reject);
    SetBandButtons({m_cancelButton}, false);
    setMinimumWidth(420);
}

TCopyDatabaseFrm::~TCopyDatabaseFrm()
{
    // The worker's lambda captures this, so the thread must be stopped and joined before the
    // members it writes are destroyed.
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

void TCopyDatabaseFrm::Run()
{
    // The outcome members are written only on the worker thread and read only after the wait
    // below.
    m_thread = QThread::create([this] {
        TDatabaseCopier copier(m_source, m_target);
        copier.SetReplace(m_replace);
        copier.SetCancel([this] { return m_cancel.load(); });
        copier.SetProgress([this](const TCopyProgress& p) {
            // The report arrives on the worker thread; with this as context the queued lambda runs
            // Show on the window's thread, holding its own copy of p.
            QMetaObject::invokeMethod(this, [this, p] { Show(p); }, Qt::QueuedConnection);
        });
        try {
            m_result = copier.Run();
        } catch (const ETargetHasTables& e) {
            // A refused target leaves m_error empty and fills m_targetTables, which the caller
            // uses to offer replacing.
            m_targetTables = e.Tables();
        } catch (const EError& e) {
            m_error = e.Message();
        } catch (const std::exception& e) {
            m_error = QString::fromLocal8Bit(e.what());
        }
    });
    // finished is emitted from the worker, so this context lambda is queued to the window's
    // thread, where it ends the modal loop.
    connect(m_thread, &QThread::finished, this, [this] {
        m_running = false;
        done(QDialog::Accepted);
    });
    // This is set before the start so that a reject during the copy becomes a cancel request, not
    // a close.
    m_running = true;
    m_thread->start();
    ExecModal(this);
    // A test's modal hook returns at once: the outcome is only there once the thread has ended.
    m_thread->wait();
    m_running = false;
}

void TCopyDatabaseFrm::Show(const TCopyProgress& p)
{
    // Once cancel is asked, late reports are dropped so they do not overwrite the cancelling
    // message.
    if (m_cancel)
        return;
    m_what->setText(QStringLiteral("%1 %2: %3 / %4 行")
                        .arg(p.Verifying ? QStringLiteral("正在校验") : QStringLiteral("正在复制"), p.Table)
                        .arg(p.TableRows)
                        .arg(p.TableTotal));
    // For example, 250 of 1000 rows gives 250, a quarter of the bar; when Total is 0 the bar stays
    // at 0.
    m_bar->setValue(p.Total > 0 ? int(p.Done * 1000 / p.Total) : 0);
    m_left->setText(QStringLiteral("合计 %1 / %2 行, %3").arg(p.Done).arg(p.Total).arg(Duration(p.SecondsLeft)));
}

void TCopyDatabaseFrm::reject()
{
    // When no copy is running, the window simply closes.
    if (!m_running) {
        TaFrm::reject();
        return;
    }
    // The window stays until the copy has rolled back and dropped what it created.
    m_cancel = true;
    m_cancelButton->setEnabled(false);
    m_what->setText(QStringLiteral("正在取消,并删除已复制的表,请稍候..."));
}
