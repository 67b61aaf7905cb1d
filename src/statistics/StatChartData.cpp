/*
 * Reduces a chart data set to its largest categories plus one summed remainder, for charts that
 * can show only so many. The kept points keep their order in data, and the remainder always comes
 * last.
 */
#include "statistics/StatChartData.h"
#include "text/LanguageText.h"

#include <QVector>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace StatChartCategories {

QString OtherCaption()
{
    return Tr(u"其他"_s);
}

StatChartData KeepLargest(const StatChartData &data, int maxShown)
{
    if (maxShown < 1 || data.size() <= maxShown)
        return data;
    QVector<qsizetype> order(data.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&data](qsizetype a, qsizetype b) { return data.at(a).value > data.at(b).value; });
    QVector<bool> kept(data.size(), false);
    // Example: 15 points and maxShown 12 keep the 11 largest and sum the other 4 into the last
    // point, 12 points in all.
    for (qsizetype i = 0; i < maxShown - 1; ++i)
        kept[order.at(i)] = true;
    StatChartData out;
    StatChartPoint rest{OtherCaption(), 0};
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (kept.at(i))
            out.append(data.at(i));
        else
            rest.value += data.at(i).value;
    }
    out.append(rest);
    return out;
}

}  // namespace StatChartCategories
