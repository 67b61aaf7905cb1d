#pragma once

#include "printing/report/PreparedReport.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

// Shows one prepared page at a zoom, or a message when there is none. The page image is
// rendered for the screen's pixel ratio and kept until the page, zoom or highlights change.
class ReportPageView : public QWidget
{
public:
    static constexpr int PageMargin = 16;  // grey space around the page, in screen pixels

    explicit ReportPageView(QWidget *parent);

    // The page (not owned; null for none) at pixelsPerMm, with the text items of those indexes
    // highlighted.
    void setPage(const PreparedPage *page, double pixelsPerMm, QList<int> highlights);
    // Shown when there is no page.
    void setMessage(const QString &message);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    const PreparedPage *m_page = nullptr;
    double m_pixelsPerMm = 4;
    QList<int> m_highlights;
    QString m_message;
    QImage m_cache;
};
