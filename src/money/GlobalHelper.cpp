#include "money/GlobalHelper.h"
#include "text/LanguageText.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace GlobalHelper {
namespace {

// Significant digits at which a double is read as the decimal it stands for: the most that
// every decimal survives the trip into a double and back, so the digits beyond are binary noise.
constexpr int SignificantDigits = 15;

// Capital digit characters by value.
constexpr char16_t CapitalDigits[] = u"零壹贰叁肆伍陆柒捌玖";

// Position units from -2 (分) to 11 (千亿). Position 9, the 十亿 place, is "十", not "拾".
constexpr char16_t CapitalUnits[] = u"分角元拾佰仟万拾佰仟亿十佰仟";
constexpr int LowestPosition = -2;

struct RoundedMoney
{
    QString integerDigits;  // no leading zeros, "0" for a value below one
    QString decimals;       // always two digits
    bool isZero = true;
};

// |value| rounded to cents, halves up, on its decimal digits. value must be finite.
RoundedMoney roundToCents(double value)
{
    // "d.ddddddddddddddde±XX": the first SignificantDigits digits and the decimal exponent.
    const QString sci = QString::number(std::fabs(value), 'e', SignificantDigits - 1);
    const qsizetype ePos = sci.indexOf(u'e');
    QString digits = sci.left(ePos).remove(u'.');
    const int exponent = sci.mid(ePos + 1).toInt();

    // Lay the digits out with the decimal point after integerCount of them: at least one integer
    // digit, and the two decimals plus the digit that decides the rounding.
    int integerCount = exponent + 1;
    if (integerCount < 1) {
        digits.prepend(QString(1 - integerCount, u'0'));
        integerCount = 1;
    }
    if (digits.size() < integerCount + 3)
        digits.append(QString(integerCount + 3 - digits.size(), u'0'));

    QString kept = digits.left(integerCount + 2);
    if (digits.at(integerCount + 2) >= u'5') {
        qsizetype i = kept.size() - 1;
        while (i >= 0 && kept.at(i) == u'9')
            kept[i--] = u'0';
        if (i >= 0)
            kept[i] = QChar(kept.at(i).unicode() + 1);
        else
            kept.prepend(u'1');
    }

    RoundedMoney result;
    result.decimals = kept.right(2);
    result.integerDigits = kept.left(kept.size() - 2);
    qsizetype firstNonZero = 0;
    while (firstNonZero < result.integerDigits.size() - 1 && result.integerDigits.at(firstNonZero) == u'0')
        ++firstNonZero;
    result.integerDigits.remove(0, firstNonZero);
    result.isZero = std::all_of(kept.cbegin(), kept.cend(), [](QChar ch) { return ch == u'0'; });
    return result;
}

QString capitalPair(QChar digit, int position)
{
    const QChar pair[2] = {QChar(CapitalDigits[digit.unicode() - u'0']),
                           QChar(CapitalUnits[position - LowestPosition])};
    return QString(pair, 2);
}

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
    const RoundedMoney money = roundToCents(value);
    const QString text = money.integerDigits % u'.' % money.decimals;
    return value < 0 && !money.isZero ? u'-' % text : text;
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
    return Tr(u"金额“%1”超出了可以写成大写金额的范围（整数部分最多%2位）。"_s)
        .arg(amountText.trimmed())
        .arg(MaxCapitalIntegerDigits);
}

bool AmountBeyondCapitals(double amount)
{
    return !std::isfinite(amount) || roundToCents(amount).integerDigits.size() > MaxCapitalIntegerDigits;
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

    const RoundedMoney money = roundToCents(amount);

    // Highest position first: the integer digits count down to 元 (position 0), then 角 and 分.
    QString capital;
    capital.reserve((money.integerDigits.size() + 2) * 2 + 1);
    if (amount < 0 && !money.isZero)
        capital += u'负';
    int position = int(money.integerDigits.size()) - 1;
    for (QChar digit : money.integerDigits)
        capital += capitalPair(digit, position--);
    for (QChar digit : money.decimals)
        capital += capitalPair(digit, position--);
    return Checked<QString>::success(capital);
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
