#pragma once

#include "domain/Receipt.h"
#include "receipts/ReceiptStore.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Refund receipts (退费): a receipt of its own, with its own number from the normal numbering,
// the original's student, negative amounts, the original's number (OriginalNO) and the reason
// (RefundReason). What was refunded of a receipt is the sum of its refunds that are not void,
// and never more than the receipt's total: a void refund frees its amount again.
namespace ReceiptRefund {

// The amount refunded of the receipt so far (the valid refunds, as a positive amount); nullopt
// when it cannot be read.
std::optional<Money> RefundedAmount(const QString &originalNO);

// What a refund may still take back of a receipt: its total less what was refunded; nullopt when
// it cannot be read. A void receipt or a refund has nothing to refund.
std::optional<Money> RefundableAmount(const Receipt &original);

// A line of the refund for amount of an original line (lineNumber, counted from 1, names it in the
// refusal): the line's own quantity and price, negated, when the whole line is refunded (and its
// amount is its quantity × price); otherwise one unit at the negated amount. Refused when the
// amount is not above zero or above the line's amount.
Checked<ReceiptLine> RefundOfLine(const ReceiptLine &line, const Money &amount, int lineNumber = 1);
// "第<lineNumber>行的退费金额必须是大于零的数字。"
QString LineAmountNotPositive(int lineNumber);
// A line of the refund for an amount not tied to a line.
ReceiptLine RefundOfAmount(const Money &amount);

// What each line of the original has left to refund, in line order: its amount less what the
// valid refunds took of it (a refund line names its original line by course, teacher, time, room
// and unit; lines alike in all of these share what was taken, the first lines first). nullopt
// when it cannot be read.
std::optional<QList<Money>> LeftPerLine(const Receipt &original);

// The reason the original cannot be refunded at all (void, itself a refund); empty when it can.
QString RefusalFor(const Receipt &original);

// Stores the refund of the receipt numbered originalNO with the given refund lines (negative
// amounts, made by RefundOfLine / RefundOfAmount) and reason, dated when (now when invalid),
// numbered receiptNO (the next free number of its day when empty; a taken one is replaced).
// Refused for a user who is no administrator. One transaction: the original is locked, must
// exist, not be void nor a refund, and the refund together with the earlier valid refunds must
// not exceed its total, nor a refund line what its original line has left (LeftPerLine); then
// the refund receipt is stored as SaveNewReceipt stores any receipt (with the 退费 audit row).
ReceiptStore::Outcome SaveRefund(const QString &originalNO, const QList<ReceiptLine> &lines, const QString &reason,
                                 const QString &receiptNO = {}, const QDateTime &when = {});

}  // namespace ReceiptRefund
