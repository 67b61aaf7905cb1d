#include "statistics/StatChart.h"

#include "money/GlobalHelper.h"
#include "statistics/StatConditions.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace StatChart {
namespace {

const QString SeriesName = u"TotalMoney"_s;
const QString SeriesObjectName = u"Series1"_s;
constexpr int MaxLabelledSlices = StatChartCategories::MaxShown;
const QMargins ChartMargins(6, 6, 6, 6);

// Distinct colours for categories next to each other: hues a golden angle apart.
QColor paletteColour(qsizetype index)
{
    const double hue = std::fmod(0.58 + double(index) * 0.618033988749895, 1.0);
    return QColor::fromHsvF(float(hue), 0.62f, 0.86f);
}

// "其他", the sum of the smaller categories, in grey after them.
const QColor RestColour(0xB0, 0xB0, 0xB0);

bool isRest(const StatChartData &data, qsizetype i)
{
    return i == data.size() - 1 && data.size() == StatChartCategories::MaxShown
           && data.at(i).label == StatChartCategories::OtherCaption();
}

// The value of every category written above its point in the chart's own coordinates. Qt's
// built-in point labels round to six significant digits, which would misstate amounts.
// A label that would overlap one already shown is hidden, so a crowded chart stays readable.
void attachValueLabels(QChart *chart, QAbstractSeries *series, const StatChartData &data)
{
    QList<QGraphicsSimpleTextItem *> labels;
    for (const StatChartPoint &p : data) {
        auto *label = new QGraphicsSimpleTextItem(GlobalHelper::MoneyText(p.value), chart);
        label->setZValue(10);
        labels << label;
    }
    auto place = [chart, series, labels, data] {
        QList<QRectF> shown;
        for (qsizetype i = 0; i < labels.size(); ++i) {
            QGraphicsSimpleTextItem *label = labels.at(i);
            const QPointF top = chart->mapToPosition(QPointF(qreal(i), data.at(i).value), series);
            const QRectF box = label->boundingRect();
            const QRectF plot = chart->plotArea();
            // Centred over the point, but kept inside the plot area at its left and right ends.
            const qreal left =
                std::clamp(top.x() - box.width() / 2, plot.left(), std::max(plot.left(), plot.right() - box.width()));
            label->setPos(left, top.y() - box.height() - 2);
            const QRectF placed = label->mapRectToParent(box);
            const bool fits = plot.adjusted(-1, -box.height() - 4, 1, 0).contains(placed);
            const QRectF spaced = placed.adjusted(-2, -1, 2, 1);
            const bool visible = fits && std::none_of(shown.cbegin(), shown.cend(), [&](const QRectF &r) {
                                     return r.intersects(spaced);
                                 });
            label->setVisible(visible);
            if (visible)
                shown << placed;
        }
    };
    QObject::connect(chart, &QChart::plotAreaChanged, chart, place);
    place();
}

// Room under the plot area for category names: their height when they stand level, the longest
// one's width when they are turned upright.
qreal labelRoom(bool level, qreal longest, qreal height)
{
    return level ? height + 6 : longest + 8;
}

// The category names under the plot area, written by the chart itself: Qt's category axis cuts a
// name that does not fit its share of the width down to an ellipsis ("⋮" once turned upright). Names
// that fit side by side stand level; else they are turned upright, and when even upright names
// are too many for the width, only every n-th is written, starting with the first, so that none
// overlaps another and every name shown is whole.
void attachCategoryLabels(QChart *chart, QAbstractSeries *series, QBarCategoryAxis *axis, const QStringList &categories,
                          qreal estimatedPlotWidth)
{
    const QFont font = axis->labelsFont();
    const QFontMetricsF metrics(font);
    QList<QGraphicsSimpleTextItem *> labels;
    qreal longest = 0;
    for (const QString &category : categories) {
        auto *label = new QGraphicsSimpleTextItem(category, chart);
        label->setFont(font);
        label->setBrush(axis->labelsBrush());
        label->setZValue(10);
        longest = std::max(longest, label->boundingRect().width());
        labels << label;
    }
    const qreal height = metrics.height();
    const qsizetype count = categories.size();
    auto levelFits = [longest, count](qreal plotWidth) { return count > 0 && longest + 6 <= plotWidth / qreal(count); };

    // The room is set before the first layout from the width the plot is expected to get, so a
    // chart drawn straight away (an export) is laid out once; a resized window sets it again.
    chart->setMargins(ChartMargins
                      + QMargins(0, 0, 0, int(std::ceil(labelRoom(levelFits(estimatedPlotWidth), longest, height)))));
    auto place = [chart, series, labels, longest, height, levelFits] {
        const QRectF plot = chart->plotArea();
        const qsizetype n = labels.size();
        if (n == 0 || plot.width() <= 0)
            return;
        const bool level = levelFits(plot.width());
        const int room = int(std::ceil(labelRoom(level, longest, height)));
        if (chart->margins().bottom() != ChartMargins.bottom() + room)
            chart->setMargins(ChartMargins + QMargins(0, 0, 0, room));  // lays the chart out again
        const qreal pitch = plot.width() / qreal(n);
        const qsizetype every = level ? 1 : std::max<qsizetype>(1, qsizetype(std::ceil((height + 2) / pitch)));
        for (qsizetype i = 0; i < n; ++i) {
            QGraphicsSimpleTextItem *label = labels.at(i);
            const qreal centre = chart->mapToPosition(QPointF(qreal(i), 0), series).x();
            const qreal width = label->boundingRect().width();
            label->setVisible(i % every == 0);
            if (level) {
                label->setRotation(0);
                label->setPos(centre - width / 2, plot.bottom() + 4);
            } else {
                // Read from the bottom up, ending just under the axis.
                label->setRotation(-90);
                label->setPos(centre - height / 2, plot.bottom() + 4 + width);
            }
        }
    };
    QObject::connect(chart, &QChart::plotAreaChanged, chart, place);
    place();
}

// Category axis at the bottom (its names written by attachCategoryLabels) and a value axis from
// zero at the left.
void attachAxes(QChart *chart, QAbstractSeries *series, const StatChartData &data, qreal estimatedPlotWidth)
{
    QStringList categories;
    double top = 0;
    double bottom = 0;
    for (const StatChartPoint &p : data) {
        categories << p.label;
        top = std::max(top, p.value);
        bottom = std::min(bottom, p.value);
    }
    auto *x = new QBarCategoryAxis(chart);
    x->append(categories);
    x->setLabelsVisible(false);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);

