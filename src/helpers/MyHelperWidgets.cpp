/*
 * Fills combo boxes with recent entries of a table's column, checking both names before they are
 * pasted into the SQL text.
 */
#include "helpers/MyHelperWidgets.h"

#include "helpers/ADOHelper.h"
#include "helpers/ADOHelperCombo.h"

#include <QComboBox>

namespace MyHelper {

void BindRecentCombo(const QString &table, const QString &column, QComboBox *combo)
{
    // Table and column go into the statement as text. Anything that is not an identifier is
    // reported, and the combo is left untouched.
    if (!ADOHelper::isIdentifier(table) || !ADOHelper::isIdentifier(column)) {
        ADOHelper::ShowErrorReport(QStringLiteral("BindComboBox1"), QStringLiteral("StatementError"),
                                   QStringLiteral("无效的表名或列名：") + table + QStringLiteral(".") + column);
        return;
    }
    // Only the 30 rows with the highest id, in descending id order.
    ADOHelper::BindComboBox1(combo,
                             QStringLiteral(" select * from ") + table + QStringLiteral(" order by id desc limit 30"),
                             column);
}

void BindNameCombo(const QString &table, QComboBox *combo)
{
    BindRecentCombo(table, QStringLiteral("Name"), combo);
}

} // namespace MyHelper
