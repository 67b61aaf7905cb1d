#pragma once

#include <QString>

// The desktop's calculator, which the title-bar item "计算器" starts.
namespace Calculator {

// The calculator program: calc.exe on Windows; elsewhere the first installed of
// gnome-calculator, kcalc, mate-calc, galculator, qalculate-gtk and xcalc. Empty when none is.
QString program();

// Starts the calculator without waiting for it; nothing happens when there is none.
void start();

}  // namespace Calculator
