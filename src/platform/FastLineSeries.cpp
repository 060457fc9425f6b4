#include "platform/FastLineSeries.h"

void FastLineSeries::AddXY(double x, double y) { points_.emplace_back(x, y); }
void FastLineSeries::DeleteFirst() { points_.pop_front(); }
void FastLineSeries::Clear() { points_.clear(); }
