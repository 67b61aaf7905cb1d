#pragma once

#include <QVariant>

// Whether a value holds a number as such, not text that reads as one. The report's display
// formats take such a value as it is instead of parsing its text; exports write it as a number.
namespace VariantNumber {

// True for double, float, int, uint, qlonglong and qulonglong. Text (even "12.5"), bool, dates
// and null or invalid values are not numbers here.
bool isNumber(const QVariant &value);

}  // namespace VariantNumber
