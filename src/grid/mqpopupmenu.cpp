/*
 * Builds menu items one call at a time, each either a separator or an action whose trigger runs
 * the given handler.
 */
#include "grid/mqpopupmenu.h"

QAction* TmqPopupMenu::AddMenuItem(const QString& caption, bool atTop, std::function<void()> onClick)
{
    auto* item = new QAction(caption, this);
    if (caption == QLatin1String("-"))
        item->setSeparator(true);
    else if (onClick)
        connect(item, &QAction::triggered, this, [onClick] { onClick(); });
    // With no items yet there is nothing to precede, so an item asked for at the top is simply
    // appended.
    QAction* first = actions().isEmpty() ? nullptr : actions().first();
    if (atTop && first)
        insertAction(first, item);
    else
        addAction(item);
    return item;
}
