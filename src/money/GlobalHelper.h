#pragma once

#include "money/Money.h"
#include "text/Checked.h"

#include <QString>

#include <array>

// The money functions on plain numbers and texts: the money text, number reading, the
// capital-numeral text and the digit columns of pre-printed forms. Each is Money's rule (Money.h)
// applied to a double or a text; code that holds an amount holds a Money.
namespace GlobalHelper {

using ::Checked;

// ---- Money text ----

// The money text of a value: fixed point, exactly two decimals, "." as separator, no grouping,
// a leading "-" when negative (1234.5 -> "1234.50"). Rounding to cents takes halves away from
// zero and works on the decimal value of the double at 15 significant digits, i.e. the figure a
// person typed or computed, not its binary approximation: 1.005 -> "1.01", 0.1 * 3 -> "0.30".
// A value that rounds to zero gives "0.00", never "-0.00".
// The value must be finite (ParseNumber never gives anything else); a non-finite value gives
// the empty text rather than a wrong figure.
QString MoneyText(double value);

// Reads a number typed or stored as text: surrounding blanks ignored, "." as decimal separator,
// an optional sign and exponent, no digit grouping ("1,234" is refused). Empty text, anything
// else that is not a number, and infinities or NaN are refused with a message quoting the text.
// Every number read is a possible amount: one whose money text would have more integer digits
// than AmountToCapital writes (a number too large for a double included) is refused with
// AmountBeyondCapitalsMessage(text), the message AmountToCapital gives for such an amount.
Checked<double> ParseNumber(const QString &text);

// "金额“<amountText>”超出了可以写成大写金额的范围（整数部分最多12位）。"
QString AmountBeyondCapitalsMessage(const QString &amountText);
// True when AmountToCapital refuses amount (not finite, or more than twelve integer digits
// once rounded to cents).
bool AmountBeyondCapitals(double amount);
// True when ParseNumber refuses text as beyond the capitals (rather than as no number), so a
// caller with a message of its own for "no number" passes this one on.
bool BeyondCapitals(const QString &text);

// ---- Capital numerals ----

// The amount in capital numerals: for every position of the money text of |amount|, from the
// highest digit down to 分, its digit character followed by its unit, zeros not collapsed and no
// "整" (100 -> "壹佰零拾零元零角零分", 0 -> "零元零角零分"); "负" in front when the amount is
// negative and does not round to zero (-12 -> "负壹拾贰元零角零分"). Position 9 is written "十"
// (1000000000 -> "壹十零亿…"). The units reach the 千亿 place: an amount whose rounded integer
// part has thirteen or more digits, or that is not finite, is refused with
// AmountBeyondCapitalsMessage (the amount written with up to 15 significant digits).
Checked<QString> AmountToCapital(double amount);

// The longest integer part AmountToCapital writes.
inline constexpr int MaxCapitalIntegerDigits = Money::MaxCapitalIntegerDigits;

// ---- Digit columns ----

// One digit column taken from a text: the character k places from its right end (k = 1 is the
// last character), "￥" when k is exactly one more than the text's length, the empty text when k
// is larger still or below 1.
QString DigitColumn(const QString &text, int k);

inline constexpr int DigitColumnCount = MoneyColumns::Count;
using DigitColumns = MoneyColumns::Columns;

// The k that DigitColumn takes for columns 1 (rightmost, 分) to 9 (leftmost, 百万), index 0 being
// column 1.
// Line columns read the money text of the line amount ("1234.50"); k = 3 is skipped because it
// falls on the decimal separator.
inline constexpr std::array<int, DigitColumnCount> LineDigitColumnK = {1, 2, 4, 5, 6, 7, 8, 9, 10};
// Receipt columns read the capital text of the total, two characters per position; each even k
// picks the digit character of one pair.
inline constexpr std::array<int, DigitColumnCount> ReceiptDigitColumnK = {2, 4, 6, 8, 10, 12, 14, 16, 18};

// SubTotal1 … SubTotal9 of a receipt line (index 0 is SubTotal1) from its amount's money text:
// Arabic digits, "￥" left of the highest digit ("-￥" for a negative amount: the sign never
// takes a digit box), empty further left; integer digits beyond the seventh have no column and
// are dropped.
DigitColumns LineDigitColumns(const QString &amountText);

// TotalBig1 … TotalBig9 of a receipt (index 0 is TotalBig1) from the capital text of its total:
// capital digit characters, empty above the highest digit. A negative total shows its "负" in the
// column left of the highest digit (none when all nine columns hold digits).
DigitColumns ReceiptDigitColumns(const QString &capitalText);

}  // namespace GlobalHelper
