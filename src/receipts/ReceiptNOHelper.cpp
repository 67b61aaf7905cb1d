#include "receipts/ReceiptNOHelper.h"

#include "helpers/Settings.h"

#include <algorithm>
#include <limits>

namespace ReceiptNOHelper {
namespace {

bool allAsciiDigits(const QString &text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

Checked<bool> ParsePreDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return Checked<bool>::success(true);
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return Checked<bool>::success(false);
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (ok)
        return Checked<bool>::success(n != 0);
    return Checked<bool>::failure(QStringLiteral("收据编号设置“加日期前缀”（ReceiptNOPreDate）的值“") + text
                                  + QStringLiteral("”无法识别，请在“收据编号”窗口中重新保存设置。"));
}

Checked<int> ParseCounter(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Checked<int>::failure(QStringLiteral("收据编号的起始数不能为空，请在“收据编号”窗口中设置。"));
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (!allAsciiDigits(t) || !ok)
        return Checked<int>::failure(QStringLiteral("收据编号的起始数“") + t + QStringLiteral("”不是整数，只能由数字组成。"));
    if (n > std::numeric_limits<int>::max())
        return Checked<int>::failure(QStringLiteral("收据编号的起始数“") + t + QStringLiteral("”太大，不能超过 2147483647。"));
    return Checked<int>::success(int(n));
}

Checked<QString> NextCounter(const QString &text)
{
    const QString t = text.trimmed();
    const Checked<int> n = ParseCounter(t);
    if (!n)
        return Checked<QString>::failure(n.error);
    if (*n == std::numeric_limits<int>::max())
        return Checked<QString>::failure(QStringLiteral("收据编号的起始数已达到上限 2147483647，请在“收据编号”窗口中重新设置。"));
    return Checked<QString>::success(QStringLiteral("%1").arg(*n + 1, int(t.size()), 10, QLatin1Char('0')));
}

QString DatePart(const QDate &day)
{
    return day.toString(QStringLiteral("yyMMdd"));
}

QString Numbering::base(const QDate &day) const
{
    return prefix + (withDate ? DatePart(day) : QString());
}

QString Numbering::number(const QDate &day, qint64 counter) const
{
    return base(day) + QStringLiteral("%1").arg(counter, width, 10, QLatin1Char('0'));
}

Checked<Numbering> ReadNumbering()
{
    Numbering n;
    n.prefix = Settings::ReceiptNOPreCustom.read();
    const Checked<bool> withDate = ParsePreDate(Settings::ReceiptNOPreDate.read());
    if (!withDate)
        return Checked<Numbering>::failure(withDate.error);
    n.withDate = *withDate;
    const QString counter = Settings::ReceiptNOBeginNum.read().trimmed();
    const Checked<int> value = ParseCounter(counter);
    if (!value)
        return Checked<Numbering>::failure(value.error);
    n.width = int(counter.size());
    n.value = *value;
    return Checked<Numbering>::success(n);
}

Checked<QString> GenerateReceiptNO(const QDate &today)
{
    const Checked<Numbering> n = ReadNumbering();
    if (!n)
        return Checked<QString>::failure(n.error);
    return Checked<QString>::success(n->number(today, n->value));
}

Checked<QString> PeekNextCounter()
{
    return NextCounter(Settings::ReceiptNOBeginNum.read());
}

Checked<QString> AdvanceCounterPast(qint64 used)
{
    const QString stored = Settings::ReceiptNOBeginNum.read().trimmed();
    const Checked<int> value = ParseCounter(stored);
    if (!value)
        return Checked<QString>::failure(value.error);
    const qint64 next = std::max<qint64>(*value, used) + 1;
    if (next > std::numeric_limits<int>::max())
        return Checked<QString>::failure(QStringLiteral("收据编号的起始数已达到上限 2147483647，请在“收据编号”窗口中重新设置。"));
    const QString text = QStringLiteral("%1").arg(next, int(stored.size()), 10, QLatin1Char('0'));
    if (!Settings::ReceiptNOBeginNum.write(text))
        return Checked<QString>::failure(QStringLiteral("无法保存收据编号的起始数，请检查设置文件 Config.ini 是否可写。"));
    return Checked<QString>::success(text);
}

Checked<QString> IncreaseReceiptNO()
{
    const Checked<QString> next = PeekNextCounter();
    if (!next)
        return next;
    if (!Settings::ReceiptNOBeginNum.write(*next))
        return Checked<QString>::failure(QStringLiteral("无法保存收据编号的起始数，请检查设置文件 Config.ini 是否可写。"));
    return next;
}

} // namespace ReceiptNOHelper
