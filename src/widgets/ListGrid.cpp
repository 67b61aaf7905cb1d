/*
 * Gives a QTableWidget the shared list look: setUp fixes the header and selection behaviour and
 * installs a delegate, parented to the grid, that rewrites each cell's alignment while its style
 * option is built.
 */
#include "widgets/ListGrid.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace ListGrid {
namespace {

class CellAlignmentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Column 0 is always centred horizontally; other columns keep the horizontal part of
        // whatever alignment the base delegate produced, so only the vertical part is forced.
        const Qt::Alignment horizontal =
            index.column() == 0 ? Qt::AlignHCenter : (option->displayAlignment & Qt::AlignHorizontal_Mask);
        option->displayAlignment = horizontal | Qt::AlignVCenter;
    }
};

}  // namespace

void setUp(QTableWidget *grid, int rowHeight)
{
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setItemDelegate(new CellAlignmentDelegate(grid));
}

}  // namespace ListGrid
