/*
 * Runs the help menu's commands that reach outside the program. The dialog commands build their
 * form on the stack and run it through ExecModal; the site and mail commands read the address from
 * Maker first and show its not-configured message instead of opening an empty URL.
 */
#include "support/supportcommands.h"

#include "config/homefolder.h"
#include "data/messages.h"
#include "support/aboutfrm.h"
#include "support/feedbackfrm.h"
#include "support/maker.h"
#include "support/tipsfrm.h"
#include "widgets/modal.h"

#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

namespace {

// The fixed hints handed to the tips dialog each time it opens.
const QStringList Tips = {
    QStringLiteral("在所有录入和编辑界面中,敲回车可将焦点移到下一个框内"),
    QStringLiteral("在所有录入和编辑界面中,“Ctrl+回车”相当于按“确定”按纽"),
    QStringLiteral("在所有模式窗体中,按ESC键相当于按“取消”按纽退出该窗体"),
    QStringLiteral("双击列表中的某记录可自动弹出相应的编辑界面或其详情界面"),
    QStringLiteral("所有打印都是可以自定义的，请点开“打印设计”来操作"),
    QStringLiteral("数据都可以选择特定列来导出到文本文件、Excel、网页和CSV文件格式"),
    QStringLiteral("在所有窗体上按F1键可打开相应的帮助"),
};

} // namespace

namespace SupportCommands {

void ShowTips(QWidget* parent)
{
    TTipsFrm tips(parent);
    for (const QString& tip : Tips)
        tips.AddTip(tip);
    // A tip is drawn before the dialog is shown, so it never opens blank.
    tips.ShowRandomTip();
    ExecModal(&tips);
}

void ShowAbout(QWidget* parent)
{
    TaboutFrm about(parent);
    ExecModal(&about);
}

void ShowFeedback(QWidget* parent)
{
    TFeedbackFrm feedback(parent);
    ExecModal(&feedback);
}

void OpenMakerSite()
{
    const QString site = Maker::WebSite();
    if (site.isEmpty())
        ShowInfo(Maker::NotConfigured(QStringLiteral("作者的网站地址")));
    else
        QDesktopServices::openUrl(QUrl(site));
}

void MailMaker()
{
    const QString mail = Maker::SupportMail();
    if (mail.isEmpty()) {
        ShowInfo(Maker::NotConfigured(QStringLiteral("作者的电子邮件地址")));
        return;
    }
    // The subject is percent-encoded so its non-ASCII text survives inside the mailto URL.
    const QString subject = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("建议与意见")));
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:%1?subject=%2").arg(mail, subject)));
}

void OpenShareFile(const QString& name)
{
    // The name becomes a local file URL through HomeFolder::ShareFile; the desktop opens it with
    // its registered viewer.
    QDesktopServices::openUrl(QUrl::fromLocalFile(HomeFolder::ShareFile(name)));
}

} // namespace SupportCommands
