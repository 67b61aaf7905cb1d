/*
 * Computes a day's receipt figures and records its daily close. Compute reads the day's closes and
 * receipts, optionally for one operator. It sums the receipts that are not void by pay type,
 * cashier and operator, splits refunds (those with an original number) from sales, and lists
 * voids. It also flags receipts saved after the last close covering them and receipts voided after
 * that close, adding those of other days found through audit rows. Close repeats Compute inside a
 * transaction, inserts the tb_DayClose row and its audit row, then writes a checkpoint and
 * recomputes. The text functions turn Figures into screen lines and the stored detail.
 */
#include "dayclose/DayClose.h"

#include "audit/AuditTrail.h"
#include "domain/Receipt.h"
#include "money/Money.h"
#include "session/Rights.h"
#include "session/Session.h"
#include "text/LanguageText.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace DayClose {
namespace {

// readRow reads these columns by position: 0 is ReceiptNO and 13 is VoidTime. Any change to this
// list must be matched there.
const QString receiptColumns = u"m.ReceiptNO, m.ReceiptDate, m.PayType, m.Cashier, m.Operator, m.Total, m.Status, "
                               "m.CreatedTime, m.OriginalNO, m.StudentName, m.VoidReason, m.VoidUser, m.RefundReason, "
                               "m.VoidTime"_s;

// Amounts are kept as integer cents, so sums over many receipts do not drift.
qint64 centsOf(const QVariant &value)
{
    return Money::fromStored(value).cents();
}

// Status is passed back separately because Row has no field for it. The reason comes from
// VoidReason for a void receipt and from RefundReason otherwise.
Row readRow(const QSqlQuery &q, QString *status)
{
    Row r;
    r.receiptNO = q.value(0).toString();
    r.receiptDate = q.value(1).toString();
    r.payType = q.value(2).toString();
    r.cashier = q.value(3).toString();
    r.operatorName = q.value(4).toString();
    r.cents = centsOf(q.value(5));
    *status = q.value(6).toString();
    r.createdTime = q.value(7).toString();
    r.originalNO = q.value(8).toString();
    r.studentName = q.value(9).toString();
    r.voidUser = q.value(11).toString();
    r.reason = *status == Receipt::VoidStatus() ? q.value(10).toString() : q.value(12).toString();
    r.voidTime = q.value(13).toString();
    return r;
}

// The closes of a day, oldest first.
bool readClosings(const QString &day, QList<Closing> &closings, QString *error)
{
    // Appends to closings without clearing it. Ties in ClosedTime are ordered by ID.
    QSqlQuery q;
    const ADOHelper::Result r = ADOHelper::select(
        q,
        u"select Operator, ClosedBy, ClosedTime, Receipts, Total from tb_DayClose where Day = ? order by ClosedTime, ID"_s,
        {day});
    if (!r) {
        *error = r.error;
        return false;
    }
    while (q.next())
        closings.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt(),
                         Money::fromStored(q.value(4))});
    return true;
}

// The time of the last of closings that covers a receipt of operatorName; empty when none does.
QString lastCovering(const QList<Closing> &closings, const QString &operatorName)
{
    // A close with an empty operator covers every operator. Times compare as text, which works
    // because the stored form sorts in time order. With closes at 18:00 for all operators and at
    // 19:00 for operator A, operator B's last covering close is the 18:00 one.
    QString last;
    for (const Closing &c : closings)
        if ((c.operatorName.isEmpty() || c.operatorName == operatorName) && c.closedTime > last)
            last = c.closedTime;
    return last;
}

bool isLate(const Row &row, const QString &lastClose)
{
    // A receipt created at or after the close, down to the same second, is late. An empty close
    // time or an empty creation time never counts as late.
    return !lastClose.isEmpty() && !row.createdTime.isEmpty() && row.createdTime >= lastClose;
}

// A void receipt that the last close of its day counted (saved before it) and that was voided
// after it: the day's closed figures no longer hold.
bool isLateVoid(const Row &row, const QString &lastClose)
{
    // The not-late condition excludes a receipt that was both saved and voided after the close,
    // because the close never counted it.
    return !lastClose.isEmpty() && !row.voidTime.isEmpty() && row.voidTime >= lastClose && !isLate(row, lastClose);
}