    auto *y = new QValueAxis(chart);
    y->setRange(bottom, top > bottom ? top * 1.12 : 1.0);  // room for the value labels
    y->applyNiceNumbers();
    y->setLabelFormat(u"%.0f"_s);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);

    attachCategoryLabels(chart, series, x, categories, estimatedPlotWidth);
}

QAbstractSeries *barSeries(const StatChartData &data)
{
    // One set per category, each holding only its own bar: the sets take the palette's colours
    // in turn, which gives every bar a colour of its own.
    auto *series = new QStackedBarSeries;
    for (qsizetype i = 0; i < data.size(); ++i) {
        auto *set = new QBarSet(data.at(i).label);
        const QColor colour = isRest(data, i) ? RestColour : paletteColour(i);
        set->setColor(colour);
        set->setBorderColor(colour.darker(120));
        for (qsizetype j = 0; j < data.size(); ++j)
            set->append(i == j ? data.at(i).value : 0.0);
        series->append(set);
    }
    series->setBarWidth(0.6);
    return series;
}

// A pie of the positive values (a slice cannot show nothing or less): the largest MaxShown - 1
// and "其他" for the rest when there are more than MaxShown.
QAbstractSeries *pieSeries(const StatChartData &all)
{
    StatChartData positive;
    for (const StatChartPoint &p : all)
        if (p.value > 0)
            positive.append(p);
    const StatChartData data = StatChartCategories::KeepLargest(positive);

    auto *series = new QPieSeries;
    double sum = 0;
    for (const StatChartPoint &p : data)
        sum += p.value;
    const qsizetype slices = data.size();
    for (qsizetype i = 0; i < data.size(); ++i) {
        const StatChartPoint &p = data.at(i);
        QPieSlice *slice = series->append(p.label + u"  "_s + GlobalHelper::MoneyText(p.value), p.value);
        slice->setColor(isRest(data, i) ? RestColour : paletteColour(i));
        slice->setBorderColor(Qt::white);
        // Labels of many or thin slices would pile up on one another: those show on hovering.
        const bool labelled = slices <= MaxLabelledSlices && p.value / sum >= 0.03;
        slice->setLabelVisible(labelled);
        QObject::connect(slice, &QPieSlice::hovered, slice, [slice, labelled](bool on) {
            slice->setExploded(on);
            slice->setLabelVisible(on || labelled);
        });
    }
    series->setPieSize(0.75);
    return series;
}

template <typename Series>
Series *xySeries(const StatChartData &data)
{
    auto *series = new Series;
    for (qsizetype i = 0; i < data.size(); ++i)
        series->append(qreal(i), data.at(i).value);
    return series;
}

}  // namespace

void Show(QChartView *view, int style, const StatChartData &data)
{
    auto *chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setVisible(false);
    chart->setMargins(ChartMargins);

    QAbstractSeries *series = nullptr;
    switch (style) {
    case StatConditions::BarChart: series = barSeries(data); break;
    case StatConditions::PieChart: series = pieSeries(data); break;
    case StatConditions::LineChart: {
        auto *line = xySeries<QLineSeries>(data);
        line->setPointsVisible(true);
        series = line;
        break;
    }
    case StatConditions::AreaChart: {
        auto *area = new QAreaSeries(xySeries<QLineSeries>(data));
        area->upperSeries()->setParent(area);
        area->setOpacity(0.8);
        series = area;
        break;
    }
    case StatConditions::PointChart: {
        auto *points = xySeries<QScatterSeries>(data);
        points->setMarkerSize(12);
        series = points;
        break;
    }
    default: break;
    }

    if (series) {
        series->setName(SeriesName);
        series->setObjectName(SeriesObjectName);
        chart->addSeries(series);
        if (style != StatConditions::PieChart && !data.isEmpty()) {
            // The value axis's numbers and the margins take about 80 pixels of the width.
            attachAxes(chart, series, data, qreal(std::max(view->width() - 80, 100)));
            attachValueLabels(chart, series, data);
        }
    }

    QChart *old = view->chart();
    view->setChart(chart);  // the view owns the new chart; the old one is ours to delete
    delete old;
}

QImage Image(int style, const StatChartData &data, const QSize &size)
{
    QChartView view;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.setRenderHint(QPainter::Antialiasing);
    view.setFrameShape(QFrame::NoFrame);
    view.setBackgroundBrush(Qt::white);
    view.resize(size);
    Show(&view, style, data);
    view.chart()->setBackgroundRoundness(0);
    return view.grab().toImage();
}

}  // namespace StatChart
