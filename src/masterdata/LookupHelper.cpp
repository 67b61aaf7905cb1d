/*
 * Describes the twelve name-list windows in one static table and runs the read, insert, rename and
 * delete statements on their tables. Each statement gets its table name only after isLookupTable
 * has checked it against the schema's lookup tables, because the name is pasted into the SQL text.
 * Names and ids are bound as parameters. ADOHelper reports failures, and each change returns
 * whether it succeeded.
 */
#include "masterdata/LookupHelper.h"

#include "db/ADOHelper.h"
#include "masterdata/MasterDataHelper.h"
#include "schema/Schema.h"
#include "text/LanguageText.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace LookupHelper {
namespace {

// A table name goes into SQL text, so only the lookup tables themselves are accepted (compared
// without regard to case, as the database compares them: tb_ReCheck is tb_Recheck).
bool isLookupTable(const QString &table, const QString &operation)
{
    if (ADOHelper::isIdentifier(table) && Schema::lookupTables().contains(table, Qt::CaseInsensitive))
        return true;
    // A rejected table is reported under the caller's operation name, and false is returned, so
    // the caller's && stops before any statement runs.
    ADOHelper::ShowErrorReport(operation, u"StatementError"_s, u"不是名称列表的表：%1"_s.arg(table));
    return false;
}

}  // namespace

const QList<LookupMember> &LookupMembers()
{
    using K = LookupKind;
    // Built once, on the first call. Only Grade's caption and message pass through Tr, so they
    // keep the language that was current at that first call.
    static const QList<LookupMember> members = {
        {K::School, u"TfrmSchool"_s, u"tb_School"_s, u"学校信息"_s, 4, {}, true, {}},
        {K::Grade, u"TfrmGrade"_s, u"tb_Grade"_s, Tr(u"班级信息"_s), 5, {}, true, Tr(u"提示："_s)},
        {K::Major, u"TfrmMajor"_s, u"tb_Major"_s, u"上课内容"_s, 7, {}, true, {}},
        {K::Teacher, u"TfrmTeacher"_s, u"tb_Teacher"_s, u"上课老师"_s, 8, {}, false, {}},
        {K::Classtime, u"TfrmClasstime"_s, u"tb_Classtime"_s, u"上课时间"_s, 9, u"cbbClasstime"_s, false, {}},
        {K::Classroom, u"TfrmClassroom"_s, u"tb_Classroom"_s, u"上课地点"_s, 10, {}, true, {}},
        {K::ProductUnit, u"TfrmProductUnit"_s, u"tb_ProductUnit"_s, u"课程单位"_s, 11, {}, true, {}},
        {K::PayType, u"TfrmPayType"_s, u"tb_PayType"_s, u"付款方式"_s, 12, u"cbbPayType"_s, false, {}},
        {K::Accountant, u"TfrmAccountant"_s, u"tb_Accountant"_s, u"会计老师"_s, 13, u"cbbAccountant"_s, false, {}},
        {K::ReCheck, u"TfrmReCheck"_s, u"tb_ReCheck"_s, u"复核老师"_s, 14, u"cbbRecheck"_s, true, {}},
        {K::Cashier, u"TfrmCashier"_s, u"tb_Cashier"_s, u"出纳老师"_s, 15, u"cbbCashier"_s, true, {}},
        {K::Remark, u"TfrmRemark"_s, u"tb_Remark"_s, u"备注"_s, 16, {}, true, {}},
    };
    return members;
}

const LookupMember &Member(LookupKind kind)
{
    for (const LookupMember &m : LookupMembers()) {
        if (m.kind == kind)
            return m;
    }
    // Each of the twelve LookupKind values appears once in the list above, so the loop returns for
    // every kind.
    Q_UNREACHABLE();
}

std::optional<QList<LookupRow>> LookupRows(const QString &table)
{
    if (!isLookupTable(table, u"GetQuery"_s))
        return std::nullopt;
    QSqlQuery query;
    ADOHelper::GetQuery(query, u" select ID, Name from "_s + table + u" order by ID desc "_s);
    // An inactive query means the select failed, and nullopt lets the caller keep the rows it
    // already shows. An empty table instead gives an empty list.
    if (!query.isActive())
        return std::nullopt;
    QList<LookupRow> rows;
    while (query.next())
        rows.append({query.value(0).toLongLong(), query.value(1).toString()});
    return rows;
}

bool InsertLookupName(const QString &table, const QString &name)
{
    // FieldText trims the name before it is bound; an empty or repeated name is inserted all the
    // same.
    return isLookupTable(table, u"ExecSql"_s)
           && ADOHelper::ExecInsert(u" insert into "_s + table + u"(Name) values(?)"_s,
                                    {MasterDataHelper::FieldText(name)});
}

bool UpdateLookupName(const QString &table, qint64 id, const QString &name)
{
    return isLookupTable(table, u"ExecSql"_s)
           && ADOHelper::ExecUpdate(u" update "_s + table + u" set Name = ? where ID = ?"_s,
                                    {MasterDataHelper::FieldText(name), id});
}

bool DeleteLookupName(const QString &table, qint64 id)
{
    return isLookupTable(table, u"ExecSql"_s)
           && ADOHelper::ExecDelete(u" delete from "_s + table + u" where ID = ?"_s, {id});
}

}  // namespace LookupHelper
