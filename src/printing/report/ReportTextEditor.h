#pragma once

#include "printing/report/ReportTemplate.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The fields a text may address, per dataset: what the field picker lists.
struct DataSetFields
{
    QString dataSet;
    QStringList fields;
};

// Edits the text of a memo or cells object: the text, the display format of its field values,
// and a picker that inserts [DataSet."Field"] (double-click or "插入字段") at the cursor.
class ReportTextEditor : public QDialog
{
    Q_OBJECT

public:
    ReportTextEditor(const ReportObject &object, const QList<DataSetFields> &fields, QWidget *parent = nullptr);

    QString text() const;
    QString format() const;
    // Inserts [dataSet."field"] at the cursor of the text.
    void insertField(const QString &dataSet, const QString &field);

    QPlainTextEdit *edtText;
    QTreeWidget *tvFields;
    QComboBox *cbbFormat;
    QPushButton *btnInsertField;

private:
    void insertCurrentField(QTreeWidgetItem *item);
};
