/*
 * Builds the reprint mark and records print jobs. Record reads each receipt's PrintCount under a
 * row lock, writes it back one higher and appends an audit row. All of this runs inside one
 * ADOHelper::transaction, so a failing step changes no count and adds no audit row.
 */
#include "printing/PrintRecord.h"

#include "audit/AuditTrail.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace PrintRecord {

QString ReprintMark(int printNumber, const QDate &day)
{
    if (printNumber <= 1)
        return {};
    return u"补打（第 %1 次打印 %2）"_s.arg(printNumber).arg(day.toString(u"yyyy-MM-dd"_s));
}

Outcome Record(const QList<Printed> &job, int copies)
{
    Outcome outcome;
    outcome.result = ADOHelper::transaction([&]() -> ADOHelper::Result {
        outcome.printNumbers.clear();
        for (const Printed &p : job) {
            QSqlQuery query;
            ADOHelper::Result r =
                ADOHelper::select(query,
                                  u"select coalesce(PrintCount, 0) from tb_ReceiptMain where ReceiptNO = ?"_s
                                      + ADOHelper::rowLockClause(),
                                  {p.receiptNO});
            if (!r)
                return r;
            // A receipt that is missing gets 0 and is skipped. This keeps printNumbers aligned
            // with the job by index.
            if (!query.next()) {
                outcome.printNumbers << 0;
                continue;
            }
            const int number = query.value(0).toInt() + 1;
            // The select's result is released before the update runs.
            query.finish();
            r = ADOHelper::exec(u"update tb_ReceiptMain set PrintCount = ? where ReceiptNO = ?"_s,
                                {number, p.receiptNO});
            if (!r)
                return r;
            QString detail = u"第 %1 次打印，%2 联"_s.arg(number).arg(p.parts);
            if (copies > 1)
                detail += u"，%1 份"_s.arg(copies);
            // Stored PrintCount 2 gives number 3, so the action is a reprint with the detail "第 3
            // 次打印，…".
            r = AuditTrail::Append(number == 1 ? AuditTrail::ActionPrint() : AuditTrail::ActionReprint(), p.receiptNO,
                                   detail);
            if (!r)
                return r;
            outcome.printNumbers << number;
        }
        ADOHelper::Result done;
        done.ok = true;
        return done;
    });
    // A failed job returns no numbers, so callers never see numbers that were not recorded.
    if (!outcome.result)
        outcome.printNumbers.clear();
    return outcome;
}

}  // namespace PrintRecord
