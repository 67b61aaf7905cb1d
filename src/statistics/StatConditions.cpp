/*
 * Turns the shared statistics conditions into checks, remembered display modes and parameterised
 * SQL over tb_ReceiptMain. Check must pass before ReceiptFilter or ListFilter are used, and
 * ListsOnly, DateOnly and SummariesAnswer decide which computation may answer. ReceiptFilter
 * builds its where clause term by term, pushing the bound values in the same order as the question
 * marks and ending with the void-receipt condition.
 */
#include "statistics/StatConditions.h"

#include "db/ADOHelper.h"
#include "db/TextCheck.h"
#include "domain/Receipt.h"
#include "settings/Settings.h"
#include "text/LanguageText.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace StatConditions {
QStringList showStyleCaptions()
{
    // The order must match ShowStyle, since the list index is stored and compared as a ShowStyle.
    return {Tr(u"数值显示"_s), Tr(u"条型图表"_s), Tr(u"饼型图表"_s),
            Tr(u"折线图表"_s), Tr(u"区域图表"_s), Tr(u"点型图表"_s)};
}

int ReadShowStyle()
{
    const int style = Settings::StatShowStyle.read();
    // Example: a stored 9 or -1 reads as Figures (0), while 3 reads as LineChart.
    return style >= 0 && style < ShowStyleCount ? style : int(Figures);
}

void WriteShowStyle(int style)
{
    Settings::StatShowStyle.write(style);
}

QString Check(const Conditions &conditions)
{
    // The texts become LIKE patterns: SQLite ends a pattern at a NUL (so the rest would match
    // everything) and refuses long ones.
    const std::pair<QString, QString> texts[] = {{conditions.receiptNO.trimmed(), Tr(u"收据编号"_s)},
                                                 {conditions.student.trimmed(), Tr(u"学生"_s)},
                                                 {conditions.course.trimmed(), Tr(u"课程"_s)}};
    // The three free texts are checked in turn and the first problem found is returned; the four
    // list names are not checked here.
    for (const auto &[text, name] : texts) {
        for (const QChar c : text)
            if (c.category() == QChar::Other_Control)
                return Tr(u"%1条件中不能含有控制字符。"_s).arg(name);
        // The limit named for receipt numbers applies to all three texts.
        if (text.size() > MaxReceiptNOLength)
            return Tr(u"%1条件最多 %2 个字符。"_s).arg(name).arg(MaxReceiptNOLength);
        if (const QString why = TextCheck::UnstorableReason(text); !why.isEmpty())
            return why;
    }
    // Without the date tick the dates are not looked at, so invalid ones pass.
    if (!conditions.byDate)
        return {};
    if (!conditions.from.isValid() || !conditions.to.isValid())
        return Tr(u"请输入有效的开单日期。"_s);
    // Equal days pass: from equal to to covers that one day, from 00:00:00 to 23:59:59.
    if (conditions.from > conditions.to)
        return Tr(u"开始日期不能晚于结束日期。"_s);
    return {};
}

std::pair<QString, QString> DateRange(const QDate &from, const QDate &to)
{
    const QString format = u"yyyy-MM-dd"_s;
    // The bounds are text in the stored form, so a between on ReceiptDate compares them as strings
    // that sort like the dates.
    return {from.toString(format) + u" 00:00:00"_s, to.toString(format) + u" 23:59:59"_s};
}

bool ListsOnly(const Conditions &conditions)
{
    // Trimmed as ReceiptFilter trims them, so a text of blanks counts as no condition.
    return conditions.receiptNO.trimmed().isEmpty() && conditions.student.trimmed().isEmpty()
           && conditions.course.trimmed().isEmpty();
}

bool DateOnly(const Conditions &conditions)
{
    // Lists are compared untrimmed: a list name is empty only when nothing is picked.
    return ListsOnly(conditions) && conditions.payType.isEmpty() && conditions.accountant.isEmpty()
           && conditions.recheck.isEmpty() && conditions.cashier.isEmpty();
}

namespace {

// The four lists: column and the condition's name.
QList<std::pair<QString, QString>> lists(const Conditions &conditions)
{
    // Fixed order: the terms and values of ListFilter, and so of ReceiptFilter, follow it.
    return {{u"PayType"_s, conditions.payType},
            {u"Accountant"_s, conditions.accountant},
            {u"Recheck"_s, conditions.recheck},
            {u"Cashier"_s, conditions.cashier}};
}

}  // namespace

