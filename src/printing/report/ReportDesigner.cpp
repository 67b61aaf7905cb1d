#include "printing/report/ReportDesigner.h"

#include "helpers/MyHelper.h"
#include "printing/report/ReportEngine.h"
#include "printing/report/ReportExpression.h"
#include "printing/report/ReportPainter.h"
#include "printing/report/ReportPreview.h"
#include "printing/report/ReportTextEditor.h"
#include "printing/report/ReportUndoCommands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int PageMargin = 16;      // grey space around the paper, screen pixels
constexpr double HandleSize = 7;    // screen pixels
constexpr double LineHitDistance = 4;  // screen pixels
constexpr double MinimumSize = ReportDesignCanvas::MoveStep;  // mm
constexpr double MinZoom = 0.25;
constexpr double MaxZoom = 6.0;

// The data set through which the design view shows texts as they are written.
const QString DesignDataSet = u"__design"_s;

QString bandCaption(const ReportBand &band)
{
    QString caption;
    switch (band.type) {
    case BandType::ReportTitle: caption = u"报表标题"_s; break;
    case BandType::PageHeader: caption = u"页眉"_s; break;
    case BandType::Header: caption = u"表头"_s; break;
    case BandType::MasterData:
        caption = u"主数据"_s;
        if (!band.dataset.isEmpty())
            caption += u"：%1"_s.arg(band.dataset);
        caption += band.rows == RowMode::Fixed ? u"（固定 %1 行）"_s.arg(band.rowCount) : u"（自适应行数）"_s;
        break;
    case BandType::Footer: caption = u"表尾"_s; break;
    case BandType::Summary: caption = u"汇总"_s; break;
    case BandType::PageFooter: caption = u"页脚"_s; break;
    case BandType::Overlay: caption = u"覆盖层（每页顶部，不占高度）"_s; break;
    }
    if (!band.name.isEmpty())
        caption += u"　"_s + band.name;
    return caption + u"　高 %1 毫米"_s.arg(band.height, 0, 'g', 6);
}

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

QString kindName(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Memo: return u"文本"_s;
    case ObjectKind::Picture: return u"图片"_s;
    case ObjectKind::Cells: return u"格子文本"_s;
    case ObjectKind::Line: return u"线条"_s;
    case ObjectKind::Rect: return u"矩形"_s;
    }
    return {};
}

