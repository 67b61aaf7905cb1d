#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QWidget;

// The calculator that the title-bar item "计算器" opens: the desktop's own when one is installed,
// else a small one built in.
namespace Calculator {

// The calculator program: calc.exe on Windows; elsewhere the first installed of
// gnome-calculator, kcalc, mate-calc, galculator, qalculate-gtk and xcalc. Empty when none is.
QString program();

// Starts the desktop's calculator without waiting for it; when there is none (or it does not
// start), shows the built-in one over parent (one window per parent, brought to the front again).
void start(QWidget *parent);

// The value of an arithmetic expression: numbers with "." as decimal point, + - * / (also × ÷ and
// the full-width forms), parentheses, a leading minus. nullopt for anything else, a division by
// zero or an overflow.
std::optional<double> Evaluate(const QString &expression);

// A result as the calculator shows it: at most ten decimals, trailing zeros dropped, no exponent
// below 10^15.
QString ResultText(double value);

}  // namespace Calculator

// The built-in calculator: an expression line (typed or built with the keys), = or Enter shows the
// result below it, which the next key continues from.
class TfrmCalculator : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmCalculator(QWidget *parent = nullptr);

    QLineEdit *edtExpression;
    QLabel *lblResult;

    // Computes the expression; the result (or "无法计算") shows in lblResult.
    void calculate();

private:
    void press(const QString &key);

    bool m_showsResult = false;  // lblResult holds the value of the expression as it stands
};
