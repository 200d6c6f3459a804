#pragma once

#include "data/messages.h"

// Message and input boxes shown as real dialogs.
class TWidgetMessages : public TMessageService
{
public:
    Button Ask(Icon icon, const QString& title, const QString& text, int buttons,
               Button defaultButton) override;
    bool InputText(const QString& title, const QString& prompt, QString& value,
                   bool password) override;
};
