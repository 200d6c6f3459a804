#pragma once

#include "data/recordset.h"

#include <QElapsedTimer>
#include <memory>

class QProgressDialog;

// The wait for the rest of a list shown as a progress box with a cancel button. A wait shorter
// than a blink shows nothing.
class TReadWaitBox : public TReadWaitService
{
public:
    TReadWaitBox();
    ~TReadWaitBox() override;
    void Begin() override;
    bool Progress(int rowsHeld) override;
    void End() override;

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    QElapsedTimer m_since;
};
