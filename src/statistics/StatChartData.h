#pragma once

#include <QList>
#include <QString>

// What a chart mode of a statistics window plots: one value per category, in display order.
struct StatChartPoint
{
    QString label;
    double value = 0;
};
using StatChartData = QList<StatChartPoint>;

namespace StatChartCategories {

// The most categories a pie or a chart of courses shows; beyond, the largest ones less one are
// kept and the rest summed into one "其他".
inline constexpr int MaxShown = 12;

// "其他": the category that gathers the smaller ones.
QString OtherCaption();

// data itself when it has at most maxShown categories; else the maxShown - 1 largest values (the
// earlier one first among equals), in their order in data, followed by OtherCaption() with the
// sum of the rest.
StatChartData KeepLargest(const StatChartData &data, int maxShown = MaxShown);

}  // namespace StatChartCategories