Filter ListFilter(const Conditions &conditions, const QString &alias)
{
    // Example: alias "m" with payType and cashier set gives "m.PayType = ? and m.Cashier = ?",
    // binding those two names in that order.
    const QString prefix = alias.isEmpty() ? QString() : alias + u'.';
    QStringList terms;
    Filter filter;
    for (const auto &[column, value] : lists(conditions)) {
        if (value.isEmpty())
            continue;
        terms << prefix + column + u" = ?"_s;
        filter.values << value;
    }
    // Unlike ReceiptFilter, there is no leading " where ": callers embed the terms. With no list
    // set the clause is empty.
    filter.where = terms.join(u" and "_s);
    return filter;
}

bool SummariesAnswer(const Conditions &conditions)
{
    // Summaries keyed by date and the lists cannot answer a receipt-number, student or course
    // text.
    if (!ListsOnly(conditions) || ADOHelper::isServer())
        return false;  // a server keeps no summaries
    // Without a date range every date counts, so how the dates are written does not matter.
    if (!conditions.byDate)
        return true;
    QSqlQuery q;
    // Any day row with Odd = 1 and receipts makes the summaries unusable for a date range. A
    // failed query, or one with no row, also gives false.
    if (!ADOHelper::select(q, u"select exists(select 1 from tb_StatReceiptDay where Odd = 1 and Receipts > 0)"_s)
        || !q.next())
        return false;
    return !q.value(0).toBool();
}

QString NotVoid(const QString &alias)
{
    const QString prefix = alias.isEmpty() ? QString() : alias + u'.';
    // coalesce makes a null Status count as valid; otherwise the comparison would yield null and
    // drop the receipt.
    return u"coalesce(%1Status, '') <> '%2'"_s.arg(prefix, Receipt::VoidStatus());
}

Filter ReceiptFilter(const Conditions &conditions, const QString &alias, const QString &lineAlias)
{
    const QString prefix = alias.isEmpty() ? QString() : alias + u'.';
    QStringList terms;
    Filter filter;
    if (conditions.byDate) {
        const auto [from, to] = DateRange(conditions.from, conditions.to);
        terms << prefix + u"ReceiptDate between ? and ?"_s;
        filter.values << from << to;
    }
    if (const QString number = conditions.receiptNO.trimmed(); !number.isEmpty()) {
        terms << prefix + u"ReceiptNO like ? escape '\\'"_s;
        // likeLiteral prepares the text for escape '\', and the surrounding % signs make it a
        // contains match.
        filter.values << QString(u'%' + ADOHelper::likeLiteral(number) + u'%');
    }
    if (const Filter named = ListFilter(conditions, alias); !named.where.isEmpty()) {
        terms << named.where;
        filter.values << named.values;
    }
    if (const QString student = conditions.student.trimmed(); !student.isEmpty()) {
        terms << u"("_s + prefix + u"StudentNO like ? escape '\\' or "_s + prefix
                     + u"StudentName like ? escape '\\')"_s;
        const QString pattern = u'%' + ADOHelper::likeLiteral(student) + u'%';
        // One pattern is bound twice, once per ? of the or.
        filter.values << pattern << pattern;
    }
    if (const QString course = conditions.course.trimmed(); !course.isEmpty()) {
        // Without lineAlias, an exists subquery over tb_ReceiptDetail aliased cd keeps receipts
        // that have any matching line. With lineAlias the match is a plain term on the joined
        // lines, so only matching lines count.
        const QString line = lineAlias.isEmpty() ? u"cd"_s : lineAlias;
        const QString match =
            u"("_s + line + u".Code like ? escape '\\' or "_s + line + u".Major like ? escape '\\')"_s;
        if (lineAlias.isEmpty())
            terms << u"exists (select 1 from tb_ReceiptDetail cd where cd.ReceiptNO = "_s + prefix + u"ReceiptNO and "_s
                         + match + u')';
        else
            terms << match;
        const QString pattern = u'%' + ADOHelper::likeLiteral(course) + u'%';
        filter.values << pattern << pattern;
    }
    // Always appended, so terms is never empty and this clause always starts with " where ".
    terms << NotVoid(alias);
    filter.where = u" where "_s + terms.join(u" and "_s);
    return filter;
}

}  // namespace StatConditions
