/*
 * Supplies the headers, widths and cell texts of the receipt detail grid, each list indexed by
 * StatDetail::Column so the three stay in step.
 */
#include "statistics/StatDetail.h"

#include "money/GlobalHelper.h"
#include "statistics/StatSaleModel.h"

using namespace Qt::StringLiterals;

namespace StatDetail {

QStringList headers()
{
    return {u"序号"_s, u"收据编号"_s, u"上课内容"_s, u"单位"_s, u"数量"_s, u"单价"_s, u"金额"_s, u"明细备注"_s};
}

QList<int> columnWidths()
{
    return {50, 120, 200, 100, 100, 100, 100, 140};
}

QStringList CellTexts(const QString &receiptNO, const ReceiptLine &line, int number)
{
    // Quantities use StatSaleModel's formatting; prices and amounts use their own text().
    return {QString::number(number),
            receiptNO,
            line.major,
            line.productUnit,
            StatSaleModel::QuantityText(line.num),
            line.price.text(),
            line.subTotal.text(),
            line.remark};
}

}  // namespace StatDetail
