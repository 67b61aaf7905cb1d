#include "receipts/ReceiptStore.h"

#include "helpers/ADOHelper.h"
#include "helpers/GlobalHelper.h"
#include "receipts/ReceiptNOHelper.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace ReceiptStore {
namespace {

using ADOHelper::Result;

// How many generated numbers a save tries before it gives up on finding a free one.
constexpr int MaxNumberAttempts = 1000;

Result fail(const QString &message)
{
    Result r;
    r.error = message;
    return r;
}

// Money is stored as the money text shows it: rounded to cents.
double money(double value)
{
    return GlobalHelper::MoneyText(value).toDouble();
}

QString headerColumns()
{
    QStringList columns = {QStringLiteral("ReceiptNO"), QStringLiteral("ReceiptDate"), QStringLiteral("PayType"),
                           QStringLiteral("Accountant"), QStringLiteral("Recheck"), QStringLiteral("Cashier"),
                           QStringLiteral("Total"), QStringLiteral("TotalBig")};
    for (int i = 9; i >= 1; --i)
        columns << QStringLiteral("TotalBig%1").arg(i);
    columns << QStringLiteral("Remark") << QStringLiteral("StudentNO") << QStringLiteral("StudentName")
            << QStringLiteral("StudentPhone") << QStringLiteral("FatherPhone") << QStringLiteral("MotherPhone")
            << QStringLiteral("Weixin") << QStringLiteral("QQ") << QStringLiteral("Email") << QStringLiteral("IDCard")
            << QStringLiteral("Address") << QStringLiteral("School") << QStringLiteral("Grade") << QStringLiteral("Major")
            << QStringLiteral("Teacher") << QStringLiteral("Classtime") << QStringLiteral("Classroom")
            << QStringLiteral("Tuition");
    return columns.join(QStringLiteral(", "));
}

QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

Result insertHeader(const Receipt &r, const QString &number, const QString &capital)
{
    const GlobalHelper::DigitColumns digits = GlobalHelper::ReceiptDigitColumns(capital);
    QVariantList values = {number, ReceiptDateText(r.receiptDate), r.payType, r.accountant, r.recheck, r.cashier,
                           money(r.total), capital};
    for (int i = 8; i >= 0; --i)  // TotalBig9 .. TotalBig1
        values << digits[std::size_t(i)];
    const GlobalHelper::StudentRecord &s = r.student;
    values << r.remark << s.studentNO << s.studentName << s.studentPhone << s.fatherPhone << s.motherPhone << s.weixin
           << s.qq << s.email << s.idCard << s.address << s.school << s.grade << s.major << s.teacher << s.classtime
           << s.classroom << s.tuition;
    return ADOHelper::exec(QStringLiteral(" insert into tb_ReceiptMain ( ") + headerColumns() + QStringLiteral(" ) values( ")
                               + placeholders(int(values.size())) + QStringLiteral(")"),
                           values);
}

Result insertLines(const Receipt &r, const QString &number)
{
    QString columns = QStringLiteral("[index], ReceiptNO, Code, Major, Teacher, Classtime, Classroom, ProductUnit, Num, Price, SubTotal");
    for (int i = 9; i >= 1; --i)
        columns += QStringLiteral(", SubTotal%1").arg(i);
    columns += QStringLiteral(", Remark");
    const QString sql = QStringLiteral(" insert into tb_ReceiptDetail ( ") + columns + QStringLiteral(" ) values ( ")
                        + placeholders(int(columns.count(QLatin1Char(',')) + 1)) + QStringLiteral(")");
    int index = 0;
    for (const ReceiptLine &line : r.lines) {
        const double subTotal = money(line.subTotal);
        const GlobalHelper::DigitColumns digits = GlobalHelper::LineDigitColumns(GlobalHelper::MoneyText(subTotal));
        QVariantList values = {++index,           number,          line.code.trimmed(),      line.major.trimmed(),
                               line.teacher.trimmed(), line.classtime.trimmed(), line.classroom.trimmed(),
                               line.productUnit.trimmed(), line.num, money(line.price), subTotal};
        for (int i = 8; i >= 0; --i)  // SubTotal9 .. SubTotal1
            values << digits[std::size_t(i)];
        values << line.remark.trimmed();
        const Result result = ADOHelper::exec(sql, values);
        if (!result)
            return result;
    }
    Result ok;
    ok.ok = true;
    return ok;
}

Result deleteByNumber(const QString &number)
{
    Result r = ADOHelper::exec(QStringLiteral(" delete from tb_ReceiptMain   where ReceiptNO = ?"), {number});
    if (!r)
        return r;
    return ADOHelper::exec(QStringLiteral(" delete from tb_ReceiptDetail where ReceiptNO = ?"), {number});
}

Outcome failed(const QString &error)
{
    Outcome o;
    o.error = error;
    return o;
}

QString databaseError(const Result &r)
{
    return r.error.isEmpty() ? QStringLiteral("数据库错误。") : r.error;
}

Outcome fromResult(const Result &r, const QString &what)
{
    if (r)
        return Outcome{true, {}, false, false, {}, {}};
    return failed(what + QStringLiteral("\r\r") + databaseError(r));
}

} // namespace

