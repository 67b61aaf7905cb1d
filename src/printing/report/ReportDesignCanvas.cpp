/*
 * Shows one report page for editing. The page is drawn as the engine lays it out, with margins,
 * band captions, object outlines and selection handles painted on top, and mouse and keyboard
 * input becomes undoable geometry commands on the ReportDocument. invalidate stacks the band tops
 * from the top margin and drops the cached layout and rendered image, which paintEvent rebuilds on
 * demand through designPage and ReportPainter. During a drag only a ghost copy of the selected
 * object changes, and it is pushed as one command on release. Document signals shift the selected
 * index when objects before it are inserted or removed, so it keeps pointing at the same object.
 */
#include "printing/report/ReportDesignCanvas.h"

#include "printing/report/ReportEngine.h"
#include "printing/report/ReportExpression.h"
#include "printing/report/ReportPainter.h"
#include "printing/report/ReportUndoCommands.h"
#include "text/LanguageText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace {

constexpr double HandleSize = 7;       // screen pixels
constexpr double LineHitDistance = 4;  // screen pixels
constexpr double MinZoom = 0.25;
constexpr double MaxZoom = 6.0;

// The data set through which the design view shows texts as they are written.
const QString DesignDataSet = u"__design"_s;

QColor bandColor(BandType type)
{
    switch (type) {
    case BandType::PageHeader:
    case BandType::PageFooter: return QColor(0x5b, 0x8d, 0xc9);
    case BandType::ReportTitle:
    case BandType::Summary: return QColor(0x4f, 0xa0, 0x6e);
    case BandType::Header:
    case BandType::Footer: return QColor(0xc8, 0x8a, 0x2e);
    case BandType::MasterData: return QColor(0xb8, 0x5c, 0x8e);
    case BandType::Overlay: return QColor(0x80, 0x80, 0x80);
    }
    return Qt::gray;
}

double snapped(double v, double step)
{
    return std::round(v / step) * step;
}

// Lays out a report page for the design view through the engine: every band once, one under the
// other below a caption strip, nothing growing, texts as written.
PreparedPage layoutDesignPage(const ReportPage &page, double designHeight)
{
    ReportPage design;
    design.width = page.width;
    // Right and bottom margins are zero while left and top are kept, so the caption and shown
    // bands stack from the same top margin that invalidate uses to compute m_bandTops.
    design.height = designHeight + 1000;  // room for everything: nothing breaks onto a new page
    design.margins = QMarginsF(page.margins.left(), page.margins.top(), 0, 0);
    QStringList fields;
    QVariantList values;
    for (const ReportBand &band : page.bands) {
        ReportBand caption;
        // Each band is preceded by an empty band CaptionHeight high, which leaves the strip that
        // paintEvent fills with the caption.
        caption.type = BandType::Summary;
        caption.height = ReportDesignCanvas::CaptionHeight;
        design.bands.append(caption);

        ReportBand shown;
        shown.type = BandType::Summary;  // laid out once, in file order, like every other
        shown.height = band.height;
        for (ReportObject o : band.objects) {
            // Without growing, every band keeps its designed height, so the laid-out positions
            // stay in step with the band tops the canvas computes.
            o.grow = false;
            if ((o.kind == ObjectKind::Memo || o.kind == ObjectKind::QRCode) && o.text.contains(u'[')) {
                // The whole text becomes the value of one field, so it is shown as written. Page
                // variables would still be filled in after the layout: their brackets are
                // shown full-width.
                QString written = o.text;
                for (const QString &variable : {u"Page#"_s, u"TotalPages#"_s})
                    written.replace(u'[' + variable + u']', u'［' + variable + u'］');
                // Fields are named t0, t1, … in the order the texts are met, each holding one
                // object's text in the single data row.
                const QString field = u"t%1"_s.arg(fields.size());
                fields << field;
                values << written;
                o.text = u"[%1.\"%2\"]"_s.arg(DesignDataSet, field);
                // The format is cleared so the written text is shown as it stands instead of being
                // formatted as a value.
                o.format.clear();
            } else if (o.kind == ObjectKind::Cells) {
                // One character per box: expressions would fill the boxes with their spelling.
                o.text.remove(ReportExpression::expressionPattern());
                o.format.clear();
            }
            shown.objects.append(o);
        }
        design.bands.append(shown);
    }
    ReportTemplate t;
    t.pages.append(design);
    ReportEngine engine;
    engine.setTemplate(std::move(t));
    // All replaced texts sit in one row, so every [__design."tN"] reference resolves to its own
    // written text.
    engine.addDataSet(ReportDataSet(DesignDataSet, fields, {values}));
    engine.prepare(PrepareMode::Discard);
    // value(0) yields a default page when the layout produced none, so designPage always has
    // something to paint.
    PreparedPage result = engine.prepared().pages.value(0);
    // The size becomes the designed width by the canvas's design height, never turned, to match
    // the paper rectangle paintEvent draws.
    result.size = QSizeF(page.width, designHeight);
    result.turned = false;
    return result;
}

