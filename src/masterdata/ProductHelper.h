#pragma once

#include "money/Money.h"

#include <QList>
#include <QString>

#include <optional>

// The course catalogue (tb_Product). Nothing refers to a course by its ID: receipts copy its
// fields, so changing or deleting a course never alters a stored receipt.
namespace ProductHelper {

struct ProductRecord
{
    QString code;
    QString major;
    QString teacher;
    QString classtime;
    QString classroom;
    QString productUnit;
    Money price;
    QString remark;
};

struct ProductRow
{
    qint64 id = 0;
    ProductRecord record;
    QString priceText;  // the price as the list and the edit box show it (MasterDataHelper::StoredAmountText)
};

// Every course, newest first; nullopt when the catalogue cannot be read (after the data layer's
// report, where it shows one).
std::optional<QList<ProductRow>> ProductRows();

// The changes; true when a row was affected. Text fields are stored trimmed. Neither an empty
// code nor a code that another course has already is refused.
bool InsertProduct(const ProductRecord &product);
bool UpdateProduct(qint64 id, const ProductRecord &product);
bool DeleteProduct(qint64 id);

}  // namespace ProductHelper
