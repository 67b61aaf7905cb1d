#pragma once

#include <QRegularExpression>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// Field expressions inside template texts: [Dataset."Field"] (or [Dataset.Field]) mixed with
// plain text, and the variables [Line#] (row number in a master band), [Page#] and
// [TotalPages#] (page within the current prepared part, and the part's page count). Square
// brackets around anything else are plain text.
namespace ReportExpression {

// The value of a field, or nothing when the dataset or the field does not exist.
using Resolver = std::function<std::optional<QVariant>(const QString &dataset, const QString &field)>;

struct Variables
{
    int line = 0;  // 0: not in a row (or a blank row slot): [Line#] is empty
    int page = 0;  // 0: pages not known yet: [Page#] and [TotalPages#] stay as written
    int totalPages = 0;
};

// The text with every expression replaced; each field value is shown in the display format.
// An unknown field or dataset gives the empty text.
QString expand(const QString &text, const QString &format, const Resolver &resolve, const Variables &variables);

// True when the text names [Page#] or [TotalPages#], which are known only after all pages of a
// part have been laid out.
bool hasPageVariables(const QString &text);

// A value as shown with a display format:
// - ""            the value as it is (whole numbers without decimals, no exponent below 1e15)
// - "money"       two decimals, "." separator, no grouping (1604.5 -> "1604.50")
// - "number:N"    N decimals
// - "date:PATTERN" a date or date-time (stored as "yyyy-MM-dd hh:mm:ss") in a QDateTime
//                 pattern, e.g. "date:yyyy-MM-dd HH:mm"
// Empty values stay empty, and a value the format cannot read is shown as it is.
QString formatValue(const QVariant &value, const QString &format);

bool isKnownFormat(const QString &format);

// The pattern of a field expression: [Line#], [Page#], [TotalPages#] (group 1), or a dataset
// (group 2) with a quoted (group 3) or bare (group 4) field name.
const QRegularExpression &expressionPattern();

}  // namespace ReportExpression
