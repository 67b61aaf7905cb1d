/*
 * Checks that CourseSearch::Find returns exactly what a direct LIKE query over tb_Product returns,
 * for many search texts and every page window in Pages. initTestCase fills one data directory for
 * the whole class with 600 generated courses and a set of edge-case codes. sameAsPlainScan
 * compares each text, and keptAndWithoutIndex then edits rows and drops the index before comparing
 * again. Qt runs slots in declaration order, so the edits and the dropped index come only after
 * sameAsPlainScan has used the full data. The RecordingSink must record no messages throughout.
 */
#include "db/ADOHelper.h"
#include "receipts/CourseSearch.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using TestSupport::RecordingSink;
using TestSupport::TempDataDir;

namespace {

// One match as compared: code, content and price.
QString matchText(const QString &code, const QString &major, const QString &price)
{
    // Joins the three values with " | ", so a difference in any of them shows in the comparison.
    return code + u" | "_s + major + u" | "_s + price;
}

// What the popup showed before it had an index: every course compared with LIKE, sorted whole.
QStringList plainScan(const QString &text, int limit, int offset)
{
    // Blanks around the text are ignored, and a blank text lists every course.
    const QString needle = text.trimmed();
    QString sql = u"select Code, Major, Price from tb_Product"_s;
    QVariantList values;
    if (needle.isEmpty()) {
        // ID breaks ties between codes that sort equal regardless of case, so ABC and abc always
        // come in one fixed order.
        sql += u" order by "_s + ADOHelper::caseBlindOrder(u"Code"_s) + u", ID"_s;
    } else {
        const QString literal = ADOHelper::likeLiteral(needle);
        // Ranks an exact code first (0), then a code prefix (1), then any other match (2). For
        // "K00", a code like K00123 ranks 1 and a match only in Major ranks 2.
        sql += u" where Code like ? escape '\\' or Major like ? escape '\\'"
               " order by case when Code = ? then 0 when Code like ? escape '\\' then 1 else 2 end, "_s
               + ADOHelper::caseBlindOrder(u"Code"_s) + u", ID"_s;
        values << QString(u'%' + literal + u'%') << QString(u'%' + literal + u'%') << needle << QString(literal + u'%');
    }
    sql += u" limit ? offset ?"_s;
    values << limit << offset;
    QSqlQuery q;
    QStringList out;
    // A failed query returns a list Find can never produce, so the comparison fails and shows it.
    if (!ADOHelper::select(q, sql, values))
        return {u"<query failed>"_s};
    while (q.next())
        out << matchText(q.value(0).toString(), q.value(1).toString(), Money::fromStored(q.value(2)).text());
    return out;
}

QStringList found(const QString &text, int limit, int offset)
{
    QStringList out;
    for (const CourseSearch::Course &c : CourseSearch::Find(text, limit, offset))
        out << matchText(c.code, c.major, c.price.text());
    return out;
}

void exec(const QString &sql, const QVariantList &values = {})
{
    const ADOHelper::Result r = ADOHelper::exec(sql, values);
    QVERIFY2(r, qPrintable(r.error + u" ["_s + sql + u']'));
}

// Fills every other column with fixed values and uses the unit 课时.
void addCourse(const QVariant &code, const QString &major, double price)
{
    exec(u"insert into tb_Product(Code, Major, Teacher, Classtime, Classroom, ProductUnit, Price, Remark)"
         " values (?, ?, '', '', '', '课时', ?, '')"_s,
         {code, major, price});
}

// Pages as the popup reads them: the first twenty, then pages further down.
const std::pair<int, int> Pages[] = {{20, 0}, {5, 0}, {5, 5}, {7, 18}, {20, 100}, {10, 595}, {20, 2000}};

}  // namespace

