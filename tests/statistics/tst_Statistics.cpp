/*
 * Tests the receipt and sales statistics windows: the conditions they share, the result of each
 * condition on a small fixture, the charts and the three export formats, and the results against
 * plain SQL over receipts and lines. The fixture is written straight into the tables; ConditionSet
 * and apply drive a window's condition panel, clickStat runs it and waits, and results are read
 * back from the grid models. The later classes compare StatSaleModel and StatReceiptModel, run on
 * the calling thread and through a StatWorker, with plain queries built from the same
 * ReceiptFilter, and compare the kept summary tables with a rebuild. The first three classes
 * create fixture data per test, the last two once per class.
 */
#include "support/ReceiptBuilder.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"
#include "support/Zip.h"

#include "db/ADOHelper.h"
#include "money/GlobalHelper.h"
#include "receipts/ReceiptRefund.h"
#include "receipts/ReceiptStore.h"
#include "receipts/ReceiptVoid.h"
#include "schema/Schema.h"
#include "session/Session.h"
#include "settings/IniFile.h"
#include "settings/IniHelper.h"
#include "statistics/StatChart.h"
#include "statistics/StatConditionPanel.h"
#include "statistics/StatConditions.h"
#include "statistics/StatReceiptModel.h"
#include "statistics/StatSaleModel.h"
#include "statistics/ufrmStatReceipt.h"
#include "statistics/ufrmStatSale.h"
#include "text/LanguageHelper.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QAreaSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGraphicsSimpleTextItem>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QScatterSeries>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStackedBarSeries>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <memory>

using namespace Qt::StringLiterals;
using TestSupport::RecordingSink;
using TestSupport::TempDataDir;
using TestSupport::textColumn;
using TestSupport::zipEntry;

namespace {

// A fixed today, handed to the windows through their today callback, so the default date range
// does not depend on the clock.
const QDate Today(2016, 5, 20);

// ---- Fixture ----

struct Line
{
    QString major;
    QString unit;
    // Quantity and unit price; the line's subtotal is stored as their product.
    double num;
    double price;
    QString remark;
};

// One fixture receipt as inserted; its total is the sum of quantity times price over its lines.
struct FixtureReceipt
{
    QString number;
    QString date;  // as stored
    QString payType;
    QString accountant;
    QString remark;
    QList<Line> lines;
    bool voided = false;  // voided once stored: no list, sum or chart counts it
};

// Receipts on both sides of the edges of May 2016, and one void receipt among them. Names hold quotes and percent
// signs, and one receipt number holds "_", to show they are matched as plain text.
const QList<FixtureReceipt> &fixture()
{
    // Built on first call and shared. Totals in order: 100, 180 (10 × 12.5 + 30 + 2 × 12.5), 300,
    // 60, 60, and 60 for the void receipt; so the May range without the void receipt gives 180 +
    // 300 + 60 = 540, and all five receipts in force give 700.
    static const QList<FixtureReceipt> receipts = {
        {u"QH160430001"_s,
         u"2016-04-30 23:59:59"_s,
         u"现金"_s,
         u"王会计"_s,
         {},
         {{u"钢琴课"_s, u"课时"_s, 1, 100, {}}}},
        {u"QH160501001"_s,
         u"2016-05-01 00:00:00"_s,
         u"现金"_s,
         u"王会计"_s,
         u"首次<报名>"_s,
         {{u"钢琴课"_s, u"课时"_s, 10, 12.5, u"上午"_s},
          {u"教材"_s, u"本"_s, 1, 30, {}},
          {u"钢琴课"_s, u"课时"_s, 2, 12.5, u"补课"_s}}},
        {u"QH_0515"_s,
         u"2016-05-15 12:00:00"_s,
         u"微信"_s,
         u"O'Brien 100%"_s,
         {},
         {{u"舞蹈 '芭蕾' 100%"_s, u"月"_s, 1, 300, {}}}},
        {u"QH160531001"_s, u"2016-05-31 23:59:59"_s, u"现金"_s, u"王会计"_s, {}, {{u"钢琴课"_s, u"课时"_s, 4, 15, {}}}},
        {u"QH160601001"_s, u"2016-06-01 00:00:00"_s, u"现金"_s, u"王会计"_s, {}, {{u"教材"_s, u"本"_s, 2, 30, {}}}},
        {u"QH160531002"_s,
         u"2016-05-31 10:00:00"_s,
         u"现金"_s,
         u"王会计"_s,
         {},
         {{u"钢琴课"_s, u"课时"_s, 2, 15, {}}, {u"教材"_s, u"本"_s, 1, 30, {}}},
         true},
    };
    return receipts;
}

void insertFixture()
{
    // Lines are inserted before their receipt, their index counting from 1 within it.
    for (const FixtureReceipt &r : fixture()) {
        double total = 0;
        int index = 0;
        for (const Line &l : r.lines) {
            // The receipt total is accumulated from the same products the lines store as SubTotal,
            // so a receipt's total and its lines agree.
            total += l.num * l.price;
            QVERIFY(ADOHelper::exec(
                u"insert into tb_ReceiptDetail(\"index\", ReceiptNO, Major, ProductUnit, Num, Price, SubTotal, Remark)"
                " values (?, ?, ?, ?, ?, ?, ?, ?)"_s,
                {++index, r.number, l.major, l.unit, l.num, l.price, l.num * l.price, l.remark}));
        }
        // Recheck and Cashier are stored empty, which is why those lists stay empty in the
        // fixture.
        QVERIFY(ADOHelper::exec(
            u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, PayType, Accountant, Recheck, Cashier, Total, Remark)"
            " values (?, ?, ?, ?, '', '', ?, ?)"_s,
            {r.number, r.date, r.payType, r.accountant, total, r.remark}));
    }
    // two students, one of them on two receipts
    QVERIFY(ADOHelper::exec(u"update tb_ReceiptMain set StudentNO = 'S01', StudentName = '张三' "
                            "where ReceiptNO in ('QH160501001', 'QH160531001', 'QH160531002')"_s));
    // The global current user is set before the void.
    CurrentUserName = u"admin"_s;
    // Only the receipt marked voided is voided, after every receipt is stored.
    for (const FixtureReceipt &r : fixture())
        if (r.voided)
            QVERIFY(ReceiptVoid::VoidReceipt(r.number, u"重复录入"_s));
    // The second student goes on the mid-month receipt only.
    QVERIFY(ADOHelper::exec(
        u"update tb_ReceiptMain set StudentNO = 'S02', StudentName = '李四' where ReceiptNO = 'QH_0515'"_s));
    // Oldest first: the newest name is what the lists select first.
    for (const QString &name : {u"O'Brien 100%"_s, u"王会计"_s})
        QVERIFY(ADOHelper::exec(u"insert into tb_Accountant(Name) values (?)"_s, {name}));
}

// Presses "统计" and waits until the run has ended (a run the summaries cannot answer reads on
// another thread; "统计" is pressable again once it has ended).
void clickStat(QPushButton *stat)
{
    QTest::mouseClick(stat, Qt::LeftButton);
    // QTRY keeps processing events while it polls, so a worker's end is delivered while it waits,
    // for up to a minute.
    QTRY_VERIFY_WITH_TIMEOUT(stat->isEnabled(), 60000);
}

// The texts of one column of a model, every row.
QStringList columnTexts(const QAbstractItemModel *model, int column)
{
    QStringList out;
    // One entry per model row, the totals row included.
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, column).data().toString();
    return out;
}

// The conditions a test sets on a window's panel; an empty optional leaves the condition unticked.
struct ConditionSet
{
    // Begin and end as given, so a begin after the end can be set.
    std::optional<std::pair<QDate, QDate>> dates;
    // A text condition present but empty still ticks its box, with an empty field.
    std::optional<QString> receiptNO;
    std::optional<QString> payType;
    std::optional<QString> accountant;
    std::optional<QString> student;
    std::optional<QString> course;
};

}  // namespace

// Declared as metatypes so they can be columns of a data table.
Q_DECLARE_METATYPE(ConditionSet)
Q_DECLARE_METATYPE(StatConditions::Conditions)

namespace {

void apply(TStatConditionPanel *panel, const ConditionSet &s)
{
    // Every box is set to match the set, so a tick left by a shared setting from an earlier window
    // is cleared too.
    panel->chkReceiptDate->setChecked(s.dates.has_value());
    if (s.dates) {
        panel->deBegein->setDate(s.dates->first);
        panel->deEnd->setDate(s.dates->second);
    }
    panel->chkReceiptNO->setChecked(s.receiptNO.has_value());
    // An absent text empties the field, so nothing typed before stays behind an unticked box.
    panel->edtReceiptNO->setText(s.receiptNO.value_or(QString()));
    panel->chkPayType->setChecked(s.payType.has_value());
    if (s.payType)
        panel->cbPayType->setCurrentIndex(panel->cbPayType->findText(*s.payType));
    panel->chkAccountant->setChecked(s.accountant.has_value());
    if (s.accountant)
        panel->cbAccountant->setCurrentIndex(panel->cbAccountant->findText(*s.accountant));
    panel->chkStudent->setChecked(s.student.has_value());
    panel->edtStudent->setText(s.student.value_or(QString()));
    panel->chkCourse->setChecked(s.course.has_value());
    panel->edtCourse->setText(s.course.value_or(QString()));
    // The lists of these two are empty in the fixture; ticking them restricts nothing.
    panel->chkRecheck->setChecked(true);
    panel->chkCashier->setChecked(true);
}

// Only the dates are set, the whole of May; every other condition stays unticked.
const ConditionSet May{{{QDate(2016, 5, 1), QDate(2016, 5, 31)}}, {}, {}, {}};

// All character data of an XML part, concatenated per element of the given local name.
QStringList xmlTexts(const QByteArray &xml, const QString &element)
{
    QStringList out;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        // IncludeChildElements joins all text inside the element, so a cell whose text is split
        // over several runs comes out whole.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == element)
            out << reader.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    // A parse error replaces the whole result with one marker, so a comparison fails visibly
    // instead of passing on partial text.
    return reader.hasError() ? QStringList{u"<not well-formed>"_s} : out;
}

// What a workbook's first sheet shows of each cell and of its columns, read from its XML parts.
struct Workbook
{
    struct Cell
    {
        // Index into formats; 0 when the cell carries no s attribute.
        int style = 0;
        QString value;  // the number or the inline text
    };
    QHash<QString, Cell> cells;       // by reference, "H2"
    QHash<int, double> columnWidths;  // by column number from 1
    // One flag per font, in the order of the fonts list; a style's font number is a position in
    // it.
    QList<bool> boldFonts;
    QList<QPair<int, int>> formats;     // per style: number format id, font
    QHash<int, QString> numberFormats;  // custom ones by id
    // True when the sheet's pane is frozen with one row above the split.
    bool frozenBelowHeader = false;

