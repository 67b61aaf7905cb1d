/*
 * Expands field expressions in template texts and formats values for display. expand() walks every
 * match of expressionPattern() and copies the plain text between matches. It replaces each match
 * with a row number, a page number, or a field value fetched through the caller's resolver and
 * passed through formatValue(). formatValue() reads the value as a number or a date through the
 * private helpers, and falls back to the plain text whenever the format is unknown or the value
 * cannot be read that way. hasPageVariables() uses the same pattern, so it finds exactly what
 * expand() would replace.
 */
#include "printing/report/ReportExpression.h"

#include "money/GlobalHelper.h"
#include "money/VariantNumber.h"

#include <QDateTime>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ReportExpression {

// Built once on first use and shared by expand() and hasPageVariables().
const QRegularExpression &expressionPattern()
{
    // [Line#] [Page#] [TotalPages#] | [Dataset."Field"] | [Dataset.Field]
    static const QRegularExpression re(
        uR"re(\[\s*(?:(Line#|Page#|TotalPages#)|([^\[\]."\s]+)\s*\.\s*(?:"([^"\]]+)"|([^\[\]."\s]+)))\s*\])re"_s);
    return re;
}

namespace {

// A value of a number type is taken as it is; any other value goes through
// GlobalHelper::ParseNumber on its text, and gives nothing when that fails.
std::optional<double> numberOf(const QVariant &v)
{
    if (VariantNumber::isNumber(v))
        return v.toDouble();
    const auto parsed = GlobalHelper::ParseNumber(v.toString());
    if (parsed)
        return *parsed;
    return std::nullopt;
}

// Doubles and floats use up to 15 significant digits in 'g' form, so 3.0 shows as "3" and 0.1 as
// "0.1"; other types use QVariant's own text.
QString plainText(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// Date and date-time values are taken directly, a date at the start of its day; text is tried
// against each pattern in turn, the first valid result wins, and an invalid QDateTime comes back
// when none fits.
QDateTime dateTimeOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString s = v.toString().trimmed();
    for (const QString &f : {u"yyyy-MM-dd HH:mm:ss"_s, u"yyyy-MM-dd HH:mm"_s, u"yyyy-MM-ddTHH:mm:ss"_s, u"yyyy-MM-dd"_s,
                             u"yyyy/M/d H:mm:ss"_s, u"yyyy/M/d"_s}) {
        const QDateTime dt = QDateTime::fromString(s, f);
        if (dt.isValid())
            return dt;
    }
    return {};
}

}  // namespace

// "number:" needs a whole N from 0 to 10, so "number:" alone or "number:11" is unknown; "date:"
// needs a nonempty pattern after it.
bool isKnownFormat(const QString &format)
{
    if (format.isEmpty() || format == u"money"_s)
        return true;
    if (format.startsWith(u"number:"_s)) {
        bool ok = false;
        const int n = format.mid(7).toInt(&ok);
        return ok && n >= 0 && n <= 10;
    }
    return format.startsWith(u"date:"_s) && format.size() > 5;
}

// Null or invalid values give empty text, and blank text is returned before any format is tried.
// Example: 1604.5 with "number:2" gives "1604.50"; with "date:yyyy" its text "1604.5" fits no date
// pattern, so "1604.5" is shown.
QString formatValue(const QVariant &value, const QString &format)
{
    if (value.isNull() || !value.isValid())
        return {};
    const QString text = plainText(value);
    if (text.trimmed().isEmpty() || format.isEmpty() || !isKnownFormat(format))
        return text;
    if (format == u"money"_s) {
        const auto n = numberOf(value);
        return n ? GlobalHelper::MoneyText(*n) : text;
    }
    if (format.startsWith(u"number:"_s)) {
        const auto n = numberOf(value);
        return n ? QString::number(*n, 'f', format.mid(7).toInt()) : text;
    }
    const QDateTime dt = dateTimeOf(value);
    return dt.isValid() ? dt.toString(format.mid(5)) : text;
}

// The check for '#' skips the regular expression for most texts.
bool hasPageVariables(const QString &text)
{
    // as expand() finds them: blanks inside the brackets are allowed
    if (!text.contains(u'#'))
        return false;
    auto it = expressionPattern().globalMatch(text);
    while (it.hasNext()) {
        const QString variable = it.next().captured(1);
        if (variable == u"Page#"_s || variable == u"TotalPages#"_s)
            return true;
    }
    return false;
}

// Text without '[' comes back unchanged; otherwise done marks the end of the last match, and the
// text before each match is copied before it is replaced.
QString expand(const QString &text, const QString &format, const Resolver &resolve, const Variables &variables)
{
    if (!text.contains(u'['))
        return text;
    QString out;
    qsizetype done = 0;
    auto it = expressionPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(done, m.capturedStart() - done);
        done = m.capturedEnd();
        const QString variable = m.captured(1);
        if (variable == u"Line#"_s) {
            if (variables.line > 0)
                out += QString::number(variables.line);
        } else if (variable == u"Page#"_s || variable == u"TotalPages#"_s) {
            // While the page is 0 the variable is copied back verbatim, so a later expand() with
            // known pages can still replace it.
            if (variables.page <= 0)
                out += m.captured(0);
            else
                out += QString::number(variable == u"Page#"_s ? variables.page : variables.totalPages);
        } else {
            const QString field = m.hasCaptured(3) ? m.captured(3) : m.captured(4);
            // A missing resolver, or a dataset or field it does not find, adds nothing in place of
            // the expression.
            const std::optional<QVariant> value = resolve ? resolve(m.captured(2), field) : std::nullopt;
            if (value)
                out += formatValue(*value, format);
        }
    }
    // The text after the last match, or all of it when nothing matched.
    out += QStringView(text).mid(done);
    return out;
}

}  // namespace ReportExpression
