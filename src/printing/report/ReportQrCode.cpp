/*
 * Makes QR symbols with libqrencode and paints them. encode passes the text's UTF-8 bytes in 8-bit
 * mode at the chosen error-correction level, with version 0 so the library picks the size, and
 * keeps one byte per module. symbolRect centres a square in the box and leaves room for the quiet
 * zone, and paint fills the dark modules as a single path.
 */
#include "printing/report/ReportQrCode.h"

#include <QPainter>
#include <QPainterPath>

#include <qrencode.h>

#include <algorithm>

namespace ReportQrCode {

Symbol encode(const QString &text, QrLevel level)
{
    Symbol symbol;
    const QByteArray utf8 = text.toUtf8();
    // Empty text returns a null symbol without calling the encoder.
    if (utf8.isEmpty())
        return symbol;
    static constexpr QRecLevel levels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    QRcode *code = QRcode_encodeString(utf8.constData(), 0, levels[int(level)], QR_MODE_8, 1);
    if (!code)
        return symbol;
    symbol.size = code->width;
    symbol.modules.resize(qsizetype(code->width) * code->width);
    for (qsizetype i = 0; i < symbol.modules.size(); ++i)
        symbol.modules[i] = char(code->data[i] & 1);
    QRcode_free(code);
    return symbol;
}

QRectF symbolRect(const QRectF &box, int size)
{
    const double side = std::min(box.width(), box.height());
    // The module is side/(size + 2·QuietZone), so the quiet zone takes QuietZone modules on each
    // side. A size of 0 gives an empty square at the centre.
    const double module = size > 0 ? side / (size + 2 * QuietZone) : 0;
    const double inner = module * size;
    return {box.center().x() - inner / 2, box.center().y() - inner / 2, inner, inner};
}

void paint(QPainter &painter, const QRectF &box, const Symbol &symbol, const QColor &color)
{
    if (symbol.isNull())
        return;
    const QRectF area = symbolRect(box, symbol.size);
    // The negated test also stops a NaN width.
    if (!(area.width() > 0))
        return;
    const double module = area.width() / symbol.size;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    // One rectangle per run of dark modules in a row.
    for (int y = 0; y < symbol.size; ++y) {
        for (int x = 0; x < symbol.size;) {
            if (!symbol.dark(x, y)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < symbol.size && symbol.dark(end, y))
                ++end;
            path.addRect(QRectF(area.left() + x * module, area.top() + y * module, (end - x) * module, module));
            x = end;
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
    painter.restore();
}

}  // namespace ReportQrCode
