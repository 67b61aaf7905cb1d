/*
 * Builds the receipt's line table: a fixed grid of LineCount rows whose private delegate picks
 * each column's editor and passes typing back through callbacks that the table re-emits as its
 * signals. setCellText creates items lazily, with the column's alignment, and locks the
 * line-number and amount cells. The bulk writes (clearLines, removeLine, showLines) run with the
 * table's signals blocked and repaint afterwards. readLines turns each row that has an amount into
 * a ReceiptLine and recomputes the amount from quantity and price. moveCursor, keyPressEvent and
 * closeEditor together steer Tab and Enter through the typed cells only.
 */
#include "receipts/LineGrid.h"

#include "receipts/GlobalHelperGrid.h"
#include "text/LanguageText.h"
#include "text/MyHelper.h"
#include "widgets/MyHelperWidgets.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <functional>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

using namespace GlobalHelper::LineGrid;

namespace {

// A number as typed: digits with at most one point, optionally negative.
QRegularExpression numberPattern()
{
    // Every part is optional, so partial input such as "", "-" or "." is accepted while typing;
    // "-12.5" passes, and a second point, as in "1.2.", is refused.
    return QRegularExpression(u"-?[0-9]*\\.?[0-9]*"_s);
}

// The lookup table whose names a line column's drop-down offers; empty for other columns.
QString dropDownTable(int column)
{
    switch (column) {
    case ColTeacher: return u"tb_Teacher"_s;
    case ColClasstime: return u"tb_Classtime"_s;
    case ColClassroom: return u"tb_Classroom"_s;
    case ColUnit: return u"tb_ProductUnit"_s;
    case ColRemark: return u"tb_Remark"_s;
    default: return QString();
    }
}

// Prices and amounts are right-aligned and all other columns centred; display, editors and new
// items all use this, so they agree.
Qt::Alignment lineAlignment(int column)
{
    return (column == ColPrice || column == ColAmount ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter;
}

// Editors of the line grid: drop-downs refilled from their table every time one opens, numeric
// editors for quantity and price, a plain editor for the course code that reports every keystroke
// (typing a code is a live search).
class LineGridDelegate : public QStyledItemDelegate
{
public:
    // The delegate declares no signals of its own, so these callbacks carry its reports to the
    // table. Each is called without a check, so every one must be set.
    struct Reports
    {
        std::function<void(int row, const QString &text)> codeEdited;
        std::function<void(int row, int column, const QString &text)> numberEdited;
        std::function<void(QLineEdit *editor)> codeEditorOpened;
    };

    LineGridDelegate(QTableWidget *grid, Reports reports)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
        , m_reports(std::move(reports))
    {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int column = index.column();
        const int row = index.row();
        // An empty table name means the column has no drop-down. The combo is editable with
        // NoInsert, so free text is allowed but the list never grows.
        if (const QString table = dropDownTable(column); !table.isEmpty()) {
            auto *combo = new QComboBox(parent);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->addItems(MyHelper::GetNameList(table));
            return combo;
        }
        if (column == ColQuantity || column == ColPrice) {
            auto *edit = new QLineEdit(parent);
            edit->setObjectName(u"edtLineNumber"_s);
            // typing writes the cell at once (live amounts): Esc puts this text back
            edit->setProperty("originalText", index.data().toString());
            edit->setAlignment(lineAlignment(column));
            edit->setValidator(new QRegularExpressionValidator(numberPattern(), edit));
            // textEdited fires only on user typing, not when Qt fills the editor from the cell, so
            // loading a cell reports nothing. row and column are fixed when the editor is created,
            // and m_grid as context ends the connection with the grid.
            QObject::connect(edit, &QLineEdit::textEdited, m_grid,
                             [this, row, column](const QString &text) { m_reports.numberEdited(row, column, text); });
            return edit;
        }
        if (column == ColCode) {
            auto *edit = new QLineEdit(parent);
            edit->setAlignment(Qt::AlignCenter);
            edit->setObjectName(u"edtLineCode"_s);
            // Reported before Qt calls setEditorData, so receivers get the editor while it is
            // still empty.
            m_reports.codeEditorOpened(edit);
            QObject::connect(edit, &QLineEdit::textEdited, m_grid,
                             [this, row](const QString &text) { m_reports.codeEdited(row, text); });
            return edit;
        }
        // Other columns use Qt's default editor, re-aligned to match the displayed cell.
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            edit->setAlignment(lineAlignment(column));
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // setEditText shows the cell's text even when it is not one of the listed names.
            combo->setEditText(index.data().toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            model->setData(index, combo->currentText());
            return;
        }
        // a price is kept in cents, as it is stored and printed
        if (auto *edit = qobject_cast<QLineEdit *>(editor); edit && index.column() == ColPrice) {
            const QString text = edit->text().trimmed();
            const auto price = Money::parse(text);
            model->setData(index, !text.isEmpty() && price ? price->text() : text);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Overrides any alignment the item carries, so the display always follows the column.
        option->displayAlignment = lineAlignment(index.column());
    }

private:
    QTableWidget *m_grid;
    Reports m_reports;
};

}  // namespace

LineGridTable::LineGridTable(QWidget *parent)
    : QTableWidget(LineCount, ColumnCount, parent)
{
    // The caption order must match the LineGrid enum, since columnCaption and readLines read these
    // headers by column number.
    setHorizontalHeaderLabels({Tr(u"序号"_s), Tr(u"课程编号"_s), Tr(u"上课内容"_s), Tr(u"上课老师"_s),
                               Tr(u"上课时间"_s), Tr(u"上课地点"_s), Tr(u"单位"_s), Tr(u"数量"_s), Tr(u"单价"_s),
                               Tr(u"金额"_s), Tr(u"明细备注"_s)});
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(30);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(true);
    setColumnWidth(ColLineNo, 50);
    // Column 0 is 50 wide and the rest 100, with the last section stretched to fill the width.
    for (int c = 1; c < ColumnCount; ++c)
        setColumnWidth(c, 100);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No editing on a click into the current cell: Qt opens that editor after the double-click
    // interval and, until then, drops the keys typed into the cell, so a code typed right after
    // the click was lost. A key opens the editor at once and goes into it; a double click too.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setItemDelegate(new LineGridDelegate(
        this, {[this](int row, const QString &text) { emit codeEdited(row, text); },
               [this](int row, int column, const QString &text) { emit numberEdited(row, column, text); },
               [this](QLineEdit *editor) { emit codeEditorOpened(editor); }}));
    // Line numbers are written once. clearLines and removeLine start from ColCode, so they never
    // touch these cells.
    for (int row = 0; row < LineCount; ++row)
        setCellText(row, ColLineNo, QString::number(row + 1));
    // four lines show however small the window is
    setMinimumHeight(4 * 30 + horizontalHeader()->sizeHint().height());
}

