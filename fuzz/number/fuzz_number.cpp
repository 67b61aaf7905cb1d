// The number reader and the money texts made from what it reads: GlobalHelper::ParseNumber,
// MoneyText, AmountToCapital and the digit columns of printed forms.
//
// The input is read twice: as text typed into an amount field, and (its first eight bytes) as the
// bits of a double, so that every finite value, not only those a text spells, reaches the writers.

#include "FuzzSupport.h"

#include "money/GlobalHelper.h"

#include <QRegularExpression>

#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

using namespace GlobalHelper;
using FuzzSupport::check;

namespace {

const QRegularExpression &moneyPattern()
{
    static const QRegularExpression re(u"^-?(0|[1-9][0-9]*)\\.[0-9]{2}$"_s);
    return re;
}

void checkColumns(const DigitColumns &columns)
{
    for (const QString &column : columns)
        check(column.size() <= 2, "a digit column holds at most one sign and one character", column);
}

// What the writers promise for a finite value.
void checkValue(double value)
{
    if (!std::isfinite(value)) {
        check(MoneyText(value).isEmpty(), "a value that is not finite has no money text");
        check(!AmountToCapital(value).ok(), "a value that is not finite has no capitals");
        return;
    }
    const QString money = MoneyText(value);
    check(moneyPattern().match(money).hasMatch(), "money text is digits, '.', two decimals", money);
    check(money != u"-0.00"_s, "no negative zero", money);

    const qsizetype integerDigits = money.indexOf(u'.') - (money.startsWith(u'-') ? 1 : 0);
    const Checked<QString> capital = AmountToCapital(value);
    check(capital.ok() == (integerDigits <= MaxCapitalIntegerDigits),
          "capitals are written exactly for integer parts up to the 千亿 place",
          money + u" -> "_s + (capital.ok() ? *capital : capital.error));
    checkColumns(LineDigitColumns(money));
    if (!capital.ok())
        return;
    check(!capital->isEmpty(), "capitals are never empty", money);
    checkColumns(ReceiptDigitColumns(*capital));

    // An amount the program can write in capitals reads back from its money text, to the cent.
    const Checked<double> back = ParseNumber(money);
    check(back.ok(), "the money text of an amount reads back", money);
    const double tolerance = 0.005 + std::fabs(value) * 1e-14;
    check(std::fabs(*back - value) <= tolerance, "the money text is the amount rounded to cents",
          money + u" vs "_s + QString::number(value, 'g', 17));
    check(MoneyText(*back) == money, "a money text read back gives itself again", money);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::quietQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(FuzzSupport::bytes(data, size));

    const Checked<double> parsed = ParseNumber(text);
    check(parsed.ok() == parsed.error.isEmpty(), "a number or a reason, never both");
    if (parsed.ok()) {
        check(std::isfinite(*parsed), "the reader gives finite values only", text);
        checkValue(*parsed);
    }

    if (size >= sizeof(double)) {
        double bits = 0;
        std::memcpy(&bits, data, sizeof bits);
        checkValue(bits);
    }

    // The column pickers take any text and any position.
    const int length = int(text.size());
    for (int k : {-1, 0, 1, 2, 3, length, length + 1, length + 2}) {
        QString expected;
        if (k >= 1 && k <= length)
            expected = text.at(length - k);
        else if (k == length + 1)
            expected = u"￥"_s;
        check(DigitColumn(text, k) == expected, "a digit column is the character k places from the right", text);
    }
    checkColumns(LineDigitColumns(text.left(12)));
    ReceiptDigitColumns(text);
    return 0;
}
