#include "receipts/ReceiptStore.h"

#include "audit/AuditTrail.h"
#include "db/ADOHelper.h"
#include "db/TextCheck.h"
#include "masterdata/StudentRegister.h"
#include "money/GlobalHelper.h"
#include "receipts/ReceiptNOHelper.h"
#include "receipts/ReceiptRefund.h"
#include "schema/Schema.h"
#include "session/Session.h"
#include "text/LanguageText.h"

#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace ReceiptStore {

using GlobalHelper::Checked;

namespace {

using ADOHelper::Result;

Result fail(const QString &message)
{
    Result r;
    r.error = message;
    return r;
}

QString headerColumns()
{
    QStringList columns = {u"ReceiptNO"_s, u"ReceiptDate"_s, u"PayType"_s, u"Accountant"_s,
                           u"Recheck"_s,   u"Cashier"_s,     u"Total"_s,   u"TotalBig"_s};
    for (int i = 9; i >= 1; --i)
        columns << u"TotalBig%1"_s.arg(i);
    // the header keeps a copy of the student's fields
    columns << u"Remark"_s << GlobalHelper::StudentColumns();
    columns << u"Operator"_s << u"CreatedTime"_s << u"Status"_s << u"VoidReason"_s << u"VoidUser"_s << u"VoidTime"_s
            << u"PrintCount"_s << u"OriginalNO"_s << u"RefundReason"_s;
    return columns.join(u", "_s);
}

QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << u"?"_s;
    return marks.join(u", "_s);
}

Result insertHeader(const Receipt &r, const QString &number, const QString &capital)
{
    const GlobalHelper::DigitColumns digits = GlobalHelper::ReceiptDigitColumns(capital);
    QVariantList values = {
        number, ReceiptDateText(r.receiptDate), r.payType, r.accountant, r.recheck, r.cashier, r.total.stored(),
        capital};
    for (int i = 8; i >= 0; --i)  // TotalBig9 .. TotalBig1
        values << digits[std::size_t(i)];
    values << r.remark << GlobalHelper::StudentValues(r.student);
    values << r.operatorName << r.createdTime << r.status << r.voidReason << r.voidUser << r.voidTime << r.printCount
           << r.originalNO << r.refundReason;
    static const QString sql = u" insert into tb_ReceiptMain ( "_s + headerColumns() + u" ) values( "_s
                               + placeholders(int(values.size())) + u")"_s;
    return ADOHelper::execPrepared(sql, values);
}

// The insert of a receipt's rows lines in one statement: one round trip to a server instead of
// one per line.
QString insertLinesSql(int rows)
{
    QString columns =
        u"\"index\", ReceiptNO, Code, Major, Teacher, Classtime, Classroom, ProductUnit, Num, Price, SubTotal"_s;
    for (int i = 9; i >= 1; --i)
        columns += u", SubTotal%1"_s.arg(i);
    columns += u", Remark"_s;
    const QString row = u"( "_s + placeholders(int(columns.count(QLatin1Char(',')) + 1)) + u")"_s;
    return u" insert into tb_ReceiptDetail ( "_s + columns + u" ) values "_s + QStringList(rows, row).join(u", "_s);
}

Result insertLines(const Receipt &r, const QString &number)
{
    if (r.lines.isEmpty()) {
        Result none;
        none.ok = true;
        return none;
    }
    static QHash<int, QString> statements;  // by the number of lines
    QString &sql = statements[int(r.lines.size())];
    if (sql.isEmpty())
        sql = insertLinesSql(int(r.lines.size()));
    QVariantList values;
    int index = 0;
    for (const ReceiptLine &line : r.lines) {
        const MoneyColumns::Columns digits = MoneyColumns::ofLine(line.subTotal);
        values << ++index << number << line.code.trimmed() << line.major.trimmed() << line.teacher.trimmed()
               << line.classtime.trimmed() << line.classroom.trimmed() << line.productUnit.trimmed() << line.num
               << line.price.stored() << line.subTotal.stored();
        for (int i = 8; i >= 0; --i)  // SubTotal9 .. SubTotal1
            values << digits[std::size_t(i)];
        values << line.remark.trimmed();
    }
    return ADOHelper::execPrepared(sql, values);
}

