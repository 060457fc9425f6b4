#include "app/Unit.h"

#include "platform/FastLineSeries.h"

void TFormMain::AddChartPoint(float Value) {
    if (Series1->Count() == 0)
        Series1->AddXY(0, Value);
    else
        Series1->AddXY(Series1->LastX() + GetTempMs / 1000, Value);
    if (Series1->Count() > SeriesCount)
        Series1->DeleteFirst();
}
