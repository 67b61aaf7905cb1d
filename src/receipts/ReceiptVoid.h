#pragma once

#include <QString>

// Voiding a stored receipt: it stays in the database and in the history, marked "作废" with who
// voided it, when and why, and no longer counts anywhere money is summed. Voiding is never undone.
namespace ReceiptVoid {

struct Outcome
{
    bool ok = false;
    QString error;  // a sentence for the user when !ok

    explicit operator bool() const { return ok; }
};

// Marks the receipt numbered receiptNO (compared without regard to case) void, by the signed-in
// user, now, for reason (trimmed; required), and appends the audit row, in one transaction.
// Refused for a user who is no administrator, when the reason is empty, the receipt does not exist or is void already.
Outcome VoidReceipt(const QString &receiptNO, const QString &reason);

}  // namespace ReceiptVoid