Result deleteByNumber(const QString &number)
{
    Result r = ADOHelper::exec(u" delete from tb_ReceiptMain   where ReceiptNO = ?"_s, {number});
    if (!r)
        return r;
    return ADOHelper::exec(u" delete from tb_ReceiptDetail where ReceiptNO = ?"_s, {number});
}

// On a server, the claim of a receipt number for the rest of the transaction: false when another
// desk is saving a receipt under it at this moment (it holds the claim). A save writes only under
// a number it has claimed, so two saves never wait for each other on the number index.
Checked<bool> claimNumber(const QString &number)
{
    QSqlQuery *q = nullptr;
    const Result r = ADOHelper::selectPrepared(
        q, u"select pg_try_advisory_xact_lock(hashtextextended('qinghe.no/' || lower(?::text), 0))"_s, {number});
    if (!r)
        return Checked<bool>::failure(r.error);
    const bool claimed = q->next() && q->value(0).toBool();
    q->finish();
    return Checked<bool>::success(claimed);
}

// A receipt written under one number, header and lines, given another.
Result renumber(const QString &from, const QString &to)
{
    Result r = ADOHelper::execPrepared(u" update tb_ReceiptMain set ReceiptNO = ? where ReceiptNO = ?"_s, {to, from});
    if (!r)
        return r;
    return ADOHelper::execPrepared(u" update tb_ReceiptDetail set ReceiptNO = ? where ReceiptNO = ?"_s, {to, from});
}

Outcome failed(const QString &error)
{
    Outcome o;
    o.error = error;
    return o;
}

QString databaseError(const Result &r)
{
    return r.error.isEmpty() ? Tr(u"数据库错误。"_s) : r.error;
}

Outcome fromResult(const Result &r, const QString &what)
{
    if (r)
        return Outcome{true, {}, false, false, {}};
    return failed(what + u"\r\r"_s + databaseError(r));
}

}  // namespace

bool ReceiptExists(const QString &receiptNO)
{
    // The column and its unique index compare without regard to letter case.
    QSqlQuery *q = nullptr;
    const bool found =
        ADOHelper::selectPrepared(q, u"select 1 from tb_ReceiptMain where ReceiptNO = ? limit 1"_s, {receiptNO})
        && q->next();
    if (q)
        q->finish();
    return found;
}

