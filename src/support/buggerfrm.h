#pragma once

#include "widgets/afrm.h"

class QPlainTextEdit;

// "错误与缺陷报告": the report of an error nobody handled, for the user to complete and send.
class TBuggerFrm : public TADlgFrm
{
    Q_OBJECT
public:
    TBuggerFrm(const QString& errorClass, const QString& message, QWidget* parent = nullptr);
    QPlainTextEdit* Memo() const { return m_memo; }
    QString ReportText() const;

protected:
    bool CheckEntries() override;

private:
    QPlainTextEdit* m_memo;
};

// Sends a report from a window: hourglass while posting, then `success`, the server's answer,
// or why it could not be sent, through `show`. True when the page accepted it.
bool SubmitReport(const QString& text, const QString& success, void (*show)(const QString&));