// The popup's search reads an index (SQLite's FTS5 trigram table, a server's GIN index of letters
// and letter pairs, the indexes on the code) instead of every course, and still finds what comparing every course
// finds: the same courses, in the same order, page for page, for short and long texts, Chinese, any letter case, and
// the characters LIKE treats specially.
class TestCourseSearch : public QObject
{
    Q_OBJECT

private slots:
    // The data directory and sink live for the whole class, so all slots see the same courses.
    void initTestCase()
    {
        m_data = std::make_unique<TempDataDir>();
        QVERIFY(m_data->isValid());
        m_sink = std::make_unique<RecordingSink>();
        // One transaction for the 600 inserts, and the loop stops at the first failing insert
        // because it checks r.
        QVERIFY(ADOHelper::transaction([] {
            ADOHelper::Result r{true};
            const QString subjects[] = {u"钢琴课程"_s, u"Piano Lesson "_s, u"舞蹈 '芭蕾' 100%_"_s, u"数学课程"_s};
            for (int i = 0; r && i < 600; ++i)
                r = ADOHelper::exec(u"insert into tb_Product(Code, Major, Teacher, Classtime, Classroom, ProductUnit,"
                                    " Price, Remark) values (?, ?, '', '', '', '课时', ?, '')"_s,
                                    QVariantList{u"K%1"_s.arg(599 - i, 5, 10, QLatin1Char('0')),
                                                 QString(subjects[i % 4] + QString::number(i)), 50 + i % 7});
            return r;
        }));
        addCourse(u"ABC"_s, u"abc 钢琴"_s, 10);
        addCourse(u"abc"_s, u"小写编号"_s, 11);
        addCourse(u"abcd"_s, u"ABCD 进阶"_s, 12);
        addCourse(u"XABC"_s, u"中间有 abc"_s, 13);
        // A course with a null code.
        addCourse(QVariant(QMetaType(QMetaType::QString)), u"无编号 abc 课"_s, 14);
        addCourse(u"10%off"_s, u"折扣 100%"_s, 15);
        addCourse(u"a_b"_s, u"下划线"_s, 16);
        addCourse(u"axb"_s, u"像下划线"_s, 17);
        addCourse(u"o'b"_s, u"O'Brien 课"_s, 18);
        // The same letters outside ASCII in both cases.
        addCourse(u"ÄBC1"_s, u"Ärger"_s, 19);
        addCourse(u"äbc2"_s, u"ärger"_s, 20);
        // codes in Chinese, and letters with Chinese in one code
        addCourse(u"钢"_s, u"钢"_s, 21);
        addCourse(u"钢01"_s, u"钢琴入门"_s, 22);
        addCourse(u"PK钢"_s, u"混合 K钢 编号"_s, 23);
        addCourse(u"芭"_s, u"蕾"_s, 24);
    }
    void cleanupTestCase()
    {
        m_sink.reset();
        m_data.reset();
    }

