#include "receipts/CourseSearch.h"

#include "db/ADOHelper.h"

#include <QSqlQuery>

#include <functional>

using namespace Qt::StringLiterals;

namespace CourseSearch {
namespace {

const QString &columns()
{
    static const QString c = u"Code, Major, Teacher, Classtime, Classroom, ProductUnit, Price, Remark"_s;
    return c;
}

// Below this many matches among the substring index's candidates the matches are sorted at once;
// with more, the text is common and the matches are read in code order, where they come thick.
constexpr int FewCandidates = 500;

// On a server, the codes starting with the text are first looked for among this many first
// courses in code order (a text that starts most codes fills the page there); otherwise they are
// read whole through the index on the lower-case code and sorted.
constexpr int ProbedCourses = 2000;

struct Statement
{
    QString sql;
    QVariantList values;
};

// The rows of a statement, or nothing when it fails (reported unless the database is unreachable).
bool read(const Statement &s, const std::function<void(QSqlQuery &)> &row)
{
    QSqlQuery *q = nullptr;
    if (const ADOHelper::Result r = ADOHelper::selectPrepared(q, s.sql, s.values); !r) {
        if (r.errorType != QLatin1String("ConnectionError"))  // an unreachable database shows nothing
            ADOHelper::ShowErrorReport(u"GetQuery"_s, r.errorType, r.error);
        return false;
    }
    while (q->next())
        row(*q);
    q->finish();
    return true;
}

// What the substring index says about needle: a condition that holds for every course whose
// code or content contains it (and for some others: the exact test follows), and how many of
// them to count, at most FewCandidates, to know whether they are few. Empty when there is no
// index to ask.
struct Candidates
{
    Statement condition;
    Statement count;  // given FewCandidates as its last value
};

// matches is the exact test, with pattern for both of its values.
Candidates candidates(const QString &needle, const QString &matches, const QString &pattern)
{
    if (ADOHelper::isServer()) {
        // the GIN index on the courses' letters and letter pairs (ix_Product_Grams): every pair of
        // the text (its letter, when it has one) is among the course's, whatever its length; a
        // course with them all may still lack the text, so the matches are what is counted
        const Statement condition{u"SearchGrams @> qinghe_text_grams(?::text)"_s, {needle}};
        return {condition,
                {u"select count(*) from (select 1 from tb_Product where "_s + condition.sql + u" and "_s + matches
                     + u" limit ?) c"_s,
                 condition.values + QVariantList{pattern, pattern}}};
    }
    if (needle.toUcs4().size() < 3)
        return {};  // a trigram index knows no shorter text
    QSqlQuery q;
    if (!ADOHelper::select(q, u"select 1 from sqlite_master where name = 'tb_ProductSearch'"_s) || !q.next())
        return {};
    // one phrase: its trigrams in a row, i.e. the text as a part of the code or the content,
    // letter case aside; what the phrase finds is counted in the index alone
    QString phrase = needle;
    phrase.replace(u'"', u"\"\""_s);
    const QVariantList values{QString(u'"' + phrase + u'"')};
    return {{u"ID in (select rowid from tb_ProductSearch where tb_ProductSearch match ?)"_s, values},
            {u"select count(*) from (select rowid from tb_ProductSearch where tb_ProductSearch match ? limit ?) c"_s,
             values}};
}

}  // namespace

QList<Course> Find(const QString &text, int limit, int offset)
{
    const QString needle = text.trimmed();
    const QString select = u"select "_s + columns() + u" from tb_Product"_s;
    const QString order = u" order by "_s + ADOHelper::caseBlindOrder(u"Code"_s) + u", ID"_s;
    QList<Course> courses;
    auto collect = [&courses](QSqlQuery &q) {
        courses.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                        q.value(4).toString(), q.value(5).toString(), Money::fromStored(q.value(6)),
                        q.value(7).toString()});
    };
    if (limit <= 0)
        return courses;
    if (needle.isEmpty()) {
        read({select + order + u" limit ? offset ?"_s, {limit, offset}}, collect);
        return courses;
    }

    const QString literal = ADOHelper::likeLiteral(needle);
    const QString pattern = u'%' + literal + u'%';
    const QString prefix = literal + u'%';
    const QString matches = u"(Code like ? escape '\\' or Major like ? escape '\\')"_s;

    // Few matches among the candidates: sorted at once.
    if (const Candidates few = candidates(needle, matches, pattern); !few.condition.sql.isEmpty()) {
        int count = 0;
        if (!read({few.count.sql, few.count.values + QVariantList{FewCandidates}},
                  [&count](QSqlQuery &q) { count = q.value(0).toInt(); }))
            return {};
        if (count < FewCandidates) {
            // the code typed in full first, then the codes that start with the text, then the rest
            read({select + u" where "_s + few.condition.sql + u" and "_s + matches
                      + u" order by case when Code = ? then 0 when Code like ? escape '\\' then 1 else 2 end, "_s
                      + ADOHelper::caseBlindOrder(u"Code"_s) + u", ID limit ? offset ?"_s,
                  few.condition.values + QVariantList{pattern, pattern, needle, prefix, limit, offset}},
                 collect);
            return courses;
        }
    }

    // Many matches (or no substring index): the three groups one after the other, each read in
    // code order from the index on the code, so a page stops once it is full. SQLite finds the
    // codes starting with the text in that index too (LIKE on a NOCASE column); a server's
    // citext LIKE cannot use it, so there they come from the index on the lower-case code
    // (ix_Product_CodePattern), as the range of lower-case codes from the text up to the text
    // with its last character one higher, and, unless they are very many, are sorted at once.
    const bool server = ADOHelper::isServer();
    Statement startsWith{u"Code like ? escape '\\'"_s, {prefix}};
    if (server) {
        startsWith = {u"lower(Code::text) like lower(?::text) escape '\\'"_s, {prefix}};
        // (no character follows U+10FFFF, and none U+D7FF directly: such a text is compared alone)
        if (const char32_t last = needle.toUcs4().constLast(); last != 0x10FFFF && last != 0xD7FF)
            startsWith = {u"lower(Code::text) ~>=~ lower(?::text) and lower(Code::text) ~<~ "
                          "(left(lower(?::text), -1) || chr(ascii(right(lower(?::text), 1)) + 1)) and "_s
                              + startsWith.sql,
                          QVariantList{needle, needle, needle} + startsWith.values};
    }
    struct Group
    {
        Statement where;
        bool sortWhole = false;  // read every member through its own index and sort them
    };
    Group groups[] = {
        {{u" where Code = ?"_s, {needle}}},
        {{u" where "_s + startsWith.sql + u" and not (Code = ?)"_s, startsWith.values + QVariantList{needle}}},
        {{u" where "_s + matches + u" and not (coalesce(Code, '') like ? escape '\\')"_s, {pattern, pattern, prefix}}},
    };
    groups[1].sortWhole = server;
    int skip = offset;
    for (const Group &group : groups) {
        const int wanted = limit - int(courses.size());
        if (wanted <= 0)
            break;
        const qsizetype before = courses.size();
        if (group.sortWhole) {
            // the page among the first courses in code order is the page of the whole group
            if (!read({u"select "_s + columns() + u" from (select ID, "_s + columns()
                           + u" from tb_Product order by Code, ID limit ?) w"_s + group.where.sql + order
                           + u" limit ? offset ?"_s,
                       QVariantList{ProbedCourses} + group.where.values + QVariantList{wanted, skip}},
                      collect))
                return {};
            if (courses.size() - before == wanted) {
                skip = 0;
                continue;
            }
            courses.resize(before);
        }
        // sorted whole: the members' codes first, through the condition's own index (materialized,
        // so that it is not read in code order instead), then the page of them in code order
        const QString sql =
            group.sortWhole
                ? QString(u"with g as materialized (select ID, Code from tb_Product"_s + group.where.sql + u") "_s
                          + select + u" where ID in (select ID from g"_s + order + u" limit ? offset ?)"_s + order)
                : QString(select + group.where.sql + order + u" limit ? offset ?"_s);
        if (!read({sql, group.where.values + QVariantList{wanted, skip}}, collect))
            return {};
        if (courses.size() > before) {
            skip = 0;  // the next group starts at its beginning
        } else if (skip > 0) {
            // the whole group lies before the page: skip it by its size
            int size = 0;
            if (!read({u"select count(*) from tb_Product"_s + group.where.sql, group.where.values},
                      [&size](QSqlQuery &q) { size = q.value(0).toInt(); }))
                return {};
            skip -= size;
        }
    }
    return courses;
}

}  // namespace CourseSearch
