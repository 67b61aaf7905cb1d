#include "money/GlobalHelper.h"
#include "money/Rounding.h"
#include "text/LanguageText.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace GlobalHelper {
namespace {

DigitColumns digitColumns(const QString &text, const std::array<int, DigitColumnCount> &ks)
{
    DigitColumns columns;
    for (int i = 0; i < DigitColumnCount; ++i)
        columns[i] = DigitColumn(text, ks[i]);
    return columns;
}

}  // namespace

QString MoneyText(double value)
{
    if (!std::isfinite(value))
        return {};
    if (const std::optional<Money> money = Money::fromDouble(value))
        return money->text();
    // longer than any amount: the same rule on the digits alone
    const MoneyRounding::Rounded r = MoneyRounding::round(value);
    const QString text = r.integerDigits % u'.' % r.decimals;
    return value < 0 && !r.isZero ? u'-' % text : text;
}

namespace {

// The number in text by ParseNumber's rules; overflowed is set for a number too large for a double.
std::optional<double> readNumber(const QString &text, bool *overflowed)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const QString trimmed = text.trimmed();
    const double value = trimmed.isEmpty() ? 0.0 : c.toDouble(trimmed, &ok);
    *overflowed = !ok && std::isinf(value);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

QString AmountBeyondCapitalsMessage(const QString &amountText)
{
    return Money::BeyondCapitalsMessage(amountText);
}

bool AmountBeyondCapitals(double amount)
{
    return !std::isfinite(amount) || MoneyRounding::round(amount).integerDigits.size() > MaxCapitalIntegerDigits;
}

bool BeyondCapitals(const QString &text)
{
    bool overflowed = false;
    const std::optional<double> value = readNumber(text, &overflowed);
    return overflowed || (value && AmountBeyondCapitals(*value));
}

Checked<double> ParseNumber(const QString &text)
{
    bool overflowed = false;
    const std::optional<double> value = readNumber(text, &overflowed);
    if (overflowed || (value && AmountBeyondCapitals(*value)))
        return Checked<double>::failure(AmountBeyondCapitalsMessage(text));
    if (!value)
        return Checked<double>::failure(Tr(u"“%1”不是有效的数字。"_s).arg(text));
    return Checked<double>::success(*value);
}

Checked<QString> AmountToCapital(double amount)
{
    if (AmountBeyondCapitals(amount))
        return Checked<QString>::failure(AmountBeyondCapitalsMessage(QString::number(amount, 'g', 15)));
    return Money::fromDouble(amount)->capitals();
}

QString DigitColumn(const QString &text, int k)
{
    if (k >= 1 && k <= text.size())
        return QString(text.at(text.size() - k));
    if (k == text.size() + 1)
        return u"￥"_s;
    return {};
}

namespace {

// The first empty column above the highest digit, or -1.
int columnAboveDigits(const DigitColumns &columns)
{
    for (int i = DigitColumnCount - 1; i >= 0; --i)
        if (!columns[std::size_t(i)].isEmpty())
            return i + 1 < DigitColumnCount ? i + 1 : -1;
    return 0;
}

}  // namespace

DigitColumns LineDigitColumns(const QString &amountText)
{
    if (!amountText.startsWith(u'-'))
        return digitColumns(amountText, LineDigitColumnK);
    // the sign stands in front of the ￥, never in a digit box of its own
    DigitColumns columns = digitColumns(amountText.mid(1), LineDigitColumnK);
    for (QString &column : columns)
        if (column == u"￥")
            column = u"-￥"_s;
    return columns;
}

DigitColumns ReceiptDigitColumns(const QString &capitalText)
{
    if (!capitalText.startsWith(u'负'))
        return digitColumns(capitalText, ReceiptDigitColumnK);
    // the sign of the capital text goes left of the highest digit, where a line has its ￥
    DigitColumns columns = digitColumns(capitalText.mid(1), ReceiptDigitColumnK);
    if (const int above = columnAboveDigits(columns); above >= 0)
        columns[std::size_t(above)] = u"负"_s;
    return columns;
}

}  // namespace GlobalHelper