bool ReceiptExists(const QString &receiptNO)
{
    QSqlQuery q;
    return ADOHelper::select(q, QStringLiteral("select 1 from tb_ReceiptMain where lower(ReceiptNO) = ? limit 1"),
                             {receiptNO.toLower()})
           && q.next();
}

Outcome SaveNewReceipt(const Receipt &receipt)
{
    // Everything that can refuse the receipt is checked before anything is written.
    const auto generated = ReceiptNOHelper::GenerateReceiptNO();
    if (!generated)
        return failed(QStringLiteral("收据未保存：") + generated.error);
    if (const auto next = ReceiptNOHelper::PeekNextCounter(); !next)
        return failed(QStringLiteral("收据未保存：") + next.error);
    const auto capital = GlobalHelper::AmountToCapital(money(receipt.total));
    if (!capital)
        return failed(QStringLiteral("收据未保存：") + capital.error);

    Outcome outcome;
    outcome.receiptNO = receipt.receiptNO;
    const Result stored = ADOHelper::transaction([&]() -> Result {
        if (ReceiptExists(outcome.receiptNO)) {
            outcome.numberReplaced = true;
            auto number = ReceiptNOHelper::GenerateReceiptNO();
            for (int attempt = 0; number && ReceiptExists(*number); ++attempt) {
                if (attempt == MaxNumberAttempts)
                    return fail(QStringLiteral("找不到未使用的收据编号，请在“收据编号”窗口中调整起始数。"));
                if (const auto advanced = ReceiptNOHelper::IncreaseReceiptNO(); !advanced)
                    return fail(advanced.error);
                number = ReceiptNOHelper::GenerateReceiptNO();
            }
            if (!number)
                return fail(number.error);
            outcome.receiptNO = *number;
        }
        Result r = insertHeader(receipt, outcome.receiptNO, *capital);
        if (!r)
            return r;
        r = insertLines(receipt, outcome.receiptNO);
        if (!r)
            return r;
        const GlobalHelper::StudentRecord &s = receipt.student;
        QSqlQuery q;
        r = ADOHelper::select(q, QStringLiteral("select 1 from tb_Student where StudentNO = ? and StudentName = ? limit 1"),
                              {s.studentNO, s.studentName});
        if (!r)
            return r;
        if (!q.next()) {
            q.finish();
            r = GlobalHelper::InsertStudentInTransaction(s);
            if (!r)
                return r;
            outcome.studentAdded = true;
        }
        return r;
    });
    if (!stored) {
        return failed(QStringLiteral("收据未保存，数据库中没有写入任何内容。\r\r") + databaseError(stored));
    }
    outcome.ok = true;
    if (const auto advanced = ReceiptNOHelper::IncreaseReceiptNO(); !advanced)
        outcome.warning = QStringLiteral("收据已保存，但收据编号的起始数未能前进：") + advanced.error;
    return outcome;
}

