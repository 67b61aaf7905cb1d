#pragma once

#include "printing/report/PreparedReport.h"

#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

class QPainter;

// The one painter of prepared pages. Preview, PDF, PNG and printer all go through paintPage,
// so what the operator sees is what comes out of the printer.
namespace ReportPainter {

struct PaintOptions
{
    double minPenWidthPx = 0;     // thinnest line on the device (screen images: 1 pixel)
    QList<int> highlightedItems;  // item indexes drawn with a highlight (found text)
};

// Paints a page with the paper's top-left corner at the painter's origin; dotsPerMm are the
// device pixels per millimetre. Coordinates stay real numbers throughout.
void paintPage(QPainter &painter, const PreparedPage &page, double dotsPerMmX, double dotsPerMmY,
               const PaintOptions &options = {});

// The page as an image of dpi pixels per inch (times devicePixelRatio, which the image keeps).
QImage renderPage(const PreparedPage &page, double dpi, qreal devicePixelRatio = 1, const PaintOptions &options = {});

// The paper of a page: its exact size in millimetres, no margins, origin at the paper corner.
QPageLayout pageLayout(const PreparedPage &page);

// Writes the pages to a PDF file, each page on its own paper size, fonts embedded.
bool writePdf(const PreparedReport &report, const QString &fileName, QString *error = nullptr);

// Writes one PNG per page: base name + "-" + page number + ".png" (just the name when there is
// one page). The names written are added to written.
bool writePng(const PreparedReport &report, const QString &fileName, double dpi, QStringList *written = nullptr,
              QString *error = nullptr);

}  // namespace ReportPainter
