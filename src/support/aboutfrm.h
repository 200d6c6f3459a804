#pragma once

#include "widgets/afrm.h"

class QLabel;

// "关于...": product, version, where it runs from and where its data is, and the maker's links.
class TaboutFrm : public TaFrm
{
    Q_OBJECT
public:
    explicit TaboutFrm(QWidget* parent = nullptr);
    QString Value(const char* name) const;
};
