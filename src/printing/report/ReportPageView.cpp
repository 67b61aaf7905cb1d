/*
 * Shows one prepared page, with a shadow, on a grey background, or a centred message when there is
 * no page. setPage() stores the page, zoom and highlights and drops the cached image. paintEvent()
 * renders the page through ReportPainter into m_cache only when the cache is empty or the device
 * pixel ratio has changed, then draws it centred horizontally.
 */
#include "printing/report/ReportPageView.h"

#include "printing/report/ReportPainter.h"
#include "text/LanguageText.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

ReportPageView::ReportPageView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"pageView"_s);
    setAutoFillBackground(false);
}

void ReportPageView::setPage(const PreparedPage *page, double pixelsPerMm, QList<int> highlights)
{
    m_page = page;
    m_pixelsPerMm = pixelsPerMm;
    m_highlights = std::move(highlights);
    m_cache = QImage();
    setMinimumSize(sizeHint());
    updateGeometry();
    update();
}

void ReportPageView::setMessage(const QString &message)
{
    m_message = message;
    update();
}

// Paper size at the zoom, rounded up, plus PageMargin on each side; 200×200 without a page.
QSize ReportPageView::sizeHint() const
{
    if (!m_page)
        return {200, 200};
    const QSizeF paper = m_page->paperSize() * m_pixelsPerMm;
    return QSize(int(std::ceil(paper.width())) + 2 * PageMargin, int(std::ceil(paper.height())) + 2 * PageMargin);
}

void ReportPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    if (!m_page) {
        painter.setPen(Qt::white);
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 1.2);
        painter.setFont(f);
        painter.drawText(rect().adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap,
                         m_message.isEmpty() ? Tr(u"没有可显示的页面"_s) : m_message);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    if (m_cache.isNull() || !qFuzzyCompare(m_cache.devicePixelRatio(), ratio)) {
        ReportPainter::PaintOptions options;
        options.minPenWidthPx = ratio;
        options.highlightedItems = m_highlights;
        // pixelsPerMm × 25.4 is the dpi that renderPage expects, e.g. 4 px/mm gives 101.6 dpi; at
        // ratio 2 the image holds twice the pixels each way for the same logical size, and the
        // minimum pen of ratio device pixels keeps hairlines one logical pixel wide.
        m_cache = ReportPainter::renderPage(*m_page, m_pixelsPerMm * 25.4, ratio, options);
    }
    const QSizeF size = m_page->paperSize() * m_pixelsPerMm;
    // Centred, but never closer than PageMargin to the left edge when the widget is narrower than
    // the page.
    const double x = std::max<double>(PageMargin, (width() - size.width()) / 2);
    const QRectF target(QPointF(x, PageMargin), size);
    painter.fillRect(target.translated(3, 3), QColor(0x50, 0x50, 0x50));
    painter.drawImage(target, m_cache);
}
