#pragma once

#include "printing/report/ReportTemplate.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QIODevice;

// Prepared pages: what the engine's layout produces and every output paints. Everything is in
// millimetres from the paper's top-left corner in the page's designed orientation; text is
// already broken into lines, so screen, PDF and printer show the same lines.

struct TextLine
{
    QString text;
    QRectF box;       // the line's slot: the object's inner width, one line high
    double baseline;  // y of the baseline
};

struct DrawItem
{
    enum Kind : quint8 { Text, Line, Rect, Image, QRCode, Stamp };

    Kind kind = Text;
    QString objectName;  // the template object it comes from (empty for none)
    QRectF rect;         // Text: the object's box; Rect; Image: where the image goes; QRCode: the
                         // object's box (the symbol is the largest square centred in it); Stamp:
                         // the area its text crosses diagonally (from the lower left to the
                         // upper right corner), as large as fits, in color over what lies below
    QLineF line;         // Line

    // Text, Stamp (a stamp's text is its one line; its font gives family and weight)
    FontSpec font;
    QColor color = Qt::black;
    HAlign halign = HAlign::Left;
    QList<TextLine> lines;

    // Line, Rect
    double penWidth = 0.2;  // 0: no outline
    QColor penColor = Qt::black;
    LineStyle penStyle = LineStyle::Solid;
    QColor fill;  // Rect: invalid means no fill

    QImage image;

    // QRCode: modules per side and the modules, row by row (1 = dark); see ReportQrCode.
    int moduleCount = 0;
    QByteArray modules;

    // The text lines joined by line breaks.
    QString plainText() const;
};

struct PreparedPage
{
    QSizeF size{210, 297};  // as designed
    bool turned = false;    // the paper is turned: width and height swap, content turns a quarter
    QList<DrawItem> items;

    QSizeF paperSize() const { return turned ? size.transposed() : size; }
};

// One entry per prepared part (each prepare call), naming its first page and page count.
struct OutlineEntry
{
    QString title;
    int firstPage = 0;
    int pageCount = 0;
};

class PreparedReport
{
public:
    QList<PreparedPage> pages;
    QList<OutlineEntry> outline;
    int copies = 1;

    bool isEmpty() const { return pages.isEmpty(); }
    void clear();

    // Our own binary format (".fp3"): a saved prepared report opens again exactly as it was.
    bool save(QIODevice *device) const;
    bool save(const QString &fileName, QString *error) const;
    static bool load(QIODevice *device, PreparedReport &report);
    static bool load(const QString &fileName, PreparedReport &report, QString *error);
};
