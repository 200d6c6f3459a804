#pragma once

#include "widgets/afrm.h"

class QComboBox;
class QLineEdit;

// "修改": one column set to one value over the selected rows.
class TBatchUpdateFrm : public TaFrm
{
    Q_OBJECT
public:
    explicit TBatchUpdateFrm(QWidget* parent = nullptr);
    void AddItem(const QString& caption, const QString& fieldName);
    int ItemIndex() const;
    void SetItemIndex(int index);
    QString FieldName() const;
    QString Value() const;
    void SetValue(const QString& value);
    void accept() override; // only with an entry chosen

private:
    QComboBox* m_items;
    QLineEdit* m_value;

protected:
    void Confirm() override { accept(); }
};
