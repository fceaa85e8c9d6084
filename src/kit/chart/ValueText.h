#pragma once

#include <QString>

// The texts of a chart's numbers, with the separators of the program's locale.
namespace kit::chart {

// "#,##0.###": digits in groups of three, up to three decimals, trailing zeros dropped.
QString valueText(double value);
// "##0.##,%": up to two decimals, trailing zeros dropped, then "%" with no space.
QString percentText(double percent);
// The share of one value in a sum of absolute values, in per cent; 100 when the sum is 0.
double percentOf(double value, double absoluteSum);

}  // namespace kit::chart