// Projects p onto the segment, clamping the parameter to [0, 1]; a zero-length segment measures to
// p1. Example: p (5, 5) against (0, 0)–(10, 0) gives t 0.5, nearest (5, 0), distance 5.
double distanceToSegment(const QPointF &p, const QLineF &line)
{
    const QPointF d = line.p2() - line.p1();
    const double length2 = d.x() * d.x() + d.y() * d.y();
    double t = 0;
    if (length2 > 0)
        t = std::clamp(QPointF::dotProduct(p - line.p1(), d) / length2, 0.0, 1.0);
    const QPointF nearest = line.p1() + t * d;
    return QLineF(p, nearest).length();
}

}  // namespace

ReportDesignCanvas::ReportDesignCanvas(ReportDocument *document, QWidget *parent)
    : QWidget(parent)
    , m_document(document)
{
    setObjectName(u"designCanvas"_s);
    setAccessibleName(Tr(u"设计区"_s));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);

    connect(document, &ReportDocument::objectChanged, this, [this](const ObjectRef &ref) {
        if (ref.page == m_page)
            invalidate();
    });
    connect(document, &ReportDocument::objectInserted, this, [this](const ObjectRef &ref) {
        if (ref.page != m_page)
            return;
        // An insertion at or before the selected index in the same band moves the selected object
        // up by one.
        if (m_selection.page == ref.page && m_selection.band == ref.band && m_selection.object >= ref.object) {
            ++m_selection.object;
            emit selectionChanged(m_selection);
        }
        invalidate();
    });
    connect(document, &ReportDocument::objectRemoved, this, [this](const ObjectRef &ref) {
        if (ref.page != m_page)
            return;
        // Removing the selected object clears the selection; removing an earlier one in its band
        // moves the index down by one.
        if (m_selection == ref) {
            m_selection = {};
            emit selectionChanged(m_selection);
        } else if (m_selection.page == ref.page && m_selection.band == ref.band && m_selection.object > ref.object) {
            --m_selection.object;
            emit selectionChanged(m_selection);
        }
        invalidate();
    });
}

void ReportDesignCanvas::setPage(int page)
{
    // A page the document does not have becomes -1, and paintEvent then shows the message instead
    // of a page.
    m_page = m_document->page(page) ? page : -1;
    m_drag = Drag::None;
    m_ghost.reset();
    if (m_selection.isValid()) {
        m_selection = {};
        emit selectionChanged(m_selection);
    }
    invalidate();
}

void ReportDesignCanvas::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, MinZoom, MaxZoom);
    // The image was rendered at the old scale, so it is dropped; the layout is in millimetres and
    // stays cached.
    m_image = QImage();
    updateGeometry();
    // The widget is grown to the new size hint but never shrunk below its current size.
    resize(std::max(width(), sizeHint().width()), std::max(height(), sizeHint().height()));
    update();
}

void ReportDesignCanvas::setMessage(const QString &message)
{
    m_message = message;
    update();
}

void ReportDesignCanvas::select(const ObjectRef &ref)
{
    const ObjectRef wanted = ref.page == m_page && m_document->object(ref) ? ref : ObjectRef();
    if (wanted == m_selection)
        return;
    m_selection = wanted;
    m_drag = Drag::None;
    m_ghost.reset();
    update();
    emit selectionChanged(m_selection);
}