    // Follows cell to style to font to bold flag; value() defaults make an unknown cell read as
    // style 0 and an unknown font as not bold.
    bool bold(const QString &cell) const { return boldFonts.value(formats.value(cells.value(cell).style).second); }
    // Two decimals: the built-in 0.00 (2) or #,##0.00 (4), or the same written out.
    bool money(const QString &cell) const
    {
        const int id = formats.value(cells.value(cell).style).first;
        const QString code = numberFormats.value(id);
        return id == 2 || id == 4 || code == u"0.00" || code == u"#,##0.00";
    }
};

Workbook readWorkbook(const QString &path)
{
    Workbook book;
    // First pass over the styles part: fonts and cell formats are collected in order, since the
    // sheet's style and font numbers are positions in those lists.
    QXmlStreamReader styles(zipEntry(path, "xl/styles.xml"));
    // <font> and <xf> count only inside <fonts> and <cellXfs>; elements of the same name elsewhere
    // in the part would shift the positions.
    bool inFonts = false, inCellFormats = false;
    while (!styles.atEnd()) {
        const auto token = styles.readNext();
        // End elements only close those two sections; nothing else is read from them.
        if (token == QXmlStreamReader::EndElement) {
            if (styles.name() == u"fonts")
                inFonts = false;
            else if (styles.name() == u"cellXfs")
                inCellFormats = false;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const auto a = styles.attributes();
        if (styles.name() == u"fonts")
            inFonts = true;
        else if (styles.name() == u"cellXfs")
            inCellFormats = true;
        else if (styles.name() == u"numFmt")
            book.numberFormats.insert(a.value(u"numFmtId"_s).toInt(), a.value(u"formatCode"_s).toString());
        else if (inFonts && styles.name() == u"font")
            book.boldFonts << false;
        else if (inFonts && styles.name() == u"b")
            book.boldFonts.last() = true;
        else if (inCellFormats && styles.name() == u"xf")
            book.formats.append({a.value(u"numFmtId"_s).toInt(), a.value(u"fontId"_s).toInt()});
    }
    // Second pass over the first sheet: frozen pane, column widths and cells.
    QXmlStreamReader sheet(zipEntry(path, "xl/worksheets/sheet1.xml"));
    QString cell;
    while (!sheet.atEnd()) {
        if (sheet.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = sheet.attributes();
        if (sheet.name() == u"pane") {
            book.frozenBelowHeader = a.value(u"state"_s) == u"frozen" && a.value(u"ySplit"_s) == u"1";
        } else if (sheet.name() == u"col") {
            // A <col> covers columns min to max inclusive, each given the same width.
            for (int c = a.value(u"min"_s).toInt(); c <= a.value(u"max"_s).toInt(); ++c)
                book.columnWidths.insert(c, a.value(u"width"_s).toDouble());
        } else if (sheet.name() == u"c") {
            // cell keeps the reference of the last <c> opened, so the <v> or inline <t> that
            // follows lands in that cell.
            cell = a.value(u"r"_s).toString();
            book.cells[cell].style = a.value(u"s"_s).toInt();
        } else if (sheet.name() == u"v" || sheet.name() == u"t") {
            book.cells[cell].value = sheet.readElementText();
        }
    }
    return book;
}

}  // namespace

// ---- The shared conditions ----

class TestStatConditions : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Each test gets a new data directory, so the settings the windows share start fresh, and
        // a sink that records messages instead of showing them.
        m_data = std::make_unique<TempDataDir>();
        QVERIFY(m_data->isValid());
        m_sink = std::make_unique<RecordingSink>();
    }
    void cleanup()
    {
        m_sink.reset();
        m_data.reset();
    }

    void freshSettingsOpenEverythingTicked()
    {
        TfrmStatReceipt w;
        // Set before show, so the dates are filled from the fixed day when the window opens.
        w.today = [] { return Today; };
        w.show();
        for (QCheckBox *box :
             {w.chkReceiptDate, w.chkReceiptNO, w.chkPayType, w.chkAccountant, w.chkRecheck, w.chkCashier})
            QVERIFY2(box->isChecked(), qPrintable(box->objectName()));
        for (QWidget *input : {static_cast<QWidget *>(w.deBegein), static_cast<QWidget *>(w.deEnd),
                               static_cast<QWidget *>(w.edtReceiptNO), static_cast<QWidget *>(w.cbCashier)})
            QVERIFY2(input->isEnabled(), qPrintable(input->objectName()));
        QCOMPARE(w.cbShowStyle->currentText(), u"数值显示"_s);
        // With fresh settings the range runs from the first of today's month to today.
        QCOMPARE(w.deBegein->date(), QDate(2016, 5, 1));
        QCOMPARE(w.deEnd->date(), Today);
        QCOMPARE(w.cbPayType->currentText(), u"现金"_s);  // the newest payment method
        // Figures mode: the grid can show and the chart is hidden.
        QVERIFY(w.sgMain->isVisibleTo(&w));
        QVERIFY(!w.dbcht1->isVisibleTo(&w));
    }

    // A condition changed in one window is how the other opens, in both directions.
    void tickSharedBetweenWindows_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("fromReceipt");
        // Rows alternate the window the change is made in, so each condition is shown shared in
        // both directions.
        QTest::newRow("会计老师, receipt -> sale") << u"chkAccountant"_s << u"cbAccountant"_s << true;
        QTest::newRow("付款方式, sale -> receipt") << u"chkPayType"_s << u"cbPayType"_s << false;
        QTest::newRow("开单日期, receipt -> sale") << u"chkReceiptDate"_s << u"deEnd"_s << true;
        QTest::newRow("收据编号, sale -> receipt") << u"chkReceiptNO"_s << u"edtReceiptNO"_s << false;
        QTest::newRow("复核老师, receipt -> sale") << u"chkRecheck"_s << u"cbRecheck"_s << true;
        QTest::newRow("出纳老师, sale -> receipt") << u"chkCashier"_s << u"cbCashier"_s << false;
        QTest::newRow("学生, receipt -> sale") << u"chkStudent"_s << u"edtStudent"_s << true;
        QTest::newRow("课程, sale -> receipt") << u"chkCourse"_s << u"edtCourse"_s << false;
    }
    void tickSharedBetweenWindows()
    {
        QFETCH(QString, box);
        QFETCH(QString, input);
        QFETCH(bool, fromReceipt);
        TfrmStatReceipt receipt;
        TfrmStatSale sale;
        // Both windows live for the whole test; first and second only name them in the row's
        // order.
        QDialog *first = fromReceipt ? static_cast<QDialog *>(&receipt) : static_cast<QDialog *>(&sale);
        QDialog *second = fromReceipt ? static_cast<QDialog *>(&sale) : static_cast<QDialog *>(&receipt);

        first->show();
        auto *check = first->findChild<QCheckBox *>(box);
        QVERIFY(check && check->isChecked());
        // Clicked 8 pixels from the left, on the box itself, to untick it.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
        QVERIFY(!check->isChecked());
        // Unticking disables the field that belongs to the box.
        QVERIFY(!first->findChild<QWidget *>(input)->isEnabled());
        // The first window is closed before the second is shown, as a user moves from one to the
        // other.
        first->close();

        second->show();
        QVERIFY(!second->findChild<QCheckBox *>(box)->isChecked());
        QVERIFY(!second->findChild<QWidget *>(input)->isEnabled());
        // Ticked again in the second window, which is closed before the first is shown again.
        QTest::mouseClick(second->findChild<QCheckBox *>(box), Qt::LeftButton, {}, QPoint(8, 8));
        second->close();

        // Ticked again in the second window: the first opens ticked.
        first->show();
        // check still points into the first window, closed but not destroyed, and now shows the
        // tick the second window left.
        QVERIFY(check->isChecked());
        QVERIFY(first->findChild<QWidget *>(input)->isEnabled());
    }

    // A display mode chosen in one window is where the other opens; a chart mode hides the grid,
    // shows the chart and disables the exports, and the figures mode undoes all three.
    void showStyleShared()
    {
        TfrmStatReceipt receipt;
        TfrmStatSale sale;
        sale.show();
        // Chosen in the sales window: the three exports go off, the chart shows and the grid
        // hides.
        sale.cbShowStyle->setCurrentText(u"折线图表"_s);
        QVERIFY(!sale.btnExportExcel->isEnabled() && !sale.btnExportDoc->isEnabled()
                && !sale.btnExportHtml->isEnabled());
        QVERIFY(sale.dbcht1->isVisible());
        QVERIFY(!sale.sg1->isVisible());
        sale.close();

        receipt.show();
        // The receipt window opens in the mode the sales window left.
        QCOMPARE(receipt.cbShowStyle->currentText(), u"折线图表"_s);
        QVERIFY(!receipt.btnExportExcel->isEnabled());
        QVERIFY(receipt.dbcht1->isVisible());
        QVERIFY(!receipt.sgMain->isVisible());
        QVERIFY(receipt.grpDetail->isVisible());  // the lines stay in every mode

        receipt.cbShowStyle->setCurrentText(u"数值显示"_s);
        QVERIFY(receipt.btnExportExcel->isEnabled() && receipt.btnExportDoc->isEnabled()
                && receipt.btnExportHtml->isEnabled());
        QVERIFY(!receipt.dbcht1->isVisible());
        QVERIFY(receipt.sgMain->isVisible());
        // The figures mode is stored as 0; the default of -5 makes a setting that was never
        // written fail the comparison.
        QCOMPARE(IniHelper::ReadIniInteger(u"Main"_s, u"StatShowStyle"_s, -5), 0);
    }

    void refreshIconRefillsItsList()
    {
        TfrmStatSale w;
        w.show();
        // A fresh data directory has no cashier names, so the list starts empty.
        QCOMPARE(w.cbCashier->count(), 0);
        QVERIFY(ADOHelper::exec(u"insert into tb_Cashier(Name) values ('赵出纳')"_s));
        // The refresh icon is found by its object name; clicking it reloads the list, which then
        // holds the new name.
        QTest::mouseClick(w.findChild<QWidget *>(u"imgRefreshCashier"_s), Qt::LeftButton);
        QCOMPARE(w.cbCashier->currentText(), u"赵出纳"_s);
    }

private:
    std::unique_ptr<TempDataDir> m_data;
    std::unique_ptr<RecordingSink> m_sink;
};

// ---- The computations ----

