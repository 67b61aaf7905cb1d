/*
 * Implements the lazy row list. reset installs the ordered row ids and drops all cached pages. row
 * loads the page of up to PageSize rows holding the asked row, using one select by rowid, and
 * keeps it in a cache that is emptied whenever it grows past 64 pages.
 */
#include "helpers/RowIdPages.h"

#include "helpers/ADOHelper.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

RowIdPages::RowIdPages(QString table, QString columns, int width)
    : m_table(std::move(table))
    , m_columns(std::move(columns))
    , m_width(width)
{
}

void RowIdPages::reset(QVector<qint64> ids)
{
    m_ids = std::move(ids);
    // Cached pages belong to the old id list; their page numbers would now point at other rows.
    m_pages.clear();
}

const QVector<QVariant> *RowIdPages::row(int row) const
{
    if (row < 0 || row >= m_ids.size())
        return nullptr;
    const int page = row / PageSize;
    auto it = m_pages.find(page);
    if (it == m_pages.end()) {
        // Past 64 pages the whole cache is dropped at once, rather than one page being evicted, so
        // later scrolls reload pages from scratch.
        if (m_pages.size() > 64)
            m_pages.clear();
        const int first = page * PageSize;
        // The last page can be short: with 250 ids, page 2 covers rows 200 to 249.
        const int last = std::min<int>(first + PageSize, int(m_ids.size()));
        QStringList marks;
        QVariantList ids;
        for (int i = first; i < last; ++i) {
            marks << QStringLiteral("?");
            ids << m_ids.at(i);
        }
        QHash<qint64, QVector<QVariant>> values;
        QSqlQuery q;
        if (ADOHelper::select(q, QStringLiteral("select ") + m_columns + QStringLiteral(" from ") + m_table
                                     + QStringLiteral(" where rowid in (") + marks.join(QLatin1Char(','))
                                     + QStringLiteral(")"),
                              ids)) {
            while (q.next()) {
                QVector<QVariant> v(m_width);
                for (int c = 1; c < m_width; ++c)
                    v[c] = q.value(c);
                // Rows come back in database order, so they are keyed by rowid rather than by
                // position. An id with no row left, such as a deleted one, simply gets no entry
                // and reads as null.
                values.insert(q.value(0).toLongLong(), std::move(v));
            }
        }
        it = m_pages.insert(page, std::move(values));
    }
    const auto found = it->constFind(m_ids.at(row));
    return found == it->constEnd() ? nullptr : &*found;
}
