#pragma once

#include "db/HeadedTableModel.h"
#include "masterdata/StudentHelper.h"

#include <QHash>
#include <QStringList>

#include <optional>

// The student list: a register may hold tens of thousands of students, so the model knows only
// their count and reads rows in pages when a view asks for them. A header click sorts in SQL.
class StudentListModel : public HeadedTableModel
{
    Q_OBJECT

public:
    explicit StudentListModel(QObject *parent = nullptr);

    // Reads the count afresh and forgets every row read so far. False when the register cannot be
    // read (the data layer has reported it); the list then keeps its previous content.
    bool refill();

    // The students listed: those the search finds (StudentHelper's search; empty for everyone).
    // Takes effect at the next refill.
    void setSearch(const QString &search) { m_search = search; }
    QString search() const { return m_search; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Orders by the column in SQL; the list is read afresh once it has been filled.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The student shown in a row; nullopt for a row that cannot be read.
    std::optional<StudentHelper::StudentRow> studentAt(int row) const;
    StudentHelper::Order order() const { return m_order; }

    static constexpr int PageSize = 200;
    // Pages kept at once; beyond this the cache starts afresh, so memory stays bounded however far
    // the list is scrolled.
    static constexpr int MaxPages = 50;

private:
    const StudentHelper::StudentRow *rowAt(int row) const;

    StudentHelper::Order m_order;
    QString m_search;
    int m_count = 0;
    bool m_filled = false;
    mutable QHash<int, QList<StudentHelper::StudentRow>> m_pages;
    // After a failed read the model stops reading (one report, not one per painted cell) until
    // the next refill.
    mutable bool m_readFailed = false;
};
