/*
 * Builds the frameless, always-on-top start-up window: a fixed 386×271 picture from the share
 * folder, a one-line status label along its bottom, centred on the primary screen.
 */
#include "app/splashfrm.h"

#include "widgets/afrm.h"
#include "config/homefolder.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

TSplashFrm::TSplashFrm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashFrm"));
    setFont(TaFrm::SystemFont());
    setFixedSize(386, 271);
    setStyleSheet(QStringLiteral("#SplashFrm { border: 1px solid #404040; }"));
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    const QPixmap picture(HomeFolder::ShareFile(QStringLiteral("splash.jpg")));
    image->setPixmap(picture);
    // A missing picture gives a null pixmap and a label of height 0.
    image->setGeometry(0, 0, width(), picture.isNull() ? 0 : picture.height());
    m_label = new QLabel(QStringLiteral("正在创建数据连接..."), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    QFont small = font();
    small.setPixelSize(12);
    m_label->setFont(small);
    m_label->setStyleSheet(QStringLiteral("color: silver; background: transparent;"));
    // Example: 271 − 28 puts the label at y 243, 18 high, 12 pixels in from each side.
    m_label->setGeometry(12, height() - 28, width() - 24, 18);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TSplashFrm::ShowProgress(const QString& text)
{
    // An empty text appends a dot: "连接..." becomes "连接....". repaint paints now rather than
    // waiting for the event loop.
    m_label->setText(text.isEmpty() ? m_label->text() + QLatin1Char('.') : text);
    m_label->repaint();
}

QString TSplashFrm::Message() const
{
    return m_label->text();
}