// The last of closings that covers a receipt of operatorName; nullptr when none does.
const Closing *lastCoveringClose(const QList<Closing> &closings, const QString &operatorName)
{
    // Unlike lastCovering, ties go to the later close in the list (the higher ID, given
    // readClosings' order), so the pointer names one exact close.
    const Closing *last = nullptr;
    for (const Closing &c : closings)
        if ((c.operatorName.isEmpty() || c.operatorName == operatorName) && (!last || c.closedTime >= last->closedTime))
            last = &c;
    return last;
}

// Fills in a late void's figures: its day's net total as the close recorded it and as it is now
// for the same operators.
bool setLateVoidFigures(Row &row, const Closing &close, QString *error)
{
    // The window is the receipt's calendar day. coalesce makes a receipt with a null Status count
    // as not void. A close of all operators adds no operator filter.
    const QString day = row.receiptDate.left(10);
    QString sql = u"select Total from tb_ReceiptMain where ReceiptDate between ? and ? "
                  "and coalesce(Status, '') <> ?"_s;
    QVariantList values{QString(day + u" 00:00:00"_s), QString(day + u" 23:59:59"_s), Receipt::VoidStatus()};
    if (!close.operatorName.isEmpty()) {
        sql += u" and Operator = ?"_s;
        values << close.operatorName;
    }
    QSqlQuery q;
    if (const ADOHelper::Result r = ADOHelper::select(q, sql, values); !r) {
        *error = r.error;
        return false;
    }
    qint64 cents = 0;
    while (q.next())
        cents += centsOf(q.value(0));
    // closedCents keeps what the close recorded and currentCents what the day sums to now. For
    // example, a close of 500.00 followed by a void of 80.00 gives 420.00 now.
    row.closedCents = close.total.cents();
    row.currentCents = cents;
    return true;
}

QList<Group> groups(const QMap<QString, Group> &map)
{
    // QMap iterates in key order, so the groups come sorted by name.
    return QList<Group>(map.cbegin(), map.cend());
}

void add(QMap<QString, Group> &map, const QString &name, qint64 cents)
{
    // The first use of a name creates an empty group.
    Group &g = map[name];
    g.name = name;
    ++g.receipts;
    g.cents += cents;
}

