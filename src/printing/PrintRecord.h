#pragma once

#include "db/ADOHelper.h"

#include <QDate>
#include <QList>
#include <QString>

// The prints of stored receipts: each receipt counts how often it went to a printer
// (tb_ReceiptMain.PrintCount), and every print leaves a row in the audit trail. The first print
// is the original; every later one is a reprint and carries the reprint mark on each part.
namespace PrintRecord {

// The mark a print shows near the title (field Main.ReprintMark): empty for the first print
// (printNumber 1), otherwise "补打（第 N 次打印 yyyy-MM-dd）" with this print's number and day.
QString ReprintMark(int printNumber, const QDate &day);

// One receipt of a print job: its number and the copy parts that went out of it.
struct Printed
{
    QString receiptNO;
    int parts = 1;
};

struct Outcome
{
    ADOHelper::Result result;  // not ok: nothing was recorded (error says why)
    QList<int> printNumbers;   // per receipt of the job: the number this print got (0: not stored)
};

// Records one print of every receipt of a job in one transaction: PrintCount goes up by one and
// an audit row 打印 (first print) or 补打 (later prints) says "第 N 次打印，P 联" (and the copies
// when more than one). A receipt no longer stored is left out. Nothing is recorded when any part
// fails.
Outcome Record(const QList<Printed> &job, int copies = 1);

}  // namespace PrintRecord
