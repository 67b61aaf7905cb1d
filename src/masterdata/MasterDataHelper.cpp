/*
 * Shared field rules: how typed text is stored, how an amount field is read or refused with a
 * sentence naming its caption, and how a stored amount is shown as money text.
 */
#include "masterdata/MasterDataHelper.h"
#include "text/LanguageText.h"

#include <cmath>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace MasterDataHelper {

QString FieldText(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Trimming a null string can give a null string, so that case is turned into an empty literal
    // explicitly.
    return trimmed.isNull() ? u""_s : trimmed;
}

Checked<Money> ReadAmountField(const QString &caption, const QString &text)
{
    using Result = Checked<Money>;
    const QString field = u"【"_s + caption + u"】"_s;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return Result::failure(Tr(u"【%1】不能为空，请填写一个数字，例如 0 或 12.5。"_s).arg(caption));
    const auto number = GlobalHelper::ParseNumber(trimmed);
    // A text that ParseNumber refuses but BeyondCapitals accepts gets ParseNumber's own
    // explanation after the bracketed caption. Any other refusal gets the generic not-a-number
    // sentence.
    if (!number && GlobalHelper::BeyondCapitals(trimmed))
        return Result::failure(field + number.error);
    if (!number)
        return Result::failure(Tr(u"【%1】“%2”不是数字，请只填写数字和小数点，例如 12.5。"_s).arg(caption, trimmed));
    // Zero passes, so an empty field that the importer reads as "0" is accepted; "-0.5" is
    // refused.
    if (*number < 0)
        return Result::failure(Tr(u"【%1】不能是负数：%2"_s).arg(caption, trimmed));
    return Result::success(*Money::fromDouble(*number));
}

QString StoredAmountText(const QVariant &stored)
{
    if (stored.isNull())
        return u""_s;
    // A text column is parsed, so a stored "100000" still shows as the money text. A text that
    // does not parse is shown unchanged.
    if (stored.typeId() == QMetaType::QString || stored.typeId() == QMetaType::QByteArray) {
        const QString text = stored.toString();
        const auto number = GlobalHelper::ParseNumber(text);
        return number ? GlobalHelper::MoneyText(*number) : text;
    }
    bool ok = false;
    const double value = stored.toDouble(&ok);
    // A numeric value that does not convert, or converts to NaN or infinity, falls back to the
    // variant's own text.
    return ok && std::isfinite(value) ? GlobalHelper::MoneyText(value) : stored.toString();
}

}  // namespace MasterDataHelper