void ReportDesignCanvas::invalidate()
{
    m_designPage.reset();
    m_image = QImage();
    m_bandTops.clear();
    m_designHeight = 0;
    if (const ReportPage *page = m_document->page(m_page)) {
        double y = page->margins.top();
        for (const ReportBand &band : page->bands) {
            // Example: top margin 10 and bands of height 20 and 30 give tops 10 + CaptionHeight
            // and 30 + 2 × CaptionHeight; negative heights count as 0.
            y += CaptionHeight;
            m_bandTops.append(y);
            y += std::max(0.0, band.height);
        }
        // The design height is never less than the page height, even when the bands and captions
        // take less room.
        m_designHeight = std::max(page->height, y + page->margins.bottom());
    }
    updateGeometry();
    resize(std::max(width(), sizeHint().width()), std::max(height(), sizeHint().height()));
    update();
}

const PreparedPage *ReportDesignCanvas::designPage()
{
    const ReportPage *page = m_document->page(m_page);
    if (!page)
        return nullptr;
    // The layout is built lazily and kept until the next invalidate.
    if (!m_designPage)
        m_designPage = layoutDesignPage(*page, m_designHeight);
    return &*m_designPage;
}

double ReportDesignCanvas::pixelsPerMm() const
{
    // At zoom 1 and 96 logical dpi this is 96 / 25.4 ≈ 3.78 pixels per millimetre.
    return m_zoom * logicalDpiX() / 25.4;
}

QPointF ReportDesignCanvas::origin() const
{
    const ReportPage *page = m_document->page(m_page);
    const double paperWidth = page ? page->width * pixelsPerMm() : 0;
    // The paper is centred horizontally but kept at least PageMargin from the left and top edges.
    return {std::max<double>(PageMargin, std::floor((width() - paperWidth) / 2)), double(PageMargin)};
}

QPointF ReportDesignCanvas::toPixels(QPointF mm) const
{
    return origin() + mm * pixelsPerMm();
}

QRectF ReportDesignCanvas::toPixels(const QRectF &mm) const
{
    return {toPixels(mm.topLeft()), mm.size() * pixelsPerMm()};
}

double ReportDesignCanvas::bandTop(int band) const
{
    return m_bandTops.value(band);
}

QRectF ReportDesignCanvas::pageArea(const ObjectRef &ref, const ReportObject &o) const
{
    const ReportPage *page = m_document->page(ref.page);
    // Shifts band coordinates into page millimetres by the left margin and the band's top.
    return objectBounds(o).translated(page ? page->margins.left() : 0, bandTop(ref.band));
}

QRectF ReportDesignCanvas::objectRect(const ObjectRef &ref) const
{
    const ReportObject *o = ref.page == m_page ? m_document->object(ref) : nullptr;
    return o ? toPixels(pageArea(ref, *o)) : QRectF();
}

QSize ReportDesignCanvas::sizeHint() const
{
    const ReportPage *page = m_document->page(m_page);
    if (!page)
        return {400, 300};
    const double ppm = pixelsPerMm();
    return {int(std::ceil(page->width * ppm)) + 2 * PageMargin, int(std::ceil(m_designHeight * ppm)) + 2 * PageMargin};
}

ObjectRef ReportDesignCanvas::objectAt(const QPointF &pos) const
{
    const ReportPage *page = m_document->page(m_page);
    if (!page)
        return {};
    // The smallest box under the point wins, so a small object on a large one stays reachable.
    // Lines count as area 0 and beat any box they cross.
    ObjectRef best;
    double bestArea = 0;
    for (int b = 0; b < page->bands.size(); ++b) {
        const QList<ReportObject> &objects = page->bands.at(b).objects;
        for (int i = 0; i < objects.size(); ++i) {
            const ObjectRef ref{m_page, b, i};
            const ReportObject &o = objects.at(i);
            double area = 0;
            if (o.kind == ObjectKind::Line) {
                const QLineF line(toPixels(o.line.p1() + QPointF(page->margins.left(), bandTop(b))),
                                  toPixels(o.line.p2() + QPointF(page->margins.left(), bandTop(b))));
                if (distanceToSegment(pos, line) > LineHitDistance)
                    continue;
            } else {
                // Two pixels of slack make thin or zero-size boxes clickable.
                const QRectF r = objectRect(ref).normalized().adjusted(-2, -2, 2, 2);
                if (!r.contains(pos))
                    continue;
                area = r.width() * r.height();
            }
            // Later objects are drawn on top: they win a tie.
            if (!best.isValid() || area <= bestArea) {
                best = ref;
                bestArea = area;
            }
        }
    }
    return best;
}