class TestStatResults : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Each test gets the fixture in its own data directory, so nothing one test runs reaches
        // the next.
        m_data = std::make_unique<TempDataDir>();
        QVERIFY(m_data->isValid());
        m_sink = std::make_unique<RecordingSink>();
        insertFixture();
    }
    void cleanup()
    {
        m_sink.reset();
        m_data.reset();
    }

    // The receipts listed for a set of conditions, oldest first, then the totals row.
    void receiptSelection_data()
    {
        QTest::addColumn<ConditionSet>("setting");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("total");
        // 180 + 300 + 60 = 540, the void receipt of the last day left out.
        QTest::newRow("May: both day edges in, the seconds beside them out")
            << May << QStringList{u"QH160501001"_s, u"QH_0515"_s, u"QH160531001"_s} << u"540.00"_s;
        QTest::newRow("one day") << ConditionSet{{{QDate(2016, 5, 31), QDate(2016, 5, 31)}}, {}, {}, {}}
                                 << QStringList{u"QH160531001"_s} << u"60.00"_s;
        // The five receipts in force: 100 + 180 + 300 + 60 + 60 = 700.
        QTest::newRow("nothing ticked: every receipt")
            << ConditionSet{}
            << QStringList{u"QH160430001"_s, u"QH160501001"_s, u"QH_0515"_s, u"QH160531001"_s, u"QH160601001"_s}
            << u"700.00"_s;
        // h_ matches a literal underscore, with letters matched regardless of case: only QH_0515,
        // not every number with an H followed by any character.
        QTest::newRow("number part, '_' only itself")
            << ConditionSet{{}, u"h_"_s, {}, {}} << QStringList{u"QH_0515"_s} << u"300.00"_s;
        // % matches only itself, and no number contains it, so nothing is listed.
        QTest::newRow("number part, '%' only itself") << ConditionSet{{}, u"%"_s, {}, {}} << QStringList{} << QString();
        QTest::newRow("number part and date")
            << ConditionSet{May.dates, u"0531"_s, {}, {}} << QStringList{u"QH160531001"_s} << u"60.00"_s;
        // The two cash receipts of May, 180 + 60; the mid-month receipt was paid otherwise.
        QTest::newRow("payment method") << ConditionSet{May.dates, {}, u"现金"_s, {}}
                                        << QStringList{u"QH160501001"_s, u"QH160531001"_s} << u"240.00"_s;
        QTest::newRow("accountant with quote and percent")
            << ConditionSet{{}, {}, {}, u"O'Brien 100%"_s} << QStringList{u"QH_0515"_s} << u"300.00"_s;
        // The student's two receipts in force, 180 + 60; the third is the void one.
        QTest::newRow("student by name") << ConditionSet{{}, {}, {}, {}, u"张三"_s}
                                         << QStringList{u"QH160501001"_s, u"QH160531001"_s} << u"240.00"_s;
        // s02 finds the second student by number regardless of case.
        QTest::newRow("student by number, other letters")
            << ConditionSet{{}, {}, {}, {}, u"s02"_s} << QStringList{u"QH_0515"_s} << u"300.00"_s;
        // Every receipt with a line of that course, at its whole total: 100 + 180 + 60 = 340.
        QTest::newRow("course: receipts with such a line")
            << ConditionSet{{}, {}, {}, {}, {}, u"钢琴"_s}
            << QStringList{u"QH160430001"_s, u"QH160501001"_s, u"QH160531001"_s} << u"340.00"_s;
        // 100% matches the course name that contains it literally.
        QTest::newRow("course, '%' only itself")
            << ConditionSet{{}, {}, {}, {}, {}, u"100%"_s} << QStringList{u"QH_0515"_s} << u"300.00"_s;
        // The conditions combine with and; the one receipt left counts its whole total of 180, not
        // only its textbook line.
        QTest::newRow("student and course and date") << ConditionSet{May.dates, {}, {}, {}, u"张三"_s, u"教材"_s}
                                                     << QStringList{u"QH160501001"_s} << u"180.00"_s;
        // 0531002 is part of the void receipt's number only, so nothing is listed.
        QTest::newRow("the void receipt's number: nothing")
            << ConditionSet{{}, u"0531002"_s, {}, {}} << QStringList{} << QString();
    }
    void receiptSelection()
    {
        QFETCH(ConditionSet, setting);
        QFETCH(QStringList, numbers);
        QFETCH(QString, total);
        TfrmStatReceipt w;
        w.today = [] { return Today; };
        w.show();
        // apply fills the window's condition panel; clickStat runs it and waits until it has
        // ended.
        apply(w.gbCondition, setting);
        clickStat(w.btnStat);

        const QAbstractItemModel *model = w.sgMain->model();
        // No match gives an empty grid, without a totals row.
        if (numbers.isEmpty()) {
            QCOMPARE(model->rowCount(), 0);
            return;
        }
        QStringList expected = numbers;
        expected << u"合计"_s;
        QCOMPARE(columnTexts(model, StatReceiptModel::ColReceiptNO), expected);
        // Running numbers start at 1.
        QCOMPARE(model->index(0, StatReceiptModel::ColIndex).data().toString(), u"1"_s);
        // The last row is the totals row; its total column shows the sum with two decimals.
        QCOMPARE(model->index(model->rowCount() - 1, StatReceiptModel::ColTotal).data().toString(), total);
        // A successful run shows no message.
        QVERIFY(m_sink->messages.isEmpty());
    }

    void receiptRowColumns()
    {
        TfrmStatReceipt w;
        w.show();
        apply(w.gbCondition, ConditionSet{{}, u"QH_0515"_s, {}, {}});
        clickStat(w.btnStat);
        const QAbstractItemModel *m = w.sgMain->model();
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c)
            row << m->index(0, c).data().toString();
        // Nine columns: running number, receipt number, date as stored, payment method,
        // accountant, empty recheck and cashier, total with two decimals, empty remark.
        QCOMPARE(row, (QStringList{u"1"_s,
                                   u"QH_0515"_s,
                                   u"2016-05-15 12:00:00"_s,
                                   u"微信"_s,
                                   u"O'Brien 100%"_s,
                                   {},
                                   {},
                                   u"300.00"_s,
                                   {}}));
    }

    void beginAfterEndIsRefused()
    {
        TfrmStatReceipt w;
        w.show();
        // Begin after end.
        apply(w.gbCondition, ConditionSet{{{QDate(2016, 5, 31), QDate(2016, 5, 1)}}, {}, {}, {}});
        clickStat(w.btnStat);
        // One message, captioned as a hint, and no rows.
        QCOMPARE(m_sink->messages.size(), 1);
        QCOMPARE(m_sink->messages.at(0).caption, u"提示"_s);
        QCOMPARE(w.sgMain->model()->rowCount(), 0);
    }

    // A receipt-number condition that would not be matched as typed is refused with its reason.
    void receiptNOConditionRefused_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("message");
        // NUL and tab are control characters, refused with one sentence.
        QTest::newRow("NUL") << QString(u"QH"_s + QChar(0) + u"0515"_s) << u"收据编号条件中不能含有控制字符。"_s;
        QTest::newRow("tab") << u"QH	0515"_s << u"收据编号条件中不能含有控制字符。"_s;
        // Far beyond the limit; the message names the maximum of 100 characters.
        QTest::newRow("50,000 bytes") << QString(50000, u'%') << u"收据编号条件最多 100 个字符。"_s;
        // Exactly MaxReceiptNOLength characters is accepted: no message, and since no receipt
        // matches, no rows.
        QTest::newRow("the longest is taken") << QString(StatConditions::MaxReceiptNOLength, u'Q') << QString();
    }
    void receiptNOConditionRefused()
    {
        QFETCH(QString, number);
        QFETCH(QString, message);
        TfrmStatReceipt w;
        w.show();
        apply(w.gbCondition, ConditionSet{{}, number, {}, {}});
        clickStat(w.btnStat);
        // Every row ends with an empty grid, refused or not.
        QCOMPARE(w.sgMain->model()->rowCount(), 0);
        if (message.isEmpty()) {
            QVERIFY(m_sink->messages.isEmpty());
            return;
        }
        QCOMPARE(m_sink->messages.size(), 1);
        QCOMPARE(m_sink->messages.at(0).text, message);
    }

    // Clicking a listed receipt shows its lines; the totals row has none.
    void linesOfListedReceipt()
    {
        TfrmStatReceipt w;
        w.show();
        // Waits until the window is on screen, since clicking a cell needs its place in the
        // viewport.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        apply(w.gbCondition, May);
        clickStat(w.btnStat);

        auto clickRow = [&w](int row) {
            // The centre of column 1 of the given row, in viewport coordinates.
            const QRect cell = w.sgMain->visualRect(w.sgMain->model()->index(row, 1));
            QTest::mouseClick(w.sgMain->viewport(), Qt::LeftButton, {}, cell.center());
        };
        clickRow(0);
        // The group title carries the number of lines.
        QCOMPARE(w.grpDetail->title(), u"收据明细 - 明细总数: 3"_s);
        QCOMPARE(w.sgDetail->rowCount(), 3);
        // 10 × 12.50 = 125.00: the quantity without decimals, price and subtotal with two.
        const QStringList first = {u"1"_s,  u"QH160501001"_s, u"钢琴课"_s, u"课时"_s,
                                   u"10"_s, u"12.50"_s,       u"125.00"_s, u"上午"_s};
        for (int c = 0; c < first.size(); ++c)
            QCOMPARE(w.sgDetail->item(0, c)->text(), first.at(c));
        QCOMPARE(w.sgDetail->item(1, 0)->text(), u"2"_s);
        QCOMPARE(w.sgDetail->item(2, 0)->text(), u"3"_s);
        // Column 7 is the line's remark.
        QCOMPARE(w.sgDetail->item(2, 7)->text(), u"补课"_s);

        // The second listed receipt has one line, its name with quote and percent shown as stored.
        clickRow(1);
        QCOMPARE(w.sgDetail->item(0, 2)->text(), u"舞蹈 '芭蕾' 100%"_s);
        QCOMPARE(w.grpDetail->title(), u"收据明细 - 明细总数: 1"_s);

        // The totals row clears the lines.
        clickRow(w.sgMain->model()->rowCount() - 1);  // 合计
        QCOMPARE(w.sgDetail->rowCount(), 0);
        QCOMPARE(w.grpDetail->title(), u"收据明细 - 明细总数: 0"_s);
    }

    // Lines of one course, unit and price are summed; rows by amount, largest first.
    void salesPerCourse_data()
    {
        QTest::addColumn<ConditionSet>("setting");
        QTest::addColumn<QList<QStringList>>("rows");
        // Lines are grouped by course, unit and price: 10 + 2 hours at 12.50 make 150.00 and 4 at
        // 15.00 make 60.00, so one course gives two rows; 300 + 150 + 60 + 30 = 540.
        QTest::newRow("May") << May
                             << QList<QStringList>{
                                    {u"1"_s, u"舞蹈 '芭蕾' 100%"_s, u"月"_s, u"1"_s, u"300.00"_s, u"300.00"_s},
                                    {u"2"_s, u"钢琴课"_s, u"课时"_s, u"12"_s, u"12.50"_s, u"150.00"_s},
                                    {u"3"_s, u"钢琴课"_s, u"课时"_s, u"4"_s, u"15.00"_s, u"60.00"_s},
                                    {u"4"_s, u"教材"_s, u"本"_s, u"1"_s, u"30.00"_s, u"30.00"_s},
                                    {{}, u"合计"_s, {}, {}, {}, u"540.00"_s}};
        // A single day still takes in the receipt on its first second.
        QTest::newRow("June 1st only") << ConditionSet{{{QDate(2016, 6, 1), QDate(2016, 6, 1)}}, {}, {}, {}}
                                       << QList<QStringList>{
                                              {u"1"_s, u"教材"_s, u"本"_s, u"2"_s, u"30.00"_s, u"60.00"_s},
                                              {{}, u"合计"_s, {}, {}, {}, u"60.00"_s}};
        QTest::newRow("accountant with quote and percent")
            << ConditionSet{{}, {}, {}, u"O'Brien 100%"_s}
            << QList<QStringList>{{u"1"_s, u"舞蹈 '芭蕾' 100%"_s, u"月"_s, u"1"_s, u"300.00"_s, u"300.00"_s},
                                  {{}, u"合计"_s, {}, {}, {}, u"300.00"_s}};
        // No match gives an empty grid, not a lone totals row.
        QTest::newRow("no match") << ConditionSet{{}, u"none"_s, {}, {}} << QList<QStringList>{};
        QTest::newRow("the void receipt's number: nothing")
            << ConditionSet{{}, u"0531002"_s, {}, {}} << QList<QStringList>{};
        // a course condition keeps the lines of that course, not every line of their receipts
        QTest::newRow("course in May") << ConditionSet{May.dates, {}, {}, {}, {}, u"钢琴"_s}
                                       << QList<QStringList>{
                                              {u"1"_s, u"钢琴课"_s, u"课时"_s, u"12"_s, u"12.50"_s, u"150.00"_s},
                                              {u"2"_s, u"钢琴课"_s, u"课时"_s, u"4"_s, u"15.00"_s, u"60.00"_s},
                                              {{}, u"合计"_s, {}, {}, {}, u"210.00"_s}};
        // Every line of the student's two receipts in force, the textbook line included: 150 + 60
        // + 30 = 240.
        QTest::newRow("student: every line of their receipts")
            << ConditionSet{{}, {}, {}, {}, u"张三"_s}
            << QList<QStringList>{{u"1"_s, u"钢琴课"_s, u"课时"_s, u"12"_s, u"12.50"_s, u"150.00"_s},
                                  {u"2"_s, u"钢琴课"_s, u"课时"_s, u"4"_s, u"15.00"_s, u"60.00"_s},
                                  {u"3"_s, u"教材"_s, u"本"_s, u"1"_s, u"30.00"_s, u"30.00"_s},
                                  {{}, u"合计"_s, {}, {}, {}, u"240.00"_s}};
    }
    void salesPerCourse()
    {
        QFETCH(ConditionSet, setting);
        QFETCH(QList<QStringList>, rows);
        TfrmStatSale w;
        w.show();
        apply(w.gbCondition, setting);
        clickStat(w.btnStat);
        // Every cell of the sales grid as text, the totals row last.
        const QAbstractItemModel *m = w.sg1->model();
        QList<QStringList> shown;
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < m->columnCount(); ++c)
                row << m->index(r, c).data().toString();
            shown << row;
        }
        QCOMPARE(shown, rows);
    }

