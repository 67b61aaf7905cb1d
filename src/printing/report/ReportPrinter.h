#pragma once

#include "printing/report/PreparedReport.h"

#include <QString>
#include <QStringList>

class QPrinter;

// Prepared pages on a printer. Kept apart from ReportPainter because QPrinter lives in Qt Print
// Support, which brings Qt Widgets along: the report engine itself links Qt Gui only.
namespace ReportPrinter {

// Prints the pages on a printer that is set up (copies, collation). Each page goes on its own
// paper size unless keepPrinterPaper, when every page goes on the printer's paper as chosen in
// page setup; either way at the paper's corner. A printer that writes a PDF file gets its copies
// as repeated pages. Objects that fall into the printer's unprintable margins are named in
// warnings.
bool print(const PreparedReport &report, QPrinter &printer, bool keepPrinterPaper = false,
           QStringList *warnings = nullptr, QString *error = nullptr);

} // namespace ReportPrinter