QList<QRectF> ReportDesignCanvas::handleRects(const ObjectRef &ref) const
{
    const ReportObject *o = m_document->object(ref);
    if (!o || ref.page != m_page)
        return {};
    // While dragging, the handles follow the ghost rather than the stored object.
    const ReportObject &shown = m_ghost ? *m_ghost : *o;
    auto at = [](QPointF c) { return QRectF(c.x() - HandleSize / 2, c.y() - HandleSize / 2, HandleSize, HandleSize); };
    if (shown.kind == ObjectKind::Line) {
        const ReportPage *page = m_document->page(ref.page);
        const QPointF offset(page->margins.left(), bandTop(ref.band));
        return {at(toPixels(shown.line.p1() + offset)), at(toPixels(shown.line.p2() + offset))};
    }
    const QRectF r = toPixels(pageArea(ref, shown));
    const double cx = r.center().x(), cy = r.center().y();
    // Clockwise from the top-left corner: 0 TL, 1 T, 2 TR, 3 R, 4 BR, 5 B, 6 BL, 7 L.
    return {at(r.topLeft()),     at({cx, r.top()}),    at(r.topRight()),   at({r.right(), cy}),
            at(r.bottomRight()), at({cx, r.bottom()}), at(r.bottomLeft()), at({r.left(), cy})};
}

int ReportDesignCanvas::handleAt(const QPointF &pos) const
{
    const QList<QRectF> handles = handleRects(m_selection);
    for (int i = 0; i < handles.size(); ++i) {
        if (handles.at(i).adjusted(-2, -2, 2, 2).contains(pos))
            return i;
    }
    return -1;
}

// A move translates the whole object. A line handle moves p1 for handle 0 and p2 otherwise. A box
// handle moves only the sides it touches, clamped so width and height stay at least MinimumSize.
// Example: dragging handle 7 right by more than the width leaves the left side at right −
// MinimumSize.
ReportObject ReportDesignCanvas::dragged(const ReportObject &o, QPointF delta) const
{
    ReportObject result = o;
    if (m_drag == Drag::Move) {
        translateObject(result, delta.x(), delta.y());
        return result;
    }
    if (o.kind == ObjectKind::Line) {
        if (m_handle == 0)
            result.line.setP1(o.line.p1() + delta);
        else
            result.line.setP2(o.line.p2() + delta);
        return result;
    }
    double left = o.rect.left(), top = o.rect.top(), right = o.rect.right(), bottom = o.rect.bottom();
    if (m_handle == 0 || m_handle == 6 || m_handle == 7)
        left = std::min(left + delta.x(), right - MinimumSize);
    if (m_handle == 2 || m_handle == 3 || m_handle == 4)
        right = std::max(right + delta.x(), left + MinimumSize);
    if (m_handle == 0 || m_handle == 1 || m_handle == 2)
        top = std::min(top + delta.y(), bottom - MinimumSize);
    if (m_handle == 4 || m_handle == 5 || m_handle == 6)
        bottom = std::max(bottom + delta.y(), top + MinimumSize);
    result.rect = QRectF(QPointF(left, top), QPointF(right, bottom));
    return result;
}

void ReportDesignCanvas::pushGeometry(const ReportObject &changed, int burst)
{
    const ReportObject *o = m_document->object(m_selection);
    // Unchanged geometry pushes nothing, so a click without movement leaves no undo step.
    if (!o || ObjectGeometry::of(*o) == ObjectGeometry::of(changed))
        return;
    // The burst kind is handed to the command as given: KeyboardMove or KeyboardResize from arrow
    // keys, NoBurst from a mouse release.
    m_document->undoStack()->push(new ChangeObjectGeometry(m_document, m_selection, ObjectGeometry::of(changed),
                                                           ChangeObjectGeometry::Burst(burst)));
}

