#pragma once

#include "dayclose/DayClose.h"
#include "printing/report/PreparedReport.h"
#include "printing/report/ReportDataSet.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The daily close on paper: the shipped A4 template "日结单" filled with the figures through the
// report engine, and the workbook of the same figures. No widgets.
namespace DayClosePrint {

// The template: Data/Report/日结单.fr3 when the Data folder has one (a school may change it in
// the designer), otherwise the one built into the program.
QString templateFile();

// The datasets the template addresses: "Close" (one row: Title, Day, Operator, PrintTime,
// Totals, ClosedText, ListTitle, TrailCode: "日志校验码：1A2B-3C4D", the short code of the audit
// trail's checkpoint of the close, empty before the day is closed), "Lines" (Section, Name, Receipts, Amount: the
// summary lines, the section named on its first line only) and "Receipts" (Kind, ReceiptNO, Day, StudentName, Amount,
// Operator, Note: refunds, void and late receipts; one line saying "无" when none).
struct Data
{
    ReportDataSet close;
    ReportDataSet lines;
    ReportDataSet receipts;
};
Data dataSets(const DayClose::Figures &figures, const QDateTime &printTime);

struct Result
{
    PreparedReport report;  // no pages when the template could not be read
    QString error;
    QStringList warnings;
};
Result prepare(const DayClose::Figures &figures, const QDateTime &printTime = QDateTime::currentDateTime());

// Writes the figures as an Excel workbook: the summary lines, then the listed receipts; amounts
// as money cells, the grand total in bold. Empty when written, otherwise why not.
QString writeWorkbook(const QString &path, const DayClose::Figures &figures);

// "日结单_2026-12-01" (with "_" and the operator when the figures are for one).
QString documentName(const DayClose::Figures &figures);

}  // namespace DayClosePrint
