/*
 * Reads and changes the course catalogue table through the ADOHelper data layer, always with bound
 * values rather than text pasted into the statement. values builds the eight bound values in the
 * column order that the insert and update statements share: text passes through
 * MasterDataHelper::FieldText and the price goes in its stored form. ProductRows reads each row
 * into a record plus the price's display text, highest ID first.
 */
#include "masterdata/ProductHelper.h"

#include "db/ADOHelper.h"
#include "masterdata/MasterDataHelper.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace ProductHelper {
namespace {

// The order here must match the column lists of both the insert and the update statements, so
// changing one means changing all three.
QVariantList values(const ProductRecord &p)
{
    using MasterDataHelper::FieldText;
    return {FieldText(p.code),      FieldText(p.major),       FieldText(p.teacher), FieldText(p.classtime),
            FieldText(p.classroom), FieldText(p.productUnit), p.price.stored(),     FieldText(p.remark)};
}

}  // namespace

std::optional<QList<ProductRow>> ProductRows()
{
    QSqlQuery query;
    ADOHelper::GetQuery(query, u" select ID, Code, Major, Teacher, Classtime, Classroom, ProductUnit, Price, Remark "
                               u" from tb_Product order by ID desc "_s);
    // An inactive query means the select failed; nullopt keeps that apart from an empty catalogue,
    // which returns an empty list.
    if (!query.isActive())
        return std::nullopt;
    QList<ProductRow> rows;
    while (query.next()) {
        ProductRow row;
        row.id = query.value(0).toLongLong();
        ProductRecord &p = row.record;
        p.code = query.value(1).toString();
        p.major = query.value(2).toString();
        p.teacher = query.value(3).toString();
        p.classtime = query.value(4).toString();
        p.classroom = query.value(5).toString();
        p.productUnit = query.value(6).toString();
        // The same stored value is read twice: once as Money for the record and once as the text
        // the list and edit box show.
        p.price = Money::fromStored(query.value(7));
        row.priceText = MasterDataHelper::StoredAmountText(query.value(7));
        p.remark = query.value(8).toString();
        rows.append(row);
    }
    return rows;
}

bool InsertProduct(const ProductRecord &product)
{
    return ADOHelper::ExecInsert(u" insert into tb_Product(Code, Major, Teacher, Classtime, Classroom, ProductUnit, "
                                 u"Price, Remark) values(?, ?, ?, ?, ?, ?, ?, ?)"_s,
                                 values(product));
}

bool UpdateProduct(qint64 id, const ProductRecord &product)
{
    QVariantList v = values(product);
    // The ID goes last because the where clause's placeholder follows the eight column
    // placeholders.
    v.append(id);
    return ADOHelper::ExecUpdate(u" update tb_Product set Code = ?, Major = ?, Teacher = ?, Classtime = ?, "
                                 u"Classroom = ?, ProductUnit = ?, Price = ?, Remark = ? where ID = ?"_s,
                                 v);
}

bool DeleteProduct(qint64 id)
{
    return ADOHelper::ExecDelete(u" delete from tb_Product where ID = ?"_s, {id});
}

}  // namespace ProductHelper