// Receipts of other days saved after the last close that covers the chosen operator and after
// the last close of their own day: found through the audit rows of saves since then (the
// audit time index), never by reading every receipt.
bool readLateOfOtherDays(Figures &f, const QString &dayFrom, const QString &dayTo, QString *error)
{
    QSqlQuery q;
    // The latest close covering the operator; Operator = '' brings in the closes made for all
    // operators. With no close at all, nothing can be late, and the function returns true below.
    ADOHelper::Result r =
        f.operatorName.isEmpty()
            ? ADOHelper::select(q, u"select max(ClosedTime) from tb_DayClose"_s)
            : ADOHelper::select(q, u"select max(ClosedTime) from tb_DayClose where Operator = '' or Operator = ?"_s,
                                {f.operatorName});
    if (!r) {
        *error = r.error;
        return false;
    }
    const QString since = q.next() ? q.value(0).toString() : QString();
    q.finish();
    if (since.isEmpty())
        return true;

    // Audit rows since that close, joined to their receipts. Saves and refunds count only when the
    // receipt was created since then; any void row since then counts. Receipts of the chosen day
    // are excluded because Compute's own loop handles them.
    QString sql = u"select "_s + receiptColumns + u" from tb_AuditLog a "_s + ADOHelper::orderedJoin()
                  + u" tb_ReceiptMain m on m.ReceiptNO = a.ReceiptNO "
                    "where a.Time >= ? and (a.Action in (?, ?) and m.CreatedTime >= ? or a.Action = ?) "
                    "and (m.ReceiptDate < ? or m.ReceiptDate > ?)"_s;
    QVariantList values{
        since, AuditTrail::ActionSave(), AuditTrail::ActionRefund(), since, AuditTrail::ActionVoid(), dayFrom, dayTo};
    if (!f.operatorName.isEmpty()) {
        sql += u" and m.Operator = ?"_s;
        values << f.operatorName;
    }
    r = ADOHelper::select(q, sql, values);
    if (!r) {
        *error = r.error;
        return false;
    }
    QList<Row> rows, voided;
    QSet<QString> seen;
    while (q.next()) {
        QString status;
        Row row = readRow(q, &status);
        // A receipt can have several audit rows; only its first is kept. Numbers are compared in
        // lower case, so two rows differing only in letter case count as one receipt.
        if (seen.contains(row.receiptNO.toLower()))
            continue;
        seen.insert(row.receiptNO.toLower());
        // Voided receipts are kept only when voided since the close; the others take the
        // late-saving path.
        if (status != Receipt::VoidStatus())
            rows.append(row);
        else if (row.voidTime >= since)
            voided.append(row);
    }
    q.finish();

    // the closes of each day a listed receipt belongs to, read once per day
    QHash<QString, QList<Closing>> closingsOfDay;
    // Each day's closes are read from the database once and cached here for the rest of the call.
    auto closingsOf = [&](const Row &row) -> const QList<Closing> * {
        const QString day = row.receiptDate.left(10);
        auto it = closingsOfDay.find(day);
        if (it == closingsOfDay.end()) {
            QList<Closing> closings;
            // On a read failure error is set and nullptr returned; both loops below then return
            // false.
            if (!readClosings(day, closings, error))
                return nullptr;
            it = closingsOfDay.insert(day, closings);
        }
        return &*it;
    };
    for (Row &row : rows) {
        const QList<Closing> *closings = closingsOf(row);
        if (!closings)
            return false;
        row.lastClose = lastCovering(*closings, row.operatorName);
        if (isLate(row, row.lastClose))
            f.late.append(row);
    }
    for (Row &row : voided) {
        const QList<Closing> *closings = closingsOf(row);
        if (!closings)
            return false;
        const Closing *close = lastCoveringClose(*closings, row.operatorName);
        row.lastClose = close ? close->closedTime : QString();
        // Only a void after a close that counted the receipt gets figures; setLateVoidFigures runs
        // one query per such receipt.
        if (close && isLateVoid(row, row.lastClose)) {
            if (!setLateVoidFigures(row, *close, error))
                return false;
            f.lateVoids.append(row);
        }
    }
    return true;
}

// Texts of the stored detail stay as built, whatever the language shown.
using Text = QString (*)(const QString &);
QString asBuilt(const QString &text)
{
    return text;
}

QString operatorText(const QString &operatorName, Text tr)
{
    return operatorName.isEmpty() ? tr(u"（未记录）"_s) : operatorName;
}

QString groupsText(const QString &caption, const QList<Group> &list, bool operators, Text tr)
{
    QStringList parts;
    for (const Group &g : list)
        parts << tr(u"%1 %2 张 %3"_s)
                     .arg(operators ? operatorText(g.name, tr) : g.name)
                     .arg(g.receipts)
                     .arg(AmountText(g.cents));
    // A section with no groups reads as the caption followed by the word for none.
    return caption + (parts.isEmpty() ? tr(u"无"_s) : parts.join(u"；"_s));
}

QString totalsText(const Figures &f, Text tr)
{
    return tr(u"收费 %1 张 %2　退费 %3 张 %4　合计 %5 张 %6"_s)
        .arg(f.sales)
        .arg(AmountText(f.salesCents))
        .arg(f.refunds.size())
        .arg(AmountText(f.refundCents))
        .arg(f.receipts())
        .arg(AmountText(f.totalCents()));
}

}  // namespace

QString DayText(const QDate &day)
{
    return day.toString(u"yyyy-MM-dd"_s);
}

QString OperatorText(const QString &operatorName)
{
    return operatorText(operatorName, Tr);
}

