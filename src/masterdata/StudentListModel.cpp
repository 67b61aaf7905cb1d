/*
 * Serves the student list to views one page of rows at a time. refill asks StudentCount for the
 * number of students the search matches and drops every cached page inside a model reset. rowAt
 * reads the page holding a requested row through StudentRows, using the current order and search,
 * the first time that page is needed. data and studentAt both go through rowAt, so painting a cell
 * can start a database read. sort stores the order and refills only once the model has been
 * filled.
 */
#include "masterdata/StudentListModel.h"

#include <QTimer>

using namespace Qt::StringLiterals;

using namespace StudentHelper;

StudentListModel::StudentListModel(QObject *parent)
    : HeadedTableModel(ColumnHeaders(), parent)
{}

bool StudentListModel::refill()
{
    // Counting comes before the reset, so a failed count leaves the count, the pages and the views
    // exactly as they were.
    const std::optional<int> count = StudentCount(m_search);
    if (!count)
        return false;
    beginResetModel();
    m_count = *count;
    m_pages.clear();
    // Clearing the flag here is the only way reading resumes after a failed page read.
    m_readFailed = false;
    m_filled = true;
    endResetModel();
    return true;
}

int StudentListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int StudentListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

const StudentRow *StudentListModel::rowAt(int row) const
{
    if (row < 0 || row >= m_count)
        return nullptr;
    // Example: row 450 with PageSize 200 is page 2, read from offset 400, and the row sits at 50
    // within it.
    const int page = row / PageSize;
    auto it = m_pages.constFind(page);
    if (it == m_pages.constEnd()) {
        if (m_readFailed)
            return nullptr;
        QList<StudentRow> rows;
        const ADOHelper::Result r = StudentRows(m_order, page * PageSize, PageSize, rows, m_search);
        if (!r) {
            m_readFailed = true;
            // Views read rows while painting: the report waits until the paint is over.
            QTimer::singleShot(0, this, [r] { ADOHelper::ShowErrorReport(u"GetQuery"_s, r.errorType, r.error); });
            return nullptr;
        }
        // At MaxPages the whole cache is dropped rather than one page, so pages read earlier are
        // read again when scrolled back to.
        if (m_pages.size() >= MaxPages)
            m_pages.clear();
        it = m_pages.insert(page, rows);
    }
    const int inPage = row % PageSize;
    // A page may hold fewer rows than PageSize, for example the last one, or any page when the
    // register shrank after the count; rows past its end give null.
    return inPage < it->size() ? &it->at(inPage) : nullptr;
}

std::optional<StudentRow> StudentListModel::studentAt(int row) const
{
    if (const StudentRow *r = rowAt(row))
        return *r;
    return std::nullopt;
}

QVariant StudentListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole) {
        const Qt::Alignment across = index.column() == ColNumber    ? Qt::AlignHCenter
                                     : index.column() == ColTuition ? Qt::AlignRight
                                                                    : Qt::AlignLeft;
        return QVariant::fromValue(Qt::AlignVCenter | across);
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    // The running number comes from the row index alone, so this column never causes a read; it
    // has no tooltip.
    if (index.column() == ColNumber)
        return role == Qt::DisplayRole ? QVariant(index.row() + 1) : QVariant();
    const StudentRow *row = rowAt(index.row());
    // A row that cannot be read shows as empty text instead of failing the paint.
    return row ? row->text(index.column()) : QString();
}

void StudentListModel::sort(int column, Qt::SortOrder order)
{
    // The order is kept even before the first fill, so that fill already sorts by it.
    m_order = {column, order};
    if (m_filled)
        refill();
}
