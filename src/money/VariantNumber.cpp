/*
 * Classifies a QVariant by its type id alone, so numeric text and bools never count as numbers.
 */
#include "money/VariantNumber.h"

namespace VariantNumber {

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

}  // namespace VariantNumber
