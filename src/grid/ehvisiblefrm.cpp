/*
 * Lists a grid's columns in a two-column table of title and "√" mark, in the order given. A click
 * on a row flips its mark, and Shown reads the marks back in the same order, so the caller matches
 * them to its columns by index.
 */
#include "grid/ehvisiblefrm.h"

#include "widgets/afrm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TehVisibleFrm::TehVisibleFrm(const TGridColumns& columns, QWidget* parent) : TaFrm(parent)
{
    setObjectName(QStringLiteral("ehVisibleFrm"));
    setWindowTitle(QString());
    auto* root = new QVBoxLayout(this);
    m_list = new QTableWidget(int(columns.size()), 2, this);
    m_list->setObjectName(QStringLiteral("StringGrid1"));
    m_list->horizontalHeader()->hide();
    m_list->verticalHeader()->hide();
    // The cells are read-only, so the mark changes only through Toggle.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setToolTip(QStringLiteral("双击可改变当前值"));
    m_list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int r = 0; r < int(columns.size()); ++r) {
        m_list->setItem(r, 0, new QTableWidgetItem(columns[size_t(r)].Title));
        m_list->setItem(r, 1, new QTableWidgetItem(columns[size_t(r)].Visible ? QStringLiteral("√") : QString()));
    }
    // A click on any cell of a row toggles that row; the lambda ignores the column.
    connect(m_list, &QTableWidget::cellClicked, this, [this](int r) { Toggle(r); });
    root->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("确定(&Y)"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消(&Q)"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    SetBandButtons({ok, cancel}, true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(300, 360);
}

void TehVisibleFrm::Toggle(int row)
{
    QTableWidgetItem* mark = m_list->item(row, 1);
    // An empty mark means hidden, so each toggle switches between "√" and empty.
    mark->setText(mark->text().isEmpty() ? QStringLiteral("√") : QString());
}

QList<bool> TehVisibleFrm::Shown() const
{
    QList<bool> shown;
    for (int r = 0; r < m_list->rowCount(); ++r)
        shown << !m_list->item(r, 1)->text().isEmpty();
    return shown;
}
