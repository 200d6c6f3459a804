/*
 * Declares the tips dialog: the caller adds tips and calls ShowRandomTip before running it; Tips
 * and Shown expose the list and the displayed text.
 */
#pragma once

#include "widgets/afrm.h"

class QCheckBox;
class QPlainTextEdit;

// "每日一贴": a short usage hint, chosen at random.
class TTipsFrm : public TAInfoDlgFrm
{
    Q_OBJECT
public:
    explicit TTipsFrm(QWidget* parent = nullptr);
    void AddTip(const QString& text);
    void ShowRandomTip();
    QString Shown() const;
    QCheckBox* PromptBox() const { return m_prompt; }
    const QStringList& Tips() const { return m_tips; }

private:
    QStringList m_tips;
    QPlainTextEdit* m_memo;
    QCheckBox* m_prompt;
};
