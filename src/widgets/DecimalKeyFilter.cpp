#include "widgets/DecimalKeyFilter.h"

#include <QKeyEvent>
#include <QLineEdit>

void DecimalKeyFilter::install(QLineEdit *edit)
{
    edit->installEventFilter(new DecimalKeyFilter(edit));
}

bool DecimalKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *edit = qobject_cast<QLineEdit *>(watched);
    const auto *key = static_cast<QKeyEvent *>(event);
    const QString typed = key->text();
    // Shortcuts (paste, select all, ...) and keys that type nothing are the edit's own.
    if (!edit || typed.isEmpty() || !typed.at(0).isPrint()
        || (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)))
        return false;
    for (const QChar c : typed) {
        // Only ASCII digits: full-width digits from an input method are not numbers to the database.
        if (c >= u'0' && c <= u'9')
            continue;
        if (c == u'.' && !edit->text().contains(u'.') && typed.count(u'.') == 1)
            continue;
        return true;  // refused
    }
    return false;
}