namespace {

// The first counter value at or after the setting's whose number for that day is free, read in
// one pass over the number index: the taken numbers from the counter on come in order, and the
// first gap is the answer. When every number of the counter's width is taken, the count goes on
// one digit wider.
Checked<qint64> nextFreeCounter(const ReceiptNOHelper::Numbering &numbering, const QDate &day)
{
    const QString base = numbering.base(day);
    qint64 expected = numbering.value;
    for (int width = numbering.width; width <= 10; ++width) {
        const qint64 widest = u"9"_s.repeated(width).toLongLong();
        if (expected > widest)
            continue;
        QSqlQuery *q = nullptr;
        const Result r = ADOHelper::selectPrepared(
            q,
            u"select ReceiptNO from tb_ReceiptMain where ReceiptNO >= ? and ReceiptNO <= ? and length(ReceiptNO) = ? order by ReceiptNO"_s,
            {QString(base + u"%1"_s.arg(expected, width, 10, QLatin1Char('0'))), QString(base + u"9"_s.repeated(width)),
             int(base.size()) + width});
        if (!r)
            return Checked<qint64>::failure(r.error);
        bool gap = false;
        while (q->next()) {
            bool ok = false;
            const qint64 value = q->value(0).toString().mid(base.size()).toLongLong(&ok);
            if (!ok || value < expected)
                continue;  // the same number in other letters, or not a counter
            if (value > expected) {
                gap = true;
                break;
            }
            ++expected;
        }
        q->finish();
        if (gap || expected <= widest)
            break;
    }
    if (expected > std::numeric_limits<int>::max())
        return Checked<qint64>::failure(Tr(u"找不到未使用的收据编号，请在“收据编号”窗口中调整起始数。"_s));
    return Checked<qint64>::success(expected);
}

bool hasStudent(const GlobalHelper::StudentRecord &s)
{
    return !s.studentNO.isEmpty() || !s.studentName.isEmpty();
}

// The receipt as it is stored: number and student identity without surrounding blanks, so
// "张三 " and "张三" are one student.
Receipt normalized(Receipt r)
{
    r.receiptNO = r.receiptNO.trimmed();
    r.student.studentNO = r.student.studentNO.trimmed();
    r.student.studentName = r.student.studentName.trimmed();
    return r;
}

// Registers the receipt's student when the (number, name) pair is new and not both empty.
Result registerStudent(const GlobalHelper::StudentRecord &s, bool &added)
{
    Result r;
    r.ok = true;
    if (!hasStudent(s))
        return r;  // a receipt without a student registers nobody
    QSqlQuery *q = nullptr;
    if (ADOHelper::isServer()) {
        // Saves of the same student, in any series, register it one after the other: the second
        // finds the first's row instead of adding the student twice.
        r = ADOHelper::selectPrepared(
            q,
            u"select pg_advisory_xact_lock(hashtextextended("
            "'qinghe.student/' || coalesce(lower(?::text), '') || '/' || coalesce(lower(?::text), ''), 0))"_s,
            {s.studentNO, s.studentName});
        if (!r)
            return r;
        q->finish();
    }
    r = ADOHelper::selectPrepared(q, u"select 1 from tb_Student where StudentNO = ? and StudentName = ? limit 1"_s,
                                  {s.studentNO, s.studentName});
    if (!r)
        return r;
    const bool known = q->next();
    q->finish();
    if (known)
        return r;
    r = GlobalHelper::InsertStudentInTransaction(s);
    added = r.ok;
    return r;
}

// What the audit trail keeps of a receipt: its student, total and lines.
QString summaryOf(const Receipt &r)
{
    QString text = u"学生：%1 %2；合计：%3；%4 行"_s.arg(r.student.studentNO, r.student.studentName, r.total.text())
                       .arg(r.lines.size());
    if (!r.originalNO.isEmpty())
        text += u"；原收据编号：%1"_s.arg(r.originalNO);
    return text;
}

QString lineText(const ReceiptLine &l)
{
    return u"%1 %2 %3 %4×%5=%6 %7"_s
        .arg(l.code, l.major, l.productUnit, QString::number(l.num), l.price.text(), l.subTotal.text(), l.remark)
        .simplified();
}

// What an edit changed, field by field and line by line ("名称：之前 → 之后"), joined by "；".
QString changesBetween(const Receipt &before, const Receipt &after)
{
    QStringList changes;
    auto compare = [&changes](const QString &caption, const QString &a, const QString &b) {
        if (a != b)
            changes << u"%1：%2 → %3"_s.arg(caption, a, b);
    };
    compare(u"收据编号"_s, before.receiptNO, after.receiptNO);
    compare(u"日期"_s, ReceiptDateText(before.receiptDate), ReceiptDateText(after.receiptDate));
    compare(u"付款方式"_s, before.payType, after.payType);
    compare(u"会计"_s, before.accountant, after.accountant);
    compare(u"复核"_s, before.recheck, after.recheck);
    compare(u"出纳"_s, before.cashier, after.cashier);
    compare(u"合计"_s, before.total.text(), after.total.text());
    compare(u"备注"_s, before.remark, after.remark);
    for (const GlobalHelper::StudentField &f : GlobalHelper::StudentFields()) {
        if (f.text)
            compare(f.caption.toString(), before.student.*f.text, after.student.*f.text);
        else
            compare(f.caption.toString(), before.student.tuition.text(), after.student.tuition.text());
    }
    const qsizetype lines = std::max(before.lines.size(), after.lines.size());
    for (qsizetype i = 0; i < lines; ++i) {
        const QString a = i < before.lines.size() ? lineText(before.lines[i]) : u"（无）"_s;
        const QString b = i < after.lines.size() ? lineText(after.lines[i]) : u"（无）"_s;
        compare(u"第%1行"_s.arg(i + 1), a, b);
    }
    return changes.join(u"；"_s);
}

}  // namespace

