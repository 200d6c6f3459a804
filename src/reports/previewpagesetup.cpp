/*
 * Builds the page set-up dialog from a TPaperChoice, keeps the width and height boxes in step with
 * the paper list, and reads the boxes back as a TPaperChoice. The constructor fills every box from
 * the choice and picks the listed paper whose sides match, or else the custom entry. It then
 * applies that paper once through PaperChosen before connecting the list, so the boxes start with
 * the right values and enabled state. CheckEntries, the override of TADlgFrm's check, refuses
 * margins that leave less than MinPrintableMm between them, measured along the turned paper.
 */
#include "reports/previewpagesetup.h"

#include "data/messages.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <cmath>

namespace {

struct TPaper
{
    const char* name;
    double w, h;
};

// Portrait sides in millimetres.
constexpr TPaper Papers[] = {
    {"A4", 210, 297},
    {"A5", 148, 210},
    {"B5", 176, 250},
    {"Letter", 215.9, 279.4},
};
// Index of the custom entry, which is added after the listed papers: with the four papers above it
// is 4.
constexpr int CustomPaper = int(std::size(Papers));
// The narrowest strip of paper left to print on between the margins.
constexpr double MinPrintableMm = 10;

// One decimal place, so every entry holds whole tenths of a millimetre; the box belongs to
// `parent` through Qt's parent ownership.
QDoubleSpinBox* MmBox(QWidget* parent, const char* name, double min, double max)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setDecimals(1);
    box->setRange(min, max);
    box->setSuffix(QStringLiteral(" 毫米"));
    return box;
}

} // namespace

TPreviewPageSetupDlg::TPreviewPageSetupDlg(const TPaperChoice& choice, QWidget* parent)
    : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("PreviewPageSetupDlg"));
    setWindowTitle(QStringLiteral("页面设置"));
    auto* form = new QFormLayout(Body());

    m_paper = new QComboBox(Body());
    m_paper->setObjectName(QStringLiteral("cmbPaper"));
    for (const TPaper& p : Papers)
        m_paper->addItem(QLatin1String(p.name));
    m_paper->addItem(QStringLiteral("自定义"));
    form->addRow(QStringLiteral("纸张(&P):"), m_paper);

    m_width = MmBox(Body(), "edtWidth", 20, 2000);
    m_height = MmBox(Body(), "edtHeight", 20, 2000);
    form->addRow(QStringLiteral("宽度(&W):"), m_width);
    form->addRow(QStringLiteral("高度(&H):"), m_height);

    auto* orientation = new QWidget(Body());
    auto* row = new QHBoxLayout(orientation);
    row->setContentsMargins(0, 0, 0, 0);
    m_portrait = new QRadioButton(QStringLiteral("纵向(&V)"), orientation);
    m_portrait->setObjectName(QStringLiteral("rbPortrait"));
    m_landscape = new QRadioButton(QStringLiteral("横向(&L)"), orientation);
    m_landscape->setObjectName(QStringLiteral("rbLandscape"));
    auto* group = new QButtonGroup(orientation);
    group->addButton(m_portrait);
    group->addButton(m_landscape);
    row->addWidget(m_portrait);
    row->addWidget(m_landscape);
    row->addStretch();
    form->addRow(QStringLiteral("方向:"), orientation);

    m_left = MmBox(Body(), "edtLeftMargin", 0, 500);
    m_right = MmBox(Body(), "edtRightMargin", 0, 500);
    m_top = MmBox(Body(), "edtTopMargin", 0, 500);
    m_bottom = MmBox(Body(), "edtBottomMargin", 0, 500);
    form->addRow(QStringLiteral("左边距:"), m_left);
    form->addRow(QStringLiteral("右边距:"), m_right);
    form->addRow(QStringLiteral("上边距:"), m_top);
    form->addRow(QStringLiteral("下边距:"), m_bottom);

    m_width->setValue(choice.widthMm);
    m_height->setValue(choice.heightMm);
    int paper = CustomPaper;
    // A listed paper is chosen when both portrait sides lie within 0.6 mm of the choice: 210.4 ×
    // 297.3 picks A4, 211 × 297 falls to custom. No two listed papers are that close, so at most
    // one can match.
    for (int i = 0; i < CustomPaper; ++i) {
        if (std::abs(Papers[i].w - choice.widthMm) < 0.6 &&
            std::abs(Papers[i].h - choice.heightMm) < 0.6)
            paper = i;
    }
    // The list is not connected yet, so this does not run PaperChosen; the call below does it
    // once.
    m_paper->setCurrentIndex(paper);
    (choice.landscape ? m_landscape : m_portrait)->setChecked(true);
    m_left->setValue(choice.leftMm);
    m_right->setValue(choice.rightMm);
    m_top->setValue(choice.topMm);
    m_bottom->setValue(choice.bottomMm);
    // For a listed paper this overwrites the boxes with its exact sides (210.4 becomes 210) and
    // locks them.
    PaperChosen();
    connect(m_paper, &QComboBox::currentIndexChanged, this, &TPreviewPageSetupDlg::PaperChosen);
}

