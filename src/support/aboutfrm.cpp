#include "support/aboutfrm.h"

#include "admin/company.h"
#include "admin/companyinfofrm.h"
#include "config/product.h"
#include "data/database.h"
#include "config/homefolder.h"
#include "data/messages.h"
#include "support/maker.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A value that opens something when clicked.
QLabel* Link(QWidget* parent, const char* name, const QString& text, std::function<void()> open)
{
    // An empty text shows a placeholder without an anchor, so there is nothing to click. Otherwise
    // the text is HTML-escaped and wrapped in a dummy "#" link.
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setText(text.isEmpty() ? QStringLiteral("(未设置)")
                                  : QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()));
    label->setCursor(Qt::PointingHandCursor);
    // The click runs `open` through linkActivated instead of following the href. `parent` as
    // context ends the connection when the parent is destroyed.
    QObject::connect(label, &QLabel::linkActivated, parent, [open] { open(); });
    return label;
}

void OpenMail(const QString& address, const QString& subject, const QString& what)
{
    // No address configured: shows a message built from `what` instead of opening mail.
    if (address.isEmpty()) {
        ShowInfo(Maker::NotConfigured(what));
        return;
    }
    // The subject is percent-encoded, so spaces and non-ASCII text survive in the mailto URL; the
    // address is inserted as it is.
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:%1?subject=%2")
                                       .arg(address, QString::fromLatin1(QUrl::toPercentEncoding(subject)))));
}

} // namespace

TaboutFrm::TaboutFrm(QWidget* parent) : TaFrm(parent)
{
    setObjectName(QStringLiteral("aboutFrm"));
    setWindowTitle(QStringLiteral("关于..."));
    auto* root = new QHBoxLayout(this);
    auto* picture = new QLabel(this);
    // Shows a 170 by 210 area of the splash image, starting at (200, 30).
    picture->setPixmap(QPixmap(HomeFolder::ShareFile(QStringLiteral("splash.jpg")))
                           .copy(200, 30, 170, 210));
    root->addWidget(picture, 0, Qt::AlignTop);

    auto* middle = new QVBoxLayout;
    auto* grid = new QGridLayout;
    int row = 0;
    // Each call takes the next grid row, since `row` is captured by reference, so rows appear in
    // call order.
    const auto add = [&](const QString& caption, QLabel* value) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(value, row++, 1);
    };
    const auto plain = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        // Plain values can be selected with the mouse for copying.
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    // Values are read once, when the box is built; each click lambda holds its own copy.
    const QString exeDir = HomeFolder::ExecutableDir();
    const QString site = Maker::WebSite();
    const QString support = Maker::SupportMail();
    const QString sales = Maker::SalesMail();
    add(QStringLiteral("产品名称:"), plain("LblProductName1", Product::Title));
    add(QStringLiteral("产品版本:"), plain("LblVersion1", Product::Edition + QLatin1Char(' ') + Product::CurrentBuild()));
    add(QStringLiteral("产品代码:"), plain("LblProductCode1", Product::Id));
    add(QStringLiteral("安装路径:"), Link(this, "lblExePath1", exeDir, [exeDir] {
            QDesktopServices::openUrl(QUrl::fromLocalFile(exeDir));
        }));
    add(QStringLiteral("数据地址:"), plain("lblDatabase1", TDatabase::Instance().DataSourceName()));
    add(QStringLiteral("官方网站:"), Link(this, "Label7", site, [site] {
            QDesktopServices::openUrl(QUrl(site));
        }));
    add(QStringLiteral("技术支持:"), Link(this, "Label10", support, [support] {
            OpenMail(support, QStringLiteral("关于技术问题"), QStringLiteral("技术支持邮箱"));
        }));
    add(QStringLiteral("购买咨询:"), Link(this, "Label12", sales, [sales] {
            OpenMail(sales, QStringLiteral("关于销售"), QStringLiteral("购买咨询邮箱"));
        }));
    middle->addLayout(grid);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    middle->addWidget(rule);
    middle->addWidget(new QLabel(QStringLiteral("版权所有 © 澄岚仪器。保留所有权利。\n"
                                                "Copyright © Chenglan Instruments. All rights reserved."),
                                 this));
    root->addLayout(middle, 1);

    auto* buttons = new QVBoxLayout;
    auto* user = new QPushButton(QStringLiteral("用户信息"), this);
    user->setObjectName(QStringLiteral("Button1"));
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("OkBtn1"));
    ok->setDefault(true);
    ok->setFocus(); // Enter closes the box
    buttons->addWidget(user);
    buttons->addWidget(ok);
    buttons->addStretch();
    root->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Opens the user information for the current company, with this box as parent.
    connect(user, &QPushButton::clicked, this, [this] { EditInfo(CurrentCompany(), true, this); });
}

// Looks up a child label by object name. A clickable value returns its link markup, not the bare
// text, and an unknown name gives an empty string.
QString TaboutFrm::Value(const char* name) const
{
    const auto* label = findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}