QString LineGridTable::cellText(int row, int column) const
{
    const QTableWidgetItem *it = item(row, column);
    return it ? it->text() : QString();
}

void LineGridTable::setCellText(int row, int column, const QString &text)
{
    if (QTableWidgetItem *it = item(row, column)) {
        it->setText(text);
        return;
    }
    auto *it = new QTableWidgetItem(text);
    it->setTextAlignment(lineAlignment(column));
    if (column == ColLineNo || column == ColAmount)
        it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    setItem(row, column, it);
}

void LineGridTable::clearLines()
{
    {
        // Only existing items are emptied; rows that were never filled get no new item.
        const QSignalBlocker blocker(this);
        for (int row = 0; row < LineCount; ++row)
            for (int column = ColCode; column < ColumnCount; ++column)
                if (QTableWidgetItem *it = item(row, column))
                    it->setText(QString());
    }
    viewport()->update();
}

void LineGridTable::removeLine(int row)
{
    {
        const QSignalBlocker blocker(this);
        // Each row takes the text of the row below, walking downward, so the row below is read
        // before it is overwritten. For removeLine(2), row 2 takes row 3's text, up to row 28
        // taking row 29's, and row 29 is emptied.
        for (int r = row; r < LineCount; ++r)
            for (int column = ColCode; column < ColumnCount; ++column)
                setCellText(r, column, r + 1 < LineCount ? cellText(r + 1, column) : QString());
    }
    viewport()->update();
}

bool LineGridTable::hasAmounts() const
{
    // Whitespace-only amounts count as empty, the same test readLines uses.
    for (int row = 0; row < LineCount; ++row)
        if (!cellText(row, ColAmount).trimmed().isEmpty())
            return true;
    return false;
}