void ReportDesignCanvas::stepSelection(Qt::Key key, bool resize)
{
    const ReportObject *o = m_document->object(m_selection);
    if (!o)
        return;
    double dx = 0, dy = 0;
    switch (key) {
    case Qt::Key_Left: dx = -MoveStep; break;
    case Qt::Key_Right: dx = MoveStep; break;
    case Qt::Key_Up: dy = -MoveStep; break;
    case Qt::Key_Down: dy = MoveStep; break;
    default: return;
    }
    ReportObject changed = *o;
    if (!resize) {
        translateObject(changed, dx, dy);
        pushGeometry(changed, ChangeObjectGeometry::KeyboardMove);
        return;
    }
    if (changed.kind == ObjectKind::Line) {
        // Resizing a line moves only its second end.
        changed.line.setP2(changed.line.p2() + QPointF(dx, dy));
    } else {
        // Below the smallest size the key does nothing rather than turning the box over.
        if (changed.rect.width() + dx < MinimumSize - 1e-9 || changed.rect.height() + dy < MinimumSize - 1e-9)
            return;
        changed.rect.setWidth(changed.rect.width() + dx);
        changed.rect.setHeight(changed.rect.height() + dy);
    }
    pushGeometry(changed, ChangeObjectGeometry::KeyboardResize);
}

void ReportDesignCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    const ReportPage *page = m_document->page(m_page);
    const PreparedPage *design = designPage();
    if (!page || !design) {
        painter.setPen(Qt::white);
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 1.2);
        painter.setFont(f);
        painter.drawText(rect().adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap,
                         m_message.isEmpty() ? Tr(u"没有可设计的报表页"_s) : m_message);
        return;
    }

    const double ppm = pixelsPerMm();
    const qreal ratio = devicePixelRatioF();
    // The image is rendered again when it was dropped or the screen's device pixel ratio changed.
    if (m_image.isNull() || !qFuzzyCompare(m_image.devicePixelRatio(), ratio)) {
        ReportPainter::PaintOptions options;
        // Pens are kept at least one device pixel wide, so thin lines stay visible at low zoom.
        options.minPenWidthPx = ratio;
        // ppm × 25.4 is the resolution in pixels per inch at the current zoom.
        m_image = ReportPainter::renderPage(*design, ppm * 25.4, ratio, options);
    }
    const QRectF paper(origin(), QSizeF(page->width, m_designHeight) * ppm);
    // A darker rectangle offset by 3 pixels behind the paper serves as its shadow.
    painter.fillRect(paper.translated(3, 3), QColor(0x50, 0x50, 0x50));
    painter.drawImage(paper, m_image);

    // Margins.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 1, Qt::DashLine));
    const QRectF printable =
        toPixels(QRectF(QPointF(page->margins.left(), page->margins.top()),
                        QPointF(page->width - page->margins.right(), m_designHeight - page->margins.bottom())));
    painter.drawRect(printable);

    // Band captions and extents.
    QFont captionFont = font();
    // The caption text is 55% of the strip's pixel height, at least 8 pixels.
    captionFont.setPixelSize(std::max(8, int(CaptionHeight * ppm * 0.55)));
    painter.setFont(captionFont);
    for (int b = 0; b < page->bands.size(); ++b) {
        const ReportBand &band = page->bands.at(b);
        const QColor color = bandColor(band.type);
        const QRectF caption =
            toPixels(QRectF(page->margins.left(), bandTop(b) - CaptionHeight,
                            page->width - page->margins.left() - page->margins.right(), CaptionHeight));
        QColor fill = color.lighter(170);
        fill.setAlpha(225);
        painter.fillRect(caption, fill);
        painter.setPen(color.darker(140));
        painter.drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, bandCaption(band));
        // Each band's bottom edge gets a dotted line in the band colour; negative heights clamp to
        // 0 as in invalidate.
        const double bottom = toPixels(QPointF(0, bandTop(b) + std::max(0.0, band.height))).y();
        painter.setPen(QPen(color, 1, Qt::DotLine));
        painter.drawLine(QPointF(caption.left(), bottom), QPointF(caption.right(), bottom));
    }

    // Outlines of objects that print no frame of their own, and pictures without a picture.
    painter.setFont(font());
    for (int b = 0; b < page->bands.size(); ++b) {
        const QList<ReportObject> &objects = page->bands.at(b).objects;
        for (int i = 0; i < objects.size(); ++i) {
            const ReportObject &o = objects.at(i);
            // Lines and rectangles are skipped here, since their drawn content already shows where
            // they are.
            if (o.kind == ObjectKind::Line || o.kind == ObjectKind::Rect)
                continue;
            const QRectF r = objectRect({m_page, b, i});
            if (o.kind == ObjectKind::Picture && o.image.isNull()) {
                painter.fillRect(r, QBrush(QColor(0xc0, 0xc8, 0xd8), Qt::BDiagPattern));
                painter.setPen(QColor(0x50, 0x60, 0x80));
                painter.drawText(r, Qt::AlignCenter | Qt::TextWrapAnywhere,
                                 o.name.isEmpty() ? kindName(o.kind) : o.name);
            }
            // Objects with no frame, and all pictures, get a dotted outline so their box can be
            // seen and grabbed.
            if (o.frame.isEmpty() || o.kind == ObjectKind::Picture) {
                painter.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1, Qt::DotLine));
                painter.drawRect(r);
            }
        }
    }

    // Selection, or the selection being dragged.
    if (const ReportObject *o = m_document->object(m_selection)) {
        const ReportObject &shown = m_ghost ? *m_ghost : *o;
        const QColor blue(0x1e, 0x64, 0xc8);
        painter.setRenderHint(QPainter::Antialiasing, true);
        if (m_ghost) {
            painter.setPen(QPen(blue.lighter(130), 1, Qt::DashLine));
            // During a drag, a dashed rectangle keeps showing the object's stored position under
            // the ghost.
            painter.drawRect(toPixels(pageArea(m_selection, *o)));
        }
        painter.setPen(QPen(blue, 1));
        painter.setBrush(Qt::NoBrush);
        if (shown.kind == ObjectKind::Line) {
            const QPointF offset(page->margins.left(), bandTop(m_selection.band));
            painter.drawLine(toPixels(shown.line.p1() + offset), toPixels(shown.line.p2() + offset));
        } else {
            painter.drawRect(toPixels(pageArea(m_selection, shown)));
        }
        painter.setBrush(Qt::white);
        for (const QRectF &h : handleRects(m_selection))
            painter.drawRect(h);
    }
}

void ReportDesignCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressPos = event->position();
    m_ghost.reset();
    // A handle of the current selection takes precedence over selecting whatever lies under the
    // point.
    const int handle = handleAt(m_pressPos);
    if (handle >= 0) {
        m_drag = Drag::Handle;
        m_handle = handle;
        return;
    }
    select(objectAt(m_pressPos));
    // A press on an object only arms a drag; it becomes a move once the pointer has gone far
    // enough.
    m_drag = m_selection.isValid() ? Drag::Pending : Drag::None;
}

void ReportDesignCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    if (m_drag == Drag::None) {
        static const Qt::CursorShape rectCursors[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor,
                                                      Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                      Qt::SizeBDiagCursor, Qt::SizeHorCursor};
        const int handle = handleAt(pos);
        const ReportObject *o = m_document->object(m_selection);
        if (handle >= 0 && o)
            setCursor(o->kind == ObjectKind::Line ? Qt::CrossCursor : rectCursors[handle]);
        else if (objectAt(pos).isValid())
            setCursor(Qt::SizeAllCursor);
        else
            unsetCursor();
        return;
    }
    if (m_drag == Drag::Pending) {
        // Below the platform's drag distance a click does not move the object.
        if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        m_drag = Drag::Move;
    }
    const ReportObject *o = m_document->object(m_selection);
    if (!o)
        return;
    // With Shift the offset snaps to 0.1 mm, otherwise to MoveStep.
    const double step = (event->modifiers() & Qt::ShiftModifier) ? 0.1 : MoveStep;
    // The offset is measured from the press point, so each move recomputes the ghost from the
    // stored object instead of accumulating steps.
    const QPointF delta = (pos - m_pressPos) / pixelsPerMm();
    m_ghost = dragged(*o, QPointF(snapped(delta.x(), step), snapped(delta.y(), step)));
    update();
}

void ReportDesignCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The ghost is taken out before the push, because pushing changes the document and its signal
    // triggers invalidate and a repaint.
    const std::optional<ReportObject> ghost = std::move(m_ghost);
    m_ghost.reset();
    m_drag = Drag::None;
    if (ghost)
        pushGeometry(*ghost, ChangeObjectGeometry::NoBurst);
    update();
}

void ReportDesignCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_drag = Drag::None;
    m_ghost.reset();
    const ObjectRef ref = objectAt(event->position());
    select(ref);
    const ReportObject *o = m_document->object(ref);
    if (o && o->hasText())
        emit editTextRequested(ref);
}

void ReportDesignCanvas::keyPressEvent(QKeyEvent *event)
{
    // Only Ctrl, Shift and Alt are compared; other modifier bits such as the keypad flag are
    // ignored.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const auto key = Qt::Key(event->key());
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    // Ctrl with an arrow moves the selection by MoveStep and Shift with an arrow resizes it.
    if (arrow && m_selection.isValid() && (mods == Qt::ControlModifier || mods == Qt::ShiftModifier)) {
        stepSelection(key, mods == Qt::ShiftModifier);
        return;
    }
    if (key == Qt::Key_Delete && mods == Qt::NoModifier && m_selection.isValid()) {
        m_document->undoStack()->push(new RemoveObject(m_document, m_selection));
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) && mods == Qt::NoModifier) {
        const ReportObject *o = m_document->object(m_selection);
        if (o && o->hasText()) {
            emit editTextRequested(m_selection);
            return;
        }
    }
    // Keys not handled here go to QWidget, so shortcuts elsewhere still receive them.
    QWidget::keyPressEvent(event);
}

bool ReportDesignCanvas::focusNextPrevChild(bool next)
{
    // Tab order runs band by band, then by object index within a band.
    QList<ObjectRef> order;
    if (const ReportPage *page = m_document->page(m_page)) {
        for (int b = 0; b < page->bands.size(); ++b) {
            for (int i = 0; i < page->bands.at(b).objects.size(); ++i)
                order.append({m_page, b, i});
        }
    }
    if (!hasFocus() || order.isEmpty())
        return QWidget::focusNextPrevChild(next);
    const int at = int(order.indexOf(m_selection));
    // With nothing selected, Tab starts at the first object and Shift+Tab at the last.
    const int target = at < 0 ? (next ? 0 : int(order.size()) - 1) : at + (next ? 1 : -1);
    if (target < 0 || target >= order.size()) {
        // Past the last (or first) object the focus moves on, so the keyboard can leave.
        select({});
        return QWidget::focusNextPrevChild(next);
    }
    select(order.at(target));
    return true;
}

QString ReportDesignCanvas::kindName(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Memo: return Tr(u"文本"_s);
    case ObjectKind::Picture: return Tr(u"图片"_s);
    case ObjectKind::Cells: return Tr(u"格子文本"_s);
    case ObjectKind::Line: return Tr(u"线条"_s);
    case ObjectKind::Rect: return Tr(u"矩形"_s);
    case ObjectKind::QRCode: return Tr(u"二维码"_s);
    }
    return {};
}

QString ReportDesignCanvas::bandCaption(const ReportBand &band)
{
    QString caption;
    switch (band.type) {
    case BandType::ReportTitle: caption = Tr(u"报表标题"_s); break;
    case BandType::PageHeader: caption = Tr(u"页眉"_s); break;
    case BandType::Header: caption = Tr(u"表头"_s); break;
    case BandType::MasterData:
        caption = Tr(u"主数据"_s);
        if (!band.dataset.isEmpty())
            caption += Tr(u"：%1"_s).arg(band.dataset);
        caption += band.rows == RowMode::Fixed ? Tr(u"（固定 %1 行）"_s).arg(band.rowCount) : Tr(u"（自适应行数）"_s);
        break;
    case BandType::Footer: caption = Tr(u"表尾"_s); break;
    case BandType::Summary: caption = Tr(u"汇总"_s); break;
    case BandType::PageFooter: caption = Tr(u"页脚"_s); break;
    case BandType::Overlay: caption = Tr(u"覆盖层（每页顶部，不占高度）"_s); break;
    }
    if (!band.name.isEmpty())
        caption += u"　"_s + band.name;
    // The height is shown with up to 6 significant digits, so 12.5 prints as 12.5 and 30 as 30.
    return caption + Tr(u"　高 %1 毫米"_s).arg(band.height, 0, 'g', 6);
}