private:
    std::unique_ptr<TempDataDir> m_data;
    std::unique_ptr<RecordingSink> m_sink;
};

// ---- Charts and exports ----

class TestStatOutput : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_data = std::make_unique<TempDataDir>();
        QVERIFY(m_data->isValid());
        m_sink = std::make_unique<RecordingSink>();
        insertFixture();
    }
    void cleanup()
    {
        m_sink.reset();
        m_data.reset();
    }

    // Every chart mode plots one value per day of the receipts (the receipt window) or per course
    // (the sales window) in one series "TotalMoney".
    void chartModes_data()
    {
        QTest::addColumn<bool>("sales");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QList<double>>("values");
        // May by day: 180, 300 and 60 on the three days with receipts.
        const QStringList days = {u"05-01"_s, u"05-15"_s, u"05-31"_s};
        const QList<double> dayValues = {180, 300, 60};
        const QStringList courses = {u"舞蹈 '芭蕾' 100%"_s, u"钢琴课"_s, u"教材"_s};
        // By course the two price rows of the one course add up, 150 + 60 = 210.
        const QList<double> courseValues = {300, 210, 30};
        // Five modes times two windows, ten rows.
        for (const QString &style : {u"条型图表"_s, u"饼型图表"_s, u"折线图表"_s, u"区域图表"_s, u"点型图表"_s}) {
            QTest::addRow("receipts, %s", qUtf8Printable(style)) << false << style << days << dayValues;
            QTest::addRow("sales, %s", qUtf8Printable(style)) << true << style << courses << courseValues;
        }
    }
    void chartModes()
    {
        QFETCH(bool, sales);
        QFETCH(QString, style);
        QFETCH(QStringList, categories);
        QFETCH(QList<double>, values);
        // Held through the base class so the same steps drive either window.
        std::unique_ptr<TfrmStatBase> w;
        if (sales)
            w = std::make_unique<TfrmStatSale>();
        else
            w = std::make_unique<TfrmStatReceipt>();
        w->show();
        // conditionPanel gives the panel of either window.
        TStatConditionPanel *panel = w->conditionPanel();
        apply(panel, May);
        clickStat(panel->btnStat);
        // The mode is chosen after the run, so switching shows the result already computed.
        panel->cbShowStyle->setCurrentText(style);

        auto *view = w->findChild<QChartView *>(u"dbcht1"_s);
        QVERIFY(view->isVisible());
        const QList<QAbstractSeries *> series = view->chart()->series();
        QCOMPARE(series.size(), 1);
        QCOMPARE(series.at(0)->name(), u"TotalMoney"_s);

        QStringList shownCategories;
        QList<double> shownValues;
        // Read per kind of series; for bars, set i holds its value at index i.
        if (auto *bars = qobject_cast<QStackedBarSeries *>(series.at(0))) {
            // One set per bar, so that every bar has its own colour.
            for (qsizetype i = 0; i < bars->barSets().size(); ++i) {
                shownCategories << bars->barSets().at(i)->label();
                shownValues << bars->barSets().at(i)->at(i);
            }
        } else if (auto *pie = qobject_cast<QPieSeries *>(series.at(0))) {
            for (const QPieSlice *slice : pie->slices()) {
                // A slice label is the name, two spaces, then the amount; only the name is
                // compared here.
                shownCategories << slice->label().section(u"  "_s, 0, 0);
                shownValues << slice->value();
            }
        } else {
            QXYSeries *xy = qobject_cast<QXYSeries *>(series.at(0));
            // An area series is read through its upper line.
            if (auto *area = qobject_cast<QAreaSeries *>(series.at(0)))
                xy = area->upperSeries();
            QVERIFY(xy);
            for (const QPointF &p : xy->points())
                shownValues << p.y();
            shownCategories = categories;  // the category axis is checked through the bars and slices
        }
        QCOMPARE(shownCategories, categories);
        QCOMPARE(shownValues, values);
        // Each mode must give its own kind of series; the line mode is checked through its points
        // only.
        QVERIFY(style != u"条型图表"_s || qobject_cast<QStackedBarSeries *>(series.at(0)));
        QVERIFY(style != u"饼型图表"_s || qobject_cast<QPieSeries *>(series.at(0)));
        QVERIFY(style != u"点型图表"_s || qobject_cast<QScatterSeries *>(series.at(0)));
        QVERIFY(style != u"区域图表"_s || qobject_cast<QAreaSeries *>(series.at(0)));
    }

    void exports_data()
    {
        QTest::addColumn<bool>("sales");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("suffix");
        // Three buttons for each of the two windows, six rows.
        for (const bool sales : {false, true}) {
            const char *window = sales ? "sales" : "receipts";
            QTest::addRow("%s, Excel", window) << sales << u"btnExportExcel"_s << u"xlsx"_s;
            QTest::addRow("%s, Word", window) << sales << u"btnExportDoc"_s << u"docx"_s;
            QTest::addRow("%s, Html", window) << sales << u"btnExportHtml"_s << u"html"_s;
        }
    }
    void exports()
    {
        QFETCH(bool, sales);
        QFETCH(QString, button);
        QFETCH(QString, suffix);
        std::unique_ptr<TfrmStatBase> w;
        if (sales)
            w = std::make_unique<TfrmStatSale>();
        else
            w = std::make_unique<TfrmStatReceipt>();
        // A fixed day, so the proposed file name is known.
        w->today = [] { return QDate(2016, 5, 1); };
        QTemporaryDir out;
        const QString path = out.filePath(u"导出."_s + suffix);
        QString proposed;
        // Filled in by the chooser with the format the pressed button asked for.
        GridExport::Format format{};
        // Stands in for the file dialog: it records the proposed name and format and returns a
        // path in a temporary directory.
        w->chooseExportFile = [&](const QString &name, GridExport::Format f) {
            proposed = name;
            format = f;
            return path;
        };
        w->show();
        apply(w->conditionPanel(), May);
        clickStat(w->conditionPanel()->btnStat);
        QTest::mouseClick(w->findChild<QPushButton *>(button), Qt::LeftButton);

        // The proposed name is the window's caption followed by the day of the statistics in
        // brackets.
        QCOMPARE(proposed, (sales ? u"销量统计"_s : u"收据统计"_s) + u"(统计时间2016年05月01日)"_s);
        // The format handed to the chooser maps to the suffix of the pressed button.
        QCOMPARE(GridExport::DefaultSuffix(format), suffix);
        // Exactly one message, announcing success.
        QCOMPARE(m_sink->messages.size(), 1);
        QCOMPARE(m_sink->messages.at(0).caption, u"完成"_s);
        QCOMPARE(m_sink->messages.at(0).text, u"导出成功！"_s);

        // Header, every row and the totals row, as the grid shows them.
        const QStringList header = sales ? StatSaleModel::defaultHeaders() : StatReceiptModel::defaultHeaders();
        // The first row's key: the largest course for sales, the oldest receipt in range for
        // receipts.
        const QString firstRowKey = sales ? u"舞蹈 '芭蕾' 100%"_s : u"QH160501001"_s;
        const QString lastAmount = u"540.00"_s;
        if (suffix == u"xlsx") {
            // The workbook and the document are zip packages; their parts are read with zipEntry.
            QVERIFY(!zipEntry(path, "[Content_Types].xml").isEmpty());
            QVERIFY(!zipEntry(path, "xl/workbook.xml").isEmpty());
            // Strings are written inline or shared, as the writer chooses.
            const QByteArray sheet = zipEntry(path, "xl/worksheets/sheet1.xml");
            // Texts from both places, so either way of storing strings passes.
            const QStringList strings =
                xmlTexts(sheet, u"t"_s) + xmlTexts(zipEntry(path, "xl/sharedStrings.xml"), u"si"_s);
            for (const QString &h : header)
                QVERIFY2(strings.contains(h), qPrintable(h));
            QVERIFY(strings.contains(firstRowKey));
            QVERIFY(strings.contains(u"合计"_s));
            // Amounts are number cells, so the workbook can sum them.
            QVERIFY(xmlTexts(sheet, u"v"_s).contains(u"540"_s));
        } else if (suffix == u"docx") {
            QVERIFY(!zipEntry(path, "[Content_Types].xml").isEmpty());
            QVERIFY(!zipEntry(path, "_rels/.rels").isEmpty());
            // Each table cell's text in document order: the header first, the totals row last.
            const QStringList cells = xmlTexts(zipEntry(path, "word/document.xml"), u"tc"_s);
            QCOMPARE(cells.mid(0, header.size()), header);
            QVERIFY(cells.contains(firstRowKey));
            QCOMPARE(cells.constLast(), sales ? lastAmount : QString());  // the remark column ends the receipt grid
            QVERIFY(cells.contains(lastAmount));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString html = QString::fromUtf8(file.readAll());
            for (const QString &h : header)
                QVERIFY(html.contains(u'>' + h + u"</th>"_s));
            QVERIFY(html.contains(u'>' + firstRowKey + u"</td>"_s));
            QVERIFY(html.contains(u">合计</td>"_s));
            QVERIFY(html.contains(u"<td align=\"right\">"_s + lastAmount + u"</td>"_s));
            // The receipt remark with angle brackets must come out escaped in the HTML.
            if (!sales)
                QVERIFY(html.contains(u">首次&lt;报名&gt;</td>"_s));
        }
    }

    // An empty path from the chooser means cancelled: nothing is written and no message is shown,
    // even without a run first.
    void cancelledExportWritesNothing()
    {
        TfrmStatReceipt w;
        bool asked = false;
        w.chooseExportFile = [&](const QString &, GridExport::Format) {
            asked = true;
            return QString();
        };
        w.show();
        QTest::mouseClick(w.btnExportHtml, Qt::LeftButton);
        QVERIFY(asked);
        QVERIFY(m_sink->messages.isEmpty());
    }

    // The file name starts with the caption as the language file shows it.
    void translatedCaptionNamesTheExport()
    {
        // A language file with two translations, applied to the window before it is shown.
        IniFile language;
        QVERIFY(language.setValue(u"Translations"_s, u"销量统计"_s, u"Sales"_s));
        QVERIFY(language.setValue(u"Translations"_s, u"金额"_s, u"Amount"_s));
        TfrmStatSale w;
        LanguageHelper::TranslateForm(&w, language);
        w.today = [] { return QDate(2016, 5, 1); };
        QTemporaryDir out;
        QString proposed;
        w.chooseExportFile = [&](const QString &name, GridExport::Format) {
            proposed = name;
            return out.filePath(u"s.html"_s);
        };
        w.show();
        QTest::mouseClick(w.btnExportHtml, Qt::LeftButton);
        // Only the caption part of the name is translated; the date part stays as written.
        QCOMPARE(proposed, u"Sales(统计时间2016年05月01日)"_s);
        QFile file(out.filePath(u"s.html"_s));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The translated column header appears in the exported table.
        QVERIFY(QString::fromUtf8(file.readAll()).contains(u">Amount</th>"_s));
    }

    // The workbook opens as a reader expects: the header row bold and frozen, amounts as numbers
    // with two decimals, the totals row bold, columns as wide as their texts. The document's
    // columns follow the texts too, whatever width the grid shows, and its amounts stand right.
    void filesLookRightWhenOpened()
    {
        TfrmStatReceipt w;
        QTemporaryDir out;
        QString path;
        w.chooseExportFile = [&](const QString &, GridExport::Format) { return path; };
        w.show();
        apply(w.gbCondition, May);
        clickStat(w.btnStat);
        // The receipt-number column is narrowed to 10 pixels on screen, to show the exports do not
        // take their widths from the grid.
        w.sgMain->setColumnWidth(StatReceiptModel::ColReceiptNO, 10);

        // path is captured by reference, so setting it before each click picks the file the next
        // export writes.
        path = out.filePath(u"r.xlsx"_s);
        QTest::mouseClick(w.btnExportExcel, Qt::LeftButton);
        const Workbook book = readWorkbook(path);
        QVERIFY(book.frozenBelowHeader);
        // Column H is the total, the eighth column; row 1 is the header, rows 2 to 4 the three May
        // receipts, row 5 the totals.
        QVERIFY(book.bold(u"H1"_s));
        QVERIFY(!book.bold(u"H2"_s));
        for (const QString &cell : {u"H2"_s, u"H3"_s, u"H4"_s, u"H5"_s})
            QVERIFY2(book.money(cell), qPrintable(cell));
        // The first receipt's total is the number 180 in the cell; the two decimals come from its
        // style.
        QCOMPARE(book.cells.value(u"H2"_s).value, u"180"_s);
        QVERIFY(!book.money(u"A2"_s));  // the running number is a plain number
        // The totals row: caption and sum in bold.
        QCOMPARE(book.cells.value(u"B5"_s).value, u"合计"_s);
        QVERIFY(book.bold(u"B5"_s) && book.bold(u"H5"_s));
        QCOMPARE(book.cells.value(u"H5"_s).value, u"540"_s);
        // "2016-05-01 00:00:00" needs more room than "序号" or "1".
        QVERIFY(book.columnWidths.value(3) > book.columnWidths.value(1) + 5);
        // Column 2, the receipt number, is at least 11 wide.
        QVERIFY(book.columnWidths.value(2) >= 11);

        path = out.filePath(u"r.docx"_s);
        QTest::mouseClick(w.btnExportDoc, Qt::LeftButton);
        const QByteArray document = zipEntry(path, "word/document.xml");
        // Widths of the table's grid columns, in the document's own units.
        QList<int> grid;
        QHash<QString, QString> justified;  // cell text -> its paragraph's alignment
        QXmlStreamReader reader(document);
        // jc holds the alignment met last; a paragraph's alignment comes before its text in the
        // XML, so each text is paired with its own paragraph's.
        QString jc;
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (reader.name() == u"gridCol")
                grid << reader.attributes().value(u"w:w"_s).toInt();
            else if (reader.name() == u"jc")
                jc = reader.attributes().value(u"w:val"_s).toString();
            else if (reader.name() == u"t")
                justified.insert(reader.readElementText(), jc);
        }
        QCOMPARE(grid.size(), StatReceiptModel::ColumnCount);
        QVERIFY(grid.at(StatReceiptModel::ColReceiptNO) >= 11 * 100);  // not the 10 pixels on screen
        QVERIFY(grid.at(StatReceiptModel::ColReceiptNO) > grid.at(StatReceiptModel::ColIndex));
        QCOMPARE(justified.value(u"180.00"_s), u"right"_s);
        QCOMPARE(justified.value(u"540.00"_s), u"right"_s);
    }

    // Word and HTML carry the chart of the result above the table; the workbook does not.
    void exportsCarryTheChart_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("Word") << u"docx"_s;
        QTest::newRow("Html") << u"html"_s;
    }
    void exportsCarryTheChart()
    {
        QFETCH(QString, suffix);
        TfrmStatSale w;
        QTemporaryDir out;
        const QString path = out.filePath(u"s."_s + suffix);
        w.chooseExportFile = [&](const QString &, GridExport::Format) { return path; };
        w.show();
        apply(w.gbCondition, May);
        clickStat(w.btnStat);
        // One window; the button is chosen by suffix.
        QTest::mouseClick(suffix == u"docx" ? w.btnExportDoc : w.btnExportHtml, Qt::LeftButton);
        QByteArray png;
        if (suffix == u"docx") {
            // The document holds the chart as a media part, named in the relationships and
            // embedded by id rId2.
            png = zipEntry(path, "word/media/chart.png");
            QVERIFY(zipEntry(path, "word/_rels/document.xml.rels").contains("media/chart.png"));
            QVERIFY(zipEntry(path, "word/document.xml").contains("r:embed=\"rId2\""));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray html = file.readAll();
            const QByteArray start = "<img src=\"data:image/png;base64,";
            const qsizetype at = html.indexOf(start);
            // The picture is inlined as base64 PNG data and must come before the table.
            QVERIFY(at > 0 && at < html.indexOf("<table>"));
            // Decoded from just after the prefix up to the closing quote.
            png = QByteArray::fromBase64(
                html.mid(at + start.size(), html.indexOf('"', at + start.size()) - at - start.size()));
        }
        const QImage image = QImage::fromData(png, "PNG");
        // The picture has ExportChartSize, whatever size the window shows.
        QCOMPARE(image.size(), TfrmStatBase::ExportChartSize);
    }

    // A run refused for its dates leaves neither figures nor a chart of the conditions before.
    void refusedRunClearsTheResult()
    {
        TfrmStatReceipt w;
        w.show();
        apply(w.gbCondition, May);
        clickStat(w.btnStat);
        w.cbShowStyle->setCurrentText(u"条型图表"_s);
        auto *bars = qobject_cast<QStackedBarSeries *>(w.dbcht1->chart()->series().value(0));
        // Three bars, one per day with receipts.
        QVERIFY(bars && bars->count() == 3);
        // Selects and clicks the first receipt so its lines are shown; the refused run must clear
        // those too.
        w.sgMain->setCurrentIndex(w.sgMain->model()->index(0, 1));
        QTest::mouseClick(w.sgMain->viewport(), Qt::LeftButton, {},
                          w.sgMain->visualRect(w.sgMain->currentIndex()).center());

        // Begin after end, so this run is refused with a message.
        apply(w.gbCondition, ConditionSet{{{QDate(2016, 5, 31), QDate(2016, 5, 1)}}, {}, {}, {}});
        clickStat(w.btnStat);
        QCOMPARE(m_sink->messages.size(), 1);
        QCOMPARE(w.sgMain->model()->rowCount(), 0);
        QCOMPARE(w.sgDetail->rowCount(), 0);
        // Read again after the refused run: still a bar series, with no sets.
        bars = qobject_cast<QStackedBarSeries *>(w.dbcht1->chart()->series().value(0));
        QVERIFY(bars && bars->count() == 0);
    }

    // More than twelve categories: the eleven largest in their order, then "其他" with the rest.
    void largestCategoriesKept_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<double>>("kept");
        QList<double> twelve;
        QStringList twelveLabels;
        for (int i = 1; i <= 12; ++i) {
            twelve << i;
            twelveLabels << u"c%1"_s.arg(i);
        }
        // Twelve categories: every one stays, in its order.
        QTest::newRow("twelve stay") << twelve << twelveLabels << twelve;
        // Thirteen: the two smallest (c2 and c13) go into "其他".
        QList<double> thirteen = {5, 1, 4, 4, 6, 7, 8, 9, 10, 11, 12, 13, 2};
        // The eleven largest in their given order, then the rest as one slice: 1 + 2 = 3.
        QTest::newRow("thirteen") << thirteen << QStringList{u"c1"_s, u"c3"_s, u"c4"_s,  u"c5"_s,  u"c6"_s,  u"c7"_s,
                                                             u"c8"_s, u"c9"_s, u"c10"_s, u"c11"_s, u"c12"_s, u"其他"_s}
                                  << QList<double>{5, 4, 4, 6, 7, 8, 9, 10, 11, 12, 13, 3};
    }
    void largestCategoriesKept()
    {
        QFETCH(QList<double>, values);
        QFETCH(QStringList, labels);
        QFETCH(QList<double>, kept);
        // Labels c1, c2, … in input order.
        StatChartData data;
        for (qsizetype i = 0; i < values.size(); ++i)
            data.append({u"c%1"_s.arg(i + 1), values.at(i)});
        // A pie shows what KeepLargest keeps, the rest in grey.
        QChartView view;
        // Drawn as a pie straight into a bare view, without a window.
        StatChart::Show(&view, StatConditions::PieChart, data);
        auto *pie = qobject_cast<QPieSeries *>(view.chart()->series().value(0));
        QVERIFY(pie);
        QStringList shownLabels;
        QList<double> shownValues;
        for (const QPieSlice *slice : pie->slices()) {
            shownLabels << slice->label().section(u"  "_s, 0, 0);
            shownValues << slice->value();
        }
        QCOMPARE(shownLabels, labels);
        QCOMPARE(shownValues, kept);
        // Amounts in the slices' labels are money texts.
        QCOMPARE(pie->slices().constLast()->label().section(u"  "_s, 1), GlobalHelper::MoneyText(kept.constLast()));
    }

    // Every day's name is whole or left out: those written overlap none, at least one in four
    // days is named, and the chart saved from its menu is the picture shown.
    void dayNamesReadable()
    {
        StatChartData data;
        // MaxChartDays consecutive days, values rising by one, so every day has a bar.
        for (int d = 0; d < StatReceiptModel::MaxChartDays; ++d)
            data.append({QDate(2016, 3, 1).addDays(d).toString(u"MM-dd"_s), 100.0 + d});
        QChartView view;
        // A fixed view size, so the room for day names is known.
        view.resize(700, 360);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        StatChart::Show(&view, StatConditions::BarChart, data);
        // Lets the chart lay out its axis labels before they are read.
        QCoreApplication::processEvents();
        QStringList names;
        for (const StatChartPoint &p : data)
            names << p.label;
        QList<QRectF> shown;
        // Only visible text items whose text is a day name count; a hidden one is a name left out.
        for (QGraphicsItem *item : view.chart()->childItems()) {
            auto *text = dynamic_cast<QGraphicsSimpleTextItem *>(item);
            if (!text || !names.contains(text->text()) || !text->isVisible())
                continue;
            const QRectF box = text->sceneBoundingRect();
            // Each shown name lies wholly inside the chart and overlaps no name before it.
            QVERIFY(view.chart()->rect().contains(box));
            for (const QRectF &other : std::as_const(shown))
                QVERIFY(!other.intersects(box));
            shown << box;
        }
        // At least one name per four days.
        QVERIFY(shown.size() >= StatReceiptModel::MaxChartDays / 4);
    }

    void chartSavedAsPicture()
    {
        TfrmStatSale w;
        QTemporaryDir out;
        QString proposed;
        w.today = [] { return QDate(2016, 5, 1); };
        // The chooser records the proposed name and returns a file in the temporary directory.
        w.chooseChartFile = [&](const QString &name) {
            proposed = name;
            return out.filePath(u"chart.png"_s);
        };
        w.show();
        apply(w.gbCondition, May);
        clickStat(w.btnStat);
        w.cbShowStyle->setCurrentText(u"饼型图表"_s);
        // The save action is a child of the chart view and listed among its actions.
        auto *save = w.dbcht1->findChild<QAction *>(u"actSaveChart"_s);
        QVERIFY(save && w.dbcht1->actions().contains(save));
        save->trigger();
        QCOMPARE(proposed, u"销量统计(统计时间2016年05月01日).png"_s);
        QCOMPARE(m_sink->messages.size(), 1);
        QCOMPARE(m_sink->messages.at(0).caption, u"完成"_s);
        // The saved picture has the size of the chart view as shown.
        QCOMPARE(QImage(out.filePath(u"chart.png"_s)).size(), w.dbcht1->size());
    }

