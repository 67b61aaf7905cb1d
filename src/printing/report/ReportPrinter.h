#pragma once

#include "printing/report/PreparedReport.h"

#include <QString>
#include <QStringList>

class QPrinter;

// Prepared pages on a printer. Kept apart from ReportPainter because QPrinter lives in Qt Print
// Support, which brings Qt Widgets along: the report engine itself links Qt Gui only.
namespace ReportPrinter {

// Where a printer puts the paper's corner compared with where it should be, as read off a
// calibration page laid over a pre-printed form: the content moves by offsetX/offsetY mm
// (right and down when positive) and is scaled by scale around the paper's corner.
struct Calibration
{
    double offsetX = 0;
    double offsetY = 0;
    double scale = 1;

    bool isIdentity() const { return offsetX == 0 && offsetY == 0 && scale == 1; }
    friend bool operator==(const Calibration &, const Calibration &) = default;
};

struct Options
{
    // Every page goes on the printer's paper as chosen in page setup, instead of each page on
    // its own paper size; either way at the paper's corner.
    bool keepPrinterPaper = false;
    // With keepPrinterPaper: a page larger than the printer's paper is made smaller to fit it.
    bool scaleToFit = false;
    // Applied to what goes to this printer only; PDF export and the preview never use it.
    Calibration calibration;
};

// Prints the pages on a printer that is set up (copies, collation). A printer that writes a PDF
// file gets its copies as repeated pages. Objects that fall into the printer's unprintable
// margins are named in warnings.
bool print(const PreparedReport &report, QPrinter &printer, const Options &options, QStringList *warnings = nullptr,
           QString *error = nullptr);
bool print(const PreparedReport &report, QPrinter &printer, bool keepPrinterPaper = false,
           QStringList *warnings = nullptr, QString *error = nullptr);

// The printer's paper in millimetres as it lies in the printer (orientation applied).
QSizeF printerPaper(const QPrinter &printer);
// Whether some page of the report is larger than the printer's paper (by more than half a mm).
bool pagesLargerThanPaper(const PreparedReport &report, const QPrinter &printer);

}  // namespace ReportPrinter
