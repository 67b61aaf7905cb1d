#pragma once

#include <QString>

// The decimal core of the money rule, shared by Money and the functions on plain numbers: a double
// read at 15 significant digits and rounded to cents, halves away from zero; capital numerals of
// such digits.
namespace MoneyRounding {

struct Rounded
{
    QString integerDigits;  // no leading zeros, "0" for a value below one
    QString decimals;       // always two digits
    bool isZero = true;
};

// |value| rounded to cents on its decimal digits. value must be finite.
Rounded round(double value);

// Capital numerals of integerDigits (no leading zeros, at most 12) and two decimals: a digit
// character and its unit per position, "负" in front when negative and not zero.
QString capitals(const QString &integerDigits, const QString &decimals, bool negative);

}  // namespace MoneyRounding
