#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

// The conditions both statistics windows share, their remembered state, and the SQL filter they
// make on tb_ReceiptMain. No widgets: the condition panel reads its controls into StatConditions.
namespace StatConditions {

// The display modes, in the order of the display-mode list (the stored StatShowStyle).
enum ShowStyle { Figures = 0, BarChart, PieChart, LineChart, AreaChart, PointChart, ShowStyleCount };
// Captions of the display modes, index = ShowStyle.
QStringList showStyleCaptions();

// The remembered display mode (Settings::StatShowStyle); a stored value outside the list reads as
// Figures. The ticks are the settings Settings::StatReceiptDate … StatPayType.
int ReadShowStyle();
void WriteShowStyle(int style);

// What "统计" selects. A condition that is not ticked, and a ticked one whose text is empty
// (an empty lookup list offers nothing to pick), does not restrict the selection.
struct Conditions
{
    bool byDate = false;
    QDate from;         // inclusive, from 00:00:00
    QDate to;           // inclusive, to 23:59:59
    QString receiptNO;  // part of the receipt number, compared as plain text (no wildcards)
    QString payType;    // the exact name (case-blind, as every text column)
    QString accountant;
    QString recheck;
    QString cashier;
    QString student;  // part of the student's number or name, plain text
    QString course;   // part of a line's course code or content, plain text
};

// The longest receipt-number, student or course condition, in characters.
inline constexpr int MaxReceiptNOLength = 100;

// The reason the conditions cannot run, as a sentence for the user; empty when they can: an
// invalid or reversed date range, a receipt-number, student or course condition with a control
// character, longer than MaxReceiptNOLength or with a character that cannot be stored.
QString Check(const Conditions &conditions);

// A where clause over the receipt headers and the values it binds, in order.
struct Filter
{
    QString where;  // "" or " where ..." with one "?" per value
    QVariantList values;
};

// The condition that keeps only valid receipts (Status '' or null, not "作废") of tb_ReceiptMain
// known in the statement as alias (e.g. "m"; empty for none).
QString NotVoid(const QString &alias = QString());

// The filter on tb_ReceiptMain known in the statement as alias (e.g. "m"; empty for none). It
// always leaves void receipts out (NotVoid). Every value is bound; "%", "_" and "\" in the receipt-number, student and
// course texts match only themselves. The course condition keeps the receipts that have such a line; when the statement
// reads the lines too (lineAlias, e.g. "d"), it keeps those lines instead.
Filter ReceiptFilter(const Conditions &conditions, const QString &alias = QString(),
                     const QString &lineAlias = QString());

// True when nothing but the date range (if ticked) restricts the selection.
bool DateOnly(const Conditions &conditions);
// True when nothing but the date range and the four lists (payment method, accountant, rechecker,
// cashier) restrict the selection: the conditions the summaries are keyed by.
bool ListsOnly(const Conditions &conditions);

// The terms for the four lists ("PayType = ?" …, each with alias), joined by " and ", with the
// values they bind; empty when no list restricts.
Filter ListFilter(const Conditions &conditions, const QString &alias = QString());

// True when the statistics summaries (per day and per month, Schema::StatReceiptDayTable and
// Schema::StatSaleMonthTable) answer the conditions exactly: nothing but the date range and the
// lists restrict (ListsOnly), and, when the range is ticked, every stored date is written
// 'yyyy-MM-dd hh:mm:ss', so that the day of a receipt decides whether the range holds it. False
// on a server (it keeps no summaries) and when the database cannot be read (the plain
// computation then reports it).
bool SummariesAnswer(const Conditions &conditions);

// The inclusive text range of ReceiptDate for two days, in the stored form, as the receipt
// history uses it: day from at 00:00:00 to day to at 23:59:59.
std::pair<QString, QString> DateRange(const QDate &from, const QDate &to);

}  // namespace StatConditions
