#pragma once

#include <QString>

class QLineEdit;
class QTableWidget;

// The receipt line grid: its column layout and the line/total recalculation that the receipt
// editor runs whenever a quantity or price changes.
namespace GlobalHelper {

// Columns of the line grid. The headings are the widget's horizontal header, so every row of
// the table is a line (row 0 is line 1).
namespace LineGrid {
enum Column : int {
    ColLineNo = 0,     // 序号, fixed line number
    ColCode = 1,       // 课程编号
    ColMajor = 2,      // 上课内容
    ColTeacher = 3,    // 上课老师
    ColClasstime = 4,  // 上课时间
    ColClassroom = 5,  // 上课地点
    ColUnit = 6,       // 单位
    ColQuantity = 7,   // 数量
    ColPrice = 8,      // 单价
    ColAmount = 9,     // 金额, computed
    ColRemark = 10,    // 明细备注
    ColumnCount = 11
};
inline constexpr int LineCount = 30;
}  // namespace LineGrid

// Outcome of RecalcLineAndTotal. On failure, row and column name the cell whose text is not a
// number (so the editor can put the cursor there) and error says so in a sentence for the user.
struct RecalcResult
{
    bool ok = true;
    int row = -1;
    int column = -1;
    QString error;

    explicit operator bool() const { return ok; }
};

// Recomputes the current line's amount and then the total, on a table laid out as LineGrid.
// 1. On the current row, quantity and price are read trimmed. A price of exactly "-" (the first
//    key of a negative price) leaves the amount and the total untouched.
// 2. When both are non-empty, amount = quantity x price is written as money text, the price
//    counted in cents as it is printed (3 x 33.335 is 3 x 33.34 = 100.02); when both are empty the
//    amount is emptied (the line is removed); when only one is empty the amount keeps its text.
// 3. The total, the sum of every non-empty amount cell, is written as money text into
//    totalField; its textChanged signal lets the editor refresh the capital text.
// Without a current row only the total is recomputed. A cell that is not a number stops the work
// at that step and is reported; cells and the total keep the texts they had before that step.
RecalcResult RecalcLineAndTotal(QTableWidget *grid, QLineEdit *totalField);

}  // namespace GlobalHelper
