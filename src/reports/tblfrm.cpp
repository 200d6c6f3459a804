/*
 * Builds a list window from a painted banner carrying the title, a row-selecting grid and a status
 * bar, stacked without margins or spacing. Descendants insert their own bands around the grid
 * through AddAboveGrid and AddBelowGrid. DesignPrint and PrintList each make a TReport for the
 * call and hand it the grid's data set. They then open the designer or the preview on the grid's
 * number.
 */
#include "reports/tblfrm.h"

#include "grid/dbgrid.h"
#include "reports/rep.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
// The banner across the top: a band fading from the system's blue to white, drawn rather than
// shipped as a picture so that it fits any window width.
class TBanner : public QWidget
{
public:
    explicit TBanner(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("Image1"));
        // Fixed height; the width follows the window.
        setFixedHeight(49);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The gradient runs across the current width and is rebuilt on each paint, so it stretches
        // when the window is resized.
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, QColor(0x1f, 0x4e, 0x9a));
        g.setColorAt(0.6, QColor(0x9c, 0xbc, 0xe8));
        g.setColorAt(1, Qt::white);
        p.fillRect(rect(), g);
    }
};
} // namespace

TTblFrm::TTblFrm(QWidget* parent) : TWinFrm(parent)
{
    setObjectName(QStringLiteral("TblFrm"));
    // autoFillBackground is needed for the white palette Window colour to be painted.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* banner = new TBanner(this);
    // A child of the banner, so the white title sits on the gradient.
    m_title = new QLabel(banner);
    m_title->setObjectName(QStringLiteral("LblTitle1"));
    QFont titleFont(QStringLiteral("宋体"));
    titleFont.setPixelSize(12);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    auto* bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(16, 0, 16, 0);
    bannerRow->addWidget(m_title);
    bannerRow->addStretch(1);

    m_grid = new TDBGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setSizeGripEnabled(false);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(banner);
    m_layout->addWidget(m_grid, 1);
    m_layout->addWidget(m_status);
    resize(760, 520);
}

void TTblFrm::AddAboveGrid(QWidget* band)
{
    // Inserts just before the grid, so bands appear in call order. With the banner at 0 and the
    // grid at 1, band A goes to 1 and band B to 2, and the grid ends up at 3.
    m_layout->insertWidget(m_layout->indexOf(m_grid), band);
}

void TTblFrm::AddBelowGrid(QWidget* band)
{
    // Same as above, inserting before the status bar.
    m_layout->insertWidget(m_layout->indexOf(m_status), band);
}

void TTblFrm::HandRowsTo(TRep& rep) const
{
    // Clearing first means the report holds only the grid's rows; a grid without a data set leaves
    // it with none.
    rep.ClearDataSets();
    if (m_grid->DataSet())
        rep.AddDataSet(QStringLiteral("d"), m_grid->DataSet());
}

void TTblFrm::DesignPrint()
{
    // The report lives only for this call.
    TReport rep(this);
    HandRowsTo(rep);
    rep.Design(m_grid->GridNumber());
}

void TTblFrm::PrintList()
{
    TReport rep(this);
    HandRowsTo(rep);
    rep.Preview(m_grid->GridNumber());
}
