#pragma once

#include "helpers/GlobalHelper.h"

#include <QDate>
#include <QString>

// Receipt numbers: an optional custom prefix, an optional date part "yyMMdd" and a zero-padded
// counter, joined without separators (A1608240000001). The three parts are settings of the
// section Main: ReceiptNOPreCustom, ReceiptNOPreDate ("-1"/"0") and ReceiptNOBeginNum.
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

// The three settings, read and checked together.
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

// Refused, with a message naming the setting, when the date flag or the counter cannot be read.
Checked<Numbering> ReadNumbering();

// The number the next new receipt gets, from the settings as they are now and the given day.
// Refused, with a message naming the setting, when the date flag or the counter cannot be read;
// nothing is changed either way.
Checked<QString> GenerateReceiptNO(const QDate &today = QDate::currentDate());

// The counter IncreaseReceiptNO would store next, without storing it.
Checked<QString> PeekNextCounter();

// Moves the stored counter past a receipt just stored that used counter value `used`: the new
// counter is the larger of (stored + 1) and (used + 1), keeping the stored width. Returns the new
// counter text; refused (and nothing written) when the stored counter cannot be advanced.
Checked<QString> AdvanceCounterPast(qint64 used);

// Advances the stored counter by one, keeping its width. Returns the new counter text; refused
// (and nothing written) when the stored counter cannot be advanced.
Checked<QString> IncreaseReceiptNO();

} // namespace ReceiptNOHelper
