#pragma once

#include <QString>
#include <QTableWidget>

class QKeyEvent;

// The course search popup of the receipt editor's line grid: the courses whose code or content
// contains the typed text (CourseSearch::Find: the exact code first, then the codes starting with
// the text), read a page at a time and more when the list is scrolled to its end. Columns: 序号, 课程编号, 上课内容,
// 上课老师, 上课时间, 上课地点, 单位, 单价 (money text), 明细备注. It is a child of the editor page rather than of the
// grid, so a long list may reach over the form, and it belongs to the grid: it closes when the focus goes anywhere
// else. Keys: while the popup shows, Enter on the grid's code column chooses the current match (on another column it
// closes the popup), Up and Down there move through the matches and Esc on the code column closes it. On the popup
// itself Enter chooses and Esc closes, giving the focus back to the grid. The code editor's keys steer it (steerFrom).
class CoursePopup : public QTableWidget
{
    Q_OBJECT

public:
    // The text columns of a match.
    enum Column : int {
        ColNo = 0,
        ColCode = 1,
        ColMajor = 2,
        ColTeacher = 3,
        ColClasstime = 4,
        ColClassroom = 5,
        ColUnit = 6,
        ColPrice = 7,
        ColRemark = 8,
        ColumnCount = 9
    };

    // grid: the line grid the popup serves; page: the widget the popup is placed in, an ancestor
    // of the grid.
    CoursePopup(QTableWidget *grid, QWidget *page);

    // Starts a search for text (trimmed; blank matches every course): the first page of matches,
    // the first one current. A blank search has no current match until the operator moves to one
    // (arrows or a click), so Enter on an empty code cell picks nothing. The popup's visibility
    // is left alone.
    void search(const QString &text);
    // Shows the popup at the grid's line row: as high as its matches (at most ten rows, only the
    // header when nothing matches), below the line when it fits there, above it otherwise. Lines
    // 1 to 3 never open it over the form above the grid.
    void showAtLine(int row);

    // The text of column of the current match; empty when there is none.
    QString currentText(int column) const;

    // Keys typed into editor, the grid's course code editor, steer the popup while it shows: Up
    // and Down move to the previous or next match (and are the popup's alone), Esc closes it, Enter
    // closes a popup without matches or chooses the current match once the editor has committed
    // what was typed.
    void steerFrom(QWidget *editor);

signals:
    // The current match was chosen (clicked, or Enter); the popup is still open.
    void matchChosen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fetchMoreCourses();
    // Up and Down move to the previous or next match; false for any other key.
    bool moveKey(const QKeyEvent *key);
    bool editorKey(const QKeyEvent *key);
    bool gridKey(const QKeyEvent *key);

    // The popup shows up to ten rows and reads its matches a page at a time.
    static constexpr int VisibleRows = 10;
    static constexpr int PageSize = 20;

    QTableWidget *m_grid;
    QString m_searchText;
    bool m_searchExhausted = true;
};