Checked<QString> NextFreeReceiptNO(const QDate &day)
{
    const auto numbering = ReceiptNOHelper::ReadNumbering();
    if (!numbering)
        return Checked<QString>::failure(numbering.error);
    // A proposal only: the save decides the number again in its transaction. When the numbers
    // cannot be read the counter's own number is proposed.
    const auto counter = nextFreeCounter(*numbering, day);
    return Checked<QString>::success(numbering->number(day, counter ? *counter : numbering->value));
}

QString SameDayDuplicate(const Receipt &entered)
{
    const Receipt receipt = normalized(entered);
    const GlobalHelper::StudentRecord &s = receipt.student;
    if (s.studentNO.isEmpty() && s.studentName.isEmpty())
        return {};
    const QString day = receipt.receiptDate.date().toString(u"yyyy-MM-dd"_s);
    QSqlQuery *q = nullptr;
    QString number;
    if (ADOHelper::selectPrepared(
            q,
            u"select ReceiptNO from tb_ReceiptMain where StudentNO = ? and StudentName = ? "
            "and Total = ? and ReceiptDate between ? and ? and coalesce(Status, '') <> ? limit 1"_s,
            {s.studentNO, s.studentName, receipt.total.stored(), QString(day + u" 00:00:00"_s),
             QString(day + u" 23:59:59"_s), Receipt::VoidStatus()})
        && q->next())
        number = q->value(0).toString();
    if (q)
        q->finish();
    return number;
}

QString EmptyReceiptMessage()
{
    return Tr(u"收据没有任何明细金额，未保存：请至少填写一行课程的数量和单价。"_s);
}

QString LockedMessage()
{
    return Tr(u"另一台电脑正在保存收据，请稍后再试"_s);
}

Outcome SaveNewReceipt(const Receipt &entered)
{
    return SaveNewReceipt(entered, {});
}

