#pragma once

#include "money/Money.h"

#include "db/ADOHelper.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The daily close "日结": the figures of one day's receipts (optionally of one operator, the user
// who saved them), and the record that the day was closed (tb_DayClose and the audit trail).
// No widgets.
//
// A day is read through the receipt date index (ReceiptDate between the day's first and last
// second), never the whole table. Valid receipts are counted and summed per payment method, per
// cashier (出纳老师) and per operator; refund receipts (with an original number, negative totals)
// count with their negative amounts, so every sum is net; void receipts are listed apart and not
// summed.
//
// A receipt saved for a closed day after that day's last close ("late") is listed by every
// later showing of the figures until a close takes it in: for the chosen day until the day is
// closed again, for other days until the next close after it was saved. A close covers a
// receipt when it was made for all operators or for the receipt's operator.
namespace DayClose {

// One line of a breakdown: a payment method, a cashier or an operator, with the valid receipts
// (refunds included) and their net sum in cents.
struct Group
{
    QString name;  // as stored; '' for receipts saved before operators were recorded
    int receipts = 0;
    qint64 cents = 0;
};

// A receipt as the close lists it (void, refund or late).
struct Row
{
    QString receiptNO;
    QString receiptDate;  // 'yyyy-MM-dd hh:mm:ss'
    QString studentName;
    QString payType;
    QString cashier;
    QString operatorName;
    QString createdTime;
    qint64 cents = 0;
    QString originalNO;  // refunds: the receipt refunded
    QString reason;      // void: its reason; refund: the refund reason
    QString voidUser;
    QString lastClose;        // late receipts and late voids: the close of their day they came after
    QString voidTime;         // void receipts: when they were voided
    qint64 closedCents = 0;   // late voids: the net total of their day as that close recorded it
    qint64 currentCents = 0;  // late voids: the net total of their day (that close's operators) now
};

// An earlier close of the chosen day.
struct Closing
{
    QString operatorName;  // '' for all operators
    QString closedBy;
    QString closedTime;
    int receipts = 0;
    Money total;
};

struct Figures
{
    QDate day;
    QString operatorName;  // '' for all operators
    bool ok = false;
    QString error;  // when !ok: why the figures could not be read

    QList<Group> byPayType;  // by name
    QList<Group> byCashier;
    QList<Group> byOperator;
    int sales = 0;  // valid receipts that are not refunds
    qint64 salesCents = 0;
    QList<Row> refunds;  // valid refund receipts (negative amounts), counted in every sum
    qint64 refundCents = 0;
    QList<Row> voids;  // void receipts: listed, never summed
    qint64 voidCents = 0;
    QList<Row> late;          // saved after the last close of their day and not yet closed in
    QList<Row> lateVoids;     // voided after the last close of their day that counted them, not yet closed in
    QList<Closing> closings;  // earlier closes of this day (every operator), oldest first
    // the short code of the audit trail's checkpoint written with the day's last close ("1A2B-3C4D"),
    // empty when there is none: on paper it anchors the trail as it was then
    QString trailCode;

    int receipts() const { return sales + int(refunds.size()); }
    qint64 totalCents() const { return salesCents + refundCents; }
    bool closed() const { return !closings.isEmpty(); }
};

// The figures of day, for every operator (operatorName empty) or for one.
Figures Compute(const QDate &day, const QString &operatorName = {});

// Records the close of day: computes the figures again inside one transaction, stores them in
// tb_DayClose (the day, the operator or '', the signed-in user, the time, the number of receipts,
// the net total and DetailText) and appends the audit row (action 日结, the same text); then seals
// the audit trail with a checkpoint (AuditTrail::Checkpoint). figures
// receives what was recorded. Refused (errorType "Refused", nothing written) for a user who is no
// administrator.
ADOHelper::Result Close(const QDate &day, const QString &operatorName, Figures *figures = nullptr);

// The figures as text, one line per section (stored with a close; in the chosen language).
QString DetailText(const Figures &figures);

// The users who save receipts, for the operator choice: every account, then any other operator
// of the day's receipts; without the empty name.
QStringList Operators(const Figures &figures);

// The figures as the window, the print and the workbook show them: one line per payment method,
// cashier and operator (section on every line), then the sales, the refunds, the grand total
// (total set) and the void receipts (not counted in the total).
struct Line
{
    QString section;
    QString name;
    int receipts = 0;
    qint64 cents = 0;
    bool total = false;
};
QList<Line> SummaryLines(const Figures &figures);

// The receipts listed apart: refunds, void receipts and late receipts, with what to know about
// each (the original number and reason, who voided it and why, when it was saved).
struct Listed
{
    QString kind;  // "退费", "作废", "日结后补录", "日结后作废"
    QString receiptNO;
    QString day;  // 'yyyy-MM-dd'
    QString studentName;
    qint64 cents = 0;
    QString operatorText;
    QString note;
};
QList<Listed> ListedReceipts(const Figures &figures);

// The totals in one line: "收费 12 张 3,600.00　退费 1 张 -200.00　合计 13 张 3,400.00".
QString TotalsText(const Figures &figures);
// Whether and when the day was closed: "本日尚未日结" or the closes, who and when.
QString ClosedText(const Figures &figures);

// The name shown for an operator: the name, or "（未记录）" for receipts saved before operators
// were recorded.
QString OperatorText(const QString &operatorName);

// A sum of cents as a money text with digit grouping: "12,345.60", "-200.00".
QString AmountText(qint64 cents);

// 'yyyy-MM-dd'.
QString DayText(const QDate &day);

}  // namespace DayClose
