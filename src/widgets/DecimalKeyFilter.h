#pragma once

#include <QObject>

class QLineEdit;

// The key rule of the amount fields (tuition, price): the digits 0 to 9 and one decimal point
// can be typed, every other character is refused; keys that type nothing (arrows, Backspace,
// Delete, shortcuts such as paste) pass. Pasted text is not filtered here: the window checks
// the amount before writing it.
class DecimalKeyFilter : public QObject
{
    Q_OBJECT

public:
    // Installs the filter on edit, which owns it.
    static void install(QLineEdit *edit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
