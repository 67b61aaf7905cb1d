#pragma once

#include "statistics/StatChartData.h"

class QChartView;
class QImage;
class QSize;

// The chart of a statistics window: one series named "TotalMoney" (object name "Series1") in the
// kind of the display mode, over the categories of the data, with every value written above its
// point as money text (labels that would overlap are left out). Bars and pie slices each take
// their own colour from a palette of distinct hues. The category names stand under the axis,
// level or upright, every n-th one when there are more than the width can hold. A pie shows at
// most StatChartCategories::MaxShown slices (the largest, and "其他" for the rest); its slices are
// labelled with their category and value when the slice is not thin; a hovered slice stands out
// and shows its label.
namespace StatChart {

// Replaces what view shows with data drawn in style (a StatConditions::ShowStyle other than
// Figures; Figures leaves an empty chart). An empty data set gives an empty chart.
void Show(QChartView *view, int style, const StatChartData &data);

// The chart Show would draw, as an image of size pixels (for files).
QImage Image(int style, const StatChartData &data, const QSize &size);

}  // namespace StatChart