QString AmountText(qint64 cents)
{
    const QString text = Money::fromCents(cents).text();
    const bool negative = text.startsWith(u'-');
    // Treats the last three characters of Money's text as the point and the cents, and groups the
    // rest. For example, 123456789 cents gives "1234567.89", whole "1234567", then "1,234,567.89";
    // -123450 gives "-1,234.50".
    QString whole = text.mid(negative ? 1 : 0, text.size() - 3 - (negative ? 1 : 0));
    // Commas are inserted from the right, so each insertion leaves the positions still to come
    // unshifted.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    return (negative ? u"-"_s : QString()) + whole + text.right(3);
}

Figures Compute(const QDate &day, const QString &operatorName)
{
    Figures f;
    f.day = day;
    f.operatorName = operatorName;
    const QString dayText = DayText(day);
    // Inclusive bounds as text, from the start of the day to 23:59:59.
    const QString from = dayText + u" 00:00:00"_s, to = dayText + u" 23:59:59"_s;

    // Every early return leaves ok false and error set; ok is set only at the very end.
    if (!readClosings(dayText, f.closings, &f.error))
        return f;

    QSqlQuery q;
    QString sql = u"select "_s + receiptColumns + u" from tb_ReceiptMain m where m.ReceiptDate between ? and ?"_s;
    QVariantList values{from, to};
    if (!operatorName.isEmpty()) {
        sql += u" and m.Operator = ?"_s;
        values << operatorName;
    }
    sql += u" order by m.ReceiptDate, m.ReceiptNO"_s;
    const ADOHelper::Result r = ADOHelper::select(q, sql, values);
    if (!r) {
        f.error = r.error;
        return f;
    }
    QMap<QString, Group> payTypes, cashiers, operators;
    while (q.next()) {
        QString status;
        Row row = readRow(q, &status);
        // Void receipts stay out of every group and total; they are only listed, and checked for a
        // void after the close.
        if (status == Receipt::VoidStatus()) {
            f.voids.append(row);
            f.voidCents += row.cents;
            if (const Closing *close = lastCoveringClose(f.closings, row.operatorName)) {
                row.lastClose = close->closedTime;
                if (isLateVoid(row, row.lastClose)) {
                    if (!setLateVoidFigures(row, *close, &f.error))
                        return f;
                    f.lateVoids.append(row);
                }
            }
            continue;
        }
        add(payTypes, row.payType, row.cents);
        add(cashiers, row.cashier, row.cents);
        add(operators, row.operatorName, row.cents);
        if (!row.originalNO.isEmpty()) {
            f.refunds.append(row);
            f.refundCents += row.cents;
        } else {
            ++f.sales;
            f.salesCents += row.cents;
        }
        // A late receipt still counts in the day's figures; it is listed as well.
        row.lastClose = lastCovering(f.closings, row.operatorName);
        if (isLate(row, row.lastClose))
            f.late.append(row);
    }
    q.finish();
    f.byPayType = groups(payTypes);
    f.byCashier = groups(cashiers);
    f.byOperator = groups(operators);

    // Late receipts of other days are appended after the chosen day's own.
    if (!readLateOfOtherDays(f, from, to, &f.error))
        return f;
    // The stable sort by calendar day keeps each day's receipts in the order they were read.
    for (QList<Row> *list : {&f.late, &f.lateVoids})
        std::stable_sort(list->begin(), list->end(),
                         [](const Row &a, const Row &b) { return a.receiptDate.left(10) < b.receiptDate.left(10); });
    if (f.closed()) {
        // the checkpoint written with the day's last close, read through the time index
        QSqlQuery *seal = nullptr;
        // The checkpoint written with the close: the first one at or after the last close's time
        // (closings are oldest first). trailCode stays empty when there is none, for example when
        // the desk has no key.
        if (ADOHelper::selectPrepared(
                seal, u"select Signature from tb_AuditLog where Time >= ? and Action = ? order by Time, ID limit 1"_s,
                {f.closings.constLast().closedTime, AuditTrail::ActionCheckpoint()})
            && seal->next())
            f.trailCode = AuditTrail::ShortCode(seal->value(0).toString());
        if (seal)
            seal->finish();
    }
    f.ok = true;
    return f;
}