bool hasText(const ReportObject &o)
{
    return o.kind == ObjectKind::Memo || o.kind == ObjectKind::Cells;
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
    design.height = designHeight + 1000;  // room for everything: nothing breaks onto a new page
    design.margins = QMarginsF(page.margins.left(), page.margins.top(), 0, 0);
    QStringList fields;
    QVariantList values;
    for (const ReportBand &band : page.bands) {
        ReportBand caption;
        caption.type = BandType::Summary;
        caption.height = ReportDesignCanvas::CaptionHeight;
        design.bands.append(caption);

        ReportBand shown;
        shown.type = BandType::Summary;  // laid out once, in file order, like every other
        shown.height = band.height;
        for (ReportObject o : band.objects) {
            o.grow = false;
            if (o.kind == ObjectKind::Memo && o.text.contains(u'[')) {
                // The whole text becomes the value of one field, so it is shown as written. Page
                // variables would still be filled in after the layout: their brackets are
                // shown full-width.
                QString written = o.text;
                for (const QString &variable : {u"Page#"_s, u"TotalPages#"_s})
                    written.replace(u'[' + variable + u']', u'［' + variable + u'］');
                const QString field = u"t%1"_s.arg(fields.size());
                fields << field;
                values << written;
                o.text = u"[%1.\"%2\"]"_s.arg(DesignDataSet, field);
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
    engine.addDataSet(ReportDataSet(DesignDataSet, fields, {values}));
    engine.prepare(PrepareMode::Discard);
    PreparedPage result = engine.prepared().pages.value(0);
    result.size = QSizeF(page.width, designHeight);
    result.turned = false;
    return result;
}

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

QString unusedName(const ReportTemplate &t, const QString &stem)
{
    QSet<QString> used;
    for (const ReportPage &page : t.pages) {
        for (const ReportBand &band : page.bands) {
            for (const ReportObject &o : band.objects)
                used.insert(o.name);
        }
    }
    for (int i = 1;; ++i) {
        const QString name = stem + QString::number(i);
        if (!used.contains(name))
            return name;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// ReportDesignCanvas

ReportDesignCanvas::ReportDesignCanvas(ReportDocument *document, QWidget *parent)
    : QWidget(parent)
    , m_document(document)
{
    setObjectName(u"designCanvas"_s);
    setAccessibleName(u"设计区"_s);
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
        if (m_selection.page == ref.page && m_selection.band == ref.band && m_selection.object >= ref.object) {
            ++m_selection.object;
            emit selectionChanged(m_selection);
        }
        invalidate();
    });
    connect(document, &ReportDocument::objectRemoved, this, [this](const ObjectRef &ref) {
        if (ref.page != m_page)
            return;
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
    m_image = QImage();
    updateGeometry();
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
            y += CaptionHeight;
            m_bandTops.append(y);
            y += std::max(0.0, band.height);
        }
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
    if (!m_designPage)
        m_designPage = layoutDesignPage(*page, m_designHeight);
    return &*m_designPage;
}

double ReportDesignCanvas::pixelsPerMm() const
{
    return m_zoom * logicalDpiX() / 25.4;
}

QPointF ReportDesignCanvas::origin() const
{
    const ReportPage *page = m_document->page(m_page);
    const double paperWidth = page ? page->width * pixelsPerMm() : 0;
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
    return {at(r.topLeft()),     at({cx, r.top()}),    at(r.topRight()),    at({r.right(), cy}),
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
    if (!o || ObjectGeometry::of(*o) == ObjectGeometry::of(changed))
        return;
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
                         m_message.isEmpty() ? u"没有可设计的报表页"_s : m_message);
        return;
    }

    const double ppm = pixelsPerMm();
    const qreal ratio = devicePixelRatioF();
    if (m_image.isNull() || !qFuzzyCompare(m_image.devicePixelRatio(), ratio)) {
        ReportPainter::PaintOptions options;
        options.minPenWidthPx = ratio;
        m_image = ReportPainter::renderPage(*design, ppm * 25.4, ratio, options);
    }
    const QRectF paper(origin(), QSizeF(page->width, m_designHeight) * ppm);
    painter.fillRect(paper.translated(3, 3), QColor(0x50, 0x50, 0x50));
    painter.drawImage(paper, m_image);

    // Margins.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 1, Qt::DashLine));
    const QRectF printable = toPixels(QRectF(QPointF(page->margins.left(), page->margins.top()),
                                             QPointF(page->width - page->margins.right(), m_designHeight - page->margins.bottom())));
    painter.drawRect(printable);

    // Band captions and extents.
    QFont captionFont = font();
    captionFont.setPixelSize(std::max(8, int(CaptionHeight * ppm * 0.55)));
    painter.setFont(captionFont);
    for (int b = 0; b < page->bands.size(); ++b) {
        const ReportBand &band = page->bands.at(b);
        const QColor color = bandColor(band.type);
        const QRectF caption = toPixels(QRectF(page->margins.left(), bandTop(b) - CaptionHeight,
                                               page->width - page->margins.left() - page->margins.right(), CaptionHeight));
        QColor fill = color.lighter(170);
        fill.setAlpha(225);
        painter.fillRect(caption, fill);
        painter.setPen(color.darker(140));
        painter.drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, bandCaption(band));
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
            if (o.kind == ObjectKind::Line || o.kind == ObjectKind::Rect)
                continue;
            const QRectF r = objectRect({m_page, b, i});
            if (o.kind == ObjectKind::Picture && o.image.isNull()) {
                painter.fillRect(r, QBrush(QColor(0xc0, 0xc8, 0xd8), Qt::BDiagPattern));
                painter.setPen(QColor(0x50, 0x60, 0x80));
                painter.drawText(r, Qt::AlignCenter | Qt::TextWrapAnywhere, o.name.isEmpty() ? kindName(o.kind) : o.name);
            }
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
    const int handle = handleAt(m_pressPos);
    if (handle >= 0) {
        m_drag = Drag::Handle;
        m_handle = handle;
        return;
    }
    select(objectAt(m_pressPos));
    m_drag = m_selection.isValid() ? Drag::Pending : Drag::None;
}

void ReportDesignCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    if (m_drag == Drag::None) {
        static const Qt::CursorShape rectCursors[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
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
        if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        m_drag = Drag::Move;
    }
    const ReportObject *o = m_document->object(m_selection);
    if (!o)
        return;
    const double step = (event->modifiers() & Qt::ShiftModifier) ? 0.1 : MoveStep;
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
    if (o && hasText(*o))
        emit editTextRequested(ref);
}

void ReportDesignCanvas::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const auto key = Qt::Key(event->key());
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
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
        if (o && hasText(*o)) {
            emit editTextRequested(m_selection);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

bool ReportDesignCanvas::focusNextPrevChild(bool next)
{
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
    const int target = at < 0 ? (next ? 0 : int(order.size()) - 1) : at + (next ? 1 : -1);
    if (target < 0 || target >= order.size()) {
        // Past the last (or first) object the focus moves on, so the keyboard can leave.
        select({});
        return QWidget::focusNextPrevChild(next);
    }
    select(order.at(target));
    return true;
}

// ---------------------------------------------------------------------------------------------
// ReportDesigner

ReportDesigner::ReportDesigner(ReportEngine &report, const QString &fileName, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , m_report(report)
    , m_loadError(report.loadError())
{
    setObjectName(u"frmReportDesigner"_s);
    setModal(true);
    m_document = new ReportDocument(report.reportTemplate(), fileName, this);
    buildUi();
    resize(1180, 780);

    connect(m_document, &ReportDocument::modifiedChanged, this, &ReportDesigner::updateCaption);
    connect(m_document, &ReportDocument::objectChanged, this, &ReportDesigner::objectChanged);
    connect(m_document, &ReportDocument::objectInserted, this, &ReportDesigner::objectInserted);
    connect(m_canvas, &ReportDesignCanvas::selectionChanged, this, [this](const ObjectRef &ref) {
        updatePanel();
        updateActions();
        const QRectF r = m_canvas->objectRect(ref);
        if (!r.isEmpty())
            scrollArea->ensureVisible(int(r.center().x()), int(r.center().y()), int(r.width() / 2) + 20,
                                      int(r.height() / 2) + 20);
    });
    connect(m_canvas, &ReportDesignCanvas::editTextRequested, this, [this](const ObjectRef &ref) { editText(ref); });

    if (m_document->pageCount() == 0) {
        m_canvas->setMessage(m_loadError.isEmpty() ? u"模板中没有报表页。"_s : m_loadError);
        lblStatus->setText(m_loadError.isEmpty() ? u"模板中没有报表页"_s : m_loadError);
    }
    for (int i = 0; i < m_document->pageCount(); ++i)
        tbPages->addTab(u"第 %1 页"_s.arg(i + 1));
    tbPages->setVisible(m_document->pageCount() > 0);
    connect(tbPages, &QTabBar::currentChanged, this, [this](int index) {
        m_canvas->setPage(index);
        updatePanel();
        updateActions();
    });
    m_canvas->setPage(m_document->pageCount() > 0 ? 0 : -1);
    updateCaption();
    updateActions();
    updatePanel();
}

ReportDesigner::~ReportDesigner()
{
    // The canvas draws the document: it goes first, as the document is the older child.
    delete scrollArea->takeWidget();
}

void ReportDesigner::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(u"tbDesigner"_s);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolbar->setMovable(false);
    layout->addWidget(toolbar);

    auto add = [&](QAction *&action, const QString &name, const QString &text, const QList<QKeySequence> &keys = {}) {
        if (!action)
            action = new QAction(text, this);
        action->setObjectName(name);
        if (!keys.isEmpty()) {
            action->setShortcuts(keys);
            action->setToolTip(text + u" ("_s + keys.constFirst().toString(QKeySequence::NativeText) + u')');
        }
        toolbar->addAction(action);
        return action;
    };
    add(actSave, u"actSave"_s, u"保存"_s, {QKeySequence::Save});
    connect(actSave, &QAction::triggered, this, &ReportDesigner::save);
    toolbar->addSeparator();
    actUndo = m_document->undoStack()->createUndoAction(this, u"撤销"_s);
    actUndo->setIconText(u"撤销"_s);
    add(actUndo, u"actUndo"_s, u"撤销"_s, {QKeySequence::Undo});
    actRedo = m_document->undoStack()->createRedoAction(this, u"重做"_s);
    actRedo->setIconText(u"重做"_s);
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    if (!redoKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
        redoKeys.append(QKeySequence(Qt::CTRL | Qt::Key_Y));
    add(actRedo, u"actRedo"_s, u"重做"_s, redoKeys);
    toolbar->addSeparator();
    add(actInsertText, u"actInsertText"_s, u"插入文本"_s);
    connect(actInsertText, &QAction::triggered, this, &ReportDesigner::insertText);
    add(actEditText, u"actEditText"_s, u"编辑文本"_s);
    actEditText->setToolTip(u"编辑文本 (Enter / 双击)"_s);
    connect(actEditText, &QAction::triggered, this, [this] { editText(selectedObject()); });
    add(actDelete, u"actDelete"_s, u"删除"_s);
    actDelete->setToolTip(u"删除 (Del)"_s);
    connect(actDelete, &QAction::triggered, this, &ReportDesigner::deleteSelection);
    toolbar->addSeparator();
    add(actZoomIn, u"actZoomIn"_s, u"放大"_s, {QKeySequence::ZoomIn});
    connect(actZoomIn, &QAction::triggered, this, [this] { m_canvas->setZoom(m_canvas->zoom() * 1.25); });
    add(actZoomOut, u"actZoomOut"_s, u"缩小"_s, {QKeySequence::ZoomOut});
    connect(actZoomOut, &QAction::triggered, this, [this] { m_canvas->setZoom(m_canvas->zoom() / 1.25); });
    add(actZoom100, u"actZoom100"_s, u"100%"_s);
    connect(actZoom100, &QAction::triggered, this, [this] { m_canvas->setZoom(1); });
    toolbar->addSeparator();
    add(actPreview, u"actPreview"_s, u"预览"_s);
    actPreview->setToolTip(u"用示例数据预览"_s);
    connect(actPreview, &QAction::triggered, this, &ReportDesigner::preview);
    toolbar->addSeparator();
    QAction *close = toolbar->addAction(u"关闭"_s);
    close->setObjectName(u"actClose"_s);
    connect(close, &QAction::triggered, this, &ReportDesigner::reject);

    tbPages = new QTabBar(this);
    tbPages->setObjectName(u"tbPages"_s);
    tbPages->setAccessibleName(u"报表页"_s);
    tbPages->setExpanding(false);
    tbPages->setDrawBase(false);
    layout->addWidget(tbPages);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    scrollArea = new QScrollArea(splitter);
    scrollArea->setObjectName(u"scrollArea"_s);
    scrollArea->setWidgetResizable(true);
    scrollArea->setBackgroundRole(QPalette::Dark);
    m_canvas = new ReportDesignCanvas(m_document, scrollArea);
    scrollArea->setWidget(m_canvas);
    scrollArea->viewport()->installEventFilter(this);
    QWidget *panel = buildPropertyPanel();
    panel->setParent(splitter);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({900, 270});
    layout->addWidget(splitter, 1);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(true);
    lblStatus = new QLabel(status);
    lblStatus->setObjectName(u"lblStatus"_s);
    auto *hint = new QLabel(u"Tab 选择　Ctrl+方向键 移动 0.5 毫米　Shift+方向键 调整大小　双击 编辑文本"_s, status);
    hint->setObjectName(u"lblHint"_s);
    status->addWidget(lblStatus, 1);
    status->addPermanentWidget(hint);
    layout->addWidget(status);
}

QWidget *ReportDesigner::buildPropertyPanel()
{
    grpProperties = new QGroupBox(u"属性"_s);
    grpProperties->setObjectName(u"grpProperties"_s);
    grpProperties->setMinimumWidth(240);
    auto *form = new QFormLayout(grpProperties);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    auto row = [&](const QString &label, QWidget *field) {
        auto *caption = new QLabel(label, grpProperties);
        caption->setBuddy(field);
        field->setAccessibleName(QString(label).remove(u'&').remove(u'：'));
        form->addRow(caption, field);
    };
    lblKind = new QLabel(grpProperties);
    lblKind->setObjectName(u"lblKind"_s);
    form->addRow(u"类型："_s, lblKind);
    edtName = new QLineEdit(grpProperties);
    edtName->setObjectName(u"edtName"_s);
    row(u"名称："_s, edtName);

    auto spin = [&](QDoubleSpinBox *&box, const QString &name, const QString &label, double minimum, double maximum,
                    double step, const QString &suffix) {
        box = new QDoubleSpinBox(grpProperties);
        box->setObjectName(name);
        box->setRange(minimum, maximum);
        box->setDecimals(3);
        box->setSingleStep(step);
        box->setSuffix(suffix);
        box->setKeyboardTracking(false);
        row(label, box);
    };
    spin(spnX, u"spnX"_s, u"左 X："_s, -2000, 2000, ReportDesignCanvas::MoveStep, u" 毫米"_s);
    spin(spnY, u"spnY"_s, u"上 Y："_s, -2000, 2000, ReportDesignCanvas::MoveStep, u" 毫米"_s);
    spin(spnW, u"spnW"_s, u"宽："_s, -2000, 2000, ReportDesignCanvas::MoveStep, u" 毫米"_s);
    spin(spnH, u"spnH"_s, u"高："_s, -2000, 2000, ReportDesignCanvas::MoveStep, u" 毫米"_s);
    spin(spnFontSize, u"spnFontSize"_s, u"字号："_s, 1, 200, 0.5, u" 磅"_s);
    spnFontSize->setDecimals(1);

    chkBold = new QCheckBox(u"粗体"_s, grpProperties);
    chkBold->setObjectName(u"chkBold"_s);
    form->addRow(QString(), chkBold);

    cbbAlign = new QComboBox(grpProperties);
    cbbAlign->setObjectName(u"cbbAlign"_s);
    cbbAlign->addItem(u"左对齐"_s, int(HAlign::Left));
    cbbAlign->addItem(u"居中"_s, int(HAlign::Center));
    cbbAlign->addItem(u"右对齐"_s, int(HAlign::Right));
    row(u"水平对齐："_s, cbbAlign);

    auto *frames = new QWidget(grpProperties);
    auto *frameLayout = new QHBoxLayout(frames);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto frameBox = [&](QCheckBox *&box, const QString &name, const QString &text) {
        box = new QCheckBox(text, frames);
        box->setObjectName(name);
        box->setAccessibleName(u"边框"_s + text);
        frameLayout->addWidget(box);
    };
    frameBox(chkFrameLeft, u"chkFrameLeft"_s, u"左"_s);
    frameBox(chkFrameTop, u"chkFrameTop"_s, u"上"_s);
    frameBox(chkFrameRight, u"chkFrameRight"_s, u"右"_s);
    frameBox(chkFrameBottom, u"chkFrameBottom"_s, u"下"_s);
    frameLayout->addStretch(1);
    form->addRow(u"边框："_s, frames);

    lblText = new QLabel(grpProperties);
    lblText->setObjectName(u"lblText"_s);
    lblText->setWordWrap(true);
    lblText->setTextFormat(Qt::PlainText);
    lblText->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    lblText->setMinimumHeight(60);
    lblText->setFrameShape(QFrame::StyledPanel);
    form->addRow(u"文本："_s, lblText);
    auto *btnEditText = new QPushButton(u"编辑文本…"_s, grpProperties);
    btnEditText->setObjectName(u"btnEditText"_s);
    btnEditText->setAutoDefault(false);
    form->addRow(QString(), btnEditText);
    connect(btnEditText, &QPushButton::clicked, this, [this] { editText(selectedObject()); });
    connect(actEditText, &QAction::changed, btnEditText, [this, btnEditText] { btnEditText->setEnabled(actEditText->isEnabled()); });

    // Edits from the panel, each one undo step.
    connect(edtName, &QLineEdit::editingFinished, this, [this] {
        const QString name = edtName->text().trimmed();
        applyProperty(u"名称"_s, [name](ReportObject &o) { o.name = name; });
    });
    for (QDoubleSpinBox *box : {spnX, spnY, spnW, spnH})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, box] { applyGeometryFromPanel(box); });
    connect(spnFontSize, &QDoubleSpinBox::valueChanged, this, [this](double size) {
        applyProperty(u"字号"_s, [size](ReportObject &o) { o.font.size = size; });
    });
    connect(chkBold, &QCheckBox::clicked, this, [this](bool bold) {
        applyProperty(u"粗体"_s, [bold](ReportObject &o) { o.font.bold = bold; });
    });
    connect(cbbAlign, &QComboBox::activated, this, [this] {
        const auto align = HAlign(cbbAlign->currentData().toInt());
        applyProperty(u"对齐"_s, [align](ReportObject &o) { o.halign = align; });
    });
    for (QCheckBox *box : {chkFrameLeft, chkFrameTop, chkFrameRight, chkFrameBottom}) {
        connect(box, &QCheckBox::clicked, this, [this](bool checked) {
            const ReportObject *o = m_document->object(selectedObject());
            if (!o)
                return;
            QString frame;
            if (o->kind == ObjectKind::Cells) {
                frame = checked ? u"1"_s : QString();  // boxes are all drawn or none
            } else {
                const std::pair<QCheckBox *, QChar> sides[] = {
                    {chkFrameLeft, u'L'}, {chkFrameTop, u'T'}, {chkFrameRight, u'R'}, {chkFrameBottom, u'B'}};
                for (const auto &[side, letter] : sides) {
                    if (side->isChecked())
                        frame += letter;
                }
            }
            applyProperty(u"边框"_s, [frame](ReportObject &o) { o.frame = frame; });
        });
    }

    auto *panel = new QWidget;
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(6, 6, 6, 6);
    panelLayout->addWidget(grpProperties);
    panelLayout->addStretch(1);
    return panel;
}

void ReportDesigner::setDataSets(QList<ReportDataSet> dataSets)
{
    m_dataSets = std::move(dataSets);
}

int ReportDesigner::currentPage() const
{
    return m_canvas->page();
}

void ReportDesigner::setCurrentPage(int page)
{
    if (page < 0 || page >= m_document->pageCount())
        return;
    if (tbPages->currentIndex() != page)
        tbPages->setCurrentIndex(page);  // the tab bar turns the canvas
    else if (m_canvas->page() != page)
        m_canvas->setPage(page);
}

void ReportDesigner::selectObject(const ObjectRef &ref)
{
    if (ref.isValid())
        setCurrentPage(ref.page);
    m_canvas->select(ref);
}

ObjectRef ReportDesigner::selectedObject() const
{
    return m_canvas->selection();
}

void ReportDesigner::updateCaption()
{
    const QString name = QFileInfo(m_document->fileName()).completeBaseName();
    setWindowTitle(name.isEmpty() ? u"报表设计器[*]"_s : u"报表设计器 - %1[*]"_s.arg(name));
    setWindowModified(m_document->isModified());
}

void ReportDesigner::updateActions()
{
    const bool pages = m_document->pageCount() > 0;
    const ReportObject *o = m_document->object(selectedObject());
    actSave->setEnabled(pages && !m_document->fileName().isEmpty());
    actInsertText->setEnabled(pages && m_document->page(currentPage()) && !m_document->page(currentPage())->bands.isEmpty());
    actDelete->setEnabled(o != nullptr);
    actEditText->setEnabled(o && hasText(*o));
    actPreview->setEnabled(pages);
    for (QAction *a : {actZoomIn, actZoomOut, actZoom100})
        a->setEnabled(pages);
}

void ReportDesigner::updatePanel()
{
    m_updatingPanel = true;
    const ObjectRef ref = selectedObject();
    const ReportObject *o = m_document->object(ref);
    const QList<QWidget *> all = {edtName, spnX, spnY, spnW, spnH, spnFontSize, chkBold, cbbAlign,
                                  chkFrameLeft, chkFrameTop, chkFrameRight, chkFrameBottom};
    for (QWidget *w : all)
        w->setEnabled(o != nullptr);
    if (!o) {
        lblKind->setText(u"（未选择对象）"_s);
        edtName->clear();
        for (QDoubleSpinBox *box : {spnX, spnY, spnW, spnH, spnFontSize})
            box->setValue(box->minimum() > 0 ? box->minimum() : 0);
        chkBold->setChecked(false);
        cbbAlign->setCurrentIndex(-1);
        for (QCheckBox *box : {chkFrameLeft, chkFrameTop, chkFrameRight, chkFrameBottom})
            box->setChecked(false);
        lblText->clear();
        if (m_document->pageCount() > 0)
            lblStatus->setText(u"第 %1 页：单击或按 Tab 选择对象"_s.arg(currentPage() + 1));
        m_updatingPanel = false;
        return;
    }

    const ReportBand *band = m_document->band(ref.page, ref.band);
    lblKind->setText(kindName(o->kind));
    edtName->setText(o->name);
    if (o->kind == ObjectKind::Line) {
        spnX->setValue(o->line.x1());
        spnY->setValue(o->line.y1());
        spnW->setValue(o->line.dx());
        spnH->setValue(o->line.dy());
    } else {
        spnX->setValue(o->rect.x());
        spnY->setValue(o->rect.y());
        spnW->setValue(o->rect.width());
        spnH->setValue(o->rect.height());
    }
    const bool text = hasText(*o);
    spnFontSize->setEnabled(text);
    chkBold->setEnabled(text);
    spnFontSize->setValue(o->font.size);
    chkBold->setChecked(o->font.bold);
    const bool aligned = text || o->kind == ObjectKind::Picture;
    cbbAlign->setEnabled(aligned);
    cbbAlign->setCurrentIndex(aligned ? cbbAlign->findData(int(o->halign)) : -1);
    const bool framed = text || o->kind == ObjectKind::Picture;
    const QString frame = o->frame.toUpper();
    const std::pair<QCheckBox *, QChar> sides[] = {
        {chkFrameLeft, u'L'}, {chkFrameTop, u'T'}, {chkFrameRight, u'R'}, {chkFrameBottom, u'B'}};
    for (const auto &[box, letter] : sides) {
        box->setEnabled(framed);
        box->setChecked(o->kind == ObjectKind::Cells ? !o->frame.isEmpty() : frame.contains(letter));
    }
    lblText->setText(text ? o->text : QString());

    const QRectF bounds = objectBounds(*o);
    lblStatus->setText(u"%1 %2　%3　X %4　Y %5　宽 %6　高 %7 毫米"_s.arg(kindName(o->kind), o->name,
                                                                     band ? bandCaption(*band).section(u'　', 0, 0) : QString())
                           .arg(bounds.x(), 0, 'g', 6)
                           .arg(bounds.y(), 0, 'g', 6)
                           .arg(bounds.width(), 0, 'g', 6)
                           .arg(bounds.height(), 0, 'g', 6));
    m_updatingPanel = false;
}

void ReportDesigner::objectChanged(const ObjectRef &ref)
{
    // Undo and redo show the object they change.
    if (ref.page != currentPage())
        setCurrentPage(ref.page);
    if (ref != selectedObject())
        m_canvas->select(ref);
    updatePanel();
}

void ReportDesigner::objectInserted(const ObjectRef &ref)
{
    if (ref.page != currentPage())
        setCurrentPage(ref.page);
    m_canvas->select(ref);
    updatePanel();
    updateActions();
}

void ReportDesigner::applyGeometryFromPanel(QDoubleSpinBox *edited)
{
    if (m_updatingPanel)
        return;
    const ObjectRef ref = selectedObject();
    const ReportObject *o = m_document->object(ref);
    if (!o)
        return;
    ObjectGeometry g = ObjectGeometry::of(*o);
    // Only the field that was edited changes, so values the panel shows rounded stay exact.
    const double v = edited->value();
    if (o->kind == ObjectKind::Line) {
        if (edited == spnX)
            g.line.translate(v - g.line.x1(), 0);
        else if (edited == spnY)
            g.line.translate(0, v - g.line.y1());
        else if (edited == spnW)
            g.line.setP2(QPointF(g.line.x1() + v, g.line.y2()));
        else if (edited == spnH)
            g.line.setP2(QPointF(g.line.x2(), g.line.y1() + v));
    } else {
        if (edited == spnX)
            g.rect.moveLeft(v);
        else if (edited == spnY)
            g.rect.moveTop(v);
        else if (edited == spnW)
            g.rect.setWidth(std::max(v, MinimumSize));
        else if (edited == spnH)
            g.rect.setHeight(std::max(v, MinimumSize));
    }
    if (g == ObjectGeometry::of(*o)) {
        updatePanel();
        return;
    }
    m_document->undoStack()->push(new ChangeObjectGeometry(m_document, ref, g));
}

void ReportDesigner::applyProperty(const QString &propertyName, const std::function<void(ReportObject &)> &change)
{
    if (m_updatingPanel)
        return;
    const ObjectRef ref = selectedObject();
    const ReportObject *o = m_document->object(ref);
    if (!o)
        return;
    ReportObject changed = *o;
    change(changed);
    if (changed.name == o->name && changed.font == o->font && changed.halign == o->halign && changed.frame == o->frame)
        return;
    m_document->undoStack()->push(new ChangeObjectProperties(m_document, ref, changed, propertyName));
}

bool ReportDesigner::editText(const ObjectRef &ref)
{
    const ReportObject *current = m_document->object(ref);
    if (!current || !hasText(*current))
        return false;
    const ReportObject o = *current;
    ReportTextEditor editor(o, pickerFields(), this);
    if (editor.exec() != QDialog::Accepted)
        return false;
    if (editor.text() == o.text && editor.format() == o.format)
        return false;
    m_document->undoStack()->push(new ChangeObjectText(m_document, ref, editor.text(), editor.format()));
    return true;
}

QList<DataSetFields> ReportDesigner::pickerFields() const
{
    QList<DataSetFields> result;
    if (!m_dataSets.isEmpty()) {
        for (const ReportDataSet &ds : m_dataSets)
            result.append({ds.name(), ds.fields()});
        return result;
    }
    // Without data: the data sets the data page declares, with the fields the texts use.
    auto entry = [&result](const QString &name) -> DataSetFields & {
        for (DataSetFields &ds : result) {
            if (ds.dataSet.compare(name, Qt::CaseInsensitive) == 0)
                return ds;
        }
        result.append({name, {}});
        return result.last();
    };
    for (const XmlNode &child : m_document->reportTemplate().dataPage.children) {
        const QString name = child.attributes.value(u"name"_s).toString();
        if (child.name == u"DataSet"_s && !name.isEmpty())
            entry(name);
    }
    for (const ReportPage &page : m_document->reportTemplate().pages) {
        for (const ReportBand &band : page.bands) {
            for (const ReportObject &o : band.objects) {
                auto it = ReportExpression::expressionPattern().globalMatch(o.text);
                while (it.hasNext()) {
                    const QRegularExpressionMatch m = it.next();
                    if (!m.hasCaptured(2))
                        continue;
                    DataSetFields &ds = entry(m.captured(2));
                    const QString field = m.hasCaptured(3) ? m.captured(3) : m.captured(4);
                    if (!ds.fields.contains(field))
                        ds.fields.append(field);
                }
            }
        }
    }
    return result;
}

void ReportDesigner::insertText()
{
    const ReportPage *page = m_document->page(currentPage());
    if (!page || page->bands.isEmpty())
        return;
    const ObjectRef selected = selectedObject();
    const int band = selected.isValid() ? selected.band : 0;
    ReportObject memo;
    memo.kind = ObjectKind::Memo;
    memo.name = unusedName(m_document->reportTemplate(), u"Memo"_s);
    memo.rect = QRectF(0, 0, 30, 6);
    memo.text = u"文本"_s;
    const int at = int(page->bands.at(band).objects.size());
    m_document->undoStack()->push(new InsertObject(m_document, {currentPage(), band, at}, memo));
}

void ReportDesigner::deleteSelection()
{
    const ObjectRef ref = selectedObject();
    if (m_document->object(ref))
        m_document->undoStack()->push(new RemoveObject(m_document, ref));
}

void ReportDesigner::preview()
{
    if (m_document->pageCount() == 0)
        return;
    ReportEngine engine;
    engine.setTemplate(m_document->reportTemplate());
    for (const ReportDataSet &ds : std::as_const(m_dataSets))
        engine.addDataSet(ds);
    const QString name = QFileInfo(m_document->fileName()).completeBaseName();
    engine.prepare(PrepareMode::Discard, name);
    ReportPreview preview(engine.prepared(), this);
    preview.setWarnings(engine.warnings());
    preview.setDocumentName(name);
    preview.exec();
}

void ReportDesigner::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_zoomFitted)
        return;
    m_zoomFitted = true;
    const ReportPage *page = m_document->page(currentPage());
    if (!page)
        return;
    // A wide page fits the width of the design area; a narrow one is shown at true size or a
    // little larger, so small print stays readable.
    layout()->activate();
    const double base = logicalDpiX() / 25.4;
    const double scrollBar = scrollArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const double fit = (scrollArea->maximumViewportSize().width() - 2 * PageMargin - scrollBar) / (page->width * base);
    m_canvas->setZoom(std::clamp(fit, 0.5, 1.5));
}

bool ReportDesigner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == scrollArea->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            m_canvas->setZoom(m_canvas->zoom() * (wheel->angleDelta().y() > 0 ? 1.1 : 1 / 1.1));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool ReportDesigner::save()
{
    QString error;
    if (!m_document->save(&error)) {
        MyHelper::ShowTipMsg(error);
        return false;
    }
    m_report.setTemplate(m_document->reportTemplate());
    lblStatus->setText(u"已保存：%1"_s.arg(QFileInfo(m_document->fileName()).fileName()));
    return true;
}

void ReportDesigner::reject()
{
    if (m_document->isModified()) {
        const QString name = QFileInfo(m_document->fileName()).completeBaseName();
        if (MyHelper::ShowConfirmMsg(u"模板“%1”已修改，是否保存？"_s.arg(name)) && !save())
            return;
    }
    QDialog::reject();
}
