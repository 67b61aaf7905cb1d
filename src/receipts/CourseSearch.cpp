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
    if (!needle.isEmpty()) {
        const QString pattern = QLatin1Char('%') + ADOHelper::likeLiteral(needle) + QLatin1Char('%');
        sql += u" where Code like ? escape '\\' or Major like ? escape '\\'"_s;
        values << pattern << pattern;
    }
    // newest first along the row id: the scan stops as soon as the page is full
    sql += u" order by ID desc limit ? offset ?"_s;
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
