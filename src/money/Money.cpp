/*
 * Converts doubles, stored database values and typed text into whole-cent amounts through
 * MoneyRounding::round, and turns amounts back into plain text, capital numerals and form digit
 * columns. fromStored and parse both end in fromDouble, which gets its cents from centsOf. text
 * and capitals split the absolute cents into yuan and a two-digit cent part, then put the sign
 * back once.
 */
#include "money/Money.h"

#include "money/GlobalHelper.h"
#include "money/Rounding.h"
#include "text/LanguageText.h"

#include <QLocale>
#include <QVariant>

#include <cmath>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace {

// 10^n for the digit counts an amount can have.
constexpr qint64 powerOfTen(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// The cents of a value by the rounding rule; nullopt when not finite or too long.
std::optional<qint64> centsOf(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const MoneyRounding::Rounded r = MoneyRounding::round(value);
    // Fifteen integer digits fit in qint64 cents: 999999999999999 * 100 + 99 is below 2^63.
    if (r.integerDigits.size() > Money::MaxIntegerDigits)
        return std::nullopt;
    const qint64 cents = r.integerDigits.toLongLong() * 100 + r.decimals.toLongLong();
    // round works on |value|, so the sign is put back here: -2.675 gives "2" and "68", so -268.
    return value < 0 ? -cents : cents;
}

}  // namespace

std::optional<Money> Money::fromDouble(double value)
{
    const std::optional<qint64> cents = centsOf(value);
    if (!cents)
        return std::nullopt;
    return Money(*cents);
}

Money Money::fromStored(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    double value = 0;
    // Text is read with the C locale, so "." is the decimal point on any system. Unreadable text
    // gives zero.
    if (stored.typeId() == QMetaType::QString || stored.typeId() == QMetaType::QByteArray) {
        bool ok = false;
        value = QLocale::c().toDouble(stored.toString().trimmed(), &ok);
        if (!ok)
            return {};
    } else {
        value = stored.toDouble();
    }
    // Non-finite values and values that are too long also become zero here.
    return fromDouble(value).value_or(Money());
}

Checked<Money> Money::parse(const QString &text)
{
    const Checked<double> number = GlobalHelper::ParseNumber(text);
    if (!number)
        return Checked<Money>::failure(number.error);
    const std::optional<Money> money = fromDouble(*number);
    if (!money)  // ParseNumber refuses what is this long already
        return Checked<Money>::failure(BeyondCapitalsMessage(text));
    return Checked<Money>::success(*money);
}

QVariant Money::stored() const
{
    return toDouble();
}

QString Money::text() const
{
    const qint64 a = m_cents < 0 ? -m_cents : m_cents;
    // The cents are padded to two digits: 5 cents gives "0.05", and -150 gives "-1.50".
    const QString digits = u"%1.%2"_s.arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
    return m_cents < 0 ? u'-' % digits : digits;
}

bool Money::beyondCapitals() const
{
    // The limit is 10^14 cents, which is 10^12 yuan. So 999999999999.99 passes, and one more cent
    // is beyond the capitals.
    constexpr qint64 limit = powerOfTen(MaxCapitalIntegerDigits + 2);
    return m_cents >= limit || m_cents <= -limit;
}

Checked<QString> Money::capitals() const
{
    if (beyondCapitals())
        return Checked<QString>::failure(BeyondCapitalsMessage(text()));
    const qint64 a = m_cents < 0 ? -m_cents : m_cents;
    return Checked<QString>::success(
        MoneyRounding::capitals(QString::number(a / 100), u"%1"_s.arg(a % 100, 2, 10, QLatin1Char('0')), m_cents < 0));
}

std::optional<Money> Money::times(double quantity) const
{
    // The product is formed in double and then rounded by the same rule as any other number.
    return fromDouble(quantity * toDouble());
}

QString Money::BeyondCapitalsMessage(const QString &amountText)
{
    return Tr(u"金额“%1”超出了可以写成大写金额的范围（整数部分最多%2位）。"_s)
        .arg(amountText.trimmed())
        .arg(MaxCapitalIntegerDigits);
}

namespace MoneyColumns {

Columns ofLine(const Money &amount)
{
    return GlobalHelper::LineDigitColumns(amount.text());
}

Columns ofReceipt(const Money &total)
{
    const Checked<QString> capitals = total.capitals();
    // A total beyond the capitals gives nine empty columns.
    return capitals ? GlobalHelper::ReceiptDigitColumns(*capitals) : Columns{};
}

}  // namespace MoneyColumns
