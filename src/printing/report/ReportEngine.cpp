/*
 * Turns a loaded template plus named data sets into prepared pages of drawing items. prepare()
 * runs a Layouter over the report pages. A page with a fixed-row master band is laid out as a form
 * with a set number of row slots per sheet. Any other page flows, opening a new sheet when a band
 * no longer fits above the page footers. Each band is first measured, which expands field text,
 * grows memos and pushes down the objects beneath them, and is then placed as lines, texts, fills,
 * images and QR modules. Page-number texts are recorded while placing and laid out again once the
 * run's page count is known; warnings are kept once per distinct message.
 */
#include "printing/report/ReportEngine.h"

#include "printing/report/ReportExpression.h"
#include "printing/report/ReportQrCode.h"
#include "printing/report/ReportTextLayout.h"
#include "text/LanguageText.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace {

using ReportTextLayout::Epsilon;
using ReportTextLayout::layoutMemoText;
using ReportTextLayout::MemoText;
using ReportTextLayout::requiredMemoHeight;

DrawItem lineItem(QLineF line, double width, const QColor &color, LineStyle style, const QString &name)
{
    DrawItem item;
    item.kind = DrawItem::Line;
    item.objectName = name;
    item.line = line;
    item.penWidth = width;
    item.penColor = color;
    item.penStyle = style;
    return item;
}

// Takes the laid-out text by value so its lines can be moved into the item.
DrawItem textItem(const ReportObject &o, const QRectF &rect, MemoText text, HAlign halign)
{
    DrawItem item;
    item.kind = DrawItem::Text;
    item.objectName = o.name;
    item.rect = rect;
    item.font = text.font;
    item.color = o.color;
    item.halign = halign;
    item.lines = std::move(text.lines);
    return item;
}

// The object's fill colour over rect, without an outline.
DrawItem fillItem(const ReportObject &o, const QRectF &rect)
{
    DrawItem item;
    item.kind = DrawItem::Rect;
    item.objectName = o.name;
    item.rect = rect;
    item.penWidth = 0;
    item.fill = o.fill;
    return item;
}

void appendFrame(QList<DrawItem> &items, const ReportObject &o, const QRectF &r)
{
    // Frame sides are letters in either case, and each of L, T, R, B present adds one solid line.
    // The sides are always drawn in that order, whatever the order in the string: "bl" draws left,
    // then bottom.
    const QString sides = o.frame.toUpper();
    auto side = [&](QChar c, QPointF a, QPointF b) {
        if (sides.contains(c))
            items.append(lineItem({a, b}, o.frameWidth, o.frameColor, LineStyle::Solid, o.name));
    };
    side(u'L', r.topLeft(), r.bottomLeft());
    side(u'T', r.topLeft(), r.topRight());
    side(u'R', r.topRight(), r.bottomRight());
    side(u'B', r.bottomLeft(), r.bottomRight());
}

QList<char32_t> codePoints(const QString &text)
{
    QList<char32_t> result;
    // Works on UCS-4 code points, so a character outside the BMP takes one box rather than two.
    // Line breaks are dropped because cells have no lines.
    for (const uint c : text.toUcs4()) {
        if (c != u'\n' && c != u'\r')
            result << char32_t(c);
    }
    return result;
}

