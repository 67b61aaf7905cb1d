/*
 * Turns a day's close figures into a printed report and a workbook. prepare loads the template
 * that templateFile picks, fills it with the three datasets built by dataSets, and has the report
 * engine lay out the pages. writeWorkbook writes the same content as one sheet. Both draw their
 * rows from DayClose::SummaryLines and DayClose::ListedReceipts, so the print, the workbook and
 * the window show the same lines in the same order. documentName gives the name used for the
 * prepared document.
 */
#include "dayclose/DayClosePrint.h"

#include "exports/XlsxExport.h"
#include "printing/report/ReportEngine.h"
#include "settings/AppPaths.h"
#include "text/LanguageText.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace DayClosePrint {

QString templateFile()
{
    const QString name = u"日结单.fr3"_s;
    const QString own = QDir(AppPaths::dataDir()).filePath(u"Report/"_s + name);
    // A copy in the data folder's Report folder is preferred over the built-in resource. The check
    // runs on every call, so a template added or removed while the program runs is used from the
    // next print on.
    return QFileInfo::exists(own) ? own : u":/defaults/Report/"_s + name;
}

Data dataSets(const DayClose::Figures &f, const QDateTime &printTime)
{
    Data data;
    data.close = ReportDataSet(u"Close"_s, {u"Title"_s, u"Day"_s, u"Operator"_s, u"PrintTime"_s, u"Totals"_s,
                                            u"ClosedText"_s, u"ListTitle"_s, u"TrailCode"_s});
    // A single row whose values follow the column order declared just above. TrailCode stays empty
    // until the day has a close with a checkpoint, so the template shows nothing there before
    // that.
    data.close.appendRow({Tr(u"日 结 单"_s), DayClose::DayText(f.day),
                          f.operatorName.isEmpty() ? Tr(u"全部操作员"_s) : f.operatorName,
                          printTime.toString(u"yyyy-MM-dd hh:mm"_s), DayClose::TotalsText(f), DayClose::ClosedText(f),
                          Tr(u"退费、作废和日结后补录的收据"_s),
                          f.trailCode.isEmpty() ? QString() : Tr(u"日志校验码：%1"_s).arg(f.trailCode)});

    data.lines = ReportDataSet(u"Lines"_s, {u"Section"_s, u"Name"_s, u"Receipts"_s, u"Amount"_s});
    // Holds the previous line's section. A line that repeats it gets an empty Section, so three
    // payment methods show the section name once and then two blanks. This relies on SummaryLines
    // keeping each section's lines together.
    QString section;
    for (const DayClose::Line &line : DayClose::SummaryLines(f)) {
        data.lines.appendRow({line.section == section ? QString() : line.section, line.name, line.receipts,
                              DayClose::AmountText(line.cents)});
        section = line.section;
    }

    data.receipts = ReportDataSet(
        u"Receipts"_s, {u"Kind"_s, u"ReceiptNO"_s, u"Day"_s, u"StudentName"_s, u"Amount"_s, u"Operator"_s, u"Note"_s});
    const QList<DayClose::Listed> listed = DayClose::ListedReceipts(f);
    for (const DayClose::Listed &r : listed)
        data.receipts.appendRow(
            {r.kind, r.receiptNO, r.day, r.studentName, DayClose::AmountText(r.cents), r.operatorText, r.note});
    // With nothing listed, a single "无" row keeps the Receipts band from printing empty.
    if (listed.isEmpty())
        data.receipts.appendRow({Tr(u"无"_s), QString(), QString(), QString(), QString(), QString(), QString()});
    return data;
}

Result prepare(const DayClose::Figures &f, const QDateTime &printTime)
{
    Result result;
    ReportEngine engine;
    // On a failed load no datasets are added and the result carries no pages, only the engine's
    // reason.
    if (!engine.loadFromFile(templateFile())) {
        result.error = engine.loadError();
        return result;
    }
    Data data = dataSets(f, printTime);
    engine.addDataSet(data.close);
    engine.addDataSet(data.lines);
    engine.addDataSet(data.receipts);
    // The datasets must be added before this call, because the engine lays out the pages from them
    // here.
    engine.prepare(PrepareMode::Discard, documentName(f));
    result.report = engine.prepared();
    result.warnings = engine.warnings();
    return result;
}

QString documentName(const DayClose::Figures &f)
{
    QString name = Tr(u"日结单_%1"_s).arg(DayClose::DayText(f.day));
    if (!f.operatorName.isEmpty())
        name += u"_"_s + f.operatorName;
    return name;
}

QString writeWorkbook(const QString &path, const DayClose::Figures &f)
{
    QList<QVariantList> rows;
    // The amount goes in yuan as a double, so -20000 cents becomes -200.0. The middle flag is set
    // only for amount cells.
    auto money = [](qint64 cents, bool bold = false) {
        return QVariant::fromValue(XlsxExport::Cell{double(cents) / 100.0, true, bold});
    };
    auto bold = [](const QString &text) { return QVariant::fromValue(XlsxExport::Cell{text, false, true}); };
    // The date and operator go in the first two rows above the summary. The operator sits in the
    // fifth column, the widest one at 60.
    rows << QVariantList{Tr(u"日期"_s), DayClose::DayText(f.day), QString(), QString(),
                         f.operatorName.isEmpty() ? Tr(u"全部操作员"_s) : f.operatorName};
    rows << QVariantList{Tr(u"日结"_s), DayClose::ClosedText(f)};
    for (const DayClose::Line &line : DayClose::SummaryLines(f)) {
        if (line.total)
            rows << QVariantList{bold(line.section), bold(line.name),
                                 QVariant::fromValue(XlsxExport::Cell{line.receipts, false, true}),
                                 money(line.cents, true)};
        else
            rows << QVariantList{line.section, line.name, line.receipts, money(line.cents)};
    }
    const QList<DayClose::Listed> listed = DayClose::ListedReceipts(f);
    if (!listed.isEmpty()) {
        // A blank row, then a bold heading row of the sheet's own, because the listed receipts use
        // different columns from the summary. The student name and the operator are folded into
        // the note text.
        rows << QVariantList{};
        rows << QVariantList{bold(Tr(u"类别"_s)), bold(Tr(u"收据编号"_s)), bold(Tr(u"开单日期"_s)), bold(Tr(u"金额"_s)),
                             bold(Tr(u"说明"_s))};
        for (const DayClose::Listed &r : listed)
            rows << QVariantList{r.kind, r.receiptNO, r.day, money(r.cents),
                                 Tr(u"%1；操作员：%2；%3"_s).arg(r.studentName, r.operatorText, r.note)};
    }
    qsizetype next = 0;
    // WriteTable pulls rows through the callback until it returns false. next walks rows once from
    // the start, and the callback leaves its error argument unset.
    const auto written = XlsxExport::WriteTable(
        path, Tr(u"日结"_s), {Tr(u"类别"_s), Tr(u"项目"_s), Tr(u"张数"_s), Tr(u"金额"_s), Tr(u"说明"_s)},
        [&rows, &next](QVariantList &row, QString *) {
            if (next >= rows.size())
                return false;
            row = rows.at(next++);
            return true;
        },
        {14, 22, 14, 16, 60});
    // written tests true on success, and the function then returns an empty string.
    return written ? QString() : written.error;
}

}  // namespace DayClosePrint
