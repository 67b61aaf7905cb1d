#pragma once

#include "domain/Receipt.h"
#include "money/GlobalHelper.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

// Writing receipts into the database and removing them. Every operation runs in one
// transaction: the whole receipt (header, lines, a new student) is stored, or nothing is.
namespace ReceiptStore {

struct Outcome
{
    bool ok = false;
    QString receiptNO;            // the number the receipt was stored under
    bool numberReplaced = false;  // the entered number was taken and replaced
    bool studentAdded = false;
    QString error;  // a sentence for the user when !ok

    explicit operator bool() const { return ok; }
};

// True when a receipt with this number exists, compared without regard to letter case.
bool ReceiptExists(const QString &receiptNO);

// The number a new receipt of that day gets: the counter's number, or the first one after it
// that no stored receipt carries. Nothing is changed.
GlobalHelper::Checked<QString> NextFreeReceiptNO(const QDate &day);

// The number of a stored receipt, not void, of the same student (number and name, compared without
// regard to case), the same total and the same day as receipt: most likely the same payment entered
// twice. Empty when there is none, when receipt names no student, or when it cannot be read.
QString SameDayDuplicate(const Receipt &receipt);

// The refusal of a receipt without any line that has an amount.
QString EmptyReceiptMessage();

// The refusal of a save that waited longer than the server's lock timeout for the receipt counter
// (another desk was saving): nothing was written.
QString LockedMessage();

// Stores a new receipt. A number that is taken (in any letter case) is replaced by the first free
// number from the counter on, for the receipt's day. The student (number and name trimmed) is
// registered when the (number, name) pair is new and not both empty. The counter moves in the
// same transaction, one on and past the numbers of that day already stored; a save that is
// refused or fails leaves it where it was. Refused before anything is written when the receipt
// has no line, the number is empty, the numbering cannot produce or advance a number, or an
// amount cannot be written in capitals.
Outcome SaveNewReceipt(const Receipt &receipt);
// The same, with check run first inside the save's transaction, before anything is written (a
// refund locks and reads its original there): a non-empty answer refuses the save, is the
// outcome's error as it stands, and leaves the database as it was.
Outcome SaveNewReceipt(const Receipt &receipt, const std::function<QString()> &check);

// Replaces the receipt stored under rememberedNO by the given one (possibly under another
// number): the old header and lines are deleted and the receipt inserted again, in one
// transaction. Refused when no receipt is remembered ("0" or empty) or when the new number
// belongs to another receipt. No student is registered and the counter does not move.
Outcome ReplaceReceipt(const QString &rememberedNO, const Receipt &receipt);

// Deletes one receipt with its lines; all receipts with all lines.
Outcome DeleteReceipt(const QString &receiptNO);
Outcome DeleteAllReceipts();

// The lines of the receipt numbered receiptNO (compared without regard to case), in stored
// order; nullopt when they cannot be read (the database layer has reported why).
std::optional<QList<ReceiptLine>> LoadLines(const QString &receiptNO);

// The stored receipt with its lines in stored order; empty when there is none, or when its
// lines cannot be read (a receipt must never be shown, and then stored again, without them).
std::optional<Receipt> LoadReceipt(const QString &receiptNO);

}  // namespace ReceiptStore
