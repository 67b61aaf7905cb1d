/*
 * Keeps a dataset's field names and rows and looks values up by row and by case-insensitive field
 * name. Rows may be shorter than the field list: value gives an invalid QVariant past a row's end,
 * and setValue pads the row before writing. This lets addField append a field name and then fill
 * each row through setValue.
 */
#include "printing/report/ReportDataSet.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <utility>

ReportDataSet::ReportDataSet(QString name, QStringList fields, QList<QVariantList> rows)
    : m_name(std::move(name))
    , m_fields(std::move(fields))
    , m_rows(std::move(rows))
{}

ReportDataSet ReportDataSet::fromQuery(const QString &name, QSqlQuery &query)
{
    const QSqlRecord record = query.record();
    QStringList fields;
    for (int i = 0; i < record.count(); ++i)
        fields << record.fieldName(i);
    // The dataset starts with no rows; each query row is copied column by column, in record order.
    ReportDataSet result(name, fields);
    while (query.next()) {
        QVariantList row;
        row.reserve(fields.size());
        for (int i = 0; i < fields.size(); ++i)
            row << query.value(i);
        result.appendRow(std::move(row));
    }
    return result;
}

int ReportDataSet::fieldIndex(const QString &field) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        // The first case-insensitive match wins, so of two fields differing only in case, only the
        // earlier one can be reached.
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant ReportDataSet::value(int row, int column) const
{
    // A column of -1 from fieldIndex lands here and yields an invalid value.
    if (row < 0 || row >= m_rows.size() || column < 0)
        return {};
    const QVariantList &values = m_rows.at(row);
    return column < values.size() ? values.at(column) : QVariant();
}

void ReportDataSet::addField(const QString &field, const QVariant &value)
{
    // An existing field of that name is reused, so a second call only overwrites its values.
    if (fieldIndex(field) < 0)
        m_fields.append(field);
    for (int row = 0; row < m_rows.size(); ++row)
        setValue(row, field, value);
}

bool ReportDataSet::setValue(int row, const QString &field, const QVariant &value)
{
    const int column = fieldIndex(field);
    if (row < 0 || row >= m_rows.size() || column < 0)
        return false;
    QVariantList &values = m_rows[row];
    // Example: a row with 2 values written at column 4 grows to 5 entries, with columns 2 and 3
    // invalid.
    while (values.size() <= column)
        values.append(QVariant());
    values[column] = value;
    return true;
}
