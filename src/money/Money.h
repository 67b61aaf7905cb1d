#pragma once

#include "text/Checked.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <compare>
#include <optional>

class QVariant;

// An amount of money in whole cents (分). Every amount of the program is one: what the editor
// shows, what the store writes, what is refunded, summed, signed, exported and printed. Values
// enter through one rounding rule and leave as text, capitals, digit columns or a stored value.
//
// The rounding rule: a number is read as the decimal it stands for at 15 significant digits (the
// figure a person typed or computed, not its binary approximation) and rounded to cents with
// halves away from zero: 1.005 -> 1.01, -2.675 -> -2.68, 0.1 * 3 -> 0.30.
class Money
{
public:
    constexpr Money() = default;
    static constexpr Money fromCents(qint64 cents) { return Money(cents); }

    // The amount of a number by the rounding rule; nullopt when it is not finite or has more
    // integer digits than any amount can (MaxIntegerDigits).
    static std::optional<Money> fromDouble(double value);
    // A value read from an amount column of the database (REAL, INTEGER, or text in older files)
    // by the rounding rule; zero for NULL and for anything that is not a number.
    static Money fromStored(const QVariant &stored);
    // A typed or stored text: surrounding blanks ignored, "." as decimal separator, an optional
    // sign and exponent, no digit grouping. Empty text and anything that is not a number are
    // refused with a message quoting the text; an amount beyond the capitals
    // (MaxCapitalIntegerDigits) with BeyondCapitalsMessage.
    static Checked<Money> parse(const QString &text);

    constexpr qint64 cents() const { return m_cents; }
    // The value written to an amount column: the yuan figure as a double (REAL on both engines).
    double toDouble() const { return double(m_cents) / 100.0; }
    QVariant stored() const;

    // "1234.50": two decimals, "." as separator, no grouping, "-" in front when negative.
    QString text() const;
    // The capital numerals of the amount ("壹佰零拾零元零角零分", "负" in front when negative); refused
    // beyond the 千亿 place with BeyondCapitalsMessage.
    Checked<QString> capitals() const;
    bool beyondCapitals() const;

    // The amount of a line: quantity times this price, by the rounding rule (nullopt beyond range).
    std::optional<Money> times(double quantity) const;

    constexpr bool isZero() const { return m_cents == 0; }
    constexpr bool isNegative() const { return m_cents < 0; }

    constexpr Money operator-() const { return Money(-m_cents); }
    constexpr Money operator+(Money other) const { return Money(m_cents + other.m_cents); }
    constexpr Money operator-(Money other) const { return Money(m_cents - other.m_cents); }
    constexpr Money &operator+=(Money other)
    {
        m_cents += other.m_cents;
        return *this;
    }
    constexpr Money &operator-=(Money other)
    {
        m_cents -= other.m_cents;
        return *this;
    }
    constexpr auto operator<=>(const Money &) const = default;

    // The longest integer part the capitals write (the 千亿 place), and the longest any amount has.
    static constexpr int MaxCapitalIntegerDigits = 12;
    static constexpr int MaxIntegerDigits = 15;

    // "金额“<amountText>”超出了可以写成大写金额的范围（整数部分最多12位）。"
    static QString BeyondCapitalsMessage(const QString &amountText);

private:
    constexpr explicit Money(qint64 cents)
        : m_cents(cents)
    {}
    qint64 m_cents = 0;
};

// Single-digit columns of pre-printed forms, index 0 being column 1 (分).
namespace MoneyColumns {

inline constexpr int Count = 9;
using Columns = std::array<QString, Count>;

// SubTotal1 … SubTotal9 of a line: Arabic digits of the amount's text, "￥" left of the highest
// digit ("-￥" for a negative amount: the sign never takes a digit box), empty further left;
// integer digits beyond the seventh have no column and are dropped.
Columns ofLine(const Money &amount);
// TotalBig1 … TotalBig9 of a receipt: the capital digit characters of its total, empty above the
// highest digit; a negative total shows its "负" in the column left of the highest digit (none
// when all nine columns hold digits). All empty when the total has no capitals.
Columns ofReceipt(const Money &total);

}  // namespace MoneyColumns
