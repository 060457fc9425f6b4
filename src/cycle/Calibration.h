#pragma once

#include "cycle/SensorReport.h"

// [CALIBRATION]: the true temperature as a straight line of the one the sensor sent; an offset alone
// is a line of slope one.
struct Calibration {
    double Slope = 1;
    double Offset = 0;
};

// The reading as the line corrects it, rounded half away from zero to the hundredths the files show:
// always two decimals ("22.25", "21.00", "-0.01"), never "-0.00"; its Value cut to tenths from
// those hundredths as the sensor's own is, and Raw the sensor's own Value.
Reading Calibrated(const Reading& sent, const Calibration& calibration);
