#pragma once

#include "money/GlobalHelper.h"

#include <QString>
#include <QVariant>

// Small rules shared by the student and course windows.
namespace MasterDataHelper {

// A field's text as it is stored: leading and trailing blanks removed, and never a null string,
// so an empty field is stored as an empty text rather than as NULL.
QString FieldText(const QString &text);

// Reads an amount typed into a field (tuition, price): blanks around it ignored, a plain number
// with "." as decimal separator, not negative. The refusal is a sentence for the user that names
// the field by its caption.
Checked<Money> ReadAmountField(const QString &caption, const QString &text);

// The text of an amount read from the database (tuition, price), as the lists and the edit boxes
// show it: the money text (100000 -> "100000.00", never "1e+05"). A NULL shows as an empty text;
// a stored text that is no number shows as it stands.
QString StoredAmountText(const QVariant &stored);

}  // namespace MasterDataHelper
