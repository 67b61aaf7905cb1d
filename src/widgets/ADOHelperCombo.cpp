/*
 * Fills a combo box from one column of a query and selects an item by its text. BindComboBox1
 * connects, runs the query and finds the column before it touches the combo, so any failure keeps
 * the old items and returns 0.
 */
#include "widgets/ADOHelperCombo.h"

#include "db/ADOHelper.h"

#include <QComboBox>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace ADOHelper {

int BindComboBox1(QComboBox *combo, const QString &sql, const QString &column, const QVariantList &values)
{
    const QString operation = u"BindComboBox1"_s;
    if (!TryConnect(3, access())) {
        ShowErrorReport(operation, u"ConnectionError"_s, connectionError());
        return 0;
    }
    QSqlQuery query;
    const Result r = select(query, sql, values);
    if (!r) {
        ShowErrorReport(operation, r.errorType, r.error);
        return 0;
    }
    const int field = query.record().indexOf(column);
    if (field < 0) {
        ShowErrorReport(operation, u"StatementError"_s, u"找不到字段："_s + column);
        return 0;
    }
    QStringList texts;
    while (query.next())
        texts.append(query.value(field).toString());

    combo->clear();
    combo->addItems(texts);
    // An empty result sets index -1, so no stale selection remains.
    combo->setCurrentIndex(texts.isEmpty() ? -1 : 0);
    return int(texts.size());
}

void SetComboBoxItemIndex(QComboBox *combo, const QString &text)
{
    combo->setCurrentIndex(-1);
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i) == text) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    // On a miss, text "X" absent from ["A","B"] selects "A"; an empty text or an empty list leaves
    // index -1, and an editable combo also has its edit text cleared.
    if (!text.isEmpty() && combo->count() > 0)
        combo->setCurrentIndex(0);
    else if (combo->isEditable())
        combo->setEditText(QString());
}

}  // namespace ADOHelper
