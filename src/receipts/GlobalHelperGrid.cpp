/*
 * Recomputes the current receipt line's amount and the receipt total on the line grid. Small
 * helpers read trimmed cell text, parse it as a number or as money, and turn a parse error into a
 * RecalcResult that names the line and the column's caption. RecalcLineAndTotal first rewrites the
 * current row's amount cell, then sums every amount cell into the total field. Any failure returns
 * at once, so later steps never see a half-read grid.
 */
#include "receipts/GlobalHelperGrid.h"

#include "domain/Receipt.h"
#include "money/GlobalHelper.h"
#include "text/LanguageText.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace GlobalHelper {
namespace {

// A cell with no item reads as empty, which every caller treats as a blank cell.
QString cellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text().trimmed() : QString();
}

// The column's heading as the user sees it (it may be a custom text), else its built-in name.
QString columnCaption(const QTableWidget *grid, int column)
{
    if (const QTableWidgetItem *header = grid->horizontalHeaderItem(column);
        header && !header->text().trimmed().isEmpty())
        return header->text().trimmed();
    // The callers here report only quantity, price and amount cells, so the default case stands
    // for the amount.
    switch (column) {
    case LineGrid::ColQuantity: return Tr(u"数量"_s);
    case LineGrid::ColPrice: return Tr(u"单价"_s);
    default: return Tr(u"金额"_s);
    }
}

RecalcResult failure(const QTableWidget *grid, int row, int column, const QString &reason)
{
    return {false, row, column, Tr(u"第%1行“%2”：%3"_s).arg(row + 1).arg(columnCaption(grid, column), reason)};
}

// Parses a cell; on failure fills result and returns nullopt.
std::optional<double> cellNumber(const QTableWidget *grid, int row, int column, const QString &text,
                                 RecalcResult &result)
{
    const Checked<double> number = ParseNumber(text);
    if (!number)
        result = failure(grid, row, column, number.error);
    return number.value;
}

// Money text goes through Money::parse rather than ParseNumber, so prices and amounts follow the
// money parser's rules and its error text.
std::optional<Money> cellMoney(const QTableWidget *grid, int row, int column, const QString &text, RecalcResult &result)
{
    const Checked<Money> money = Money::parse(text);
    if (!money)
        result = failure(grid, row, column, money.error);
    return money.value;
}

}  // namespace

RecalcResult RecalcLineAndTotal(QTableWidget *grid, QLineEdit *totalField)
{
    Q_ASSERT(grid && totalField);
    RecalcResult result;

    const int row = grid->currentRow();
    if (row >= 0) {
        const QString quantityText = cellText(grid, row, LineGrid::ColQuantity);
        const QString priceText = cellText(grid, row, LineGrid::ColPrice);
        // A lone minus is parsed as nothing, so the recalculation waits for the next keystroke
        // rather than reporting an error.
        if (priceText == u"-")
            return result;

        if (!quantityText.isEmpty() && !priceText.isEmpty()) {
            const auto quantity = cellNumber(grid, row, LineGrid::ColQuantity, quantityText, result);
            if (!quantity)
                return result;
            // The price counts as it is printed, in cents, so a printed line always multiplies out.
            const auto price = cellMoney(grid, row, LineGrid::ColPrice, priceText, result);
            if (!price)
                return result;
            // The product itself can fail even when both inputs parse; that error is pinned on the
            // amount cell, not on the inputs.
            const Checked<Money> lineAmount = ReceiptMath::LineAmount(*quantity, *price);
            if (!lineAmount)
                return failure(grid, row, LineGrid::ColAmount, lineAmount.error);
            const QString amount = lineAmount->text();

            // An existing item is reused so that its flags and alignment stay as they were.
            if (QTableWidgetItem *item = grid->item(row, LineGrid::ColAmount)) {
                item->setText(amount);
            } else {
                // A computed cell: not editable, right-aligned like every amount.
                item = new QTableWidgetItem(amount);
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                grid->setItem(row, LineGrid::ColAmount, item);
            }
        } else if (quantityText.isEmpty() && priceText.isEmpty()) {
            // both cleared: the line is removed, and its amount with it
            if (QTableWidgetItem *item = grid->item(row, LineGrid::ColAmount))
                item->setText(QString());
        }
    }

    Money total;
    // Every row is summed, not only the current one, and rows with an empty amount are skipped.
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QString amountText = cellText(grid, r, LineGrid::ColAmount);
        if (amountText.isEmpty())
            continue;
        const auto amount = cellMoney(grid, r, LineGrid::ColAmount, amountText, result);
        // A bad amount in any row stops the sum, and the total field keeps its old text.
        if (!amount)
            return result;
        total += *amount;
    }
    // No single cell is at fault here, so the row and column are -1 and the total field is not
    // written.
    if (total.beyondCapitals())
        return {false, -1, -1, Money::BeyondCapitalsMessage(total.text())};

    totalField->setText(total.text());
    return result;
}

}  // namespace GlobalHelper
