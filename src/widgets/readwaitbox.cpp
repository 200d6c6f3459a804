#include "widgets/readwaitbox.h"

#include <QApplication>
#include <QProgressDialog>

namespace {
constexpr int ShowAfterMilliseconds = 300;
}

TReadWaitBox::TReadWaitBox() = default;
TReadWaitBox::~TReadWaitBox() = default;

void TReadWaitBox::Begin()
{
    m_since.start();
}

bool TReadWaitBox::Progress(int rowsHeld)
{
    if (!m_dialog && m_since.elapsed() >= ShowAfterMilliseconds) {
        m_dialog = std::make_unique<QProgressDialog>(QApplication::activeWindow());
        m_dialog->setObjectName(QStringLiteral("ReadWaitBox"));
        m_dialog->setWindowTitle(QApplication::applicationDisplayName());
        m_dialog->setCancelButtonText(QStringLiteral("取消"));
        // The total is unknown until the last row: a busy bar, the running count in the text.
        m_dialog->setRange(0, 0);
        m_dialog->setMinimumDuration(0);
        // Nothing else of the program takes input while it waits: the list it waits for cannot
        // be closed or opened again under it.
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->show();
    }
    if (!m_dialog)
        return true;
    m_dialog->setLabelText(QStringLiteral("正在读取其余的记录,已读 %1 条,请稍候...").arg(rowsHeld));
    QApplication::processEvents();
    return !m_dialog->wasCanceled();
}

void TReadWaitBox::End()
{
    m_dialog.reset();
}
