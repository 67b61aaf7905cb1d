/*
 * Keeps windows keyed by their class name and menu actions keyed to the class name they open. Each
 * add and each bind reruns updateItems, so every bound action is enabled exactly when a window of
 * its class is registered.
 */
#include "app/WindowRegistry.h"

#include <QAction>
#include <QMetaObject>
#include <QWidget>

void WindowRegistry::add(QWidget *window)
{
    // QHash::insert replaces an existing entry, so a second window of the same class takes the
    // place of the first.
    m_windows.insert(QString::fromLatin1(window->metaObject()->className()), window);
    updateItems();
}

QWidget *WindowRegistry::named(const QString &className) const
{
    return m_windows.value(className);
}

void WindowRegistry::show(const QString &className) const
{
    QWidget *w = m_windows.value(className);
    if (!w)
        return;
    w->show();
    w->raise();
    w->activateWindow();
}

void WindowRegistry::bind(QAction *item, const QMetaObject &windowClass)
{
    m_items.insert(item, QString::fromLatin1(windowClass.className()));
    updateItems();
}

void WindowRegistry::showFor(QAction *item) const
{
    // An action that was never bound does nothing.
    const auto it = m_items.constFind(item);
    if (it != m_items.cend())
        show(it.value());
}

void WindowRegistry::updateItems()
{
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        it.key()->setEnabled(m_windows.contains(it.value()));
}