QList<DrawItem> layoutCells(const ReportObject &o, const QRectF &rect, const QString &text)
{
    QList<DrawItem> items;
    const double gap = std::max(0.0, o.cellGap);
    int count = o.cellCount;
    double cellWidth = o.cellWidth;
    // Without a count, the number of boxes that fit is worked out, and Epsilon keeps an exact fit
    // from rounding down. Width 50, cell 9 and gap 1 give int((50 + 1) / (9 + 1)) = 5 boxes.
    if (count <= 0 && cellWidth > 0)
        count = std::max(1, int((rect.width() + gap + Epsilon) / (cellWidth + gap)));
    // With neither a count nor a cell width, nothing is drawn, not even a fill or a frame.
    if (count <= 0)
        return items;
    // With a count but no width, the boxes share what is left after the gaps: 50 mm, 5 boxes and
    // gap 1 give (50 − 4) / 5 = 9.2 mm.
    if (cellWidth <= 0)
        cellWidth = (rect.width() - gap * (count - 1)) / count;
    auto box = [&](int i) { return QRectF(rect.left() + i * (cellWidth + gap), rect.top(), cellWidth, rect.height()); };

    if (o.fill.isValid()) {
        for (int i = 0; i < count; ++i)
            items.append(fillItem(o, box(i)));
    }

    // One character a box; a minus sign shares the box of the currency sign after it, so a
    // negative amount never puts its sign in a digit box of its own.
    QStringList chars;
    for (const char32_t c : codePoints(text)) {
        const QString ch = QString::fromUcs4(&c, 1);
        if (!chars.isEmpty() && chars.last() == u"-" && (ch == u"￥" || ch == u"¥"))
            chars.last() += ch;
        else
            chars << ch;
    }
    // With more characters than boxes, right alignment keeps the last count characters and any
    // other alignment keeps the first ones.
    if (chars.size() > count) {
        if (o.halign == HAlign::Right)
            chars = chars.mid(chars.size() - count);
        else
            chars = chars.mid(0, count);
    }
    // Right alignment fills the rightmost boxes: 3 characters in 8 boxes start at box 5.
    const int first = o.halign == HAlign::Right ? count - int(chars.size()) : 0;
    // Each box holds a single character, so the copy used for layout has wrapping and padding
    // turned off.
    ReportObject cell = o;
    cell.wrap = false;
    cell.padding = 0;
    for (int i = 0; i < chars.size(); ++i) {
        const QString &ch = chars.at(i);
        // A blank character still takes its box but draws nothing in it.
        if (ch.trimmed().isEmpty())
            continue;
        const QRectF r = box(first + i);
        items.append(textItem(o, r, layoutMemoText(cell, r, ch, false, false), HAlign::Center));
    }

    if (!o.frame.isEmpty()) {
        const QColor &c = o.frameColor;
        // Touching boxes share their borders: one top and one bottom line across all boxes and
        // count + 1 dividers, so no edge is drawn twice.
        if (gap <= 0) {
            const QRectF all(rect.left(), rect.top(), count * cellWidth, rect.height());
            items.append(lineItem({all.topLeft(), all.topRight()}, o.frameWidth, c, LineStyle::Solid, o.name));
            items.append(lineItem({all.bottomLeft(), all.bottomRight()}, o.frameWidth, c, LineStyle::Solid, o.name));
            for (int i = 0; i <= count; ++i) {
                const double x = rect.left() + i * cellWidth;
                items.append(lineItem({QPointF(x, rect.top()), QPointF(x, rect.bottom())}, o.frameWidth, c,
                                      LineStyle::Solid, o.name));
            }
        } else {
            // Boxes with gaps between them each get their own four sides.
            for (int i = 0; i < count; ++i) {
                const QRectF r = box(i);
                items.append(lineItem({r.topLeft(), r.topRight()}, o.frameWidth, c, LineStyle::Solid, o.name));
                items.append(lineItem({r.topRight(), r.bottomRight()}, o.frameWidth, c, LineStyle::Solid, o.name));
                items.append(lineItem({r.bottomRight(), r.bottomLeft()}, o.frameWidth, c, LineStyle::Solid, o.name));
                items.append(lineItem({r.bottomLeft(), r.topLeft()}, o.frameWidth, c, LineStyle::Solid, o.name));
            }
        }
    }
    return items;
}