QString TotalsText(const Figures &f)
{
    return totalsText(f, Tr);
}

QString ClosedText(const Figures &f)
{
    if (f.closings.isEmpty())
        return Tr(u"本日尚未日结"_s);
    QStringList parts;
    for (const Closing &c : f.closings)
        parts << Tr(u"%1 由 %2 日结（%3，%4 张 %5）"_s)
                     .arg(c.closedTime, c.closedBy, c.operatorName.isEmpty() ? Tr(u"全部操作员"_s) : c.operatorName)
                     .arg(c.receipts)
                     .arg(AmountText(c.total.cents()));
    return Tr(u"已日结："_s) + parts.join(u"；"_s);
}

QList<Line> SummaryLines(const Figures &f)
{
    QList<Line> lines;
    auto section = [&lines](const QString &caption, const QList<Group> &list, bool operators) {
        for (const Group &g : list)
            lines.append({caption, operators ? OperatorText(g.name) : (g.name.isEmpty() ? Tr(u"（未填）"_s) : g.name),
                          g.receipts, g.cents, false});
    };
    section(Tr(u"付款方式"_s), f.byPayType, false);
    section(Tr(u"出纳老师"_s), f.byCashier, false);
    section(Tr(u"操作员"_s), f.byOperator, true);
    const QString totals = Tr(u"合计"_s);
    lines.append({totals, Tr(u"收费"_s), f.sales, f.salesCents, false});
    lines.append({totals, Tr(u"退费（已减去）"_s), int(f.refunds.size()), f.refundCents, false});
    // The grand total is the only line whose last field is true.
    lines.append({totals, Tr(u"合计"_s), f.receipts(), f.totalCents(), true});
    lines.append({totals, Tr(u"作废（不计入）"_s), int(f.voids.size()), f.voidCents, false});
    return lines;
}

QList<Listed> ListedReceipts(const Figures &f)
{
    QList<Listed> list;
    auto listed = [](const QString &kind, const Row &r, const QString &note) {
        return Listed{kind, r.receiptNO, r.receiptDate.left(10), r.studentName, r.cents, OperatorText(r.operatorName),
                      note};
    };
    for (const Row &r : f.refunds) {
        QString note = Tr(u"原收据编号：%1"_s).arg(r.originalNO);
        if (!r.reason.isEmpty())
            note += u"；"_s + r.reason;
        list << listed(Tr(u"退费"_s), r, note);
    }
    for (const Row &r : f.voids) {
        QString note = Tr(u"作废人：%1"_s).arg(r.voidUser);
        if (!r.reason.isEmpty())
            note += u"；"_s + r.reason;
        list << listed(Tr(u"作废"_s), r, note);
    }
    for (const Row &r : f.late)
        list << listed(Tr(u"日结后补录"_s), r, Tr(u"保存于 %1，晚于 %2 的日结"_s).arg(r.createdTime, r.lastClose));
    for (const Row &r : f.lateVoids)
        list << listed(Tr(u"日结后作废"_s), r,
                       Tr(u"作废于 %1，晚于 %2 的日结；当日日结金额 %3，现为 %4"_s)
                           .arg(r.voidTime, r.lastClose, AmountText(r.closedCents), AmountText(r.currentCents)));
    return list;
}

