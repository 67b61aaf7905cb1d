/*
 * Fills lists and combo boxes from lookup tables through ADOHelper, checking each table and column
 * name with ADOHelper::isIdentifier first because the names are joined into the SQL text rather
 * than bound as parameters.
 */
#include "widgets/MyHelperWidgets.h"

#include "db/ADOHelper.h"
#include "widgets/ADOHelperCombo.h"

#include <QComboBox>

using namespace Qt::StringLiterals;

namespace MyHelper {

QStringList GetNameList(const QString &table)
{
    // An invalid table name gives an empty list and no error report.
    if (!ADOHelper::isIdentifier(table))
        return {};
    return ADOHelper::GetStringList(u" select Name from "_s + table);
}

void BindRecentCombo(const QString &table, const QString &column, QComboBox *combo)
{
    if (!ADOHelper::isIdentifier(table) || !ADOHelper::isIdentifier(column)) {
        ADOHelper::ShowErrorReport(u"BindComboBox1"_s, u"StatementError"_s,
                                   u"无效的表名或列名："_s + table + u"."_s + column);
        return;
    }
    ADOHelper::BindComboBox1(combo, u" select * from "_s + table + u" order by id desc limit 30"_s, column);
}

void BindNameCombo(const QString &table, QComboBox *combo)
{
    BindRecentCombo(table, u"Name"_s, combo);
}

}  // namespace MyHelper