QRectF pictureTarget(const ReportObject &o, const QRectF &rect)
{
    // The image is stretched to rect unless aspect is kept and the image has a real size.
    if (!o.keepAspect || o.image.isNull() || o.image.width() <= 0 || o.image.height() <= 0)
        return rect;
    // Scales the image to fit inside rect with its proportions kept, then places it in the
    // leftover space by alignment. Centre is the default on each axis.
    QSizeF size = QSizeF(o.image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
    double x = rect.left() + (rect.width() - size.width()) / 2;
    if (o.halign == HAlign::Left)
        x = rect.left();
    else if (o.halign == HAlign::Right)
        x = rect.right() - size.width();
    double y = rect.top() + (rect.height() - size.height()) / 2;
    if (o.valign == VAlign::Top)
        y = rect.top();
    else if (o.valign == VAlign::Bottom)
        y = rect.bottom() - size.height();
    return {QPointF(x, y), size};
}

// Lays out the report pages of a template into prepared pages: one run per prepare call.
class Layouter
{
public:
    // Writes into out, after any pages an earlier run left there.
    Layouter(ReportEngine &engine, PreparedReport &out)
        : m_engine(engine)
        , m_out(out)
    {}

    void run(const QString &title)
    {
        // Remembers where this run begins, so that page numbers and the outline entry count only
        // this run's pages.
        m_runStart = int(m_out.pages.size());
        const QList<ReportPage> &pages = m_engine.reportTemplate().pages;
        for (int i = 0; i < pages.size(); ++i) {
            const ReportPage &page = pages.at(i);
            m_page = &page;
            m_pageNumber = i + 1;
            // A page with any fixed-row master band is laid out as a form, and every other page
            // flows.
            const bool form = std::any_of(page.bands.cbegin(), page.bands.cend(), [](const ReportBand &b) {
                return b.type == BandType::MasterData && b.rows == RowMode::Fixed;
            });
            if (form)
                layoutForm();
            else
                layoutFlowing();
        }
        // Page variables are filled in only after every page of the run exists, because the total
        // page count is needed.
        resolvePageVariables();
        OutlineEntry entry;
        entry.title = title;
        entry.firstPage = m_runStart;
        entry.pageCount = int(m_out.pages.size()) - m_runStart;
        // A run that produced no pages adds no outline entry.
        if (entry.pageCount > 0)
            m_out.outline.append(entry);
    }

private:
    // The row a band shows: its dataset's row (-1: a blank slot of a fixed band).
    struct RowContext
    {
        // Dataset name of the band that shows the row; fields of this dataset read row, and other
        // datasets are read at row 0.
        QString dataset;
        int row = 0;
        // Number substituted for the line variable: row + 1, or 0 for a blank slot.
        int line = 0;
    };

    struct PlacedObject
    {
        const ReportObject *object = nullptr;
        QRectF rect;       // relative to the band, final height
        double shift = 0;  // moved down under objects that grew
        QString text;
        bool hidden = false;  // a hideIfEmpty memo whose fields are all empty
    };

    // Where an object lies in its band as designed (a line: the box around it).
    static QRectF area(const ReportObject &o)
    {
        return o.kind == ObjectKind::Line ? QRectF(o.line.p1(), o.line.p2()).normalized() : o.rect;
    }

    // How far an object's bottom moved down: shifted under grown objects, and grown itself.
    static double moved(const PlacedObject &p)
    {
        // Lines never grow, they only shift; other objects add their growth. A memo shifted 3 mm
        // that grew from 10 to 16 mm has moved 9 mm.
        return p.shift + (p.object->kind == ObjectKind::Line ? 0 : p.rect.height() - p.object->rect.height());
    }

    struct BandInstance
    {
        double height = 0;
        bool allowGrow = false;
        QList<PlacedObject> objects;
    };

    struct Deferred
    {
        // Index of the page in m_out and of the text item on it, recorded just before that item
        // was appended.
        int page;
        int item;
        const ReportObject *object;
        bool shrink;
        QString text;
    };

    // A missing dataset or field warns and gives no value. A dataset other than the band's own is
    // always read at row 0, so its fields show its first row.
    std::optional<QVariant> resolve(const QString &datasetName, const QString &field, const RowContext &ctx)
    {
        const ReportDataSet *ds = m_engine.dataSet(datasetName);
        if (!ds) {
            m_engine.warn(Tr(u"模板引用了不存在的数据集：%1"_s).arg(datasetName));
            return std::nullopt;
        }
        const int column = ds->fieldIndex(field);
        if (column < 0) {
            m_engine.warn(Tr(u"数据集 %1 中没有字段：%2"_s).arg(ds->name(), field));
            return std::nullopt;
        }
        // Dataset names compare case-insensitively, as in the engine's own lookup.
        const bool own = !ctx.dataset.isEmpty() && ctx.dataset.compare(ds->name(), Qt::CaseInsensitive) == 0;
        return ds->value(own ? ctx.row : 0, column);
    }

    QString expand(const ReportObject &o, const RowContext &ctx)
    {
        // An unknown format only warns; the text is still expanded with it.
        if (!ReportExpression::isKnownFormat(o.format))
            m_engine.warn(Tr(u"对象 %1 的显示格式无法识别：%2"_s).arg(o.name, o.format));
        ReportExpression::Variables vars;
        vars.line = ctx.line;
        return ReportExpression::expand(
            o.text, o.format, [&](const QString &ds, const QString &field) { return resolve(ds, field, ctx); }, vars);
    }

    // True when every field expression of the object's text gives the empty text (a text
    // without fields counts as empty).
    bool fieldsEmpty(const ReportObject &o, const RowContext &ctx)
    {
        // Only matches with a dataset in group 2 count; the field is group 3 when that is present,
        // otherwise group 4.
        for (auto m = ReportExpression::expressionPattern().globalMatch(o.text); m.hasNext();) {
            const auto match = m.next();
            if (match.captured(2).isEmpty())
                continue;  // [Line#], [Page#]: not a field
            const QString field = match.captured(3).isEmpty() ? match.captured(4) : match.captured(3);
            const std::optional<QVariant> value = resolve(match.captured(2), field, ctx);
            // A missing dataset or field counts as empty, and a single field with non-empty
            // formatted text keeps the memo shown.
            if (value && !ReportExpression::formatValue(*value, o.format).isEmpty())
                return false;
        }
        return true;
    }

    BandInstance measure(const ReportBand &band, const RowContext &ctx, bool allowGrow)
    {
        BandInstance inst;
        // Starts at the designed height; only growth allowed by allowGrow can make the band
        // taller.
        inst.height = band.height;
        inst.allowGrow = allowGrow;
        bool grew = false;
        for (const ReportObject &o : band.objects) {
            PlacedObject placed;
            placed.object = &o;
            placed.rect = o.rect;
            if (o.hasText())
                placed.text = expand(o, ctx);
            // A hidden memo also loses its text, so it cannot make the band grow.
            if (o.kind == ObjectKind::Memo && o.hideIfEmpty && fieldsEmpty(o, ctx)) {
                placed.hidden = true;
                placed.text.clear();
            }
            // A memo only grows, never below its designed height, and grew records any memo that
            // became taller by more than Epsilon.
            if (allowGrow && o.kind == ObjectKind::Memo && o.grow) {
                placed.rect.setHeight(std::max(o.rect.height(), requiredMemoHeight(o, placed.text)));
                grew = grew || placed.rect.height() > o.rect.height() + Epsilon;
            }
            inst.objects.append(placed);
        }
        // Without any growth nothing moves, and the designed layout is returned as it is.
        if (!grew)
            return inst;

        // Objects below a grown one move down with it (top to bottom, so moves add up); the band
        // grows by the largest move.
        QList<int> order(inst.objects.size());
        std::iota(order.begin(), order.end(), 0);
        // stable_sort keeps design order among objects whose tops are equal.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return area(*inst.objects.at(a).object).top() < area(*inst.objects.at(b).object).top();
        });
        double largest = 0;
        for (int i = 0; i < order.size(); ++i) {
            PlacedObject &p = inst.objects[order.at(i)];
            const QRectF own = area(*p.object);
            for (int j = 0; j < i; ++j) {
                const PlacedObject &above = inst.objects.at(order.at(j));
                const QRectF was = area(*above.object);
                // Horizontal overlap, where boxes that only touch at an edge do not count; the
                // object must also start at or below the other's bottom.
                const bool overlaps = own.left() < was.right() - Epsilon && was.left() < own.right() - Epsilon;
                if (overlaps && own.top() >= was.bottom() - Epsilon)
                    p.shift = std::max(p.shift, moved(above));
            }
            p.rect.translate(0, p.shift);
            largest = std::max(largest, moved(p));
        }
        // A 20 mm band whose lowest object moved down 7 mm becomes 27 mm high.
        inst.height = band.height + largest;
        for (PlacedObject &p : inst.objects) {
            // Stretching objects reach down to the new band bottom, so their frames and fills span
            // the grown band.
            if (p.object->stretch)
                p.rect.setBottom(inst.height);
        }
        return inst;
    }

    PreparedPage &current() { return m_out.pages.last(); }

    static constexpr double FollowOverhang = 2;  // mm a following line reaches past the text

    // Left and right end (mm) of the widest line of text that the named memo of this band
    // instance has drawn among items; nothing when it drew no text.
    static std::optional<std::pair<double, double>> textSpan(const QList<DrawItem> &items, const BandInstance &inst,
                                                             const QString &name)
    {
        // The followed name must belong to an object of this band instance, otherwise the line
        // keeps its designed ends.
        const bool inBand = std::any_of(inst.objects.cbegin(), inst.objects.cend(),
                                        [&](const PlacedObject &p) { return p.object->name == name; });
        if (!inBand)
            return std::nullopt;
        for (auto it = items.crbegin(); it != items.crend(); ++it) {
            if (it->kind != DrawItem::Text || it->objectName != name)
                continue;
            std::optional<std::pair<double, double>> span;
            for (const TextLine &l : it->lines) {
                // Each line's width is its measured text width, capped at its box, and its left
                // edge follows the item's alignment. The widest line gives the span.
                const double width = std::min(ReportTextLayout::textWidth(l.text, it->font), l.box.width());
                double left = l.box.left();
                if (it->halign == HAlign::Center)
                    left = l.box.center().x() - width / 2;
                else if (it->halign == HAlign::Right)
                    left = l.box.right() - width;
                if (!span || width > span->second - span->first)
                    span = std::pair{left, left + width};
            }
            return span;
        }
        return std::nullopt;
    }

    void place(const BandInstance &inst, double x, double y)
    {
        QList<DrawItem> &items = current().items;
        for (const PlacedObject &p : inst.objects) {
            const ReportObject &o = *p.object;
            const QRectF r = p.rect.translated(x, y);
            switch (o.kind) {
            case ObjectKind::Memo: {
                if (p.hidden)
                    break;
                if (o.fill.isValid())
                    items.append(fillItem(o, r));
                // A memo that may grow in this band is not shrunk; shrinking applies only where
                // growth is off or not allowed.
                const bool shrink = o.shrink && !(o.grow && inst.allowGrow);
                if (!p.text.isEmpty()) {
                    // Page numbers are known when the part is complete; the text is laid out again then.
                    if (ReportExpression::hasPageVariables(p.text))
                        m_deferred.append({int(m_out.pages.size()) - 1, int(items.size()), &o, shrink, p.text});
                    // The deferred entry took items.size() before this append, which is the index
                    // this text item gets.
                    items.append(textItem(o, r, layoutMemoText(o, r, p.text, shrink), o.halign));
                }
                appendFrame(items, o, r);
                break;
            }
            // Cells lay out their own fills, characters and frame.
            case ObjectKind::Cells: items.append(layoutCells(o, r, p.text)); break;
            case ObjectKind::Picture: {
                if (!o.image.isNull()) {
                    DrawItem image;
                    image.kind = DrawItem::Image;
                    image.objectName = o.name;
                    // The image uses the aspect-kept target, while the frame stays on the full
                    // rect.
                    image.rect = pictureTarget(o, r);
                    image.image = o.image;
                    items.append(image);
                }
                appendFrame(items, o, r);
                break;
            }
            case ObjectKind::QRCode: {
                if (o.fill.isValid())
                    items.append(fillItem(o, r));
                // Surrounding whitespace is trimmed before encoding. A null symbol with nonblank
                // text warns, while empty content draws only the fill and the frame.
                const ReportQrCode::Symbol symbol = ReportQrCode::encode(p.text.trimmed(), o.qrLevel);
                if (!symbol.isNull()) {
                    DrawItem code;
                    code.kind = DrawItem::QRCode;
                    code.objectName = o.name;
                    code.rect = r;
                    code.color = o.color;
                    code.moduleCount = symbol.size;
                    code.modules = symbol.modules;
                    items.append(code);
                } else if (!p.text.trimmed().isEmpty()) {
                    m_engine.warn(Tr(u"对象 %1 的内容太长，无法做成二维码"_s).arg(o.name));
                }
                appendFrame(items, o, r);
                break;
            }
            case ObjectKind::Line: {
                // A line takes the band offset plus its own shift, since lines do not grow.
                QLineF line = o.line.translated(x, y + p.shift);
                if (!o.follow.isEmpty()) {
                    // A following line keeps its own y but spans the followed text plus
                    // FollowOverhang on each side: text from 30 to 70 mm gives a line from 28 to
                    // 72 mm.
                    if (const auto span = textSpan(items, inst, o.follow)) {
                        line.setP1(QPointF(span->first - FollowOverhang, line.y1()));
                        line.setP2(QPointF(span->second + FollowOverhang, line.y2()));
                    }
                }
                items.append(lineItem(line, o.frameWidth, o.frameColor, o.lineStyle, o.name));
                break;
            }
            case ObjectKind::Rect: {
                DrawItem rect;
                rect.kind = DrawItem::Rect;
                rect.objectName = o.name;
                rect.rect = r;
                rect.penWidth = o.frameWidth;
                rect.penColor = o.frameColor;
                rect.penStyle = o.lineStyle;
                rect.fill = o.fill;
                items.append(rect);
                break;
            }
            }
        }
    }

    double placeBand(const ReportBand &band, const RowContext &ctx, double y, bool allowGrow)
    {
        const BandInstance inst = measure(band, ctx, allowGrow);
        // Every band is placed at the page's left margin.
        place(inst, m_page->margins.left(), y);
        return inst.height;
    }

    QList<const ReportBand *> bandsOf(BandType type) const
    {
        QList<const ReportBand *> result;
        for (const ReportBand &b : m_page->bands) {
            if (b.type == type)
                result << &b;
        }
        return result;
    }

    double footerTop() const
    {
        double height = 0;
        for (const ReportBand *b : bandsOf(BandType::PageFooter))
            height += b->height;
        // Page footers stack up from the bottom margin, so the body may reach down to their top: a
        // 297 mm page with a 10 mm margin and 15 mm of footers gives 272 mm.
        return m_page->height - m_page->margins.bottom() - height;
    }

    void startPage(bool allowGrow)
    {
        PreparedPage page;
        page.size = m_page->designSize();
        page.turned = m_page->landscape;
        m_out.pages.append(std::move(page));
        m_y = m_page->margins.top();
        // Overlay bands are drawn at the top margin without advancing m_y, so the body starts
        // below the page headers only.
        for (const ReportBand *b : bandsOf(BandType::Overlay))
            placeBand(*b, {}, m_page->margins.top(), false);
        for (const ReportBand *b : bandsOf(BandType::PageHeader))
            m_y += placeBand(*b, {}, m_y, allowGrow);
        // A fresh page counts as empty until a body band is placed on it, which ensureRoom relies
        // on.
        m_pageHasBody = false;
    }

    void finishPage()
    {
        // An overflow only warns, because the content has already been placed.
        if (m_y > footerTop() + Epsilon)
            m_engine.warn(Tr(u"第 %1 个报表页的内容超出了纸张（%2 × %3 毫米）"_s)
                              .arg(m_pageNumber)
                              .arg(m_page->width)
                              .arg(m_page->height));
        double y = footerTop();
        for (const ReportBand *b : bandsOf(BandType::PageFooter))
            y += placeBand(*b, {}, y, false);
    }

    const ReportDataSet *masterDataSet(const ReportBand &band)
    {
        // A band without a dataset gives null without a warning.
        if (band.dataset.isEmpty())
            return nullptr;
        const ReportDataSet *ds = m_engine.dataSet(band.dataset);
        if (!ds)
            m_engine.warn(Tr(u"模板引用了不存在的数据集：%1"_s).arg(band.dataset));
        return ds;
    }

    // Rows a master band repeats: a band without a dataset prints once.
    int masterRowCount(const ReportBand &band)
    {
        if (band.dataset.isEmpty())
            return 1;
        const ReportDataSet *ds = masterDataSet(band);
        // A missing dataset has warned already and prints no rows.
        return ds ? ds->rowCount() : 0;
    }

    static bool isBody(const ReportBand &b)
    {
        return b.type != BandType::PageHeader && b.type != BandType::PageFooter && b.type != BandType::Overlay;
    }

    // The Header band that belongs to the MasterData band at index: the body band just before it.
    const ReportBand *headerOf(int masterIndex) const
    {
        for (int i = masterIndex - 1; i >= 0; --i) {
            const ReportBand &b = m_page->bands.at(i);
            if (!isBody(b))
                continue;
            // Only the nearest body band before the master is considered; if it is not a Header,
            // the master has none.
            return b.type == BandType::Header ? &b : nullptr;
        }
        return nullptr;
    }

    // Makes room for a band of the given height; on a new page the running header comes again.
    void ensureRoom(double height, const ReportBand *repeatHeader)
    {
        // A band that fits stays on the page. A page with no body yet never breaks, so a band
        // taller than the page is placed anyway instead of opening empty pages without end.
        if (m_y + height <= footerTop() + Epsilon || !m_pageHasBody)
            return;
        // The footers are drawn before the new page opens; the repeated header is then placed with
        // growth allowed.
        finishPage();
        startPage(true);
        if (repeatHeader)
            m_y += placeBand(*repeatHeader, {}, m_y, true);
    }

    // Height of the Footer and Summary bands that close the MasterData band at index.
    double closingHeight(int masterIndex)
    {
        double height = 0;
        const QList<ReportBand> &bands = m_page->bands;
        // Collects the Footer and Summary bands right after the master band, skipping page bands
        // and stopping at the first other body band; each is measured without row context.
        for (int i = masterIndex + 1; i < bands.size(); ++i) {
            const ReportBand &b = bands.at(i);
            if (!isBody(b))
                continue;
            if (b.type != BandType::Footer && b.type != BandType::Summary)
                break;
            height += measure(b, {}, true).height;
        }
        return height;
    }

    void layoutFlowing()
    {
        startPage(true);
        const QList<ReportBand> &bands = m_page->bands;
        for (int i = 0; i < bands.size(); ++i) {
            const ReportBand &band = bands.at(i);
            if (!isBody(band))
                continue;
            if (band.type == BandType::MasterData) {
                const ReportBand *header = headerOf(i);
                const int rows = masterRowCount(band);
                for (int r = 0; r < rows; ++r) {
                    // Line numbers start at 1 for the first row.
                    const RowContext ctx{band.dataset, r, r + 1};
                    const BandInstance inst = measure(band, ctx, true);
                    // The last row goes along with the footer and summary after it, so they never
                    // stand alone on a sheet without the rows and column headings they close.
                    ensureRoom(inst.height + (r == rows - 1 ? closingHeight(i) : 0), header);
                    place(inst, m_page->margins.left(), m_y);
                    m_y += inst.height;
                    m_pageHasBody = true;
                }
                continue;
            }
            // Only the first ReportTitle of the run is printed, even when later pages have one.
            if (band.type == BandType::ReportTitle && m_titleDone)
                continue;
            m_titleDone = m_titleDone || band.type == BandType::ReportTitle;
            const BandInstance inst = measure(band, {}, true);
            double needed = inst.height;
            // A header keeps at least one row of its data with it.
            if (band.type == BandType::Header && i + 1 < bands.size() && bands.at(i + 1).type == BandType::MasterData)
                needed += bands.at(i + 1).height;
            // An 8 mm header before a 6 mm master band needs 14 mm free, or it moves to the next
            // page.
            ensureRoom(needed, nullptr);
            place(inst, m_page->margins.left(), m_y);
            m_y += inst.height;
            m_pageHasBody = true;
        }
        // Closes the last page of the flowing layout with its footers.
        finishPage();
    }

    void layoutForm()
    {
        const QList<ReportBand> &bands = m_page->bands;
        // Enough sheets for the fixed band with the most rows: ceil(rows / slots), at least one.
        // 23 rows in 10 slots make 3 sheets.
        int sheets = 1;
        for (const ReportBand &b : bands) {
            if (b.type == BandType::MasterData && b.rows == RowMode::Fixed) {
                const int slotCount = std::max(1, b.rowCount);
                sheets = std::max(sheets, (std::max(1, masterRowCount(b)) + slotCount - 1) / slotCount);
            }
        }
        for (int sheet = 0; sheet < sheets; ++sheet) {
            const bool last = sheet == sheets - 1;
            // Forms never grow, so each band keeps its designed height and the layout stays on its
            // printed grid.
            startPage(false);
            for (const ReportBand &band : bands) {
                if (!isBody(band))
                    continue;
                if (band.type == BandType::MasterData && band.rows == RowMode::Fixed) {
                    const int slotCount = std::max(1, band.rowCount);
                    const int rows = masterRowCount(band);
                    for (int k = 0; k < slotCount; ++k) {
                        const int r = sheet * slotCount + k;
                        const RowContext ctx =
                            r < rows ? RowContext{band.dataset, r, r + 1} : RowContext{band.dataset, -1, 0};
                        m_y += placeBand(band, ctx, m_y, false);
                    }
                    continue;
                }
                if (band.type == BandType::MasterData) {
                    // Master bands without fixed rows print only on the last sheet of a form, with
                    // all their rows there.
                    if (!last)
                        continue;
                    const int rows = masterRowCount(band);
                    for (int r = 0; r < rows; ++r)
                        m_y += placeBand(band, RowContext{band.dataset, r, r + 1}, m_y, false);
                    continue;
                }
                // ReportTitle shows on the first sheet, Footer and Summary on the last sheet, and
                // every other band on each sheet.
                const bool show = (band.type == BandType::ReportTitle)                                ? sheet == 0
                                  : (band.type == BandType::Footer || band.type == BandType::Summary) ? last
                                                                                                      : true;
                if (show)
                    placeBand(band, {}, m_y, false);
                // A band that is not shown still reserves its height, so the bands after it keep
                // their position on the form.
                m_y += band.height;
            }
            finishPage();
        }
    }

    void resolvePageVariables()
    {
        // Numbers count from the run's first page: a run starting at index 3 with three pages
        // numbers them 1 to 3 of 3.
        const int total = int(m_out.pages.size()) - m_runStart;
        for (const Deferred &d : std::as_const(m_deferred)) {
            DrawItem &item = m_out.pages[d.page].items[d.item];
            QString text = d.text;
            text.replace(u"[Page#]"_s, QString::number(d.page - m_runStart + 1));
            text.replace(u"[TotalPages#]"_s, QString::number(total));
            // Only the lines are replaced; the item's rect, font and alignment stay as they were
            // first placed.
            item.lines = layoutMemoText(*d.object, item.rect, text, d.shrink).lines;
        }
        m_deferred.clear();
    }

    ReportEngine &m_engine;
    PreparedReport &m_out;
    const ReportPage *m_page = nullptr;
    int m_pageNumber = 0;  // of m_page in the template, from 1
    int m_runStart = 0;
    double m_y = 0;
    bool m_pageHasBody = false;
    bool m_titleDone = false;
    QList<Deferred> m_deferred;
};

}  // namespace