Outcome ReplaceReceipt(const QString &rememberedNO, const Receipt &receipt)
{
    const QString remembered = rememberedNO.trimmed();
    if (remembered.isEmpty() || remembered == QLatin1String("0"))
        return failed(QStringLiteral("没有要修改的收据：请先在【收据记录】中双击要修改的收据。"));
    if (receipt.receiptNO.trimmed().isEmpty())
        return failed(QStringLiteral("收据编号不能为空！"));
    const auto capital = GlobalHelper::AmountToCapital(money(receipt.total));
    if (!capital)
        return failed(QStringLiteral("收据未修改：") + capital.error);

    Outcome outcome;
    outcome.receiptNO = receipt.receiptNO;
    const Result stored = ADOHelper::transaction([&]() -> Result {
        Result r = deleteByNumber(remembered);
        if (!r)
            return r;
        if (ReceiptExists(receipt.receiptNO))
            return fail(QStringLiteral("收据编号“") + receipt.receiptNO + QStringLiteral("”已被其他收据使用，请换一个编号。"));
        r = insertHeader(receipt, receipt.receiptNO, *capital);
        if (!r)
            return r;
        return insertLines(receipt, receipt.receiptNO);
    });
    if (!stored)
        return failed(QStringLiteral("收据未修改，原收据保持不变。\r\r") + databaseError(stored));
    outcome.ok = true;
    return outcome;
}

Outcome DeleteReceipt(const QString &receiptNO)
{
    return fromResult(ADOHelper::transaction([&] { return deleteByNumber(receiptNO); }),
                      QStringLiteral("收据未删除。"));
}

Outcome DeleteAllReceipts()
{
    return fromResult(ADOHelper::transaction([] {
                          Result r = ADOHelper::exec(QStringLiteral(" delete from tb_ReceiptMain"));
                          return r ? ADOHelper::exec(QStringLiteral(" delete from tb_ReceiptDetail")) : r;
                      }),
                      QStringLiteral("收据未删除。"));
}

std::optional<Receipt> LoadReceipt(const QString &receiptNO)
{
    QSqlQuery q;
    if (!ADOHelper::select(q, QStringLiteral(" select * from tb_ReceiptMain where ReceiptNO = ?"), {receiptNO}) || !q.next())
        return std::nullopt;
    auto text = [&q](const char *field) { return q.value(QString::fromLatin1(field)).toString(); };
    Receipt r;
    r.receiptNO = text("ReceiptNO");
    r.receiptDate = ReceiptDateFromText(text("ReceiptDate"));
    r.payType = text("PayType");
    r.accountant = text("Accountant");
    r.recheck = text("Recheck");
    r.cashier = text("Cashier");
    r.total = q.value(QStringLiteral("Total")).toDouble();
    r.remark = text("Remark");
    GlobalHelper::StudentRecord &s = r.student;
    s.studentNO = text("StudentNO");
    s.studentName = text("StudentName");
    s.studentPhone = text("StudentPhone");
    s.fatherPhone = text("FatherPhone");
    s.motherPhone = text("MotherPhone");
    s.weixin = text("Weixin");
    s.qq = text("QQ");
    s.email = text("Email");
    s.idCard = text("IDCard");
    s.address = text("Address");
    s.school = text("School");
    s.grade = text("Grade");
    s.major = text("Major");
    s.teacher = text("Teacher");
    s.classtime = text("Classtime");
    s.classroom = text("Classroom");
    s.tuition = q.value(QStringLiteral("Tuition")).toDouble();

    QSqlQuery lines;
    if (ADOHelper::select(lines, QStringLiteral(" select * from tb_ReceiptDetail where ReceiptNO = ? order by ID asc"),
                          {r.receiptNO})) {
        while (lines.next()) {
            auto t = [&lines](const char *field) { return lines.value(QString::fromLatin1(field)).toString(); };
            ReceiptLine line;
            line.code = t("Code");
            line.major = t("Major");
            line.teacher = t("Teacher");
            line.classtime = t("Classtime");
            line.classroom = t("Classroom");
            line.productUnit = t("ProductUnit");
            line.num = lines.value(QStringLiteral("Num")).toDouble();
            line.price = lines.value(QStringLiteral("Price")).toDouble();
            line.subTotal = lines.value(QStringLiteral("SubTotal")).toDouble();
            line.remark = t("Remark");
            r.lines.append(line);
        }
    }
    return r;
}

} // namespace ReceiptStore