    void sameAsPlainScan_data()
    {
        QTest::addColumn<QString>("text");
        const std::pair<const char *, QString> texts[] = {
            {"blank", u""_s},
            {"one letter, every course", u"k"_s},
            {"two characters", u"K0"_s},
            {"three characters, hundreds of matches", u"K00"_s},
            {"code in other letters, few matches", u"k0010"_s},
            {"the code typed in full, two spellings", u"abc"_s},
            {"capitals", u"ABC"_s},
            {"code prefix", u"Abcd"_s},
            {"one Chinese character", u"钢"_s},
            {"two Chinese characters", u"钢琴"_s},
            {"Chinese, many matches", u"钢琴课程"_s},
            {"Chinese and digits", u"课程1"_s},
            {"rare text", u"程59"_s},
            {"percent", u"%"_s},
            {"underscore", u"_"_s},
            {"quote", u"'"_s},
            {"percent after digits", u"100%"_s},
            {"underscore between letters", u"a_b"_s},
            {"quote between letters", u"o'b"_s},
            {"quote and space, long", u"'芭蕾' 100%_5"_s},
            {"letters outside ASCII", u"äbc"_s},
            {"letters outside ASCII, capital", u"ÄRGER"_s},
            {"nothing matches", u"无此课程"_s},
            {"one Chinese character, no match", u"无"_s},
            {"two Chinese characters, no match", u"无此"_s},
            {"two Chinese characters, few matches", u"芭蕾"_s},
            {"three Chinese characters", u"琴课程"_s},
            {"one Chinese character, also a code", u"芭"_s},
            {"Chinese code prefix", u"钢0"_s},
            {"letter and Chinese character", u"k钢"_s},
            {"code end and content start are not one text", u"1钢"_s},
            {"code and content around a blank", u"钢 钢"_s},
            {"one digit", u"7"_s},
            {"one letter, no match", u"q"_s},
            {"two letters, no match", u"qz"_s},
            {"blanks around", u"  K00  "_s},
            {"double quote", u"\"x"_s},
        };
        // Each pair becomes a data row named by its first member.
        for (const auto &[name, text] : texts)
            QTest::newRow(name) << text;
    }
    void sameAsPlainScan()
    {
        QFETCH(QString, text);
        // Every page window must match, not just the first page.
        for (const auto &[limit, offset] : Pages)
            QCOMPARE(found(text, limit, offset), plainScan(text, limit, offset));
        QVERIFY(m_sink->messages.isEmpty());
    }

    // Courses added, changed and deleted afterwards are found as the plain scan finds them; and
    // without the substring index (SQLite without FTS5, a server without its GIN index) too.
    void keptAndWithoutIndex()
    {
        if (!TestSupport::onServer()) {
            // the index is there and holds every course added through the triggers
            QSqlQuery q;
            QVERIFY(ADOHelper::select(
                q, u"select count(*) from tb_ProductSearch where tb_ProductSearch match '\"钢琴课\"'"_s));
            QVERIFY(q.next());
            // 150 of the 600 generated courses have subject 钢琴课程 (every i divisible by 4). No
            // added course contains 钢琴课.
            QCOMPARE(q.value(0).toInt(), 150);
        }
        exec(u"update tb_Product set Major = '钢琴大师课' where Code = 'K00010'"_s);
        exec(u"update tb_Product set Code = 'ZK99' where Code = 'K00011'"_s);
        exec(u"delete from tb_Product where Code = 'K00012'"_s);
        addCourse(u"NEW1"_s, u"新课 钢琴大师"_s, 30);
        // Only the price changes, so the index entries must stay valid.
        exec(u"update tb_Product set Price = 99 where Code = 'K00013'"_s);  // neither code nor content
        exec(u"update tb_Product set Major = '芭蕾 新编' where Code = '芭'"_s);
        const QStringList texts = {u"钢琴大师"_s, u"K0001"_s, u"zk9"_s, u"ZK99"_s, u"k00012"_s, u"新课"_s,
                                   u"K00"_s,      u"芭蕾"_s,  u"蕾"_s,  u"新编"_s, u"K00013"_s};
        for (const QString &text : texts)
            for (const auto &[limit, offset] : Pages)
                QCOMPARE(found(text, limit, offset), plainScan(text, limit, offset));
        // Without the substring index, Find must still return what the plain scan returns.
        if (TestSupport::onServer())
            exec(u"drop index if exists ix_Product_Grams"_s);
        else
            exec(u"drop table if exists tb_ProductSearch"_s);
        for (const QString &text : texts + QStringList{u"abc"_s, u"100%"_s})
            for (const auto &[limit, offset] : Pages)
                QCOMPARE(found(text, limit, offset), plainScan(text, limit, offset));
        QVERIFY(m_sink->messages.isEmpty());
    }

private:
    std::unique_ptr<TempDataDir> m_data;
    std::unique_ptr<RecordingSink> m_sink;
};

QINGHE_TEST_CLASS(TestCourseSearch)

#include "tst_CourseSearch.moc"
