/*
 * Shows one usage hint at a time in a read-only memo. The caller adds tips with AddTip and then
 * calls ShowRandomTip, which draws one of them at random; both buttons draw again. The check box
 * writes the DailyTipPrompt key value on each click, whatever way the dialog is closed afterwards.
 */
#include "support/tipsfrm.h"

#include "data/keyvalue.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStyle>
#include <QVBoxLayout>

TTipsFrm::TTipsFrm(QWidget* parent) : TAInfoDlgFrm(parent)
{
    setObjectName(QStringLiteral("TipsFrm"));
    setWindowTitle(QStringLiteral("每日一贴"));
    auto* layout = new QVBoxLayout(Body());
    auto* head = new QHBoxLayout;
    auto* picture = new QLabel(Body());
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* title = new QLabel(QStringLiteral("您知道吗？"), Body());
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    title->setFont(bold);
    head->addWidget(picture);
    head->addWidget(title, 1);
    layout->addLayout(head);
    m_memo = new QPlainTextEdit(Body());
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_memo, 1);
    auto* buttons = new QHBoxLayout;
    auto* previous = new QPushButton(QStringLiteral("前一贴"), Body());
    previous->setObjectName(QStringLiteral("Button1"));
    auto* next = new QPushButton(QStringLiteral("后一贴"), Body());
    next->setObjectName(QStringLiteral("Button2"));
    buttons->addStretch();
    buttons->addWidget(previous);
    buttons->addWidget(next);
    layout->addLayout(buttons);
    m_prompt = new QCheckBox(QStringLiteral("启动时显示每日一贴"), Body());
    m_prompt->setObjectName(QStringLiteral("CheckBox1"));
    layout->addWidget(m_prompt);
    // Both buttons draw at random, so "previous" does not step back and the same tip can come
    // twice in a row.
    connect(previous, &QPushButton::clicked, this, &TTipsFrm::ShowRandomTip);
    connect(next, &QPushButton::clicked, this, &TTipsFrm::ShowRandomTip);
    m_prompt->setChecked(KeyValues().GetBool(TKeyValue::DailyTipPrompt));
    connect(m_prompt, &QCheckBox::clicked, this,
            [](bool on) { KeyValues().SetValue(TKeyValue::DailyTipPrompt, on); });
    resize(420, 300);
}

void TTipsFrm::AddTip(const QString& text)
{
    m_tips << text;
}

void TTipsFrm::ShowRandomTip()
{
    // Before any AddTip there is nothing to draw from; the memo keeps whatever it shows.
    if (m_tips.isEmpty())
        return;
    // The global generator is seeded at start, so each run shows other tips.
    const int pick = int(QRandomGenerator::global()->bounded(quint32(m_tips.size())));
    // Two leading blank lines set the tip lower in the memo; Shown trims them off again.
    m_memo->setPlainText(QStringLiteral("\r\n\r\n") + m_tips.at(pick));
}

QString TTipsFrm::Shown() const
{
    return m_memo->toPlainText().trimmed();
}