private:
    std::unique_ptr<TempDataDir> m_data;
    std::unique_ptr<RecordingSink> m_sink;
};

// ---- The summaries against a plain computation ----

namespace {

using StatConditions::Conditions;

// Conditions with only the date range ticked.
Conditions dated(const QDate &from, const QDate &to)
{
    Conditions c;
    c.byDate = true;
    c.from = from;
    c.to = to;
    return c;
}

// One sales row as compared: course and unit without regard to case (the database groups them
// so and may show either spelling), the figures as shown.
QString saleText(const QString &major, const QString &unit, double price, double num, double amount)
{
    // Case-folded names, money text for price and amount and the model's own text for the
    // quantity, joined, so two rows compare equal exactly when they show the same.
    return QStringList{major.toCaseFolded(), unit.toCaseFolded(), GlobalHelper::MoneyText(price),
                       StatSaleModel::QuantityText(num), GlobalHelper::MoneyText(amount)}
        .join(u" | "_s);
}

// The sales computed straight from lines joined to receipts, under the same filter the models use,
// with the receipt alias m.
QStringList plainSales(const Conditions &c)
{
    // ReceiptFilter gives a where clause and its bound values for that alias.
    const StatConditions::Filter f = StatConditions::ReceiptFilter(c, u"m"_s);
    QSqlQuery q;
    QStringList rows;
    // Groups under the absolute price, and a line with a negative price counts its quantity
    // negatively, so a line of 2 at -10 takes 2 off the course's row at 10. Rows are ordered by
    // amount rounded to cents, largest first, then by course, unit and price, so equal amounts
    // keep a fixed order.
    if (!ADOHelper::select(
            q,
            u"select d.Major, d.ProductUnit, abs(d.Price),"
            " total(case when d.Price < 0 then -d.Num else d.Num end), total(d.SubTotal) from tb_ReceiptDetail d"
            " join tb_ReceiptMain m on m.ReceiptNO = d.ReceiptNO"_s
                + f.where
                + u" group by d.Major, d.ProductUnit, abs(d.Price)"
                  " order by round(total(d.SubTotal), 2) desc, d.Major, d.ProductUnit, abs(d.Price)"_s,
            f.values))
        return {u"<query failed>"_s};
    while (q.next())
        rows << saleText(q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble(),
                         q.value(4).toDouble());
    return rows;
}

// The model's rows in its own order, in the same text form.
QStringList modelSales(const Conditions &c)
{
    StatSaleModel model;
    model.run(c);
    QStringList rows;
    for (const StatSaleModel::Row &r : model.rows())
        rows << saleText(r.major, r.productUnit, r.price, r.num, r.subTotal);
    return rows;
}

// The receipt statistics as compared: the numbers in list order, the total, the chart.
QStringList plainReceipts(const Conditions &c)
{
    // The receipts in force under the same filter, with the total and the chart points the model
    // should give.
    const StatConditions::Filter f = StatConditions::ReceiptFilter(c, u"m"_s);
    // Ordered by the date as stored, then by number.
    QStringList out = textColumn(
        u"select m.ReceiptNO from tb_ReceiptMain m"_s + f.where + u" order by m.ReceiptDate, m.ReceiptNO"_s, f.values);
    // No receipt means no total and no chart, as the model gives.
    if (out.isEmpty())
        return out;
    out << GlobalHelper::MoneyText(
        textColumn(u"select total(m.Total) from tb_ReceiptMain m"_s + f.where, f.values).value(0).toDouble());
    // length 10 takes yyyy-MM-dd from the stored date, one point per day; length 7 takes yyyy-MM,
    // one point per month.
    auto chart = [&](int length) {
        QStringList points;
        QSqlQuery q;
        if (ADOHelper::select(
                q,
                u"select substr(m.ReceiptDate, 1, %1) as p, total(m.Total) from tb_ReceiptMain m"_s.arg(length)
                    + f.where + u" group by p order by p"_s,
                f.values))
            while (q.next())
                points << q.value(0).toString() + u'=' + GlobalHelper::MoneyText(q.value(1).toDouble());
        return points;
    };
    // Weeks from Monday, each named by its first and last day, the first and the last cut at the
    // days with receipts; empty when there are too many or a day is in another form.
    auto weeks = [&] {
        QStringList points;
        QSqlQuery q;
        // Each day is moved forward to its Sunday (a Sunday stays) and back six days, giving the
        // Monday that opens its week; a date that does not start with a valid day gives null.
        if (!ADOHelper::select(q,
                               u"select date(substr(m.ReceiptDate, 1, 10), 'weekday 0', '-6 days') as w, total(m.Total)"
                               " from tb_ReceiptMain m"_s
                                   + f.where + u" group by w order by w"_s,
                               f.values))
            return points;
        QList<QPair<QDate, double>> perWeek;
        while (q.next()) {
            // One unreadable date abandons the weeks, and the caller falls back to months.
            if (q.value(0).isNull())
                return QStringList();
            perWeek.append({QDate::fromString(q.value(0).toString(), u"yyyy-MM-dd"_s), q.value(1).toDouble()});
        }
        // More weeks than MaxChartWeeks also falls back to months.
        if (perWeek.size() > StatReceiptModel::MaxChartWeeks)
            return points;
        // First and last day with receipts; the filter's values are bound twice, once for each
        // select.
        const QStringList ends =
            textColumn(u"select min(substr(m.ReceiptDate, 1, 10)) from tb_ReceiptMain m"_s + f.where
                           + u" union all select max(substr(m.ReceiptDate, 1, 10)) from tb_ReceiptMain m"_s + f.where,
                       f.values + f.values);
        const QDate first = QDate::fromString(ends.value(0), u"yyyy-MM-dd"_s);
        const QDate last = QDate::fromString(ends.value(1), u"yyyy-MM-dd"_s);
        // Labels carry the year only when the range crosses a year.
        const QString format = first.year() == last.year() ? u"MM-dd"_s : u"yyyy-MM-dd"_s;
        for (qsizetype i = 0; i < perWeek.size(); ++i) {
            // The first week starts at the first receipt day and the last ends at the last one,
            // not at Monday or Sunday. Example: receipts from a Wednesday to the Friday of the
            // next week give Wednesday～Sunday and Monday～Friday.
            const QDate from = i == 0 ? first : perWeek.at(i).first;
            const QDate to = i == perWeek.size() - 1 ? last : perWeek.at(i).first.addDays(6);
            points << from.toString(format) + u"～"_s + to.toString(format) + u'='
                          + GlobalHelper::MoneyText(perWeek.at(i).second);
        }
        return points;
    };
    QStringList points = chart(10);
    // Days while they fit into MaxChartDays, else weeks, else months.
    if (points.size() > StatReceiptModel::MaxChartDays) {
        points = weeks();
        if (points.isEmpty())
            points = chart(7);
    }
    // Drops the year from day labels when every point shares it: "2016-05-01=180.00" becomes
    // "05-01=180.00". Requiring '=' at position 10 keeps month and week labels as they are.
    const QString year = points.value(0).left(5);
    if (points.value(0).indexOf(u'=') == 10
        && std::all_of(points.cbegin(), points.cend(), [&](const QString &p) { return p.startsWith(year); }))
        for (QString &p : points)
            p = p.mid(5);
    return out + points;
}

// The model's receipt numbers, total and chart points in the same text form.
QStringList modelReceipts(const Conditions &c)
{
    StatReceiptModel model;
    // Runs on the calling thread.
    model.run(c);
    QStringList out;
    for (int row = 0; row < model.receiptCount(); ++row)
        out << model.receiptNO(row);
    if (out.isEmpty())
        return out;
    out << GlobalHelper::MoneyText(model.grandTotal());
    for (const StatChartPoint &p : model.chartData())
        out << p.label + u'=' + GlobalHelper::MoneyText(p.value);
    return out;
}

// The rows of both summaries, as the triggers left them or as a rebuild makes them.
QStringList summaryRows()
{
    // The four name lists, lowercased, joined into one key.
    const QString lists =
        u"lower(PayType) || ' ' || lower(Accountant) || ' ' || lower(Recheck) || ' ' || lower(Cashier)"_s;
    // Day summary rows that count receipts, ordered so the comparison does not depend on storage
    // order; totals to two decimals.
    QStringList rows =
        textColumn(u"select Odd || ' ' || Day || ' ' || %1 || ' ' || Receipts || ' ' || printf('%.2f', Total)"
                   " from tb_StatReceiptDay where Receipts > 0 order by Odd, Day, %1"_s.arg(lists));
    // Month sales rows that count lines, quantities to four decimals and amounts to two.
    rows << textColumn(
        u"select Month || ' ' || lower(Major) || ' ' || lower(ProductUnit) || ' ' || Price || ' ' || Nulls"
        " || ' ' || printf('%.4f', Num) || ' ' || printf('%.2f', SubTotal) || ' ' || Lines"
        " from tb_StatSaleMonth where Lines > 0 order by Month, lower(Major), lower(ProductUnit), Price, Nulls"_s);
    return rows;
}

void exec(const QString &sql, const QVariantList &values = {})
{
    // A failure reports the error and the statement; as in any helper, the QVERIFY returns from
    // the helper only and the test goes on, marked failed.
    const ADOHelper::Result r = ADOHelper::exec(sql, values);
    QVERIFY2(r, qPrintable(r.error + u" ["_s + sql + u']'));
}

}  // namespace

