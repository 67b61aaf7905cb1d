#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlQuery;

// A named table of values that a template addresses as [Name."Field"]: every column of a query
// is a field. The rows are copied when the dataset is made, so the query can be released at
// once and the report can be prepared again later with the same data.
class ReportDataSet
{
public:
    ReportDataSet() = default;
    ReportDataSet(QString name, QStringList fields, QList<QVariantList> rows = {});

    // Every row of an active query, all its columns as fields.
    static ReportDataSet fromQuery(const QString &name, QSqlQuery &query);

    const QString &name() const { return m_name; }
    const QStringList &fields() const { return m_fields; }
    int rowCount() const { return int(m_rows.size()); }

    // The field's column, matched without regard to case (as the database matches column
    // names); -1 when the dataset has no such field.
    int fieldIndex(const QString &field) const;
    // The value in a row; an invalid QVariant for a row or column out of range.
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString &field) const { return value(row, fieldIndex(field)); }

    void appendRow(QVariantList row) { m_rows.append(std::move(row)); }
    // Adds a field (or, when there is one of that name, sets it) holding value in every row.
    void addField(const QString &field, const QVariant &value);
    // Sets a value of an existing row and field; false when there is no such row or field.
    bool setValue(int row, const QString &field, const QVariant &value);

private:
    QString m_name;
    QStringList m_fields;
    QList<QVariantList> m_rows;
};
