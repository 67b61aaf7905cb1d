#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

class QAbstractItemView;
class QWidget;

namespace MasterDataTest {

// Types text into widget key by key, as the keyboard would (any characters, not only Latin-1).
void typeText(QWidget *widget, const QString &text);

// Clicks a cell of a list with the mouse.
void clickCell(QAbstractItemView *view, int row, int column);

// Every row of a query on the test database, each as its column values.
QList<QVariantList> rows(const QString &sql, const QVariantList &values = {});
// The first column of every row.
QVariantList column(const QString &sql, const QVariantList &values = {});

// The cells of the first worksheet of an .xlsx file, row by row; a number cell as double, a text
// cell as QString. Empty when the file is no workbook.
QList<QVariantList> readWorksheet(const QString &xlsxPath);

}  // namespace MasterDataTest