// The statistics read summaries kept by the database beside the receipts; whatever wrote the
// receipts, they give what a plain computation over every receipt and line gives.
class TestStatSummaries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Runs once for the class: every test and data row sees the same data, and rows a test
        // adds stay for the tests after it.
        m_data = std::make_unique<TempDataDir>();
        QVERIFY(m_data->isValid());
        m_sink = std::make_unique<RecordingSink>();
        insertFixture();  // lines stored before their receipts

        // Edited through the store: another day, other lines.
        std::optional<Receipt> edited = ReceiptStore::LoadReceipt(u"QH160501001"_s);
        QVERIFY(edited);
        // The edit moves the receipt, drops its last line, lowers the first to 8 hours and adds a
        // piano line: 8 × 12.5 + 30 + 12.5 = 142.5.
        edited->receiptDate = QDateTime(QDate(2016, 5, 20), QTime(9, 30));
        edited->lines.removeLast();
        edited->lines.first().num = 8;
        edited->lines.append(TestSupport::Line(u"P1"_s, u"piano"_s, 1, 12.5, u"课时"_s));
        *edited = TestSupport::Recomputed(*edited);
        QCOMPARE(edited->total, TestSupport::Yuan(142.5));
        QVERIFY(ReceiptStore::ReplaceReceipt(u"QH160501001"_s, *edited));
        QVERIFY(ReceiptStore::DeleteReceipt(u"QH160531001"_s));

        // Changed by plain statements: a receipt moved to another month, a line repriced, a
        // receipt renumbered away from its lines and given a new one, lines without a receipt,
        // lines without course or price, a course spelt in another case.
        exec(u"update tb_ReceiptMain set ReceiptDate = '2016-04-15 10:00:00' where ReceiptNO = 'qh_0515'"_s);
        // The repriced lines keep SubTotal in step with the new price: 2 × 20 = 40.
        exec(u"update tb_ReceiptDetail set Price = 20, SubTotal = 40 where ReceiptNO = 'QH160601001'"_s);
        // Renumbered and given a total that no longer matches the lines left under its old number.
        exec(u"update tb_ReceiptMain set ReceiptNO = 'QH160601002', Total = 7 where ReceiptNO = 'QH160601001'"_s);
        exec(
            u"insert into tb_ReceiptDetail(\"index\", ReceiptNO, Major, ProductUnit, Num, Price, SubTotal) values (1, 'qh160601002', 'PIANO', '课时', 1, 7, 7)"_s);
        exec(
            u"insert into tb_ReceiptDetail(\"index\", ReceiptNO, Major, ProductUnit, Num, Price, SubTotal) values (1, 'NOHEADER', '钢琴课', '课时', 5, 12.5, 62.5)"_s);
        // A cash receipt on the last second of its day, with no lines until the next statement.
        exec(
            u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, PayType, Total) values ('QH160510009', '2016-05-10 23:59:59', '现金', 3)"_s);
        // One line with neither course nor price, one with an empty course name.
        exec(
            u"insert into tb_ReceiptDetail(\"index\", ReceiptNO, Major, ProductUnit, Num, Price, SubTotal) values (1, 'QH160510009', null, '本', 1, null, 1), (2, 'QH160510009', '', '本', 2, 1, 2)"_s);
        // A hundred and thirty days of one receipt each: a long range charts weeks or months and
        // lists more than a page.
        QVERIFY(ADOHelper::transaction([] {
            ADOHelper::Result r;
            for (int i = 0; i < 130; ++i) {
                // Numbers QH150000 to QH150129, one receipt per day from the start day.
                const QString number = u"QH15%1"_s.arg(i, 4, 10, QLatin1Char('0'));
                r = ADOHelper::exec(
                    u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, PayType, Total) values (?, ?, ?, ?)"_s,
                    {number, QDate(2015, 11, 1).addDays(i).toString(u"yyyy-MM-dd 08:00:00"_s),
                     i % 2 ? u"微信"_s : u"现金"_s, 10.1 * (i % 7)});
                if (r)
                    r = ADOHelper::exec(
                        u"insert into tb_ReceiptDetail(\"index\", ReceiptNO, Major, ProductUnit, Num, Price, SubTotal)"
                        " values (1, ?, ?, '课时', ?, 10.1, ?)"_s,
                        {number, i % 3 ? u"钢琴课"_s : u"Piano"_s, i % 7, 10.1 * (i % 7)});
                if (!r)
                    break;
            }
            return r;
        }));
    }
    void cleanupTestCase()
    {
        m_sink.reset();
        m_data.reset();
    }

    void summariesEqualARebuild()
    {
        // More than ten rows, so the comparison is not between two empty lists.
        const QStringList kept = summaryRows();
        QVERIFY(kept.size() > 10);
        QSqlDatabase db = ADOHelper::database();
        // The rebuild recomputes both summaries from receipts and lines; the rows the database
        // kept must equal it.
        QVERIFY(Schema::rebuildStatSummaries(db));
        QCOMPARE(kept, summaryRows());
    }

    void sameAsPlainComputation_data()
    {
        QTest::addColumn<Conditions>("conditions");
        QTest::newRow("nothing ticked") << Conditions{};
        QTest::newRow("a whole month") << dated(QDate(2016, 5, 1), QDate(2016, 5, 31));
        QTest::newRow("parts of three months") << dated(QDate(2016, 4, 15), QDate(2016, 6, 1));
        QTest::newRow("inside one month") << dated(QDate(2016, 5, 10), QDate(2016, 5, 20));
        QTest::newRow("one day") << dated(QDate(2016, 5, 10), QDate(2016, 5, 10));
        QTest::newRow("two years") << dated(QDate(2015, 1, 1), QDate(2016, 12, 31));
        QTest::newRow("weeks across a new year") << dated(QDate(2015, 11, 4), QDate(2016, 2, 20));
        QTest::newRow("weeks of one year") << dated(QDate(2016, 1, 1), QDate(2016, 3, 9));
        QTest::newRow("no receipt in range") << dated(QDate(2010, 1, 1), QDate(2010, 3, 1));
        Conditions pay;
        pay.payType = u"现金"_s;
        QTest::newRow("payment method") << pay;
        Conditions number = dated(QDate(2015, 1, 1), QDate(2016, 12, 31));
        number.receiptNO = u"1606"_s;
        QTest::newRow("number part and dates") << number;
        Conditions payInRange = dated(QDate(2015, 11, 4), QDate(2016, 5, 20));
        payInRange.payType = u"微信"_s;
        QTest::newRow("payment method, parts of months") << payInRange;
        Conditions accountant = dated(QDate(2016, 4, 1), QDate(2016, 5, 31));
        // Lowercase, with quote and percent, to match the accountant regardless of case and with
        // the percent sign literal.
        accountant.accountant = u"o'brien 100%"_s;
        QTest::newRow("accountant in other letters, two months") << accountant;
        Conditions everyList = dated(QDate(2016, 5, 1), QDate(2016, 5, 31));
        everyList.payType = u"现金"_s;
        everyList.accountant = u"王会计"_s;
        // A recheck name nobody has: both sides give an empty list.
        everyList.recheck = u"nobody"_s;
        QTest::newRow("a list nobody is on") << everyList;
    }
    void sameAsPlainComputation()
    {
        QFETCH(Conditions, conditions);
        // Sales first, then receipts, each model against its plain computation.
        QCOMPARE(modelSales(conditions), plainSales(conditions));
        QCOMPARE(modelReceipts(conditions), plainReceipts(conditions));
        QVERIFY(m_sink->messages.isEmpty());
    }

    // A date stored in another form (no time) is found by a date range only as the plain
    // comparison finds it.
    void datesInAnotherForm()
    {
        // A date stored without a time, added after the data the other tests compared.
        exec(u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total) values ('OLD1', '2016-05-31', 5)"_s);
        exec(
            u"insert into tb_ReceiptDetail(\"index\", ReceiptNO, Major, ProductUnit, Num, Price, SubTotal) values (1, 'OLD1', '教材', '本', 1, 5, 5)"_s);
        // Unticked, a range ending on that day and a range starting on it.
        for (const Conditions &c : {Conditions{}, dated(QDate(2016, 5, 1), QDate(2016, 5, 31)),
                                    dated(QDate(2016, 5, 31), QDate(2016, 6, 30))}) {
            QCOMPARE(modelSales(c), plainSales(c));
            QCOMPARE(modelReceipts(c), plainReceipts(c));
        }
        // The summaries kept after this insert must still equal a rebuild.
        const QStringList kept = summaryRows();
        QSqlDatabase db = ADOHelper::database();
        QVERIFY(Schema::rebuildStatSummaries(db));
        QCOMPARE(kept, summaryRows());
    }

    // A refund's quantities count against the sales of its course at the price paid: 3 sold,
    // 3 refunded and 2 sold again is 2 sold, however the figures are found.
    void refundQuantitiesCountAgainstSales_data()
    {
        QTest::addColumn<Conditions>("conditions");
        QTest::newRow("nothing ticked") << Conditions{};
        QTest::newRow("the whole month") << dated(QDate(2026, 12, 1), QDate(2026, 12, 31));
        QTest::newRow("days of the month") << dated(QDate(2026, 12, 1), QDate(2026, 12, 3));
        Conditions number;
        number.receiptNO = u"VN"_s;
        QTest::newRow("number part") << number;
    }
    void refundQuantitiesCountAgainstSales()
    {
        QFETCH(Conditions, conditions);
        // The data is created by the first row only and stays for the later rows, as the class's
        // data lives for the whole class.
        if (!ReceiptStore::ReceiptExists(u"VN001"_s)) {
            TestSupport::UseNumbering(u"VN"_s, u"001"_s);
            const ReceiptLine violin = TestSupport::Line(u"V1"_s, u"小提琴课"_s, 3, 150, u"课时"_s);
            QVERIFY(ReceiptStore::SaveNewReceipt(TestSupport::MakeReceipt(
                u"VN001"_s, QDateTime(QDate(2026, 12, 1), QTime(10, 0)), u"S01"_s, u"张三"_s, {violin})));
            // A refund of the whole line, its full amount of 450 (3 × 150).
            const auto whole = ReceiptRefund::RefundOfLine(violin, TestSupport::Yuan(450), 1);
            QVERIFY(whole);
            // Saved as receipt VN002 on the following day.
            QVERIFY(ReceiptRefund::SaveRefund(u"VN001"_s, {*whole}, u"退学"_s, u"VN002"_s,
                                              QDateTime(QDate(2026, 12, 2), QTime(9, 0))));
            QVERIFY(ReceiptStore::SaveNewReceipt(
                TestSupport::MakeReceipt(u"VN003"_s, QDateTime(QDate(2026, 12, 3), QTime(10, 0)), u"S02"_s, u"李四"_s,
                                         {TestSupport::Line(u"V1"_s, u"小提琴课"_s, 2, 150, u"课时"_s)})));
        }
        // Only the course's rows remain: one row of 2 hours at 150, amount 300, the first 3 hours
        // having been refunded in full.
        const QStringList violin = modelSales(conditions).filter(u"小提琴课"_s);
        QCOMPARE(violin, QStringList{saleText(u"小提琴课"_s, u"课时"_s, 150, 2, 300)});
        QCOMPARE(modelSales(conditions), plainSales(conditions));
    }

