#include "statistics/StatDetail.h"

#include "helpers/ADOHelper.h"
#include "helpers/GlobalHelper.h"
#include "statistics/StatSaleModel.h"

#include <QSqlQuery>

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

std::optional<QList<Line>> ReadLines(const QString &receiptNO)
{
    QSqlQuery q;
    ADOHelper::GetQuery(q,
                        u" select ReceiptNO, Major, ProductUnit, Num, Price, SubTotal, Remark"
                        " from tb_ReceiptDetail where ReceiptNO = ? order by ID asc"_s,
                        {receiptNO});
    if (!q.isActive())
        return std::nullopt;
    QList<Line> lines;
    while (q.next())
        lines.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toDouble(),
                      q.value(4).toDouble(), q.value(5).toDouble(), q.value(6).toString()});
    return lines;
}

QStringList CellTexts(const Line &line, int number)
{
    return {QString::number(number),
            line.receiptNO,
            line.major,
            line.productUnit,
            StatSaleModel::QuantityText(line.num),
            GlobalHelper::MoneyText(line.price),
            GlobalHelper::MoneyText(line.subTotal),
            line.remark};
}

} // namespace StatDetail
