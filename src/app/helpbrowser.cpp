/*
 * Shows help pages from the share folder's help directory, using one browser window that every
 * caller shares. ShowTopic creates the window on first use, and again after it has been closed,
 * because the guarded pointer clears when the window deletes itself on close. It then loads the
 * topic and brings the window to the front.
 */
#include "app/helpbrowser.h"

#include "data/homefolder.h"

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
    m_view->setObjectName(QStringLiteral("HelpView"));
    m_view->setOpenExternalLinks(true);
    m_view->setSearchPaths({HomeFolder::ShareDir() + QStringLiteral("/help")});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    resize(720, 560);
}

THelpBrowser* THelpBrowser::ShowTopic(const QString& topic)
{
    if (!g_window)
        g_window = new THelpBrowser;
    g_window->Open(topic);
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return g_window;
}

void THelpBrowser::Open(const QString& topic)
{
    m_page = HomeFolder::ShareDir() + QStringLiteral("/help/") + topic + QStringLiteral(".htm");
    // When the page is missing, a notice shows the escaped topic and path, with a link to
    // index.htm that resolves through the search path.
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