private:
    std::unique_ptr<TempDataDir> m_data;
    std::unique_ptr<RecordingSink> m_sink;
};

// ---- Every condition against the plain join, on both engines ----

namespace {

// The sales as compared with the plain join: the rows as saleText, in the model's order and in
// a fixed order (the plain join's own order of equal amounts differs between the engines).
QStringList sortedSales(const QList<StatSaleModel::Row> &rows)
{
    QStringList out;
    for (const StatSaleModel::Row &r : rows)
        out << saleText(r.major, r.productUnit, r.price, r.num, r.subTotal);
    out.sort();
    return out;
}

QStringList plainJoinSales(const Conditions &c)
{
    // The filter gets the line alias d as well, so a course condition can restrict the lines
    // themselves.
    const StatConditions::Filter f = StatConditions::ReceiptFilter(c, u"m"_s, u"d"_s);
    QSqlQuery q;
    QStringList rows;
    if (!ADOHelper::select(q,
                           u"select d.Major, d.ProductUnit, abs(d.Price),"
                           " coalesce(sum(case when d.Price < 0 then -d.Num else d.Num end), 0),"
                           " coalesce(sum(d.SubTotal), 0) from tb_ReceiptMain m"
                           " join tb_ReceiptDetail d on d.ReceiptNO = m.ReceiptNO"_s
                               + f.where + u" group by d.Major, d.ProductUnit, abs(d.Price)"_s,
                           f.values))
        return {u"<query failed>"_s};
    while (q.next())
        rows << saleText(q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble(),
                         q.value(4).toDouble());
    rows.sort();
    return rows;
}

// The receipts as compared: the numbers in list order, then the sum.
QStringList plainJoinReceipts(const Conditions &c)
{
    const StatConditions::Filter f = StatConditions::ReceiptFilter(c, u"m"_s);
    QStringList out = textColumn(
        u"select m.ReceiptNO from tb_ReceiptMain m"_s + f.where + u" order by m.ReceiptDate, m.ReceiptNO"_s, f.values);
    // The sum is added even when no receipt matches, as 0.00, just as receiptsOf always adds the
    // model's grand total.
    out << GlobalHelper::MoneyText(
        textColumn(u"select coalesce(sum(m.Total), 0) from tb_ReceiptMain m"_s + f.where, f.values)
            .value(0)
            .toDouble());
    return out;
}

QStringList receiptsOf(const StatReceiptModel &model)
{
    QStringList out;
    for (int row = 0; row < model.receiptCount(); ++row)
        out << model.receiptNO(row);
    // Added even for an empty result, to match plainJoinReceipts.
    out << GlobalHelper::MoneyText(model.grandTotal());
    return out;
}

// The chart holds the whole result: its values add up to the total.
QString chartSum(const StatChartData &chart)
{
    double sum = 0;
    for (const StatChartPoint &p : chart)
        sum += p.value;
    return GlobalHelper::MoneyText(sum);
}

Conditions withLists(Conditions c, const QString &payType, const QString &accountant = {}, const QString &recheck = {},
                     const QString &cashier = {})
{
    // Every list is set; lists not given get an empty name.
    c.payType = payType;
    c.accountant = accountant;
    c.recheck = recheck;
    c.cashier = cashier;
    return c;
}

// Runs work as the windows do, on another thread over a connection of its own; false when it
// did not end well.
bool runOnWorker(const StatWorker::Work &work)
{
    StatWorker worker;
    // Spies on finished, whose first argument is whether the work ended well.
    QSignalSpy done(&worker, &StatWorker::finished);
    worker.start(work);
    // Fails when no finished signal arrives within a minute or it reports failure; the signal's
    // arguments are printed as a warning.
    if (!done.wait(60000) || done.constFirst().at(0).toBool() != true) {
        qWarning() << "worker:" << (done.isEmpty() ? QVariantList() : done.constFirst());
        return false;
    }
    return true;
}

}  // namespace

