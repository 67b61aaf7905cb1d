/*
 * Computes and checks receipt amounts with Money. LineAmount multiplies one line and refuses a
 * product that Money::times cannot give or that is beyond the capitals. Computed fills each line's
 * subTotal and then the total, and stops at the first refused line. Disagreement recomputes the
 * same way and compares against the stored amounts, so entry and store share one rule.
 */
#include "domain/Receipt.h"

#include "text/LanguageText.h"

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace ReceiptMath {

Checked<Money> LineAmount(double quantity, const Money &price)
{
    const std::optional<Money> amount = price.times(quantity);
    if (!amount || amount->beyondCapitals())
        return Checked<Money>::failure(
            Money::BeyondCapitalsMessage(QString::number(quantity * price.toDouble(), 'g', 15)));
    return Checked<Money>::success(*amount);
}

Money Total(const QList<ReceiptLine> &lines)
{
    Money total;
    for (const ReceiptLine &line : lines)
        total += line.subTotal;
    return total;
}

Checked<Receipt> Computed(Receipt receipt)
{
    for (qsizetype i = 0; i < receipt.lines.size(); ++i) {
        ReceiptLine &line = receipt.lines[i];
        const Checked<Money> amount = LineAmount(line.num, line.price);
        // Messages number lines from one: a failure on the third line reads "第3行：…".
        if (!amount)
            return Checked<Receipt>::failure(Tr(u"第%1行：%2"_s).arg(i + 1).arg(amount.error));
        line.subTotal = *amount;
    }
    // The total is checked separately because lines that are each in range can add up to more than
    // the capitals write.
    receipt.total = Total(receipt.lines);
    if (receipt.total.beyondCapitals())
        return Checked<Receipt>::failure(Money::BeyondCapitalsMessage(receipt.total.text()));
    return Checked<Receipt>::success(std::move(receipt));
}

QString Disagreement(const Receipt &receipt)
{
    for (qsizetype i = 0; i < receipt.lines.size(); ++i) {
        const ReceiptLine &line = receipt.lines.at(i);
        const Checked<Money> amount = LineAmount(line.num, line.price);
        if (!amount)
            return Tr(u"第%1行：%2"_s).arg(i + 1).arg(amount.error);
        if (*amount != line.subTotal)
            return Tr(u"第%1行的金额 %2 不等于数量 %3 × 单价 %4（应为 %5）。"_s)
                .arg(i + 1)
                .arg(line.subTotal.text(), QString::number(line.num, 'g', 15), line.price.text(), amount->text());
    }
    // This compares against a fresh sum of the stored subTotals, and it is only reached once every
    // line has agreed.
    if (const Money sum = Total(receipt.lines); sum != receipt.total)
        return Tr(u"合计金额 %1 不等于各行金额之和 %2。"_s).arg(receipt.total.text(), sum.text());
    return {};
}

}  // namespace ReceiptMath