Outcome SaveNewReceipt(const Receipt &entered, const std::function<QString()> &check)
{
    // Everything that can refuse the receipt is checked before anything is written.
    Receipt receipt = normalized(entered);
    receipt.operatorName = CurrentUserName;
    receipt.createdTime = QDateTime::currentDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s);
    receipt.status.clear();
    receipt.printCount = 0;
    if (receipt.lines.isEmpty())
        return failed(EmptyReceiptMessage());
    if (receipt.receiptNO.isEmpty())
        return failed(Tr(u"收据编号不能为空！"_s));
    if (const QString problem = TextCheck::ReceiptNumberProblem(receipt.receiptNO); !problem.isEmpty())
        return failed(problem);
    const auto numbering = ReceiptNOHelper::ReadNumbering();
    if (!numbering)
        return failed(Tr(u"收据未保存：%1"_s).arg(numbering.error));
    if (const auto next = ReceiptNOHelper::NextCounter(QString::number(numbering->value)); !next)
        return failed(Tr(u"收据未保存：%1"_s).arg(next.error));
    if (const QString disagreement = ReceiptMath::Disagreement(receipt); !disagreement.isEmpty())
        return failed(Tr(u"收据未保存：%1"_s).arg(disagreement));
    const auto capital = receipt.total.capitals();
    if (!capital)
        return failed(Tr(u"收据未保存：%1"_s).arg(capital.error));
    const QDate day = receipt.receiptDate.date();

    Outcome outcome;
    outcome.receiptNO = receipt.receiptNO;
    QString refusal;
    // On a server the receipt is written first and the series is locked only for the short end of
    // the save: the number decided, the audit row appended and the counter moved, then the commit.
    // Desks of other series never wait for this one; desks of the same series wait only for that
    // end. The receipt is written under the entered number when this desk can claim it (no other
    // desk is saving under it) and it is free; otherwise under a number of its own that no other
    // desk can hold, renamed once the number is decided. A file has one writer at a time whatever
    // the order, and keeps the plain order.
    const bool server = ADOHelper::isServer();
    const QString placeholder = u"~"_s + QUuid::createUuid().toString(QUuid::Id128);
    const Result stored = ADOHelper::transaction([&]() -> Result {
        // from the beginning each time: a save on a broken server connection runs once more
        outcome.receiptNO = receipt.receiptNO;
        outcome.numberReplaced = false;
        outcome.studentAdded = false;
        refusal.clear();
        if (check) {
            refusal = check();
            if (!refusal.isEmpty())
                return fail(refusal);
        }
        auto writeReceipt = [&](const QString &number) -> Result {
            Result r = insertHeader(receipt, number, *capital);
            if (r)
                r = insertLines(receipt, number);
            if (r)
                r = registerStudent(receipt.student, outcome.studentAdded);
            return r;
        };
        // The entered number, claimed and free: the receipt is written under it at once.
        auto enteredIsOurs = [&]() -> Checked<bool> {
            const auto claimed = claimNumber(outcome.receiptNO);
            if (!claimed || !*claimed)
                return claimed;
            return Checked<bool>::success(!ReceiptExists(outcome.receiptNO));
        };
        bool written = false;
        if (server) {
            const auto direct = enteredIsOurs();
            if (!direct)
                return fail(direct.error);
            written = *direct;
            if (const Result r = writeReceipt(written ? outcome.receiptNO : placeholder); !r)
                return r;
        }
        // The counter as it is now, held until the receipt is stored: another desk may have
        // drawn numbers since it was read above.
        const auto locked = ReceiptNOHelper::LockCounter(numbering->prefix);
        if (!locked)
            return fail(locked.error);
        ReceiptNOHelper::Numbering current = *numbering;
        const auto value = ReceiptNOHelper::ParseCounter(*locked);
        if (!value)
            return fail(value.error);
        current.value = *value;
        current.width = int(locked->trimmed().size());
        if (!written) {
            const auto keep = server ? enteredIsOurs() : Checked<bool>::success(!ReceiptExists(outcome.receiptNO));
            if (!keep)
                return fail(keep.error);
            if (!*keep) {
                // the first free number from the counter on that no other desk is saving under
                ReceiptNOHelper::Numbering from = current;
                for (;;) {
                    const auto counter = nextFreeCounter(from, day);
                    if (!counter)
                        return fail(counter.error);
                    outcome.receiptNO = current.number(day, *counter);
                    const auto claimed = server ? claimNumber(outcome.receiptNO) : Checked<bool>::success(true);
                    if (!claimed)
                        return fail(claimed.error);
                    if (*claimed)
                        break;
                    if (*counter >= std::numeric_limits<int>::max())
                        return fail(Tr(u"找不到未使用的收据编号，请在“收据编号”窗口中调整起始数。"_s));
                    from.value = int(*counter + 1);
                }
                outcome.numberReplaced = true;
            }
        }
        Result r;
        r.ok = true;
        if (!written)
            r = server ? renumber(placeholder, outcome.receiptNO) : writeReceipt(outcome.receiptNO);
        if (!r)
            return r;
        // the row carries the digest of the receipt as it now stands in this transaction
        r = AuditTrail::AppendTo(numbering->prefix,
                                 receipt.originalNO.isEmpty() ? AuditTrail::ActionSave() : AuditTrail::ActionRefund(),
                                 outcome.receiptNO, summaryOf(receipt), AuditTrail::ReceiptDigest(outcome.receiptNO));
        if (!r)
            return r;
        // The counter moves with the receipt: one on, and on past the numbers already stored, so
        // that it names the next free number of the receipt's day.
        ReceiptNOHelper::Numbering after = current;
        after.value = current.value + 1;
        const auto next = nextFreeCounter(after, day);
        if (!next)
            return fail(next.error);
        if (const auto moved = ReceiptNOHelper::UpdateCounter(current.prefix, *next, current.width); !moved)
            return fail(moved.error);
        return r;
    });
    if (!stored) {
        if (!refusal.isEmpty())
            return failed(refusal);
        if (ADOHelper::IsLockTimeout(stored))
            return failed(LockedMessage());
        return failed(Tr(u"收据未保存，数据库中没有写入任何内容。\r\r%1"_s).arg(databaseError(stored)));
    }
    outcome.ok = true;
    return outcome;
}

