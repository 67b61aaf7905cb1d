#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

// Combo boxes and lists filled from the lookup tables.
namespace MyHelper {

// Every name of a lookup table, in the order the database returns them.
QStringList GetNameList(const QString &table);

// The 30 newest rows of table (by id, newest first), their column's texts; item 0 selected.
void BindRecentCombo(const QString &table, const QString &column, QComboBox *combo);
// BindRecentCombo with the column Name: the 30 newest names of a lookup table.
void BindNameCombo(const QString &table, QComboBox *combo);

}  // namespace MyHelper
