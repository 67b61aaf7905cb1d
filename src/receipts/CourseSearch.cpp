#include "receipts/CourseSearch.h"

#include "db/ADOHelper.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace CourseSearch {

QList<Course> Find(const QString &text, int limit, int offset)
{
    const QString needle = text.trimmed();
    QString sql = u" select Code, Major, Teacher, Classtime, Classroom, ProductUnit, Price, Remark from tb_Product"_s;
    QVariantList values;
    if (needle.isEmpty()) {
        sql += u" order by "_s + ADOHelper::caseBlindOrder(u"Code"_s) + u", ID"_s;
    } else {
        const QString literal = ADOHelper::likeLiteral(needle);
        const QString pattern = QLatin1Char('%') + literal + QLatin1Char('%');
        sql += u" where Code like ? escape '\\' or Major like ? escape '\\'"_s;
        values << pattern << pattern;
        // the code typed in full first, then the codes that start with the text, then the rest
        sql += u" order by case when Code = ? then 0 when Code like ? escape '\\' then 1 else 2 end, "_s
               + ADOHelper::caseBlindOrder(u"Code"_s) + u", ID"_s;
        values << needle << QString(literal + QLatin1Char('%'));
    }
    sql += u" limit ? offset ?"_s;
    values << limit << offset;
    QList<Course> courses;
    QSqlQuery *q = nullptr;
    if (const ADOHelper::Result r = ADOHelper::selectPrepared(q, sql, values); !r) {
        if (r.errorType != QLatin1String("ConnectionError"))  // an unreachable database shows nothing
            ADOHelper::ShowErrorReport(u"GetQuery"_s, r.errorType, r.error);
        return courses;
    }
    while (q->next()) {
        courses.append({q->value(0).toString(), q->value(1).toString(), q->value(2).toString(), q->value(3).toString(),
                        q->value(4).toString(), q->value(5).toString(), Money::fromStored(q->value(6)),
                        q->value(7).toString()});
    }
    q->finish();
    return courses;
}

}  // namespace CourseSearch