Outcome ReplaceReceipt(const QString &rememberedNO, const Receipt &entered)
{
    const QString remembered = rememberedNO.trimmed();
    if (remembered.isEmpty() || remembered == QLatin1String("0"))
        return failed(Tr(u"没有要修改的收据：请先在【收据记录】中双击要修改的收据。"_s));
    Receipt receipt = normalized(entered);
    if (receipt.receiptNO.isEmpty())
        return failed(Tr(u"收据编号不能为空！"_s));
    if (const QString problem = TextCheck::ReceiptNumberProblem(receipt.receiptNO); !problem.isEmpty())
        return failed(problem);
    if (receipt.lines.isEmpty())
        return failed(EmptyReceiptMessage());
    if (const QString disagreement = ReceiptMath::Disagreement(receipt); !disagreement.isEmpty())
        return failed(Tr(u"收据未修改：%1"_s).arg(disagreement));
    const auto capital = receipt.total.capitals();
    if (!capital)
        return failed(Tr(u"收据未修改：%1"_s).arg(capital.error));

    Outcome outcome;
    outcome.receiptNO = receipt.receiptNO;
    const Result stored = ADOHelper::transaction([&]() -> Result {
        // what the store keeps of the receipt (who saved it, its state, prints) stays as it was
        const auto before = LoadReceipt(remembered);
        if (!before)
            return fail(Tr(u"没有找到收据“%1”，它可能已被删除。"_s).arg(remembered));
        if (before->isVoid())
            return fail(Tr(u"收据“%1”已作废，不能修改。"_s).arg(before->receiptNO));
        // Refunds stay within what was paid: a refund is not edited (it is voided and made again),
        // and a refunded receipt keeps its number and at least the refunded total.
        if (!before->originalNO.isEmpty())
            return fail(Tr(u"收据“%1”是退费收据，不能修改；如有错误，请作废后重新退费。"_s).arg(before->receiptNO));
        const auto refunded = ReceiptRefund::RefundedAmount(before->receiptNO);
        if (!refunded)
            return fail(Tr(u"数据库错误。"_s));
        if (*refunded > Money()
            && (receipt.receiptNO.compare(before->receiptNO, Qt::CaseInsensitive) != 0 || receipt.total < *refunded))
            return fail(Tr(u"收据“%1”已退费 %2：编号不能更改，合计不能少于已退费的金额。"_s)
                            .arg(before->receiptNO, refunded->text()));
        receipt.operatorName = before->operatorName;
        receipt.createdTime = before->createdTime;
        receipt.status = before->status;
        receipt.voidReason = before->voidReason;
        receipt.voidUser = before->voidUser;
        receipt.voidTime = before->voidTime;
        receipt.printCount = before->printCount;
        receipt.originalNO = before->originalNO;
        receipt.refundReason = before->refundReason;
        Result r = deleteByNumber(remembered);
        if (!r)
            return r;
        if (ReceiptExists(receipt.receiptNO))
            return fail(Tr(u"收据编号“%1”已被其他收据使用，请换一个编号。"_s).arg(receipt.receiptNO));
        r = insertHeader(receipt, receipt.receiptNO, *capital);
        if (!r)
            return r;
        r = insertLines(receipt, receipt.receiptNO);
        if (!r)
            return r;
        return AuditTrail::Append(AuditTrail::ActionEdit(), receipt.receiptNO, changesBetween(*before, receipt),
                                  AuditTrail::ReceiptDigest(receipt.receiptNO));
    });
    if (!stored)
        return failed(Tr(u"收据未修改，原收据保持不变。\r\r%1"_s).arg(databaseError(stored)));
    outcome.ok = true;
    return outcome;
}

