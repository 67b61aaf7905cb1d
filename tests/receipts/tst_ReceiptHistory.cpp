#include "support/TestMain.h"
#include "support/TestSupport.h"

#include "db/ADOHelper.h"
#include "money/GlobalHelper.h"
#include "receipts/ReceiptHistoryModel.h"
#include "receipts/ReceiptHistoryPage.h"
#include "session/Session.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using TestSupport::TempDataDir;
using TestSupport::textColumn;

namespace {

const QDate Today(2024, 2, 20);

// The columns of the list after the row number, as the table names them.
const QStringList &listColumns()
{
    static const QStringList columns = {
        u"ReceiptNO"_s,   u"ReceiptDate"_s, u"Total"_s,   u"StudentNO"_s,  u"StudentName"_s, u"StudentPhone"_s,
        u"FatherPhone"_s, u"MotherPhone"_s, u"Weixin"_s,  u"QQ"_s,         u"Email"_s,       u"IDCard"_s,
        u"Address"_s,     u"School"_s,      u"Grade"_s,   u"Major"_s,      u"Teacher"_s,     u"Classtime"_s,
        u"Classroom"_s,   u"Tuition"_s,     u"PayType"_s, u"Accountant"_s, u"Recheck"_s,     u"Cashier"_s,
        u"Remark"_s,      u"Status"_s};
    return columns;
}

// The condition on Status of a state filter, as the list has it.
QString statusWhere(int status)
{
    if (status == ReceiptHistoryModel::ValidOnly)
        return u"coalesce(Status, '') <> '作废'"_s;
    if (status == ReceiptHistoryModel::VoidOnly)
        return u"Status = '作废'"_s;
    return {};
}

// Answers the next modal dialog (the void reason) once it shows: types reason and presses OK
// when it can be pressed, else Cancel. okEnabled records whether OK could be pressed, said what
// the dialog says is missing (empty when nothing).
void answerReasonDialog(const QString &reason, bool *okEnabled = nullptr, QString *said = nullptr)
{
    QTimer::singleShot(0, [reason, okEnabled, said] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->findChild<QLineEdit *>(u"edtVoidReason"_s)->setText(reason);
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
        if (okEnabled)
            *okEnabled = ok->isEnabled();
        if (said) {
            const auto *missing = dialog->findChild<QLabel *>(u"lblVoidReasonMissing"_s);
            *said = missing && missing->isVisible() ? missing->text() : QString();
        }
        (ok->isEnabled() ? ok : buttons->button(QDialogButtonBox::Cancel))->click();
    });
}

// 260 receipts stored out of number order, more than two pages: columns with few values (groups
// longer than a page), names differing only in letter case, empty texts and nulls, equal dates,
// a column of unique values.
void insertFixture()
{
    const QStringList names = {u"Amy"_s, u"amy"_s, u"张三"_s, u"李四"_s, QString(), u"AMY"_s, u"王五"_s};
    const QStringList columns = listColumns();
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << u"?"_s;
    const QString sql =
        u"insert into tb_ReceiptMain("_s + columns.join(u", "_s) + u") values("_s + marks.join(u", "_s) + u')';
    for (int k = 0; k < 260; ++k) {
        const int i = (k * 97) % 260;  // stored out of order
        const QString number = (i % 13 == 0 ? u"qh%1"_s : u"QH%1"_s).arg(i, 4, 10, QLatin1Char('0'));
        const QDate day = Today.addDays(-(i % 45));
        QVariantList v;
        v << number;
        v << QString(day.toString(u"yyyy-MM-dd"_s)
                     + (i % 5 == 0 ? u" 09:00:00"_s : u" %1:00:00"_s.arg(8 + i % 12, 2, 10, QLatin1Char('0'))));
        v << (i % 17 == 0 ? QVariant() : QVariant(double((i % 4) * 150 + (i % 9 == 0 ? 0.5 : 0))));
        v << u"S%1"_s.arg(i % 30);
        const QString name = names.at(i % names.size());
        v << (name.isNull() ? QVariant() : QVariant(name));
        for (int c = 5; c < columns.size(); ++c) {
            const QString column = columns.at(c);
            if (column == u"Tuition"_s)
                v << double(i % 3) * 1000;
            else if (column == u"Status"_s)  // a few void receipts; '' and null both valid
                v << (i % 50 == 7 ? QVariant(u"作废"_s) : i % 2 ? QVariant(u""_s) : QVariant());
            else if (column == u"Remark"_s)
                v << (i % 10 == 0 ? u"续费"_s : QString(u""_s));
            else if (column == u"IDCard"_s)  // unique values
                v << (i % 2 ? u"id%1"_s : u"ID%1"_s).arg((i * 37) % 260, 3, 10, QLatin1Char('0'));
            else if (c % 3 == 0)
                v << u"%1-%2"_s.arg(column).arg(i % 7);
            else
                v << (i % 11 == 0 ? QVariant() : QVariant(u"%1 %2"_s.arg(i % 2 ? u"b"_s : u"B"_s).arg(i % 50)));
        }
        QVERIFY2(ADOHelper::exec(sql, v), qPrintable(number));
    }
}

