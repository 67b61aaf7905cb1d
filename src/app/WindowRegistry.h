#pragma once

#include <QHash>
#include <QString>

class QAction;
class QWidget;
struct QMetaObject;

// The windows the main menu opens, each created once and known by its class name
// ("TfrmStudent"), so no name is written out anywhere: a window registers under its own class
// and a menu item is bound to the class it opens. An item whose window is not registered stands
// disabled.
class WindowRegistry
{
public:
    // Registers window under its class name.
    void add(QWidget *window);
    // The registered window of that class; null when there is none.
    QWidget *named(const QString &className) const;
    // Shows a registered window without blocking and brings it to the front.
    void show(const QString &className) const;

    // Makes item open the window of windowClass.
    void bind(QAction *item, const QMetaObject &windowClass);
    // Shows the window item is bound to; nothing for an item bound to none.
    void showFor(QAction *item) const;

private:
    void updateItems();

    QHash<QString, QWidget *> m_windows;
    QHash<QAction *, QString> m_items;
};
