/*
 * Shows the course matches under the line grid's code cell, a page at a time, and tells the owner
 * which one was picked. search() clears the rows and reads the first page. fetchMoreCourses() adds
 * pages while the list is scrolled, using the row count as the next offset until a short page
 * marks the search exhausted. showAtLine() sizes the popup from rowCount(), so it is called after
 * search(). Key presses on the grid and on the code editor come in through eventFilter() and go to
 * gridKey() or editorKey(); both use moveKey(), and both emit matchChosen(), after which the owner
 * reads currentText().
 */
#include "receipts/CoursePopup.h"

#include "money/GlobalHelper.h"
#include "receipts/CourseSearch.h"
#include "receipts/GlobalHelperGrid.h"
#include "text/LanguageText.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

CoursePopup::CoursePopup(QTableWidget *grid, QWidget *page)
    : QTableWidget(0, ColumnCount, page)
    , m_grid(grid)
{
    setToolTip(Tr(u"按ESC: 关闭"_s));
    setHorizontalHeaderLabels({Tr(u"序号"_s), Tr(u"课程编号"_s), Tr(u"上课内容"_s), Tr(u"上课老师"_s),
                               Tr(u"上课时间"_s), Tr(u"上课地点"_s), Tr(u"单位"_s), Tr(u"单价"_s), Tr(u"明细备注"_s)});
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(30);
    setColumnWidth(ColNo, 50);
    for (int c = 1; c < ColumnCount; ++c)
        setColumnWidth(c, 100);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::Box);
    setFocusPolicy(Qt::ClickFocus);  // keys reach it through the code editor
    // Starts hidden; only showAtLine() shows it.
    hide();
    // more matches are read when the list is scrolled to its end
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Blocking the scroll bar in fetchMoreCourses() keeps the growing list from firing this
        // again while rows are added.
        if (value == verticalScrollBar()->maximum())
            fetchMoreCourses();
    });
    // the popup belongs to the grid: it goes when the focus leaves the grid for anything else
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // The grid's cell editors are its descendants, so moving into one, or into the popup,
        // keeps it open.
        if (isVisible() && now && now != this && !m_grid->isAncestorOf(now) && now != m_grid)
            hide();
    });
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (rowCount() == 0 || row < 0) {
            hide();
            return;
        }
        emit matchChosen();
    });
    // The grid's key presses reach eventFilter() and are handled by gridKey().
    m_grid->installEventFilter(this);
}

void CoursePopup::search(const QString &text)
{
    m_searchText = text.trimmed();
    // Reset so that the first read is not skipped; with no rows left, it starts at offset 0.
    m_searchExhausted = false;
    setRowCount(0);
    fetchMoreCourses();
    if (rowCount() > 0 && !m_searchText.isEmpty())
        setCurrentCell(0, ColCode);
    else
        setCurrentCell(-1, -1);
}