void ReportEngine::clear()
{
    m_template = ReportTemplate();
    m_dataSets.clear();
    m_prepared.clear();
    // Copies go back to 1 after the prepared report is cleared.
    m_prepared.copies = 1;
    m_loadError.clear();
    m_warnings.clear();
    m_warned.clear();
}

bool ReportEngine::loadFromFile(const QString &fileName)
{
    // The template is replaced even when loading fails; success is judged by the load error alone.
    m_template = ReportTemplate::fromFile(fileName, &m_loadError);
    return m_loadError.isEmpty();
}

void ReportEngine::setTemplate(ReportTemplate t)
{
    m_template = std::move(t);
    m_loadError.clear();
}

ReportPage *ReportEngine::page(int index)
{
    if (index < 1 || index >= pageCount())
        return nullptr;
    return &m_template.pages[index - 1];
}

void ReportEngine::addDataSet(ReportDataSet dataSet)
{
    for (ReportDataSet &ds : m_dataSets) {
        // Names match case-insensitively, and a data set with an existing name replaces that one
        // in its position.
        if (ds.name().compare(dataSet.name(), Qt::CaseInsensitive) == 0) {
            ds = std::move(dataSet);
            return;
        }
    }
    m_dataSets.append(std::move(dataSet));
}

const ReportDataSet *ReportEngine::dataSet(const QString &name) const
{
    for (const ReportDataSet &ds : m_dataSets) {
        if (ds.name().compare(name, Qt::CaseInsensitive) == 0)
            return &ds;
    }
    return nullptr;
}

void ReportEngine::prepare(PrepareMode mode, const QString &outlineTitle)
{
    // Discard starts over; otherwise this run appends its pages and an outline entry after the
    // copies prepared before.
    if (mode == PrepareMode::Discard)
        m_prepared.clear();
    Layouter(*this, m_prepared)
        .run(outlineTitle.isEmpty() ? Tr(u"第 %1 份"_s).arg(m_prepared.outline.size() + 1) : outlineTitle);
}

void ReportEngine::warn(const QString &message)
{
    // Each distinct message is kept once, in the order first seen, so a warning raised for every
    // row appears only once.
    if (m_warned.contains(message))
        return;
    m_warned.insert(message);
    m_warnings.append(message);
}
