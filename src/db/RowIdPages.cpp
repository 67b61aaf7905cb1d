/*
 * Reads a long list's rows lazily, in pages of PageSize. row() maps a position to its page and, on
 * a miss, takes that page's ids from memory or the source. It selects their columns by rowid in
 * one query, lets the page fill complete them and caches the page. Both reset calls drop every
 * cached page, so rows read before a reset are not served afterwards.
 */
#include "db/RowIdPages.h"

#include "db/ADOHelper.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

RowIdPages::RowIdPages(QString table, QString columns, int width)
    : m_table(std::move(table))
    , m_columns(std::move(columns))
    , m_width(width)
{}

void RowIdPages::reset(QVector<qint64> ids)
{
    m_ids = std::move(ids);
    m_size = int(m_ids.size());
    m_source = nullptr;
    m_pages.clear();
}

void RowIdPages::reset(int size, IdSource source)
{
    m_ids.clear();
    m_size = std::max(0, size);
    m_source = std::move(source);
    m_pages.clear();
}

const QVector<QVariant> *RowIdPages::row(int row) const
{
    if (row < 0 || row >= m_size)
        return nullptr;
    const int page = row / PageSize;
    auto it = m_pages.find(page);
    if (it == m_pages.end()) {
        // Past 64 cached pages the whole cache is dropped at once rather than one page, which
        // keeps memory bounded on long scrolls.
        if (m_pages.size() > 64)
            m_pages.clear();
        const int first = page * PageSize;
        // The last page may be short: with size 250, page 2 starts at 200 and asks for 50 ids.
        const int count = std::min(PageSize, m_size - first);
        Page p;
        p.ids = m_source ? m_source(first, count) : m_ids.mid(first, count);
        if (!p.ids.isEmpty()) {
            QStringList marks;
            QVariantList ids;
            for (const qint64 id : std::as_const(p.ids)) {
                marks << u"?"_s;
                ids << id;
            }
            QSqlQuery q;
            if (ADOHelper::select(q,
                                  u"select "_s + m_columns + u" from "_s + m_table + u" where rowid in ("_s
                                      + marks.join(QLatin1Char(',')) + u")"_s,
                                  ids)) {
                // slots past the select list are left for the page fill
                const int read = std::min(m_width, int(q.record().count()));
                while (q.next()) {
                    QVector<QVariant> v(m_width);
                    // Select column 0 is the rowid, used as the key, so copying starts at slot 1.
                    for (int c = 1; c < read; ++c)
                        v[c] = q.value(c);
                    // Rows are keyed by rowid because the IN query returns them in no set order;
                    // an id whose row is gone gets no entry, and row() then answers null for it.
                    p.values.insert(q.value(0).toLongLong(), std::move(v));
                }
            }
            if (m_fill && !p.values.isEmpty())
                m_fill(p.values);
        }
        it = m_pages.insert(page, std::move(p));
    }
    const int index = row - page * PageSize;
    // A source may hand back fewer ids than asked, so a position past them has no row.
    if (index >= it->ids.size())
        return nullptr;
    const auto found = it->values.constFind(it->ids.at(index));
    return found == it->values.constEnd() ? nullptr : &*found;
}

QVariant RowIdPages::value(int row, int slot) const
{
    const QVector<QVariant> *values = this->row(row);
    return values ? values->value(slot) : QVariant();
}
