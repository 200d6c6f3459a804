#pragma once

#include "widgets/afrm.h"

class QComboBox;
class QDoubleSpinBox;
class QRadioButton;

// The paper of a report page as the page set-up dialog edits it. Width and height are the
// paper's own (portrait) sides in millimetres; `landscape` turns it.
struct TPaperChoice
{
    double widthMm = 210, heightMm = 297;
    bool landscape = false;
    double leftMm = 10, rightMm = 10, topMm = 10, bottomMm = 10;
};

// Paper size, orientation and margins for the preview. A small dialog of our own: the platform's
// page set-up dialog wants a printer, and a preview must work where there is none.
class TPreviewPageSetupDlg : public TADlgFrm
{
    Q_OBJECT
public:
    explicit TPreviewPageSetupDlg(const TPaperChoice& choice, QWidget* parent = nullptr);
    TPaperChoice Choice() const;

protected:
    bool CheckEntries() override;

private:
    void PaperChosen();

    QComboBox* m_paper;
    QDoubleSpinBox* m_width;
    QDoubleSpinBox* m_height;
    QRadioButton* m_portrait;
    QRadioButton* m_landscape;
    QDoubleSpinBox* m_left;
    QDoubleSpinBox* m_right;
    QDoubleSpinBox* m_top;
    QDoubleSpinBox* m_bottom;
};