// A listed paper writes its portrait sides and locks both boxes. The custom entry, or -1 for an
// empty list, keeps whatever the boxes hold and unlocks them, so going from A4 to custom starts
// from 210 × 297.
void TPreviewPageSetupDlg::PaperChosen()
{
    const int i = m_paper->currentIndex();
    const bool custom = i < 0 || i >= CustomPaper;
    if (!custom) {
        m_width->setValue(Papers[i].w);
        m_height->setValue(Papers[i].h);
    }
    m_width->setEnabled(custom);
    m_height->setEnabled(custom);
}

// The boxes as they stand, unchecked: width and height stay portrait sides, and the orientation
// travels separately in `landscape`.
TPaperChoice TPreviewPageSetupDlg::Choice() const
{
    TPaperChoice c;
    c.widthMm = m_width->value();
    c.heightMm = m_height->value();
    c.landscape = m_landscape->isChecked();
    c.leftMm = m_left->value();
    c.rightMm = m_right->value();
    c.topMm = m_top->value();
    c.bottomMm = m_bottom->value();
    return c;
}

bool TPreviewPageSetupDlg::CheckEntries()
{
    // Margins that meet leave no room for a band: the engine could never place one. The focus
    // goes to the wider margin of the two, the one most likely mistyped; the entries stay.
    const TPaperChoice c = Choice();
    // Margins are measured on the turned paper: A4 in landscape is 297 wide and 210 high.
    const double width = c.landscape ? c.heightMm : c.widthMm;
    const double height = c.landscape ? c.widthMm : c.heightMm;
    // Reports the sum of both margins against the paper side, puts the focus in the wider margin's
    // box with its text selected, and returns false so the caller sees the refusal.
    auto refuse = [](const QString& what, const QString& side, double paper, double first,
                     double second, QDoubleSpinBox* wider) {
        ShowInfo(QStringLiteral("%1边距共 %2 毫米，%3只有 %4 毫米，至少要留出 %5 毫米打印。")
                     .arg(what, QString::number(first + second, 'f', 1), side,
                          QString::number(paper, 'f', 1), QString::number(MinPrintableMm)));
        wider->setFocus();
        wider->selectAll();
        return false;
    };
    // Exactly 10 mm left is enough: A4 portrait with 100 mm left and 100 mm right passes, 100.1
    // and 100 does not.
    if (width - c.leftMm - c.rightMm < MinPrintableMm)
        return refuse(QStringLiteral("左右"), QStringLiteral("纸宽"), width, c.leftMm, c.rightMm,
                      c.rightMm > c.leftMm ? m_right : m_left);
    // Reached only when the width passed, so one message at a time.
    if (height - c.topMm - c.bottomMm < MinPrintableMm)
        return refuse(QStringLiteral("上下"), QStringLiteral("纸高"), height, c.topMm, c.bottomMm,
                      c.bottomMm > c.topMm ? m_bottom : m_top);
    return true;
}
