#pragma once

#include "widgets/afrm.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

// "用户反馈表": the user's opinion and contact data, posted to the maker.
class TFeedbackFrm : public TADlgFrm
{
    Q_OBJECT
public:
    explicit TFeedbackFrm(QWidget* parent = nullptr);
    QString FeedbackText() const;
    QPlainTextEdit* NoteEdit() const { return m_note; }
    QCheckBox* PromptBox() const { return m_prompt; }

protected:
    bool CheckEntries() override; // sends; stays open when sending fails

private:
    QPlainTextEdit* m_note;
    QLineEdit* m_company;
    QLineEdit* m_address;
    QLineEdit* m_zip;
    QLineEdit* m_linkman;
    QLineEdit* m_linkTel;
    QLineEdit* m_email;
    QCheckBox* m_prompt;
};
