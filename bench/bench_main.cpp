// Timings of the operations a school feels every day, on a database of realistic size.
// Usage: qinghe-bench [receipts]   (default 100000)
// Prints one line per measurement; nothing here is asserted.

#include "helpers/ADOHelper.h"
#include "helpers/AppPaths.h"
#include "helpers/IniHelper.h"
#include "receipts/ReceiptHistoryModel.h"
#include "receipts/ReceiptStore.h"
#include "schema/DataFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

void report(const char *what, qint64 nanoseconds)
{
    std::printf("%-48s %10.2f ms\n", what, double(nanoseconds) / 1e6);
}

template <typename F>
qint64 timed(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed();
}

bool fill(int receipts)
{
    const QDateTime start = QDateTime::currentDateTime().addDays(-365);
    return ADOHelper::transaction([&]() -> ADOHelper::Result {
               ADOHelper::Result r;
               r.ok = true;
               for (int i = 0; i < receipts && r; ++i) {
                   const QString no = QStringLiteral("B%1").arg(i + 1, 7, 10, QLatin1Char('0'));
                   const QString date = ReceiptDateText(start.addSecs(qint64(i) * 315));
                   r = ADOHelper::exec(QStringLiteral("insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total, TotalBig, StudentNO, StudentName, PayType) "
                                                      "values(?, ?, ?, ?, ?, ?, ?)"),
                                       {no, date, 960.0, QStringLiteral("玖佰陆拾元零角零分"), QStringLiteral("S%1").arg(i % 5000),
                                        QStringLiteral("学生%1").arg(i % 5000), QStringLiteral("现金")});
                   for (int line = 0; line < 3 && r; ++line)
                       r = ADOHelper::exec(QStringLiteral("insert into tb_ReceiptDetail([index], ReceiptNO, Code, Num, Price, SubTotal) values(?, ?, ?, ?, ?, ?)"),
                                           {line + 1, no, QStringLiteral("C%1").arg(line), 4.0, 80.0, 320.0});
               }
               return r;
           })
        .ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int receipts = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    AppPaths::setDataDir(dir.filePath(QStringLiteral("Data")));
    if (!DataFolder::ensure(AppPaths::dataDir()))
        return 1;

    report("fill database (receipts with 3 lines each)", timed([&] { fill(receipts); }));
    std::printf("receipts: %d\n", receipts);

    ReceiptHistoryModel model;
    const char *names[] = {"history reload: all", "history reload: today", "history reload: this month"};
    for (int filter = 0; filter < 3; ++filter) {
        model.setFilter(filter);
        int count = 0;
        report(names[filter], timed([&] { count = model.reload(); }));
        std::printf("  rows listed: %d\n", count);
    }
    model.setFilter(ReceiptHistoryModel::All);
    model.reload();
    report("first screen (30 rows x 26 columns)", timed([&] {
               for (int row = 0; row < 30; ++row)
                   for (int c = 0; c < ReceiptHistoryModel::ColumnCount; ++c)
                       model.data(model.index(row, c));
           }));
    report("jump to the last screen", timed([&] {
               for (int row = model.rowCount() - 30; row < model.rowCount(); ++row)
                   model.data(model.index(row, 1));
           }));
    report("sort by total (header click)", timed([&] { model.sort(ReceiptHistoryModel::ColTotal, Qt::AscendingOrder); }));

    IniHelper::WriteIniString(QStringLiteral("Main"), QStringLiteral("ReceiptNOBeginNum"), QStringLiteral("0000001"));
    Receipt r;
    r.receiptNO = QStringLiteral("B0000001");  // taken: the save looks for a free number
    r.receiptDate = QDateTime::currentDateTime();
    r.total = 960;
    r.lines = {ReceiptLine{QStringLiteral("C1"), {}, {}, {}, {}, {}, 12, 80, 960, {}}};
    ReceiptStore::Outcome saved;
    report("save a receipt (number taken) + reload history", timed([&] {
               saved = ReceiptStore::SaveNewReceipt(r);
               model.reload();
           }));
    std::printf("  stored as %s\n", qPrintable(saved.receiptNO));
    ADOHelper::closeDatabase();
    return 0;
}
