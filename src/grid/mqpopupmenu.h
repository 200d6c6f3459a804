#pragma once

#include <QMenu>
#include <functional>

// A pop-up menu that builds its items one call at a time.
class TmqPopupMenu : public QMenu
{
    Q_OBJECT
public:
    using QMenu::QMenu;
    // An item with `caption` ("-" makes a separator) and its handler, first or last.
    QAction* AddMenuItem(const QString& caption, bool atTop, std::function<void()> onClick);
};
