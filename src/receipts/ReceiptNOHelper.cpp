/*
 * Builds receipt numbers from a prefix, an optional date part and a zero-padded counter, and
 * reads, checks and moves that counter in tb_ReceiptCounter, one row per prefix. Every counter
 * text passes ParseCounter before it is used, and every write pads the value back to its old
 * width. StoredCounter creates a missing row outside any transaction. LockCounter refuses a
 * missing row, so callers run StoredCounter first and then LockCounter, UpdateCounter or
 * writeCounterRow inside their own transaction. StoreCounter and IncreaseReceiptNO check the
 * numbering right first and append their audit row in the same transaction as the write.
 */
#include "receipts/ReceiptNOHelper.h"

#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "session/Rights.h"
#include "settings/Settings.h"
#include "text/LanguageText.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace ReceiptNOHelper {
namespace {

// Empty text passes, so ParseCounter tests for emptiness first; this loop is what refuses a sign,
// so "+5" or "-5" never reach the range check.
bool allAsciiDigits(const QString &text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString topMessage()
{
    return Tr(u"收据编号的起始数已达到上限 2147483647，请在“收据编号”窗口中重新设置。"_s);
}

// The counter text of the prefix's row; an empty text when there is no row.
Checked<QString> readCounterRow(const QString &prefix, const QString &lock = QString())
{
    QSqlQuery *q = nullptr;
    // lock is appended to the statement, so passing the row-lock clause turns this into a read for
    // change.
    const ADOHelper::Result r =
        ADOHelper::selectPrepared(q, u"select Counter from tb_ReceiptCounter where Prefix = ?"_s + lock, {prefix});
    if (!r)
        return Checked<QString>::failure(r.error);
    const QString counter = q->next() ? q->value(0).toString() : QString();
    q->finish();
    return Checked<QString>::success(counter);
}

Checked<QString> writeCounterRow(const QString &prefix, const QString &counter)
{
    // Creates the row or overwrites its counter, and hands back the written text so callers can
    // chain it as their result.
    const ADOHelper::Result r =
        ADOHelper::execPrepared(u"insert into tb_ReceiptCounter(Prefix, Counter) values(?, ?) "
                                "on conflict(Prefix) do update set Counter = excluded.Counter"_s,
                                {prefix, counter});
    if (!r)
        return Checked<QString>::failure(r.error);
    return Checked<QString>::success(counter);
}

}  // namespace

// Examples: "-1" and " 2 " give true, "0" gives false, "FALSE" gives false, and "" fails
// toLongLong and is refused.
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
    return Checked<bool>::failure(
        Tr(u"收据编号设置“加日期前缀”（ReceiptNOPreDate）的值“%1”无法识别，请在“收据编号”窗口中重新保存设置。"_s)
            .arg(text));
}

// Leading zeros are accepted ("0009" gives 9). A digit string too long for qlonglong fails
// toLongLong, and "2147483648" passes conversion but fails the int check below.
Checked<int> ParseCounter(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Checked<int>::failure(Tr(u"收据编号的起始数不能为空，请在“收据编号”窗口中设置。"_s));
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (!allAsciiDigits(t) || !ok)
        return Checked<int>::failure(Tr(u"收据编号的起始数“%1”不是整数，只能由数字组成。"_s).arg(t));
    if (n > std::numeric_limits<int>::max())
        return Checked<int>::failure(Tr(u"收据编号的起始数“%1”太大，不能超过 2147483647。"_s).arg(t));
    return Checked<int>::success(int(n));
}

Checked<QString> NextCounter(const QString &text)
{
    const QString t = text.trimmed();
    const Checked<int> n = ParseCounter(t);
    if (!n)
        return Checked<QString>::failure(n.error);
    // INT_MAX has no next value inside int, so it is refused rather than wrapped.
    if (*n == std::numeric_limits<int>::max())
        return Checked<QString>::failure(topMessage());
    // The field width is only a minimum: "0009" becomes "0010", and "999" becomes "1000", one
    // digit wider.
    return Checked<QString>::success(u"%1"_s.arg(*n + 1, int(t.size()), 10, QLatin1Char('0')));
}

QString DatePart(const QDate &day)
{
    return day.toString(u"yyMMdd"_s);
}

QString Numbering::base(const QDate &day) const
{
    return prefix + (withDate ? DatePart(day) : QString());
}

QString Numbering::number(const QDate &day, qint64 counter) const
{
    // With prefix "A", no date part, width 7 and counter 1, this gives "A0000001".
    return base(day) + u"%1"_s.arg(counter, width, 10, QLatin1Char('0'));
}

Checked<QString> StoredCounter(const QString &prefix)
{
    const Checked<QString> stored = readCounterRow(prefix);
    // A read failure or an existing row is returned unchanged; only an empty text, meaning no row,
    // goes on to seeding.
    if (!stored || !stored->isEmpty())
        return stored;
    // A prefix's first use: its counter starts from the setting. Another desk may make the row
    // at the same moment; the row that is there afterwards is the one that counts.
    const QString seed = Settings::ReceiptNOBeginNum.read().trimmed();
    if (const Checked<int> value = ParseCounter(seed); !value)
        return Checked<QString>::failure(value.error);
    // "do nothing" on conflict keeps a row another desk created meanwhile, and the re-read below
    // returns that row's counter instead of this seed.
    const ADOHelper::Result r = ADOHelper::execPrepared(
        u"insert into tb_ReceiptCounter(Prefix, Counter) values(?, ?) on conflict(Prefix) do nothing"_s,
        {prefix, seed});
    if (!r)
        return Checked<QString>::failure(r.error);
    return readCounterRow(prefix);
}

