#pragma once

#include "money/GlobalHelper.h"

#include <QDate>
#include <QString>

// Receipt numbers: an optional custom prefix, an optional date part "yyMMdd" and a zero-padded
// counter, joined without separators (A1608240000001). Prefix and date flag are settings of the
// section Main (ReceiptNOPreCustom, ReceiptNOPreDate "-1"/"0"). The counter lives in the database,
// one row per prefix in tb_ReceiptCounter, so that every desk on one database counts on from the
// same value and a counter moves only inside the transaction that stores a receipt. The setting
// ReceiptNOBeginNum gives a prefix its first counter, once, when that prefix has no row yet.
namespace ReceiptNOHelper {

using GlobalHelper::Checked;

// The strict yes/no reading of ReceiptNOPreDate: a whole number (0 is no, any other yes) or
// True/False in any letter case. Anything else, the empty text included, is refused.
Checked<bool> ParsePreDate(const QString &text);

// Checks a counter text: digits only, not empty, and a value within the 32-bit range.
Checked<int> ParseCounter(const QString &text);

// The counter after text: value plus one, zero-padded to the width of text ("0009" -> "0010",
// "999" -> "1000"). Refused when text is not a counter or the next value leaves the 32-bit range.
Checked<QString> NextCounter(const QString &text);

// The date part of a day: "yyMMdd".
QString DatePart(const QDate &day);

// The three parts, read and checked together.
struct Numbering
{
    QString prefix;
    bool withDate = false;
    int width = 0;  // the counter's display width: the length of its stored text
    int value = 0;  // the counter's value

    // prefix + date part of day (when the date part is on)
    QString base(const QDate &day) const;
    // base + counter zero-padded to width (a wider value is written in full)
    QString number(const QDate &day, qint64 counter) const;
};

// Refused, with a message naming the setting, when the date flag or the counter cannot be read;
// or with the database's message when the counter row cannot be read or created.
Checked<Numbering> ReadNumbering();

// The stored counter text of a prefix. A prefix without a row gets one, from ReceiptNOBeginNum
// (refused, and nothing written, when that setting is no counter).
Checked<QString> StoredCounter(const QString &prefix);

// Sets the counter of a prefix (creating its row), as the numbering window does. Refused when the
// text is no counter or the signed-in user is no administrator. When the counter changes, or numberingChange (the
// window's other parts, before and after) is not empty, one audit row in the same transaction names what changed.
Checked<QString> StoreCounter(const QString &prefix, const QString &counter, const QString &numberingChange = {});

// The audit trail's text of a counter change: "前缀“A”的计数器：0005 → 0100", or without a prefix
// "计数器（无前缀）：0005 → 0100".
QString CounterChangeText(const QString &prefix, const QString &before, const QString &after);

// Inside a writing transaction: the counter of a prefix read for change (the row is locked until
// the transaction ends, so no other desk draws the same value), and the counter written back.
// The row must exist (StoredCounter before the transaction makes it).
Checked<QString> LockCounter(const QString &prefix);
Checked<QString> UpdateCounter(const QString &prefix, qint64 value, int width);

// The number the next new receipt gets, from the settings as they are now and the given day.
// Refused, with a message naming the setting, when the date flag or the counter cannot be read;
// nothing is changed either way.
Checked<QString> GenerateReceiptNO(const QDate &today = QDate::currentDate());

// Advances the stored counter of the current prefix by one, keeping its width, with its audit row.
// Returns the new counter text; refused (and nothing written) when the stored counter cannot be
// advanced or the signed-in user is no administrator.
Checked<QString> IncreaseReceiptNO();

}  // namespace ReceiptNOHelper
