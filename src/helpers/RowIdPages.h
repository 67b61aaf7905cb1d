#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

// The rows of a long list read lazily: the list holds only the row ids of a table in list
// order; the columns of a row are read when asked for, a page of rows at a time, and pages are
// forgotten once many are cached, so memory stays modest on long scrolls.
class RowIdPages
{
public:
    static constexpr int PageSize = 100;

    // columns: the select list, starting with "rowid"; the value of select column c lands in
    // slot c of a row of width columns (slot 0, the rowid, is left empty).
    RowIdPages(QString table, QString columns, int width);

    void reset(QVector<qint64> ids);
    void clear() { reset({}); }
    int size() const { return int(m_ids.size()); }
    bool isEmpty() const { return m_ids.isEmpty(); }

    // The row's values; null for a row outside the list or one deleted since the list was read.
    const QVector<QVariant> *row(int row) const;

private:
    QString m_table;
    QString m_columns;
    int m_width;
    QVector<qint64> m_ids;
    mutable QHash<int, QHash<qint64, QVector<QVariant>>> m_pages;
};
