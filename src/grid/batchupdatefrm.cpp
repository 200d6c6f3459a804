/*
 * Builds the "修改" dialog from a combo box of column captions, each carrying its field name as item
 * data, and a line edit for the value. The caller fills the list with AddItem, may preset the
 * choice and the value, and reads FieldName and Value once the dialog closes; accept closes it
 * only while an entry is chosen.
 */
#include "grid/batchupdatefrm.h"

#include "widgets/afrm.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TBatchUpdateFrm::TBatchUpdateFrm(QWidget* parent) : TaFrm(parent)
{
    setObjectName(QStringLiteral("BatchUpdateFrm"));
    setWindowTitle(QStringLiteral("修改"));
    auto* root = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("批量更新"), this);
    auto* inner = new QVBoxLayout(frame);
    inner->addWidget(new QLabel(QStringLiteral("项目"), frame));
    m_items = new QComboBox(frame);
    inner->addWidget(m_items);
    inner->addWidget(new QLabel(QStringLiteral("值为"), frame));
    m_value = new QLineEdit(frame);
    inner->addWidget(m_value);
    root->addWidget(frame);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TBatchUpdateFrm::accept);
    SetBandButtons({ok, cancel}, true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // No entry is chosen at first, so OK does nothing until the user picks a column.
    m_items->setCurrentIndex(-1);
}

void TBatchUpdateFrm::AddItem(const QString& caption, const QString& fieldName)
{
    m_items->addItem(caption, fieldName);
    // QComboBox selects the first item added to an empty box; resetting to -1 after every add
    // keeps the list unselected until the user or SetItemIndex chooses.
    m_items->setCurrentIndex(-1);
}

int TBatchUpdateFrm::ItemIndex() const { return m_items->currentIndex(); }
void TBatchUpdateFrm::SetItemIndex(int index) { m_items->setCurrentIndex(index); }
QString TBatchUpdateFrm::FieldName() const { return m_items->currentData().toString(); }
QString TBatchUpdateFrm::Value() const { return m_value->text(); }
void TBatchUpdateFrm::SetValue(const QString& value) { m_value->setText(value); }

void TBatchUpdateFrm::accept()
{
    // With no entry chosen, OK and Confirm leave the dialog open.
    if (m_items->currentIndex() >= 0)
        QDialog::accept();
}
