/*
 * Runs one statement on a caller's query and reports failure through the result and an optional
 * error text.
 */
#include "db/QueryRun.h"

#include <QSqlError>

namespace QueryRun {

bool Exec(QSqlQuery &q, const QString &sql, const QVariantList &values, QString *error)
{
    // Without values the text runs at once; with values it is prepared and the values are bound by
    // position, in list order.
    bool ok = values.isEmpty() ? q.exec(sql) : q.prepare(sql);
    if (!values.isEmpty() && ok) {
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok && error)
        *error = q.lastError().text();
    return ok;
}

}  // namespace QueryRun
