#include "statistics/StatChart.h"

#include "helpers/GlobalHelper.h"
#include "statistics/StatConditions.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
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
constexpr int MaxLabelledSlices = 16;

// Distinct colours for categories next to each other: hues a golden angle apart.
QColor paletteColour(qsizetype index)
{
    const double hue = std::fmod(0.58 + double(index) * 0.618033988749895, 1.0);
    return QColor::fromHsvF(float(hue), 0.62f, 0.86f);
}

// The value of every category written above its point in the chart's own coordinates. Qt's
// built-in point labels round to six significant digits, which would misstate amounts.
// Labels that would overlap the one before are hidden, so a crowded axis stays readable.
void attachValueLabels(QChart *chart, QAbstractSeries *series, const StatChartData &data)
{
    QList<QGraphicsSimpleTextItem *> labels;
    for (const StatChartPoint &p : data) {
        auto *label = new QGraphicsSimpleTextItem(GlobalHelper::MoneyText(p.value), chart);
        label->setZValue(10);
        labels << label;
    }
    auto place = [chart, series, labels, data] {
        QRectF previous;
        for (qsizetype i = 0; i < labels.size(); ++i) {
            QGraphicsSimpleTextItem *label = labels.at(i);
            const QPointF top = chart->mapToPosition(QPointF(qreal(i), data.at(i).value), series);
            const QRectF box = label->boundingRect();
            const QRectF plot = chart->plotArea();
            // Centred over the point, but kept inside the plot area at its left and right ends.
            const qreal left = std::clamp(top.x() - box.width() / 2, plot.left(), std::max(plot.left(), plot.right() - box.width()));
            label->setPos(left, top.y() - box.height() - 2);
            const QRectF placed = label->mapRectToParent(box);
            const bool fits = plot.adjusted(-1, -box.height() - 4, 1, 0).contains(placed);
            const bool visible = fits && (previous.isNull() || !previous.adjusted(-2, 0, 2, 0).intersects(placed));
            label->setVisible(visible);
            if (visible)
                previous = placed;
        }
    };
    QObject::connect(chart, &QChart::plotAreaChanged, chart, place);
    place();
}

// Category axis at the bottom and a value axis from zero at the left.
void attachAxes(QChart *chart, QAbstractSeries *series, const StatChartData &data)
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
    // Many categories leave each label too little width: upright labels need only their height.
    if (categories.size() > 8)
        x->setLabelsAngle(-90);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);

    auto *y = new QValueAxis(chart);
    y->setRange(bottom, top > bottom ? top * 1.12 : 1.0);  // room for the value labels
    y->applyNiceNumbers();
    y->setLabelFormat(u"%.0f"_s);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
}

QAbstractSeries *barSeries(const StatChartData &data)
{
    // One set per category, each holding only its own bar: the sets take the palette's colours
    // in turn, which gives every bar a colour of its own.
    auto *series = new QStackedBarSeries;
    for (qsizetype i = 0; i < data.size(); ++i) {
        auto *set = new QBarSet(data.at(i).label);
        set->setColor(paletteColour(i));
        set->setBorderColor(paletteColour(i).darker(120));
        for (qsizetype j = 0; j < data.size(); ++j)
            set->append(i == j ? data.at(i).value : 0.0);
        series->append(set);
    }
    series->setBarWidth(0.6);
    return series;
}

QAbstractSeries *pieSeries(const StatChartData &data)
{
    auto *series = new QPieSeries;
    double sum = 0;
    int slices = 0;
    for (const StatChartPoint &p : data) {
        if (p.value > 0) {
            sum += p.value;
            ++slices;
        }
    }
    for (qsizetype i = 0; i < data.size(); ++i) {
        const StatChartPoint &p = data.at(i);
        if (p.value <= 0)
            continue;  // a slice cannot show nothing or less
        QPieSlice *slice = series->append(p.label + u"  "_s + GlobalHelper::MoneyText(p.value), p.value);
        slice->setColor(paletteColour(i));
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

} // namespace

void Show(QChartView *view, int style, const StatChartData &data)
{
    auto *chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setVisible(false);
    chart->setMargins(QMargins(6, 6, 6, 6));

    QAbstractSeries *series = nullptr;
    switch (style) {
    case StatConditions::BarChart:
        series = barSeries(data);
        break;
    case StatConditions::PieChart:
        series = pieSeries(data);
        break;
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
    default:
        break;
    }

    if (series) {
        series->setName(SeriesName);
        series->setObjectName(SeriesObjectName);
        chart->addSeries(series);
        if (style != StatConditions::PieChart && !data.isEmpty()) {
            attachAxes(chart, series, data);
            attachValueLabels(chart, series, data);
        }
    }

    QChart *old = view->chart();
    view->setChart(chart);  // the view owns the new chart; the old one is ours to delete
    delete old;
}

} // namespace StatChart
