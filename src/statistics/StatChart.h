#pragma once

#include "statistics/StatChartData.h"

class QChartView;

// The chart of a statistics window: one series named "TotalMoney" (object name "Series1") in the
// kind of the display mode, over the categories of the data, with every value written above its
// point as money text (labels that would overlap are left out). Bars and pie slices each take
// their own colour from a palette of distinct hues. A pie's slices are labelled with their
// category and value when there are few of them and the slice is not thin; a hovered slice
// stands out and shows its label.
namespace StatChart {

// Replaces what view shows with data drawn in style (a StatConditions::ShowStyle other than
// Figures; Figures leaves an empty chart). An empty data set gives an empty chart.
void Show(QChartView *view, int style, const StatChartData &data);

} // namespace StatChart