// The receipts of a state filter over all dates as a plain sort of the rows in memory orders them
// by a list column: by the column's value (numbers by value, texts regardless of ASCII letter
// case, the state '' or null alike, nulls first), equal values by number in the same direction.
QStringList plainSort(int column, Qt::SortOrder order, int status)
{
    const QString name = column == ReceiptHistoryModel::ColIndex ? u"ReceiptNO"_s : listColumns().at(column - 1);
    const bool number = name == u"Total"_s || name == u"Tuition"_s;
    struct Row
    {
        QString receiptNO;
        QVariant value;
    };
    QVector<Row> rows;
    QSqlQuery q;
    if (!ADOHelper::select(q, u"select ReceiptNO, "_s + name + u", Status from tb_ReceiptMain"_s))
        return {};
    while (q.next()) {
        const bool isVoid = q.value(2).toString() == u"作废"_s;
        if ((status == ReceiptHistoryModel::ValidOnly && isVoid)
            || (status == ReceiptHistoryModel::VoidOnly && !isVoid))
            continue;
        QVariant value = q.value(1);
        if (name == u"Status"_s)
            value = value.toString();  // null alike ''
        else if (!value.isNull())
            value = number ? QVariant(value.toDouble()) : QVariant(value.toString().toLower());
        rows.append({q.value(0).toString(), value});
    }
    q.finish();
    const auto compare = [&](const QVariant &a, const QVariant &b) {
        if (a.isNull() || b.isNull())
            return a.isNull() == b.isNull() ? 0 : a.isNull() ? -1 : 1;
        if (number)
            return a.toDouble() < b.toDouble() ? -1 : a.toDouble() > b.toDouble() ? 1 : 0;
        return a.toString().compare(b.toString());
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const Row &a, const Row &b) {
        int c = compare(a.value, b.value);
        if (c == 0)
            c = a.receiptNO.toLower().compare(b.receiptNO.toLower());
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    QStringList sorted;
    for (const Row &r : std::as_const(rows))
        sorted << r.receiptNO;
    return sorted;
}

// The numbers the model lists, its pages read from the last to the first, each page in one go.
QStringList pagesShown(const ReceiptHistoryModel &model)
{
    const int size = model.rowCount();
    QStringList shown(size);
    for (int page = (size - 1) / 100; page >= 0; --page)
        for (int row = page * 100; row < std::min(size, page * 100 + 100); ++row)
            shown[row] = model.receiptNO(row);
    return shown;
}

}  // namespace

class TestReceiptHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_data = std::make_unique<TempDataDir>();
        QVERIFY(m_data->isValid());
        QVERIFY(ADOHelper::transaction([] {
            insertFixture();
            ADOHelper::Result r;
            r.ok = !QTest::currentTestFailed();
            return r;
        }));
    }
    void cleanupTestCase() { m_data.reset(); }

    // Every column in both directions, over all receipts and over this month, lists the
    // receipts in the order of the plain statement: the column, then equal values by number in
    // the same direction.
    void sortOrderPerColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("status");
        const char *states[] = {"valid", "void", "any state"};
        for (int status : {int(ReceiptHistoryModel::AnyStatus), int(ReceiptHistoryModel::ValidOnly),
                           int(ReceiptHistoryModel::VoidOnly)})
            for (int filter : {int(ReceiptHistoryModel::All), int(ReceiptHistoryModel::ThisMonth)})
                for (int column = -1; column < ReceiptHistoryModel::ColumnCount; ++column)
                    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                        if (column < 0 && order == Qt::AscendingOrder)
                            continue;  // no column sorted: one order only
                        QTest::addRow("%s, %s, %s, %s",
                                      column < 0 ? "unsorted" : qPrintable(ReceiptHistoryModel::headers().at(column)),
                                      order == Qt::AscendingOrder ? "asc" : "desc", filter == 0 ? "all" : "this month",
                                      states[status])
                            << column << int(order) << filter << status;
                    }
    }
    void sortOrderPerColumn()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(int, filter);
        QFETCH(int, status);
        const QString direction = order == Qt::AscendingOrder ? u" asc"_s : u" desc"_s;
        QString sql = u"select ReceiptNO from tb_ReceiptMain"_s;
        QVariantList values;
        QStringList where;
        if (filter == ReceiptHistoryModel::ThisMonth) {
            where << u"ReceiptDate between ? and ?"_s;
            values << u"2024-02-01 00:00:00"_s << u"2024-02-29 23:59:59"_s;
        }
        if (status != ReceiptHistoryModel::AnyStatus)
            where << statusWhere(status);
        if (!where.isEmpty())
            sql += u" where "_s + where.join(u" and "_s);
        if (column < 0)
            sql += u" order by ReceiptNO desc"_s;
        else if (column == ReceiptHistoryModel::ColIndex)
            sql += u" order by ReceiptNO"_s + direction;
        else if (column == ReceiptHistoryModel::ColStatus)  // the state: '' and null alike
            sql += u" order by coalesce(Status, '')"_s + direction + u", ReceiptNO"_s + direction;
        else
            sql += u" order by "_s + listColumns().at(column - 1) + direction
                   + ADOHelper::nullsOrderClause(order == Qt::AscendingOrder) + u", ReceiptNO"_s + direction;
        const QStringList expected = textColumn(sql, values);
        QVERIFY(expected.size() > 2 * 100 || filter != ReceiptHistoryModel::All
                || status == ReceiptHistoryModel::VoidOnly);
        QVERIFY(!expected.isEmpty());

        ReceiptHistoryModel model;
        model.setToday(Today);
        model.setFilter(filter);
        model.setStatusFilter(status);
        model.sort(column, Qt::SortOrder(order));
        QCOMPARE(model.reload(), int(expected.size()));
        QStringList shown;
        // Read from the end first, so pages are also asked for out of order.
        for (int row = model.rowCount() - 1; row >= 0; --row)
            shown.prepend(model.receiptNO(row));
        QCOMPARE(shown, expected);
    }

    // Over all dates, every column in both directions for each state filter lists, on its first,
    // middle and last page, the receipts as a plain sort of the same rows in memory orders them
    // (plainSort), read by offset and read from the position marks of the order.
    void orderEqualsPlainSort_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("marks");
        const char *states[] = {"valid", "void", "any state"};
        for (int status : {int(ReceiptHistoryModel::AnyStatus), int(ReceiptHistoryModel::ValidOnly),
                           int(ReceiptHistoryModel::VoidOnly)})
            for (int column = 0; column < ReceiptHistoryModel::ColumnCount; ++column)
                for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder})
                    for (bool marks : {false, true})
                        QTest::addRow("%s, %s, %s%s", qPrintable(ReceiptHistoryModel::headers().at(column)),
                                      order == Qt::AscendingOrder ? "asc" : "desc", states[status],
                                      marks ? ", from position marks" : "")
                            << column << int(order) << status << marks;
    }
    void orderEqualsPlainSort()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(int, status);
        QFETCH(bool, marks);
        const QStringList expected = plainSort(column, Qt::SortOrder(order), status);
        QVERIFY(status == ReceiptHistoryModel::VoidOnly || expected.size() > 2 * 100);

        ReceiptHistoryModel model;
        model.setToday(Today);
        model.setStatusFilter(status);
        if (marks)
            model.setMarksFrom(0);
        model.sort(column, Qt::SortOrder(order));
        QCOMPARE(model.reload(), int(expected.size()));
        if (marks) {
            QSignalSpy learned(&model, &ReceiptHistoryModel::marksLearned);
            QVERIFY(learned.wait(20000));
            QCOMPARE(learned.at(0).at(0).toBool(), true);
            QVERIFY(model.marksInUse());
        }
        QCOMPARE(pagesShown(model), expected);
    }

    // The page sets up its sorting without reading the list; each load and each header click
    // reads it once.
    void pageLoadsOnlyWhenAsked()
    {
        ReceiptHistoryPage page;
        QSignalSpy reloads(page.model, &ReceiptHistoryModel::reloaded);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(reloads.count(), 0);
        QCOMPARE(page.model->rowCount(), 0);

        QCOMPARE(page.LoadHistory(), 260);
        QCOMPARE(reloads.count(), 1);
        QCOMPARE(page.currentReceiptNO(), u"QH0259"_s);

        page.sgList->horizontalHeader()->setSortIndicator(ReceiptHistoryModel::ColTotal, Qt::AscendingOrder);
        QCOMPARE(reloads.count(), 2);
        QCOMPARE(reloads.at(1).at(0).toInt(), 260);
        QVERIFY(page.model->index(0, ReceiptHistoryModel::ColTotal).data(ReceiptHistoryModel::RawRole).isNull());
    }

    // Deleting is offered to administrators only, and asks first, naming the receipts.
    void deleteOnlyForAdministrators_data()
    {
        QTest::addColumn<QString>("power");
        QTest::addColumn<int>("selected");  // rows selected from the top
        QTest::addColumn<int>("answer");    // MessageSink::Answer to the question
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("deleted");
        const QString admin = RoleAdministrator();
        QTest::newRow("ordinary user: not offered")
            << RoleOrdinary() << 1 << int(MessageSink::Answer::Yes) << QString() << QStringList{};
        QTest::newRow("one, confirmed") << admin << 1 << int(MessageSink::Answer::Yes)
                                        << u"确定删除收据“QH0259”吗？删除后不能恢复！"_s << QStringList{u"QH0259"_s};
        QTest::newRow("one, declined") << admin << 1 << int(MessageSink::Answer::No)
                                       << u"确定删除收据“QH0259”吗？删除后不能恢复！"_s << QStringList{};
        QTest::newRow("three, named and counted")
            << admin << 3 << int(MessageSink::Answer::Yes)
            << u"确定删除所选的 3 张收据吗？删除后不能恢复！\r\rQH0259、QH0258、QH0257"_s
            << QStringList{u"QH0259"_s, u"QH0258"_s, u"QH0257"_s};
    }
    void deleteOnlyForAdministrators()
    {
        QFETCH(QString, power);
        QFETCH(int, selected);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(QStringList, deleted);
        const QString kept = CurrentPower;
        CurrentPower = power;
        TestSupport::RecordingSink sink;
        sink.answers << MessageSink::Answer(answer);
        ReceiptHistoryPage page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.LoadHistory();
        for (int row = 0; row < selected; ++row)
            page.sgList->selectionModel()->select(page.model->index(row, 1),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QSignalSpy requests(&page, &ReceiptHistoryPage::deleteSelectedRequested);
        auto *action = page.pmList->findChild<QAction *>(u"mniDeleteSelected"_s);
        QVERIFY(action);
        emit page.pmList->aboutToShow();
        const bool offered = power == RoleAdministrator();
        QCOMPARE(action->isEnabled(), offered);
        if (!offered)
            QCOMPARE(action->toolTip(), u"只有管理员才能删除收据；作废请用“作废收据”。"_s);
        action->trigger();
        CurrentPower = kept;
        QCOMPARE(sink.messages.size(), question.isEmpty() ? 0 : 1);
        if (!question.isEmpty())
            QCOMPARE(sink.messages.at(0).text, question);
        QStringList asked;
        for (const QList<QVariant> &r : std::as_const(requests))
            asked << r.at(0).toString();
        QCOMPARE(asked, deleted);
    }

    // The void action of the page: a reason is required, Cancel changes nothing; the receipt
    // then shows as void, is listed by the state filter, writes its audit row and cannot be
    // opened for editing.
    void voidThroughThePage()
    {
        CurrentUserName = u"cashier1"_s;
        TestSupport::RecordingSink sink;
        ReceiptHistoryPage page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.LoadHistory(), 260);
        const QString number = page.currentReceiptNO();
        QCOMPARE(number, u"QH0259"_s);
        QCOMPARE(page.model->index(0, ReceiptHistoryModel::ColStatus).data().toString(), u"有效"_s);
        const QString audit =
            u"select Action || '|' || UserName || '|' || Detail from tb_AuditLog where ReceiptNO = ?"_s;

        // a blank reason cannot be confirmed, and the dialog says why; cancelling leaves the
        // receipt as it was
        bool okEnabled = true;
        QString said;
        answerReasonDialog(u"   "_s, &okEnabled, &said);
        QTest::mouseClick(page.btnVoidReceipt, Qt::LeftButton);
        QVERIFY(!okEnabled);
        QCOMPARE(said, u"请填写作废原因。"_s);
        QCOMPARE(textColumn(u"select coalesce(Status, '') from tb_ReceiptMain where ReceiptNO = ?"_s, {number}),
                 QStringList{QString()});
        QVERIFY(textColumn(audit, {number}).isEmpty());

        answerReasonDialog(u"  重复录入 "_s, &okEnabled);
        QTest::mouseClick(page.btnVoidReceipt, Qt::LeftButton);
        QVERIFY(okEnabled);
        QVERIFY2(sink.messages.isEmpty(), qPrintable(sink.lastText()));
        QCOMPARE(textColumn(
                     u"select Status || '|' || VoidReason || '|' || VoidUser from tb_ReceiptMain where ReceiptNO = ?"_s,
                     {number}),
                 QStringList{u"作废|重复录入|cashier1"_s});
        QCOMPARE(textColumn(audit, {number}), QStringList{u"作废|cashier1|重复录入"_s});
        QCOMPARE(page.model->rowCount(), 260);  // still listed
        QCOMPARE(page.currentReceiptNO(), number);
        QCOMPARE(page.model->index(0, ReceiptHistoryModel::ColStatus).data().toString(), u"作废"_s);
        QVERIFY(page.model->index(0, ReceiptHistoryModel::ColReceiptNO)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(u"重复录入"_s));

        // the state filter: the void one among the void receipts, not among the valid ones
        const int voidCount = int(textColumn(u"select ReceiptNO from tb_ReceiptMain where Status = '作废'"_s).size());
        page.cbbStatusFilter->setCurrentIndex(ReceiptHistoryModel::VoidOnly);
        emit page.cbbStatusFilter->activated(ReceiptHistoryModel::VoidOnly);
        QCOMPARE(page.model->rowCount(), voidCount);
        QCOMPARE(page.model->receiptNO(0), number);
        page.cbbStatusFilter->setCurrentIndex(ReceiptHistoryModel::ValidOnly);
        emit page.cbbStatusFilter->activated(ReceiptHistoryModel::ValidOnly);
        QCOMPARE(page.model->rowCount(), 260 - voidCount);
        QVERIFY(page.model->receiptNO(0) != number);
        page.cbbStatusFilter->setCurrentIndex(ReceiptHistoryModel::AnyStatus);
        emit page.cbbStatusFilter->activated(ReceiptHistoryModel::AnyStatus);

        // a void receipt is not opened for editing: the note says who voided it, when and why
        QSignalSpy edits(&page, &ReceiptHistoryPage::editRequested);
        const QRect cell = page.sgList->visualRect(page.model->index(0, ReceiptHistoryModel::ColReceiptNO));
        QTest::mouseClick(page.sgList->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(page.sgList->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(edits.count(), 0);
        QCOMPARE(sink.messages.size(), 1);
        QVERIFY(sink.lastText().startsWith(u"收据“QH0259”已作废，不能修改"_s));
        QVERIFY(sink.lastText().contains(u"作废人：cashier1"_s));
        QVERIFY(sink.lastText().contains(u"作废原因：重复录入"_s));

        // voiding again is refused without asking
        QTest::mouseClick(page.btnVoidReceipt, Qt::LeftButton);
        QCOMPARE(sink.lastText(), u"收据“QH0259”已作废。"_s);
        QCOMPARE(textColumn(audit, {number}).size(), 1);
    }

    // The state column: a refund says so and its tooltip names the original; a receipt with
    // valid refunds (matched regardless of letter case) shows what was refunded, void refunds
    // left out; a void receipt shows as void whatever was refunded of it.
    void refundState()
    {
        // the driver warns of a column read past the select list
        QTest::failOnWarning(QRegularExpression(u"out of range"_s));
        const auto removed =
            qScopeGuard([] { ADOHelper::exec(u"delete from tb_ReceiptMain where ReceiptNO like 'RF%'"_s); });
        struct Stored
        {
            const char16_t *number;
            double total;
            const char16_t *status;
            const char16_t *original;
        };
        const Stored stored[] = {
            {u"RF01", 500, u"", u""}, {u"RF02", -100, u"", u"rf01"}, {u"RF03", -50, u"作废", u"RF01"},
            {u"RF04", 300, u"", u""}, {u"RF05", 200, u"作废", u""},  {u"RF06", -30, u"", u"RF05"},
            {u"RF07", 80, u"", u""},  {u"RF08", -80, u"", u"RF07"},  {u"RF09", -0.5, u"", u"rf07"}};
        for (const Stored &r : stored)
            QVERIFY(ADOHelper::exec(
                u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total, Status, OriginalNO) "
                "values (?, '2023-05-06 10:00:00', ?, ?, ?)"_s,
                {QString::fromUtf16(r.number), r.total, QString::fromUtf16(r.status), QString::fromUtf16(r.original)}));
        const QMap<QString, QString> expected = {
            {u"RF01"_s, u"已退 "_s + GlobalHelper::MoneyText(100)},
            {u"RF02"_s, u"退费"_s},
            {u"RF03"_s, u"作废"_s},
            {u"RF04"_s, u"有效"_s},
            {u"RF05"_s, u"作废"_s},
            {u"RF06"_s, u"退费"_s},
            {u"RF07"_s, u"已退 "_s + GlobalHelper::MoneyText(80.5)},
            {u"RF08"_s, u"退费"_s},
            {u"RF09"_s, u"退费"_s},
        };

        ReceiptHistoryModel model;
        model.setToday(Today);
        model.sort(ReceiptHistoryModel::ColReceiptNO, Qt::DescendingOrder);
        QCOMPARE(model.reload(), 269);
        QMap<QString, QString> shown;
        for (int row = 0; row < 9; ++row)
            shown.insert(model.receiptNO(row), model.index(row, ReceiptHistoryModel::ColStatus).data().toString());
        QCOMPARE(shown, expected);
        const auto tip = [&](const QString &number) {
            for (int row = 0; row < 9; ++row)
                if (model.receiptNO(row) == number)
                    return model.index(row, ReceiptHistoryModel::ColReceiptNO).data(Qt::ToolTipRole).toString();
            return QString();
        };
        QCOMPARE(tip(u"RF01"_s), u"已退 "_s + GlobalHelper::MoneyText(100));
        QCOMPARE(tip(u"RF02"_s), u"原收据编号：rf01"_s);
        QCOMPARE(tip(u"RF04"_s), QString());
    }

    // The position marks and the count as receipts change: receipts added since the marks were
    // learned are counted before them (the marks still serve); a void, a changed sorted value and
    // a delete set the marks aside until they are learned again. Each page shows exactly the
    // receipts of a plain sort, and the count of every state follows each change.
    void marksAndCountAfterChanges_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("status");
        QTest::newRow("name asc, any state") << int(ReceiptHistoryModel::ColStudentName) << int(Qt::AscendingOrder)
                                             << int(ReceiptHistoryModel::AnyStatus);
        QTest::newRow("total desc, valid")
            << int(ReceiptHistoryModel::ColTotal) << int(Qt::DescendingOrder) << int(ReceiptHistoryModel::ValidOnly);
        QTest::newRow("number desc, valid")
            << int(ReceiptHistoryModel::ColIndex) << int(Qt::DescendingOrder) << int(ReceiptHistoryModel::ValidOnly);
        QTest::newRow("state asc, any state")
            << int(ReceiptHistoryModel::ColStatus) << int(Qt::AscendingOrder) << int(ReceiptHistoryModel::AnyStatus);
        QTest::newRow("remark desc, any state")
            << int(ReceiptHistoryModel::ColRemark) << int(Qt::DescendingOrder) << int(ReceiptHistoryModel::AnyStatus);
    }
    void marksAndCountAfterChanges()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(int, status);
        const QString voided =
            textColumn(u"select coalesce(Status, '') from tb_ReceiptMain where ReceiptNO = 'QH0100'"_s).value(0);
        const QString name =
            textColumn(u"select StudentName from tb_ReceiptMain where ReceiptNO = 'QH0101'"_s).value(0);
        const auto restored = qScopeGuard([&] {
            ADOHelper::exec(u"delete from tb_ReceiptMain where ReceiptNO like 'MK%'"_s);
            ADOHelper::exec(u"update tb_ReceiptMain set Status = ? where ReceiptNO = 'QH0100'"_s, {voided});
            ADOHelper::exec(u"update tb_ReceiptMain set StudentName = ? where ReceiptNO = 'QH0101'"_s, {name});
        });

        ReceiptHistoryModel model;
        model.setMarksFrom(0);
        model.setStatusFilter(status);
        model.sort(column, Qt::SortOrder(order));
        QSignalSpy learned(&model, &ReceiptHistoryModel::marksLearned);
        const auto check = [&](const char *step, bool marksHold) {
            // the count of every state, then the list with its marks
            for (int state : {int(ReceiptHistoryModel::AnyStatus), int(ReceiptHistoryModel::ValidOnly),
                              int(ReceiptHistoryModel::VoidOnly)}) {
                ReceiptHistoryModel counted;
                counted.setStatusFilter(state);
                const QString where = statusWhere(state);
                QCOMPARE(counted.reload(), int(textColumn(u"select ReceiptNO from tb_ReceiptMain"_s
                                                          + (where.isEmpty() ? QString() : u" where "_s + where))
                                                   .size()));
            }
            learned.clear();
            QCOMPARE(model.reload(), int(plainSort(column, Qt::SortOrder(order), status).size()));
            QVERIFY2(model.marksInUse() == marksHold, step);
            QCOMPARE(pagesShown(model), plainSort(column, Qt::SortOrder(order), status));
            if (!marksHold) {
                QVERIFY2(learned.wait(20000), step);
                QVERIFY2(learned.at(0).at(0).toBool(), step);
                QVERIFY2(model.marksInUse(), step);
                QCOMPARE(pagesShown(model), plainSort(column, Qt::SortOrder(order), status));
            }
        };
        QCOMPARE(model.reload(), int(plainSort(column, Qt::SortOrder(order), status).size()));
        QVERIFY(learned.wait(20000));
        QVERIFY(model.marksInUse());

        // receipts added, one statement of several and single ones, among the old ones of each order
        QVERIFY(ADOHelper::exec(
            u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total, StudentName, Remark, Status) values "
            "('MK01', '2024-01-05 10:00:00', 150, 'amy', '续费', ''), "
            "('mk02', '2024-01-06 10:00:00', 0.5, 'B 3', '', '作废'), "
            "('MK03', '2023-12-30 09:00:00', null, null, null, null)"_s));
        QVERIFY(ADOHelper::exec(u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total, StudentName, Status) "
                                "values ('MK04', '2024-02-01 08:00:00', 300, '张三', '')"_s));
        check("after receipts were added", true);

        // an old receipt voided
        QVERIFY(ADOHelper::exec(u"update tb_ReceiptMain set Status = '作废' where ReceiptNO = 'QH0100'"_s));
        check("after a void", false);
        // a sorted value changed
        QVERIFY(ADOHelper::exec(u"update tb_ReceiptMain set StudentName = 'aaa' where ReceiptNO = 'QH0101'"_s));
        check("after a changed name", false);
        // a receipt deleted
        QVERIFY(ADOHelper::exec(u"delete from tb_ReceiptMain where ReceiptNO = 'MK01'"_s));
        check("after a delete", false);
    }

private:
    std::unique_ptr<TempDataDir> m_data;
};

QINGHE_TEST_CLASS(TestReceiptHistory)
#include "tst_ReceiptHistory.moc"
