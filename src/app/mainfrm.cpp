#include "app/mainfrm.h"

#include "app/afrm.h"
#include "app/helpbrowser.h"
#include "app/product.h"
#include "data/database.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

TmainFrm::TmainFrm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainFrm"));
    setFont(TaFrm::SystemFont());
    QMenu* system = menuBar()->addMenu(QStringLiteral("系统(&S)"));
    system->setObjectName(QStringLiteral("miSystem1"));
    QAction* quit = system->addAction(QStringLiteral("退出系统(&X)"));
    quit->setObjectName(QStringLiteral("miExit1"));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    QAction* helpFile = help->addAction(QStringLiteral("帮助文件"));
    helpFile->setObjectName(QStringLiteral("miHelpFile1"));
    helpFile->setShortcut(QKeySequence(Qt::Key_F1));
    connect(helpFile, &QAction::triggered, this, [this] { ShowHelp(); });

    m_dataSource = new QLabel(this);
    m_dataSource->setObjectName(QStringLiteral("StatusDataSource"));
    m_dataSource->setText(QStringLiteral("数据源: %1").arg(TDatabase::Instance().DataSourceName()));
    statusBar()->addWidget(m_dataSource);
    resize(1024, 720);
}

void TmainFrm::ShowHelp(const QString& topic)
{
    THelpBrowser::ShowTopic(topic.isEmpty() ? QStringLiteral("main") : topic);
}

void TmainFrm::showEvent(QShowEvent* event)
{
    setWindowTitle(Product::Title + QLatin1Char(' ') + Product::Edition);
    QMainWindow::showEvent(event);
}

void TmainFrm::closeEvent(QCloseEvent* event)
{
    hide();
    TDatabase::Instance().SetConnected(false);
    event->accept();
}

void TmainFrm::keyPressEvent(QKeyEvent* event)
{
    QMainWindow::keyPressEvent(event);
}