void LineGridTable::finishEditing()
{
    // Focus may sit inside an editor's child, such as a combo's line edit, so this walks up to the
    // viewport's direct child, the widget the delegate created. If focus lies outside the grid,
    // the walk ends at null.
    QWidget *editor = QApplication::focusWidget();
    while (editor && editor->parentWidget() != viewport())
        editor = editor->parentWidget();
    if (!editor)
        return;
    // commitData runs first so that setModelData writes the text, including the price
    // normalisation, while the editor still exists.
    emit itemDelegate()->commitData(editor);
    emit itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

GlobalHelper::Checked<QList<ReceiptLine>> LineGridTable::readLines() const
{
    using Result = GlobalHelper::Checked<QList<ReceiptLine>>;
    auto header = [this](int column) {
        const QTableWidgetItem *h = horizontalHeaderItem(column);
        return h ? h->text() : QString();
    };
    QList<ReceiptLine> lines;
    // Rows without an amount are skipped, so blank rows between filled ones leave no gap in the
    // result.
    for (int row = 0; row < LineCount; ++row) {
        if (cellText(row, ColAmount).trimmed().isEmpty())
            continue;
        ReceiptLine line;
        const int columns[] = {ColQuantity, ColPrice, ColAmount};
        double numbers[3] = {};
        for (int i = 0; i < 3; ++i) {
            const QString text = cellText(row, columns[i]);
            const auto number = GlobalHelper::ParseNumber(text);
            // A number too large for the capital text gets the parser's own reason. Any other
            // unreadable text gets the generic message quoting the cell.
            if (!number && GlobalHelper::BeyondCapitals(text))
                return Result::failure(Tr(u"第%1行的“%2”："_s).arg(row + 1).arg(header(columns[i])) + number.error);
            if (!number) {
                return Result::failure(Tr(u"第%1行的“%2”不是有效的数字：“%3”。请改正后再保存。"_s)
                                           .arg(row + 1)
                                           .arg(header(columns[i]), text));
            }
            numbers[i] = *number;
        }
        // the amount shown is the core's quantity × price; the cell is only checked to be a number
        line.num = numbers[0];
        line.price = *Money::fromDouble(numbers[1]);
        // The stored subtotal is recomputed from quantity and price, not taken from the amount
        // cell.
        const auto amount = ReceiptMath::LineAmount(line.num, line.price);
        if (!amount)
            return Result::failure(Tr(u"第%1行的“%2”："_s).arg(row + 1).arg(header(ColAmount)) + amount.error);
        line.subTotal = *amount;
        line.code = cellText(row, ColCode);
        line.major = cellText(row, ColMajor);
        line.teacher = cellText(row, ColTeacher);
        line.classtime = cellText(row, ColClasstime);
        line.classroom = cellText(row, ColClassroom);
        line.productUnit = cellText(row, ColUnit);
        line.remark = cellText(row, ColRemark);
        lines.append(line);
    }
    return Result::success(lines);
}

void LineGridTable::showLines(const QList<ReceiptLine> &lines)
{
    const QSignalBlocker blocker(this);
    // Lines past LineCount are dropped, and rows after the last line keep whatever text they had.
    for (int i = 0; i < lines.size() && i < LineCount; ++i) {
        const ReceiptLine &line = lines.at(i);
        setCellText(i, ColCode, line.code);
        setCellText(i, ColMajor, line.major);
        setCellText(i, ColTeacher, line.teacher);
        setCellText(i, ColClasstime, line.classtime);
        setCellText(i, ColClassroom, line.classroom);
        setCellText(i, ColUnit, line.productUnit);
        // Up to 15 significant digits with no trailing zeros, so 3 shows as "3" and 2.5 as "2.5".
        setCellText(i, ColQuantity, QString::number(line.num, 'g', 15));
        setCellText(i, ColPrice, line.price.text());
        setCellText(i, ColAmount, line.subTotal.text());
        setCellText(i, ColRemark, line.remark);
    }
    viewport()->update();
}

QModelIndex LineGridTable::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Only Tab-style moves are customised; arrow keys and paging keep Qt's behaviour.
    if (action != MoveNext && action != MovePrevious)
        return QTableWidget::moveCursor(action, modifiers);
    const QModelIndex current = currentIndex();
    int row = current.isValid() ? current.row() : 0;
    int column = current.isValid() ? current.column() : ColLineNo;
    const int step = action == MoveNext ? 1 : -1;
    // Forward from row 0 ColRemark: column 11 wraps to row 1 column 0, which is skipped, ending on
    // row 1 ColCode. Backward from row 0 ColCode, row -1 is reached and the invalid index is
    // returned.
    do {
        column += step;
        if (column >= ColumnCount) {
            column = 0;
            ++row;
        } else if (column < 0) {
            column = ColumnCount - 1;
            --row;
        }
        if (row < 0 || row >= rowCount())
            return {};
    } while (column == ColLineNo || column == ColAmount);
    return model()->index(row, column);
}

void LineGridTable::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // This applies only when no editor is open; an open editor's Enter arrives through closeEditor
    // with SubmitModelCache instead.
    if (enter && state() != EditingState && endsLine(currentColumn())) {
        goToNextLineCode();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

bool LineGridTable::endsLine(int column)
{
    return column == ColQuantity || column == ColPrice;
}

void LineGridTable::goToNextLineCode()
{
    const int row = currentRow();
    // On the last row the cell stays put, but focus still returns to the table.
    if (row + 1 < rowCount())
        setCurrentCell(row + 1, ColCode);
    setFocus();
}

void LineGridTable::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Emitted before any closing, so receivers can still read the editor's text and its
    // originalText property.
    emit editorClosing(editor, currentIndex(), hint);
    // Enter in a quantity or price: the line is done, the next line's code is next
    // (an editor closed meanwhile by a move elsewhere is hidden: the move stands)
    if (hint == QAbstractItemDelegate::SubmitModelCache && endsLine(currentColumn()) && editor->isVisible()) {
        // Closed with NoHint so that Qt makes no move of its own before the jump to the next
        // line's code.
        QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
        goToNextLineCode();
        return;
    }
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
        const bool forward = hint == QAbstractItemDelegate::EditNextItem;
        // past the first or last typed cell the focus leaves the grid
        if (!moveCursor(forward ? MoveNext : MovePrevious, Qt::NoModifier).isValid()) {
            QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
            QWidget::focusNextPrevChild(forward);
            return;
        }
    }
    // Everything else is left to Qt, whose EditNextItem and EditPreviousItem moves go through the
    // moveCursor override above.
    QTableWidget::closeEditor(editor, hint);
}
