#pragma once

#include "domain/Receipt.h"
#include "money/GlobalHelper.h"

#include <QAbstractItemDelegate>
#include <QTableWidget>

class QLineEdit;

// The course lines of the receipt editor: LineCount rows laid out as GlobalHelper::LineGrid, the
// line number fixed in the first column and the amount computed (neither typed into). Its cell
// editors are drop-downs of the lookup tables, number editors that report every keystroke (live
// amounts) and a code editor whose typing is a live course search. Tab and Shift+Tab walk the
// cells a person types into and leave the grid past its first or last such cell, also from an
// open editor, instead of wrapping around. Enter in a quantity or price (typing or not) goes on to
// the next line's code.
class LineGridTable : public QTableWidget
{
    Q_OBJECT

public:
    explicit LineGridTable(QWidget *parent = nullptr);

    // The text of a cell, empty when the cell has no item.
    QString cellText(int row, int column) const;
    // Writes a cell; a missing item is created with its column's alignment, read-only for the
    // line number and the amount.
    void setCellText(int row, int column, const QString &text);

    // Empties every line (the line numbers stay), without a cellChanged per cell.
    void clearLines();
    // Removes a line: the lines below it move up one, the line numbers stay.
    void removeLine(int row);
    // True when a line has an amount.
    bool hasAmounts() const;
    // Commits what is typed in an open cell editor and closes it, as if the operator had left the
    // cell; nothing happens when no editor is open.
    void finishEditing();

    // The lines that have an amount, in grid order; refused with a message naming the line and
    // the column when a quantity, price or amount cannot be read.
    GlobalHelper::Checked<QList<ReceiptLine>> readLines() const;
    // Shows lines from the first row on (at most LineCount), without a cellChanged per cell.
    void showLines(const QList<ReceiptLine> &lines);

signals:
    // The operator typed into the course code's editor of row; text is the editor's whole text.
    void codeEdited(int row, const QString &text);
    // The operator typed into a quantity or price editor; text is the editor's whole text, which
    // the cell does not hold yet.
    void numberEdited(int row, int column, const QString &text);
    // The course code's editor has been created (objectName "edtLineCode").
    void codeEditorOpened(QLineEdit *editor);
    // An editor is about to close, with the reason (RevertModelCache for Esc, EditNextItem or
    // EditPreviousItem for Tab and Shift+Tab). A number editor is named "edtLineNumber" and holds
    // the cell's text from before the typing in its "originalText" property.
    void editorClosing(QWidget *editor, const QModelIndex &index, QAbstractItemDelegate::EndEditHint hint);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The columns after which Enter goes on to the next line.
    static bool endsLine(int column);
    void goToNextLineCode();
};