Outcome DeleteReceipt(const QString &receiptNO)
{
    return fromResult(ADOHelper::transaction([&]() -> Result {
                          const auto receipt = LoadReceipt(receiptNO);
                          Result r = deleteByNumber(receiptNO);
                          if (!r || !receipt)
                              return r;
                          return AuditTrail::Append(AuditTrail::ActionDelete(), receipt->receiptNO,
                                                    summaryOf(*receipt));
                      }),
                      Tr(u"收据未删除。"_s));
}

Outcome DeleteAllReceipts()
{
    // Receipts, lines and the statistics summaries emptied at once, not row by row through the
    // summaries' triggers and every index.
    return fromResult(ADOHelper::transaction([] {
                          QSqlDatabase db = ADOHelper::database();
                          QSqlQuery q;
                          const Result read = ADOHelper::select(q, u" select count(*) from tb_ReceiptMain"_s);
                          if (!read || !q.next())
                              return read;
                          const qint64 receipts = q.value(0).toLongLong();
                          q.finish();
                          Result r;
                          r.ok = Schema::emptyReceiptTables(db, &r.error);
                          if (!r.ok) {
                              r.errorType = u"StatementError"_s;
                              return r;
                          }
                          return AuditTrail::Append(AuditTrail::ActionDeleteAll(), {},
                                                    u"共删除 %1 张收据"_s.arg(receipts));
                      }),
                      Tr(u"收据未删除。"_s));
}

std::optional<Receipt> LoadReceipt(const QString &receiptNO)
{
    QSqlQuery q;
    if (!ADOHelper::select(q, u" select * from tb_ReceiptMain where ReceiptNO = ?"_s, {receiptNO}) || !q.next())
        return std::nullopt;
    auto text = [&q](const char *field) { return q.value(QString::fromLatin1(field)).toString(); };
    Receipt r;
    r.receiptNO = text("ReceiptNO");
    r.receiptDate = ReceiptDateFromText(text("ReceiptDate"));
    r.payType = text("PayType");
    r.accountant = text("Accountant");
    r.recheck = text("Recheck");
    r.cashier = text("Cashier");
    r.total = Money::fromStored(q.value(u"Total"_s));
    r.remark = text("Remark");
    r.student = GlobalHelper::StudentFromValues(
        [&q](int field) { return q.value(QString(GlobalHelper::StudentFields()[std::size_t(field)].column)); });
    r.operatorName = text("Operator");
    r.createdTime = text("CreatedTime");
    r.status = text("Status");
    r.voidReason = text("VoidReason");
    r.voidUser = text("VoidUser");
    r.voidTime = text("VoidTime");
    r.printCount = q.value(u"PrintCount"_s).toInt();
    r.originalNO = text("OriginalNO");
    r.refundReason = text("RefundReason");

    // A receipt shown without its lines would lose them on the next 修改: no lines read, no receipt.
    const auto lines = LoadLines(r.receiptNO);
    if (!lines)
        return std::nullopt;
    r.lines = *lines;
    return r;
}

std::optional<QList<ReceiptLine>> LoadLines(const QString &receiptNO)
{
    QSqlQuery q;
    ADOHelper::GetQuery(q, u" select * from tb_ReceiptDetail where ReceiptNO = ? order by ID asc"_s, {receiptNO});
    if (!q.isActive())
        return std::nullopt;
    QList<ReceiptLine> lines;
    while (q.next()) {
        auto t = [&q](const char *field) { return q.value(QString::fromLatin1(field)).toString(); };
        ReceiptLine line;
        line.code = t("Code");
        line.major = t("Major");
        line.teacher = t("Teacher");
        line.classtime = t("Classtime");
        line.classroom = t("Classroom");
        line.productUnit = t("ProductUnit");
        line.num = q.value(u"Num"_s).toDouble();
        line.price = Money::fromStored(q.value(u"Price"_s));
        line.subTotal = Money::fromStored(q.value(u"SubTotal"_s));
        line.remark = t("Remark");
        lines.append(line);
    }
    return lines;
}

}  // namespace ReceiptStore
