#pragma once

#include "helpers/RowIdPages.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The receipt history list: one row per stored receipt header, over all time, today or the
// current month, newest number first unless the user sorts by a column.
//
// The model reads lazily: a reload fetches only the row identities in list order (one query);
// the columns of a row are read for the rows a view asks for, a page at a time. Sorting by a
// column is done by the database.
class ReceiptHistoryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Filter { All = 0, Today = 1, ThisMonth = 2 };
    enum Column {
        ColIndex = 0, ColReceiptNO, ColReceiptDate, ColTotal, ColStudentNO, ColStudentName, ColStudentPhone,
        ColFatherPhone, ColMotherPhone, ColWeixin, ColQQ, ColEmail, ColIDCard, ColAddress, ColSchool, ColGrade,
        ColMajor, ColTeacher, ColClasstime, ColClassroom, ColTuition, ColPayType, ColAccountant, ColRecheck,
        ColCashier, ColRemark, ColumnCount
    };
    // The stored value of a cell (number, date text) rather than its display text.
    static constexpr int RawRole = Qt::UserRole + 1;

    explicit ReceiptHistoryModel(QObject *parent = nullptr);

    // The range of the next reloads; an index other than 0, 1 or 2 lists every receipt.
    void setFilter(int filter);
    int filter() const { return m_filter; }
    // The day "today" means; the current date unless a test fixes another.
    void setToday(const QDate &day) { m_today = day; }

    // Reads the list again; returns the number of receipts listed.
    int reload();

    QString receiptNO(int row) const;

    // The inclusive text range of ReceiptDate for a filter on a day; empty for All.
    static std::pair<QString, QString> dateRange(int filter, const QDate &today);
    static QStringList headers();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // The list was read again; count is the number of receipts listed.
    void reloaded(int count);

private:
    const QVector<QVariant> *rowValues(int row) const;

    int m_filter = All;
    QDate m_today;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
    RowIdPages m_rows;
};
