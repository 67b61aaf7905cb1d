#pragma once

#include "printing/report/ReportTemplate.h"

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

// QR codes of the report engine (libqrencode): a text becomes a square of modules, drawn as
// filled squares, so the code stays sharp at any resolution, on screen, in PDF and on paper.
namespace ReportQrCode {

struct Symbol
{
    int size = 0;        // modules per side; 0: no symbol
    QByteArray modules;  // size * size bytes, row by row; 1 = dark

    bool isNull() const { return size <= 0; }
    bool dark(int x, int y) const { return modules.at(y * size + x) != 0; }
};

// The symbol of a text (UTF-8, byte mode where needed, the smallest version that holds it);
// null for an empty text or one too long for any QR code.
Symbol encode(const QString &text, QrLevel level);

// Modules of white border drawn inside the object's box around the symbol.
inline constexpr int QuietZone = 2;

// Where the symbol's dark modules go inside a box (millimetres or device units alike): the
// largest square centred in the box, less the quiet zone.
QRectF symbolRect(const QRectF &box, int size);

// Fills the dark modules of the symbol inside the box, which is in the painter's coordinates,
// as one path of whole squares without antialiasing (no grey seams between modules).
void paint(QPainter &painter, const QRectF &box, const Symbol &symbol, const QColor &color);

}  // namespace ReportQrCode