Checked<QString> StoreCounter(const QString &prefix, const QString &counter, const QString &numberingChange)
{
    if (const QString refusal = Rights::Refusal(Rights::Right::Numbering); !refusal.isEmpty())
        return Checked<QString>::failure(refusal);
    const QString text = counter.trimmed();
    // The trimmed text is what gets stored, so " 0100 " is written as "0100", keeping its width of
    // four.
    if (const Checked<int> value = ParseCounter(text); !value)
        return Checked<QString>::failure(value.error);
    // The counter and its audit row in one transaction: the row names the counter before and after.
    Checked<QString> stored = Checked<QString>::failure(QString());
    const ADOHelper::Result r = ADOHelper::transaction([&] {
        const Checked<QString> before = readCounterRow(prefix, ADOHelper::rowLockClause());
        // A failed read passes its own failure on through stored; before is empty when the prefix
        // has no row yet.
        stored = before ? writeCounterRow(prefix, text) : before;
        ADOHelper::Result result;
        result.ok = stored.ok();
        result.error = stored.error;
        if (!result)
            return result;
        QStringList changes;
        if (*before != text)
            changes << CounterChangeText(prefix, *before, text);
        if (!numberingChange.isEmpty())
            changes << numberingChange;
        // Nothing changed and no window change given: the write commits without an audit row.
        if (changes.isEmpty())
            return result;
        // The audit result becomes the transaction's result, so a failed append rolls the counter
        // write back too.
        return AuditTrail::Append(AuditTrail::ActionCounter(), {}, changes.join(u"；"_s));
    });
    if (!r && (stored || stored.error.isEmpty()))  // the row or the commit failed, or no transaction began
        return Checked<QString>::failure(r.error);
    // When stored failed with its own message, that message is returned rather than the
    // transaction's.
    return stored;
}

QString CounterChangeText(const QString &prefix, const QString &before, const QString &after)
{
    // An empty before comes from a prefix that had no row until this write.
    const QString was = before.isEmpty() ? u"（无）"_s : before;
    if (prefix.isEmpty())
        return u"计数器（无前缀）：%1 → %2"_s.arg(was, after);
    return u"前缀“%1”的计数器：%2 → %3"_s.arg(prefix, was, after);
}

Checked<QString> LockCounter(const QString &prefix)
{
    const Checked<QString> stored = readCounterRow(prefix, ADOHelper::rowLockClause());
    // An empty text means no row; refusing here keeps a missing row from being read as a counter.
    if (stored && stored->isEmpty())
        return Checked<QString>::failure(Tr(u"收据编号的计数器不存在，请在“收据编号”窗口中重新保存设置。"_s));
    return stored;
}

Checked<QString> UpdateCounter(const QString &prefix, qint64 value, int width)
{
    if (value > std::numeric_limits<int>::max())
        return Checked<QString>::failure(topMessage());
    // Example: value 10 with width 4 is written as "0010".
    return writeCounterRow(prefix, u"%1"_s.arg(value, width, 10, QLatin1Char('0')));
}

Checked<Numbering> ReadNumbering()
{
    Numbering n;
    n.prefix = Settings::ReceiptNOPreCustom.read();
    const Checked<bool> withDate = ParsePreDate(Settings::ReceiptNOPreDate.read());
    if (!withDate)
        return Checked<Numbering>::failure(withDate.error);
    n.withDate = *withDate;
    // This may create the prefix's row on first use; the prefix setting is used as read,
    // untrimmed.
    const Checked<QString> stored = StoredCounter(n.prefix);
    if (!stored)
        return Checked<Numbering>::failure(stored.error);
    const QString counter = stored->trimmed();
    const Checked<int> value = ParseCounter(counter);
    if (!value)
        return Checked<Numbering>::failure(value.error);
    // Width comes from the trimmed stored text, so "0009" gives width 4 and value 9.
    n.width = int(counter.size());
    n.value = *value;
    return Checked<Numbering>::success(n);
}

Checked<QString> GenerateReceiptNO(const QDate &today)
{
    const Checked<Numbering> n = ReadNumbering();
    if (!n)
        return Checked<QString>::failure(n.error);
    // The stored counter is used as it stands; no search for a free number happens here.
    return Checked<QString>::success(n->number(today, n->value));
}

Checked<QString> IncreaseReceiptNO()
{
    if (const QString refusal = Rights::Refusal(Rights::Right::Numbering); !refusal.isEmpty())
        return Checked<QString>::failure(refusal);
    const QString prefix = Settings::ReceiptNOPreCustom.read();
    // Makes sure the row exists before the transaction, because LockCounter inside it refuses a
    // missing row.
    if (const Checked<QString> stored = StoredCounter(prefix); !stored)
        return stored;
    Checked<QString> next = Checked<QString>::failure(QString());
    const ADOHelper::Result r = ADOHelper::transaction([&] {
        ADOHelper::Result result;
        const Checked<QString> stored = LockCounter(prefix);
        // A failed lock passes its failure on through next, and the write is then skipped.
        next = stored ? NextCounter(*stored) : stored;
        if (next)
            next = writeCounterRow(prefix, *next);
        result.ok = next.ok();
        result.error = next.error;
        if (!result)
            return result;
        // Inside the lambda, stored is the locked text, so the audit row names the value before
        // and after this increase.
        return AuditTrail::Append(AuditTrail::ActionCounter(), {}, CounterChangeText(prefix, *stored, *next));
    });
    // A good next with a failed transaction means the audit append or the commit failed; in every
    // other case next is returned with its own result.
    if (!r && next)
        return Checked<QString>::failure(r.error);
    return next;
}

}  // namespace ReceiptNOHelper
