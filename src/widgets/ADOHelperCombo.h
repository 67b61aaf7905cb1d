#pragma once

#include <QString>
#include <QVariantList>

class QComboBox;

// The database operations that fill and select combo boxes.
namespace ADOHelper {

// Fills the combo box with the named column of every row and selects item 0; returns the row
// count. On failure the error report names BindComboBox1 and the result is 0.
int BindComboBox1(QComboBox *combo, const QString &sql, const QString &column, const QVariantList &values = {});

// Selects the first item whose text equals text exactly (case matters). When none does, an
// empty text leaves nothing selected and any other text selects the first item.
void SetComboBoxItemIndex(QComboBox *combo, const QString &text);

}  // namespace ADOHelper
