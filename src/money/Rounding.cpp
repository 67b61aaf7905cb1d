#include "money/Rounding.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace MoneyRounding {
namespace {

// Significant digits at which a double is read as the decimal it stands for: the most that
// every decimal survives the trip into a double and back, so the digits beyond are binary noise.
constexpr int SignificantDigits = 15;

// Capital digit characters by value.
constexpr char16_t CapitalDigits[] = u"零壹贰叁肆伍陆柒捌玖";

// Position units from -2 (分) to 11 (千亿). Position 9, the 十亿 place, is "十", not "拾".
constexpr char16_t CapitalUnits[] = u"分角元拾佰仟万拾佰仟亿十佰仟";
constexpr int LowestPosition = -2;

}  // namespace

Rounded round(double value)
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

    Rounded result;
    result.decimals = kept.right(2);
    result.integerDigits = kept.left(kept.size() - 2);
    qsizetype firstNonZero = 0;
    while (firstNonZero < result.integerDigits.size() - 1 && result.integerDigits.at(firstNonZero) == u'0')
        ++firstNonZero;
    result.integerDigits.remove(0, firstNonZero);
    result.isZero = std::all_of(kept.cbegin(), kept.cend(), [](QChar ch) { return ch == u'0'; });
    return result;
}

namespace {

QString capitalPair(QChar digit, int position)
{
    const QChar pair[2] = {QChar(CapitalDigits[digit.unicode() - u'0']),
                           QChar(CapitalUnits[position - LowestPosition])};
    return QString(pair, 2);
}

}  // namespace

QString capitals(const QString &integerDigits, const QString &decimals, bool negative)
{
    // Highest position first: the integer digits count down to 元 (position 0), then 角 and 分.
    QString capital;
    capital.reserve((integerDigits.size() + 2) * 2 + 1);
    const bool zero = std::all_of(integerDigits.cbegin(), integerDigits.cend(), [](QChar c) { return c == u'0'; })
                      && std::all_of(decimals.cbegin(), decimals.cend(), [](QChar c) { return c == u'0'; });
    if (negative && !zero)
        capital += u'负';
    int position = int(integerDigits.size()) - 1;
    for (QChar digit : integerDigits)
        capital += capitalPair(digit, position--);
    for (QChar digit : decimals)
        capital += capitalPair(digit, position--);
    return capital;
}

}  // namespace MoneyRounding
