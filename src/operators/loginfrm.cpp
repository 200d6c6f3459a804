/*
 * Builds the login dialog and checks what is typed into it. The constructor lays out a white title
 * band, an editable box of login ids filled from the operator table and a masked password box. It
 * proposes the login id remembered in the configuration file, or "sa" when none is kept.
 * CheckEntries is the override the header ties to OK closing only on a match. It loads the
 * operator named in the box and tests the password, and only when they match does it load the same
 * id into CurrentOperator and remember it for the next start.
 */
#include "operators/loginfrm.h"

#include "config/product.h"
#include "config/homefolder.h"
#include "config/inifile.h"
#include "data/messages.h"
#include "operators/operatorset.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

TLoginFrm::TLoginFrm(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("LoginFrm"));
    setWindowTitle(QStringLiteral("登陆"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);

    auto* band = new QWidget(Body());
    band->setAutoFillBackground(true);
    band->setStyleSheet(QStringLiteral("background: white;"));
    auto* bandLayout = new QHBoxLayout(band);
    auto* icon = new QLabel(band);
    icon->setPixmap(style()->standardIcon(QStyle::SP_DialogYesButton).pixmap(32, 32));
    auto* title = new QLabel(Product::Title, band);
    QFont bold = font();
    bold.setPixelSize(16);
    bold.setBold(true);
    title->setFont(bold);
    auto* picture = new QLabel(band);
    picture->setPixmap(QPixmap(HomeFolder::ShareFile(QStringLiteral("pictures/dbconfig.png"))).scaledToHeight(32, Qt::SmoothTransformation));
    bandLayout->addWidget(icon);
    bandLayout->addWidget(title, 1);
    bandLayout->addWidget(picture);
    layout->addWidget(band);
    layout->addWidget(new QLabel(QStringLiteral("请输入您的用户名和密码:"), Body()));

    auto* form = new QFormLayout;
    m_loginId = new QComboBox(Body());
    m_loginId->setObjectName(QStringLiteral("edtLoginId1"));
    m_loginId->setEditable(true);
    m_password = new QLineEdit(Body());
    m_password->setObjectName(QStringLiteral("edtPassword1"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("用户名(&U)"), m_loginId);
    form->addRow(QStringLiteral("密码(&P)"), m_password);
    layout->addLayout(form);

    {
        // The record set lives only inside this block, so it is destroyed as soon as the ids are
        // copied into the box. Its query leaves out "sa", so the super user reaches the box only
        // as the default proposed below.
        TOperatorSet operators;
        const QString ids = operators.JoinValues(operators.UserIdField, QStringLiteral("\n"));
        // An empty joined text would split into one empty string and add a blank entry to the
        // list.
        if (!ids.isEmpty())
            m_loginId->addItems(ids.split(QLatin1Char('\n')));
    }
    const QString last = TIniFile(HomeFolder::ConfigFile())
                             .ReadString(QStringLiteral("Login"), QStringLiteral("LastLoginId"), QString());
    m_loginId->setEditText(last.isEmpty() ? QStringLiteral("sa") : last);
    // The focus starts in the login name, its text selected: Enter keeps it, typing replaces it.
    resize(380, sizeHint().height());
}

bool TLoginFrm::CheckEntries()
{
    // An unknown id clears m_operator, and CheckPassword then fails on its empty LoginId, so the
    // focus goes back to the password box.
    m_operator.LoadByLoginId(m_loginId->currentText());
    if (!m_operator.CheckPassword(m_password->text())) {
        m_password->setFocus();
        m_password->selectAll();
        return false;
    }
    // The workstation's current operator changes only here, after the password matched; a failed
    // attempt leaves it as it was.
    CurrentOperator().LoadByLoginId(m_operator.LoginId);
    // The name offered next time; a file that cannot be written costs only that, and says so.
    TIniFile ini(HomeFolder::ConfigFile());
    if (!ini.WriteString(QStringLiteral("Login"), QStringLiteral("LastLoginId"), m_operator.LoginId))
        ShowError(ini.ErrorString());
    return true;
}