QString DetailText(const Figures &f)
{
    // The stored detail is built with asBuilt, so it stays in the source text whatever language
    // the screen shows.
    const Text tr = asBuilt;
    QStringList lines;
    lines << tr(u"日结 %1　操作员：%2"_s)
                 .arg(DayText(f.day), f.operatorName.isEmpty() ? tr(u"全部操作员"_s) : f.operatorName);
    lines << totalsText(f, tr);
    lines << groupsText(tr(u"付款方式："_s), f.byPayType, false, tr);
    lines << groupsText(tr(u"出纳老师："_s), f.byCashier, false, tr);
    lines << groupsText(tr(u"操作员："_s), f.byOperator, true, tr);
    QStringList numbers;
    for (const Row &r : f.refunds)
        numbers << r.receiptNO;
    if (!numbers.isEmpty())
        lines << tr(u"退费收据："_s) + numbers.join(u", "_s);
    numbers.clear();
    for (const Row &r : f.voids)
        numbers << r.receiptNO;
    lines << tr(u"作废 %1 张（不计入）："_s).arg(f.voids.size())
                 + (numbers.isEmpty() ? tr(u"无"_s) : numbers.join(u", "_s));
    if (!f.late.isEmpty()) {
        numbers.clear();
        for (const Row &r : f.late)
            numbers << u"%1（%2）"_s.arg(r.receiptNO, r.receiptDate.left(10));
        lines << tr(u"日结后补录的收据："_s) + numbers.join(u", "_s);
    }
    if (!f.lateVoids.isEmpty()) {
        numbers.clear();
        for (const Row &r : f.lateVoids)
            numbers << tr(u"%1（%2，日结金额 %3，现为 %4）"_s)
                           .arg(r.receiptNO, r.receiptDate.left(10), AmountText(r.closedCents),
                                AmountText(r.currentCents));
        lines << tr(u"日结后作废的收据："_s) + numbers.join(u", "_s);
    }
    return lines.join(u'\n');
}

ADOHelper::Result Close(const QDate &day, const QString &operatorName, Figures *figures)
{
    // Refused before any transaction starts, with errorType "Refused".
    if (const QString refusal = Rights::Refusal(Rights::Right::DayClose); !refusal.isEmpty()) {
        ADOHelper::Result refused;
        refused.errorType = u"Refused"_s;
        refused.error = refusal;
        return refused;
    }
    const ADOHelper::Result result = ADOHelper::transaction([&]() -> ADOHelper::Result {
        // Computed inside the transaction, so the stored figures and the insert see the same data.
        // An empty operatorName is stored as '', the value that lastCovering treats as covering
        // every operator.
        const Figures f = Compute(day, operatorName);
        if (!f.ok) {
            ADOHelper::Result failed;
            failed.errorType = u"StatementError"_s;
            failed.error = f.error;
            return failed;
        }
        const QString detail = DetailText(f);
        const ADOHelper::Result inserted =
            ADOHelper::exec(u"insert into tb_DayClose(Day, Operator, ClosedBy, ClosedTime, Receipts, Total, Detail) "
                            "values (?, ?, ?, ?, ?, ?, ?)"_s,
                            {DayText(day), operatorName, CurrentUserName,
                             QDateTime::currentDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s), f.receipts(),
                             Money::fromCents(f.totalCents()).stored(), detail});
        if (!inserted)
            return inserted;
        // The audit row comes last, as late in the transaction as possible (as Append asks), and
        // is kept only if the insert commits with it.
        return AuditTrail::Append(AuditTrail::ActionDayClose(), {}, detail);
    });
    // The trail sealed after the close, in a transaction of its own (a close stands even when the
    // desk has no key); the print carries the checkpoint's short code.
    if (result)
        AuditTrail::Checkpoint(u"日结 %1"_s.arg(DayText(day)));
    // Recomputed after the commit, so the caller's figures include the new close and the short
    // code of the checkpoint just written.
    if (result && figures)
        *figures = Compute(day, operatorName);
    return result;
}

QStringList Operators(const Figures &figures)
{
    QStringList names;
    QSqlQuery q;
    // A failed select leaves only the names found in the figures.
    if (ADOHelper::select(q, u"select UserName from tb_User order by UserName"_s))
        while (q.next())
            names << q.value(0).toString();
    // Operators of the figures who no longer have an account are added, compared without regard to
    // letter case.
    for (const Group &g : figures.byOperator)
        if (!g.name.isEmpty() && !names.contains(g.name, Qt::CaseInsensitive))
            names << g.name;
    for (const Row &r : figures.voids)
        if (!r.operatorName.isEmpty() && !names.contains(r.operatorName, Qt::CaseInsensitive))
            names << r.operatorName;
    return names;
}

}  // namespace DayClose
