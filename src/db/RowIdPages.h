#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

// The rows of a long list read lazily: the list knows its length and, for any stretch of
// positions, which row ids stand there; the columns of a row are read when asked for, a page of
// rows at a time, and pages are forgotten once many are cached, so memory stays modest on long
// scrolls.
//
// The row ids of a page come either from a list held in memory (reset(ids)) or from a source
// asked for the one page (reset(size, source)), so a list of a million rows costs nothing until
// a page of it is shown.
class RowIdPages
{
public:
    static constexpr int PageSize = 100;

    // The row ids at positions first, first + 1, … (at most count of them); empty when they
    // cannot be read.
    using IdSource = std::function<QVector<qint64>(int first, int count)>;
    // Completes the rows of a page just read (by row id), for values read in one further query
    // per page rather than in the select list.
    using PageFill = std::function<void(QHash<qint64, QVector<QVariant>> &rows)>;

    // columns: the select list, starting with "rowid"; the value of select column c lands in
    // slot c of a row of width columns (slot 0, the rowid, is left empty; slots past the select
    // list are the page fill's).
    RowIdPages(QString table, QString columns, int width);

    void reset(QVector<qint64> ids);
    void reset(int size, IdSource source);
    void clear() { reset({}); }
    void setPageFill(PageFill fill) { m_fill = std::move(fill); }
    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    // The row's values; null for a row outside the list or one deleted since the list was read.
    const QVector<QVariant> *row(int row) const;
    // One value of a row; invalid when row() is null.
    QVariant value(int row, int slot) const;

private:
    struct Page
    {
        QVector<qint64> ids;
        QHash<qint64, QVector<QVariant>> values;
    };

    QString m_table;
    QString m_columns;
    int m_width;
    int m_size = 0;
    QVector<qint64> m_ids;  // when the ids are held in memory
    IdSource m_source;      // otherwise
    PageFill m_fill;
    mutable QHash<int, Page> m_pages;
};