// Receipts of two and a half years saved, edited, voided, refunded and deleted through the store,
// with two payment methods (one spelt in two cases), staff, students and courses: whatever the
// conditions, the statistics (from the summaries, or read a month at a time on the window's thread
// or on a worker thread) give what the plain join of receipts and lines gives.
class TestStatPlainJoin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_data = std::make_unique<TempDataDir>();
        QVERIFY(m_data->isValid());
        m_sink = std::make_unique<RecordingSink>();
        CurrentUserName = u"admin"_s;
        TestSupport::UseNumbering(u"PJ"_s, u"001"_s);
        // p2 spells the piano course in Latin letters, for the course condition matched regardless
        // of case.
        const QList<ReceiptLine> courses = {
            TestSupport::Line(u"P1"_s, u"钢琴课"_s, 2, 100, u"课时"_s),
            TestSupport::Line(u"p2"_s, u"Piano"_s, 1, 80.5, u"课时"_s),
            TestSupport::Line(u"B1"_s, u"教材"_s, 1, 30, u"本"_s),
            TestSupport::Line(u"D1"_s, u"舞蹈 '芭蕾' 100%"_s, 1, 300, u"月"_s),
        };
        // Cash is spelt in two cases, so a payment condition must match both.
        const QString payTypes[] = {u"现金"_s, u"微信"_s, u"Cash"_s, u"cash"_s};
        const QString accountants[] = {u"王会计"_s, u"O'Brien 100%"_s};
        const QString rechecks[] = {u"周复核"_s, u"吴复核"_s};
        const QString cashiers[] = {u"孙出纳"_s, u"钱出纳"_s};
        const std::pair<QString, QString> students[] = {
            {u"S01"_s, u"张三"_s}, {u"S02"_s, u"李四"_s}, {u"s_3"_s, u"Amy 100%"_s}};
        for (int i = 0; i < 40; ++i) {
            QList<ReceiptLine> lines;
            // 1 to 3 lines per receipt, rotating through the four courses.
            for (int l = 0; l <= i % 3; ++l)
                lines << courses.at((i + l) % courses.size());
            const auto &[number, name] = students[i % 3];
            // Numbers PJ000 to PJ039, 23 days apart, so the receipts span about two and a half
            // years, at hours 9 to 18.
            Receipt r = TestSupport::MakeReceipt(u"PJ%1"_s.arg(i, 3, 10, QLatin1Char('0')),
                                                 QDateTime(QDate(2024, 1, 10).addDays(i * 23), QTime(9 + i % 10, 30)),
                                                 number, name, lines);
            r.payType = payTypes[i % 4];
            r.accountant = accountants[i % 2];
            // Recheck changes every second receipt and cashier every third, so the lists combine
            // differently across receipts.
            r.recheck = rechecks[(i / 2) % 2];
            r.cashier = cashiers[(i / 3) % 2];
            QVERIFY(ReceiptStore::SaveNewReceipt(r));
        }
        // edited: another payment method, cashier, day and lines
        std::optional<Receipt> edited = ReceiptStore::LoadReceipt(u"PJ005"_s);
        QVERIFY(edited);
        edited->payType = u"微信"_s;
        edited->cashier = u"钱出纳"_s;
        // Moved to the last second of a month.
        edited->receiptDate = QDateTime(QDate(2024, 6, 30), QTime(23, 59, 59));
        edited->lines.append(TestSupport::Line(u"B1"_s, u"教材"_s, 3, 30, u"本"_s));
        *edited = TestSupport::Recomputed(*edited);
        QVERIFY(ReceiptStore::ReplaceReceipt(u"PJ005"_s, *edited));
        QVERIFY(ReceiptVoid::VoidReceipt(u"PJ007"_s, u"重复录入"_s));
        std::optional<Receipt> refunded = ReceiptStore::LoadReceipt(u"PJ010"_s);
        QVERIFY(refunded);
        // Refunds 10 of the first line's amount.
        const auto refund = ReceiptRefund::RefundOfLine(refunded->lines.first(), TestSupport::Yuan(10), 1);
        QVERIFY(refund);
        // Saved as PJR010.
        QVERIFY(ReceiptRefund::SaveRefund(u"PJ010"_s, {*refund}, u"退学"_s, u"PJR010"_s,
                                          QDateTime(QDate(2024, 10, 1), QTime(10, 0))));
        QVERIFY(ReceiptStore::DeleteReceipt(u"PJ011"_s));
    }
    void cleanupTestCase()
    {
        m_sink.reset();
        m_data.reset();
    }

    void sameAsPlainJoin_data()
    {
        QTest::addColumn<Conditions>("conditions");
        const Conditions all;
        const Conditions day = dated(QDate(2024, 6, 30), QDate(2024, 6, 30));
        const Conditions month = dated(QDate(2024, 6, 1), QDate(2024, 6, 30));
        const Conditions year = dated(QDate(2024, 1, 1), QDate(2024, 12, 31));
        // Both ends fall inside months, so partial months must be read.
        const Conditions cut = dated(QDate(2024, 2, 10), QDate(2025, 3, 20));
        QTest::newRow("all") << all;
        QTest::newRow("a day") << day;
        QTest::newRow("a month") << month;
        QTest::newRow("a year") << year;
        QTest::newRow("months cut at both ends") << cut;
        QTest::newRow("payment method, all years") << withLists(all, u"现金"_s);
        // Uppercase CASH must match both spellings of cash.
        QTest::newRow("payment method in two cases, a year") << withLists(year, u"CASH"_s);
        QTest::newRow("payment method, a day") << withLists(day, u"微信"_s);
        QTest::newRow("payment method, a month") << withLists(month, u"微信"_s);
        QTest::newRow("cashier, cut months") << withLists(cut, {}, {}, {}, u"钱出纳"_s);
        QTest::newRow("accountant with quote and percent") << withLists(all, {}, u"O'Brien 100%"_s);
        QTest::newRow("every list ticked") << withLists(year, u"现金"_s, u"王会计"_s, u"周复核"_s, u"孙出纳"_s);
        // A payment method nobody used: an empty list and a total of 0.00.
        QTest::newRow("a name nobody has") << withLists(all, u"支付宝"_s);
        Conditions student = year;
        student.student = u"张三"_s;
        QTest::newRow("student, a year") << student;
        Conditions studentNO = withLists(all, u"cash"_s);
        // S_3 must match s_3 regardless of case, with the underscore literal.
        studentNO.student = u"S_3"_s;
        QTest::newRow("student number with '_', payment method, all years") << studentNO;
        Conditions course = withLists(all, {}, {}, {}, u"孙出纳"_s);
        course.course = u"piano"_s;
        QTest::newRow("course in other letters, cashier") << course;
        Conditions percent;
        percent.course = u"100%"_s;
        QTest::newRow("course with percent") << percent;
        Conditions number = cut;
        // j01 matches numbers holding J01, such as PJ010, within the cut range.
        number.receiptNO = u"j01"_s;
        QTest::newRow("receipt number part, cut months") << number;
    }
    void sameAsPlainJoin()
    {
        QFETCH(Conditions, conditions);
        const QStringList receipts = plainJoinReceipts(conditions);
        const QStringList sales = plainJoinSales(conditions);

        // on the window's thread
        StatReceiptModel receiptModel;
        QVERIFY(receiptModel.run(conditions) >= 0);
        QCOMPARE(receiptsOf(receiptModel), receipts);
        // With receipts, the chart's values add up to the total; with none there is no chart to
        // check.
        if (receiptModel.receiptCount() > 0)
            QCOMPARE(chartSum(receiptModel.chartData()), receipts.constLast());
        StatSaleModel saleModel;
        QVERIFY(saleModel.run(conditions) >= 0);
        QCOMPARE(sortedSales(saleModel.rows()), sales);
        // Amounts are compared in whole cents, so floating-point noise cannot break the order
        // check.
        for (qsizetype i = 1; i < saleModel.rows().size(); ++i)  // largest amount first
            QVERIFY(std::round(saleModel.rows().at(i - 1).subTotal * 100)
                    >= std::round(saleModel.rows().at(i).subTotal * 100));

        // on a worker thread, over a connection of its own
        StatReceiptModel::Plain plain;
        // readPlain fills plain over the worker's own connection; applyPlain then loads it into a
        // model on this thread.
        QVERIFY(runOnWorker([&](QSqlDatabase &db, const StatWorker::Step &step, QString *error) {
            return StatReceiptModel::readPlain(db, conditions, plain, step, error);
        }));
        StatReceiptModel fromWorker;
        fromWorker.applyPlain(plain);
        QCOMPARE(receiptsOf(fromWorker), receipts);
        QList<StatSaleModel::Row> rows;
        // The same for the sales rows.
        QVERIFY(runOnWorker([&](QSqlDatabase &db, const StatWorker::Step &step, QString *error) {
            return StatSaleModel::readPlain(db, conditions, rows, step, error);
        }));
        QCOMPARE(sortedSales(rows), sales);
        QVERIFY(m_sink->messages.isEmpty());
    }

    // A report stopped half way shows nothing and leaves the window as it was: "统计" works again
    // and gives the full result.
    void cancelledRunLeavesTheWindowUsable()
    {
        TfrmStatSale w;
        w.show();
        // A student condition, for which the summary tables hold no column, so this run is
        // expected to read on the worker and be cancellable.
        apply(w.gbCondition, ConditionSet{{}, {}, {}, {}, u"张三"_s, {}});
        // Recheck and cashier unticked, unlike apply's default.
        w.chkRecheck->setChecked(false);
        w.chkCashier->setChecked(false);
        // No progress is shown before a run.
        QVERIFY(!w.statProgress()->isVisible());
        QTest::mouseClick(w.btnStat, Qt::LeftButton);
        // Right after the click the worker runs, the progress shows and the run button is
        // disabled.
        QVERIFY(w.statWorker()->isRunning());
        QVERIFY(w.statProgress()->isVisible());
        QVERIFY(!w.btnStat->isEnabled());
        QVERIFY(w.chkPayType->isEnabled() && w.gbCondition->edtStudent->isEnabled());  // the rest stays usable
        // Cancel, then wait for the run button to come back.
        QTest::mouseClick(w.btnCancelStat, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.btnStat->isEnabled(), 60000);
        QVERIFY(!w.statWorker()->isRunning());
        QVERIFY(!w.statProgress()->isVisible());
        // A cancelled run leaves the grid empty and shows no message.
        QCOMPARE(w.sg1->model()->rowCount(), 0);
        QVERIFY(m_sink->messages.isEmpty());

        // The same run to its end must give what the plain join gives under the same student
        // condition.
        clickStat(w.btnStat);
        Conditions student;
        student.student = u"张三"_s;
        QCOMPARE(sortedSales(w.model()->rows()), plainJoinSales(student));
        // More rows than the totals row alone.
        QVERIFY(w.sg1->model()->rowCount() > 1);
        QVERIFY(m_sink->messages.isEmpty());
    }

private:
    std::unique_ptr<TempDataDir> m_data;
    std::unique_ptr<RecordingSink> m_sink;
};

QINGHE_TEST_CLASS(TestStatConditions)
QINGHE_TEST_CLASS(TestStatResults)
QINGHE_TEST_CLASS(TestStatOutput)
QINGHE_TEST_CLASS(TestStatSummaries)
QINGHE_TEST_CLASS(TestStatPlainJoin)

#include "tst_Statistics.moc"