void CoursePopup::fetchMoreCourses()
{
    if (m_searchExhausted)
        return;
    // The rows already shown are the offset: after two pages, 40 rows, the next read starts at 40.
    const int first = rowCount();
    const QList<CourseSearch::Course> courses = CourseSearch::Find(m_searchText, PageSize, first);
    // A short page (7 of 20) ends the search. A full last page costs one more, empty, read, which
    // ends it too.
    m_searchExhausted = courses.size() < PageSize;
    if (courses.isEmpty())
        return;
    const QSignalBlocker blocker(verticalScrollBar());
    setRowCount(first + int(courses.size()));
    for (int i = 0; i < courses.size(); ++i) {
        const CourseSearch::Course &c = courses.at(i);
        // Numbering continues across pages: first = 20, i = 0 gives "21".
        const QString texts[] = {QString::number(first + i + 1),
                                 c.code,
                                 c.major,
                                 c.teacher,
                                 c.classtime,
                                 c.classroom,
                                 c.productUnit,
                                 c.price.text(),
                                 c.remark};
        for (int column = 0; column < ColumnCount; ++column) {
            auto *item = new QTableWidgetItem(texts[column]);
            item->setTextAlignment((column == ColPrice ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter);
            setItem(first + i, column, item);
        }
    }
}

void CoursePopup::showAtLine(int row)
{
    QWidget *page = parentWidget();
    // As high as its matches, at most ten rows; only the header row when nothing matches.
    const int rowHeight = verticalHeader()->defaultSectionSize();
    const int rows = std::min(rowCount(), VisibleRows);
    // The header and both frame edges are added to every height, even when no row matches.
    const int chrome = horizontalHeader()->sizeHint().height() + 2 * frameWidth();
    int height = chrome + rows * rowHeight;
    int width = 2 * frameWidth();
    for (int c = 0; c < columnCount(); ++c)
        width += columnWidth(c);
    // With the set widths, 50 + 8 × 100 = 850 plus frames and scroll bar, capped at 4 pixels less
    // than the page.
    width = std::min(width + verticalScrollBar()->sizeHint().width(), page->width() - 4);

    // Below the row when it fits there, above it otherwise; the first lines never open it over
    // the student form, so for them "above" ends at the top of the grid.
    const QRect cellRect = m_grid->visualRect(m_grid->model()->index(row, GlobalHelper::LineGrid::ColCode));
    const int rowTop = m_grid->viewport()->mapTo(page, QPoint(0, cellRect.top())).y();
    const int rowBottom = m_grid->viewport()->mapTo(page, QPoint(0, cellRect.bottom() + 1)).y();
    // For grid rows 0 to 2 the room above is counted only from the grid's top.
    const int ceiling = row < 3 ? m_grid->mapTo(page, QPoint(0, 0)).y() : 0;
    const int roomBelow = page->height() - rowBottom;
    const int roomAbove = rowTop - ceiling;
    int y = rowBottom;
    // For example, height 350 with 200 below and 500 above opens above at full height. With 300
    // above it is cut to 300 above; otherwise it fills the room below. It always keeps at least
    // the header and one row.
    if (height > roomBelow) {
        if (height <= roomAbove) {
            y = rowTop - height;
        } else if (roomAbove > roomBelow) {
            height = std::max(chrome + rowHeight, roomAbove);
            y = rowTop - height;
        } else {
            height = std::max(chrome + rowHeight, roomBelow);
        }
    }
    const int x = m_grid->mapTo(page, QPoint(0, 0)).x();
    setGeometry(x, y, width, height);
    show();
    raise();
}

QString CoursePopup::currentText(int column) const
{
    // With no current row (-1) the item is null and the text empty.
    const QTableWidgetItem *match = item(currentRow(), column);
    return match ? match->text() : QString();
}

void CoursePopup::steerFrom(QWidget *editor)
{
    editor->installEventFilter(this);
}

namespace {

bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

}  // namespace

bool CoursePopup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Every other watched object is a code editor registered by steerFrom().
    return watched == m_grid ? gridKey(key) : editorKey(key);
}

bool CoursePopup::moveKey(const QKeyEvent *key)
{
    if (key->key() != Qt::Key_Down && key->key() != Qt::Key_Up)
        return false;
    const int step = key->key() == Qt::Key_Down ? 1 : -1;
    // Down from no current row (-1) goes to 0, and Up from row 0 stays at 0. The key is taken even
    // with no rows.
    const int next = std::clamp(currentRow() + step, 0, std::max(0, rowCount() - 1));
    if (rowCount() > 0)
        setCurrentCell(next, ColCode);
    return true;
}

bool CoursePopup::editorKey(const QKeyEvent *key)
{
    if (!isVisible())
        return false;
    if (moveKey(key))
        return true;
    if (key->key() == Qt::Key_Escape) {
        hide();
        // Not taken, so the editor still gets Esc.
        return false;
    }
    if (isEnter(key)) {
        if (rowCount() == 0 || currentRow() < 0)
            hide();
        else
            // after the editor has committed what was typed
            QMetaObject::invokeMethod(
                this, [this] { emit matchChosen(); }, Qt::QueuedConnection);
    }
    // Enter is passed on, so the editor commits its text before the queued matchChosen() runs.
    return false;
}

bool CoursePopup::gridKey(const QKeyEvent *key)
{
    // A key a cell editor did not take (Enter in a line edit) comes on to the grid as well: that
    // one belongs to the editor, which closes by itself; acting on it here would close the editor
    // under the delegate's feet.
    if (QWidget *focus = QApplication::focusWidget(); focus != m_grid && m_grid->isAncestorOf(focus))
        return false;
    if (!isVisible())
        return false;
    // Up, Down and Esc steer the popup only on the code column; elsewhere they stay with the grid.
    const bool onCode = m_grid->currentColumn() == GlobalHelper::LineGrid::ColCode;
    if (onCode && moveKey(key))
        return true;
    if (isEnter(key)) {
        if (rowCount() == 0 || !onCode || currentRow() < 0)
            hide();
        else
            emit matchChosen();
        // The grid never sees Enter while the popup shows, whether a match was chosen or the popup
        // closed.
        return true;
    }
    if (key->key() == Qt::Key_Escape && onCode) {
        hide();
        return true;
    }
    return false;
}

void CoursePopup::keyPressEvent(QKeyEvent *event)
{
    // Enter on the popup itself chooses directly: no editor is waiting to commit.
    if (isEnter(event)) {
        emit matchChosen();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        hide();
        // Hidden first, so the focus change back to the grid finds the popup already closed.
        m_grid->setFocus();
        return;
    }
    // Other keys, such as arrows and paging, keep the table's own behaviour.
    QTableWidget::keyPressEvent(event);
}
