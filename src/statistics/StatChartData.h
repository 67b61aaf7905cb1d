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
