// The field-expression reader: ReportExpression::expand and formatValue, which turn every text of
// a template ([Main."Total"], [Line#], [Page#] …) into what is printed.
//
// Input: the display format on the first line, the template text after it. Field values come from
// the field names: dataset D gives the name read as a double, I as an integer, T as a date-time,
// X nothing (an unknown field); any other dataset gives the name itself as text.
//
// Properties: a text without '[' is printed as it is; a text without page variables prints the same
// before and after the pages are known (the engine expands it only once).

#include "FuzzSupport.h"

#include "printing/report/ReportExpression.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

using FuzzSupport::check;

namespace {

std::optional<QVariant> resolve(const QString &dataset, const QString &field)
{
    if (dataset == u"X")
        return std::nullopt;
    if (dataset == u"D")
        return QVariant(field.toDouble());
    if (dataset == u"I")
        return QVariant(field.toLongLong());
    if (dataset == u"T")
        return QVariant(QDateTime::fromString(field, Qt::ISODate));
    return QVariant(field);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::quietQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(FuzzSupport::bytes(data, size));
    const qsizetype lineEnd = input.indexOf(u'\n');
    const QString format = lineEnd < 0 ? QString() : input.left(lineEnd);
    const QString text = lineEnd < 0 ? input : input.mid(lineEnd + 1);

    ReportExpression::isKnownFormat(format);
    const ReportExpression::Variables unknownPages{3, 0, 0};
    const ReportExpression::Variables knownPages{3, 2, 5};
    const QString before = ReportExpression::expand(text, format, resolve, unknownPages);
    const QString after = ReportExpression::expand(text, format, resolve, knownPages);
    if (!text.contains(u'['))
        check(before == text && after == text, "a text without '[' is printed as it is", text);
    if (!ReportExpression::hasPageVariables(text))
        check(before == after, "a text without page variables does not change once the pages are known",
              text + u" -> "_s + before + u" / "_s + after);

    // The display formats on values of every kind the datasets hand out.
    for (const QVariant &value : {QVariant(text), QVariant(text.toDouble()), QVariant(text.toLongLong()),
                                  QVariant(QDateTime::fromString(text, Qt::ISODate)), QVariant()})
        ReportExpression::formatValue(value, format);
    return 0;
}
