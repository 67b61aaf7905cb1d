#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// One statement on a query of any connection (a worker's, a file's own; the shared connection
// has ADOHelper::exec): prepared and bound when there are values.
namespace QueryRun {

// False, with *error (when given) the driver's text, when the statement fails.
bool Exec(QSqlQuery &q, const QString &sql, const QVariantList &values = {}, QString *error = nullptr);

}  // namespace QueryRun
