#include "widgets/helpbrowser.h"

#include "config/homefolder.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {
QPointer<THelpBrowser> g_window;
}

THelpBrowser::THelpBrowser(QWidget* parent) : QDialog(parent), m_view(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpBrowser"));
    setWindowTitle(QStringLiteral("帮助"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    setWindowModality(Qt::NonModal);
    m_view->setObjectName(QStringLiteral("HelpView"));
    m_view->setOpenExternalLinks(true);
    m_view->setSearchPaths({HomeFolder::ShareFile(QStringLiteral("help"))});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    resize(720, 560);
}

THelpBrowser* THelpBrowser::ShowTopic(const QString& topic)
{
    // While a modal dialog is open every other window is blocked, so the help opens as a window
    // of that dialog: it can be scrolled and closed, and it goes when the dialog goes.
    QWidget* owner = QApplication::activeModalWidget();
    // A tool window stays on top of the others: its help must not open underneath it.
    if (QWidget* active = QApplication::activeWindow();
        !owner && active && active != g_window && active->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        owner = active;
    if (g_window && g_window->parentWidget() != owner) {
        g_window->hide();
        g_window->deleteLater();
        g_window = nullptr;
    }
    if (!g_window)
        g_window = new THelpBrowser(owner);
    g_window->Open(topic);
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return g_window;
}

void THelpBrowser::Open(const QString& topic)
{
    m_page = HomeFolder::ShareFile(QStringLiteral("help/") + topic + QStringLiteral(".htm"));
    if (QFileInfo::exists(m_page)) {
        m_view->setSource(QUrl::fromLocalFile(m_page));
    } else {
        m_view->setHtml(QStringLiteral("<h3>没有找到帮助页面</h3><p>帮助主题“%1”还没有说明页面(%2)。</p>"
                                       "<p><a href=\"index.htm\">帮助目录</a></p>")
                            .arg(topic.toHtmlEscaped(), m_page.toHtmlEscaped()));
    }
}

QString THelpBrowser::Text() const
{
    return m_view->toPlainText();
}
