/*
 * Builds the feedback form and posts it. The constructor lays out a free-text note, six optional
 * contact fields prefilled from the current company record, and a check box bound to the
 * FeedbackPrompt key value. FeedbackText packs the fields into a Reports::TFeedback and formats
 * it; CheckEntries posts that text through SubmitReport, which shows the outcome with ShowError.
 */
#include "support/feedbackfrm.h"

#include "admin/company.h"
#include "data/keyvalue.h"
#include "data/messages.h"
#include "support/buggerfrm.h"
#include "support/reports.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFeedbackFrm::TFeedbackFrm(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("FeedbackFrm"));
    setWindowTitle(QStringLiteral("用户反馈表"));
    OkButton()->setText(QStringLiteral("提交(&S)"));
    auto* layout = new QVBoxLayout(Body());
    auto* greeting = new QLabel(QStringLiteral("<b>感谢</b> 您安装使用澄岚软件，希望本软件能满足您的要求，并给您的工作带来一份轻松愉快。<br>"
                                               "为进一步改进和提高本公司产品的质量和售后服务工作，我们殷切期望您对本公司产品的使用情况提出宝贵意见和建议。"),
                                Body());
    greeting->setWordWrap(true);
    layout->addWidget(greeting);
    auto* topics = new QLabel(QStringLiteral("请参考以下几个主题发表您的看法或意见：\n"
                                             "1.您希望添加哪些新功能\n"
                                             "2.现有功能哪些是做得不够好，需要改进或是无用的，可以删除\n"
                                             "3.与您曾经用过的软件相比较，哪些是值得借鉴的\n"
                                             "4.您希望本公司将来研制哪一类软件\n"
                                             "5.本类软件，您的心理价位是多少\n"
                                             "6.您的需求及其他值得反馈的内容"),
                              Body());
    layout->addWidget(topics);
    m_note = new QPlainTextEdit(Body());
    m_note->setObjectName(QStringLiteral("MmNote1"));
    m_note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_note, 1);
    layout->addWidget(new QLabel(QStringLiteral("请留下您的联系方式(不是必须)"), Body()));
    auto* form = new QFormLayout;
    // Each edit gets an object name as well as the row label it is given below.
    m_company = NamedEdit(Body(), "edtCompany1");
    m_address = NamedEdit(Body(), "edtAddress1");
    m_zip = NamedEdit(Body(), "edtZip1");
    m_linkman = NamedEdit(Body(), "edtLinkman1");
    m_linkTel = NamedEdit(Body(), "edtLinkTel1");
    m_email = NamedEdit(Body(), "edtEmail1");
    form->addRow(QStringLiteral("用户名称："), m_company);
    form->addRow(QStringLiteral("通信地址："), m_address);
    form->addRow(QStringLiteral("邮政编码："), m_zip);
    form->addRow(QStringLiteral("联系人："), m_linkman);
    form->addRow(QStringLiteral("联系电话："), m_linkTel);
    form->addRow(QStringLiteral("E-mail："), m_email);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("我们在今后的工作中会充分参考您所给予的宝贵资料，不断地改进我们的产品和服务质量。\n"
                                                "如果您对我们的产品感到满意，请向您的朋友推荐。\n再次表达我们的谢意！"),
                                 Body()));
    m_prompt = new QCheckBox(QStringLiteral("退出系统时请显示此反馈表单"), Body());
    m_prompt->setObjectName(QStringLiteral("CheckBox1"));
    layout->addWidget(m_prompt);

    // The company's Manager fills the contact-person field; nothing fills the e-mail field, so it
    // starts empty.
    const TCompany& c = CurrentCompany();
    m_company->setText(c.CompanyName);
    m_address->setText(c.Address);
    m_zip->setText(c.Zip);
    m_linkman->setText(c.Manager);
    m_linkTel->setText(c.Tel);
    m_prompt->setChecked(KeyValues().GetBool(TKeyValue::FeedbackPrompt));
    // Each click is stored at once, whatever happens to the form afterwards.
    connect(m_prompt, &QCheckBox::clicked, this,
            [](bool on) { KeyValues().SetValue(TKeyValue::FeedbackPrompt, on); });
    // Focus goes to the note so the user can type at once; every contact field is optional.
    m_note->setFocus();
    resize(600, 680);
}

QString TFeedbackFrm::FeedbackText() const
{
    // The braces fill TFeedback in member order (Company, Address, Zip, Linkman, LinkTel, Email,
    // Note), so reordering either side swaps fields without any error. The note's LF line ends
    // become CR LF to match the line end FeedbackText joins with.
    return Reports::FeedbackText({m_company->text(), m_address->text(), m_zip->text(),
                                  m_linkman->text(), m_linkTel->text(), m_email->text(),
                                  m_note->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"))});
}

bool TFeedbackFrm::CheckEntries()
{
    // Here both success and failure messages are shown through ShowError, while the error report
    // shows them through ShowInfo.
    return SubmitReport(FeedbackText(), QStringLiteral(":) 反馈成功！谢谢您的支持！"), ShowError);
}
