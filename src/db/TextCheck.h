#pragma once

#include <QString>

// Checks on texts before they reach the database. The database keeps text as UTF-8; what has no
// UTF-8 form cannot be stored as entered and is refused with a sentence for the user instead of
// being stored as something else.
namespace TextCheck {

// Why text cannot be stored exactly: an unpaired UTF-16 surrogate (a half of a character, e.g. from
// a broken paste) has no UTF-8 form, and U+FFFE and U+FFFF are no characters (SQLite reads them
// back as U+FFFD). For a PostgreSQL server (forServer) also a NUL, which it keeps in no text, and
// a leading U+FEFF, which its driver drops when it reads the text back. Empty when it can be stored.
QString UnstorableReason(const QString &text, bool forServer = false);

// The longest receipt number, in characters: what both engines' number index takes whole.
inline constexpr int ReceiptNumberMaxLength = 50;

// Why number cannot be a receipt number: longer than ReceiptNumberMaxLength, a control character
// (NUL, tab, line breaks, …) or a character that cannot be stored. Empty when it can be one. The save of a receipt asks
// this before it writes anything.
QString ReceiptNumberProblem(const QString &number);

// text for a message: what UnstorableReason refuses and control characters shown as U+FFFD.
QString Printable(const QString &text);

}  // namespace TextCheck
