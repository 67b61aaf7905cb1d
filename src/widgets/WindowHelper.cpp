/*
 * Small window helpers: an Esc shortcut parented to the window, and placement centred on the
 * owner's top-level frame.
 */
#include "widgets/WindowHelper.h"

#include <QShortcut>
#include <QWidget>

namespace WindowHelper {

void CloseOnEscape(QWidget *window)
{
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
}

void CentreOnOwner(QWidget *window)
{
    const QWidget *owner = window->parentWidget();
    if (!owner)
        return;
    const QRect outer = owner->window()->frameGeometry();
    // Subtracting the window's own centre puts its centre on the owner frame's centre.
    window->move(outer.center() - window->rect().center());
}

}  // namespace WindowHelper
