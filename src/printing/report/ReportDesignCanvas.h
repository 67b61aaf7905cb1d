#pragma once

#include "printing/report/PreparedReport.h"
#include "printing/report/ReportDocument.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

// One report page drawn for designing: the paper at a zoom with its margins, the bands stacked
// from the top margin down, each under a caption strip, and the objects drawn by the same painter
// as printing (texts show their field expressions as written). Selection, handles and dragging
// are drawn over it.
//
// Keys: Tab / Shift+Tab select the next / previous object (after the last one the focus moves
// on); Ctrl+arrows move the selection by MoveStep mm, Shift+arrows make it wider / narrower /
// taller / shorter by as much (a run of such keys is one undo step); Delete removes it;
// Enter or F2 edits its text. The mouse selects, drags objects and their handles (in steps of
// MoveStep mm, or 0.1 mm with Shift) and double-click edits a text.
class ReportDesignCanvas : public QWidget
{
    Q_OBJECT

public:
    static constexpr double MoveStep = 0.5;          // mm
    static constexpr double MinimumSize = MoveStep;  // mm: objects are never made smaller
    static constexpr double CaptionHeight = 5;       // mm of the band caption strips
    static constexpr int PageMargin = 16;            // grey space around the paper, screen pixels

    // What the canvas calls an object kind ("文本", "图片", …) and a band's caption strip text
    // (its type, dataset and rows, name and height).
    static QString kindName(ObjectKind kind);
    static QString bandCaption(const ReportBand &band);

    explicit ReportDesignCanvas(ReportDocument *document, QWidget *parent = nullptr);

    int page() const { return m_page; }
    void setPage(int page);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);  // 1: true size on the screen

    ObjectRef selection() const { return m_selection; }
    void select(const ObjectRef &ref);

    // Shown instead of a page when there is none (e.g. why the template could not be read).
    void setMessage(const QString &message);

    // Where an object of the current page is drawn, in widget pixels (empty when it is not on it).
    QRectF objectRect(const ObjectRef &ref) const;
    // The object under a widget position on the current page (the smallest one when several
    // overlap, so a text inside a frame can be picked); invalid for none.
    ObjectRef objectAt(const QPointF &pos) const;

    // The design view of the current page as prepared for the painter; null without a page.
    const PreparedPage *designPage();

    QSize sizeHint() const override;

signals:
    void selectionChanged(const ObjectRef &ref);
    void editTextRequested(const ObjectRef &ref);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    enum class Drag { None, Pending, Move, Handle };

    void invalidate();
    void rebuild();
    double pixelsPerMm() const;
    QPointF origin() const;  // the paper's top-left corner in widget pixels
    QPointF toPixels(QPointF mm) const;
    QRectF toPixels(const QRectF &mm) const;
    // Top of a band's content on the design page, mm.
    double bandTop(int band) const;
    // An object's outline on the design page, mm.
    QRectF pageArea(const ObjectRef &ref, const ReportObject &o) const;
    QList<QRectF> handleRects(const ObjectRef &ref) const;
    int handleAt(const QPointF &pos) const;
    ReportObject dragged(const ReportObject &o, QPointF deltaMm) const;
    void pushGeometry(const ReportObject &changed, int burst);
    void stepSelection(Qt::Key key, bool resize);

    ReportDocument *m_document;
    int m_page = -1;
    double m_zoom = 1;
    ObjectRef m_selection;
    QString m_message;

    // Rebuilt when the page changes; the image when the zoom or the screen changes as well.
    bool m_dirty = true;
    std::optional<PreparedPage> m_designPage;
    QList<double> m_bandTops;
    double m_designHeight = 0;
    QImage m_image;

    Drag m_drag = Drag::None;
    int m_handle = -1;
    QPointF m_pressPos;
    std::optional<ReportObject> m_ghost;  // the selection as it is being dragged
};
