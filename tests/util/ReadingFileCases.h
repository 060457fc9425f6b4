#pragma once

#include "simulation/SimulatedHid.h"
#include "util/ThermometerReport.h"

#include <QByteArray>
#include <cstdint>
#include <vector>

// Readings and the files they leave, for every face of the reading cycle: the window's tests and
// the service's run the same table, so both write the same bytes for the same readings. Each case
// starts with KORVELIN.ini in place, plugs a keyboard (product 1504), which the default filters
// would take, then "Термометр" (product 1503), and ticks once a second from 09:07:03 on 5 March
// 2009, the thermometer answering the next report at each tick.
struct ReadingFileCase {
    const char* Name;
    QByteArray Settings;
    std::vector<std::vector<uint8_t>> Reports;
    QByteArray Present, History;  // KORVELIN.dat and KORVELIN.csv afterwards; empty: no file
};

inline const std::vector<ReadingFileCase>& ReadingFileCases() {
    // The thermometer watched, with a history line at every reading.
    const QByteArray thermometerEachReading = "[HID]\r\nProductID=1503\r\n[TIMERS]\r\nCounter=1\r\n";
    static const std::vector<ReadingFileCase> cases = {
        {"two readings, a history line each",
         thermometerEachReading,
         {ThermometerReport(false, 23, 8), ThermometerReport(false, 23, 8), ThermometerReport(false, 24, 15)},
         "05.03.2009, 09:07:04, 24.93\xB0"
         "C\r\n",
         "05.03.2009, 09:07:03, 23.50\r\n05.03.2009, 09:07:04, 24.93\r\n"},
        {"below zero, and a whole degree",
         thermometerEachReading,
         {ThermometerReport(true, 0, 8), ThermometerReport(true, 5, 0), ThermometerReport(false, 30, 0)},
         "05.03.2009, 09:07:04, 30.0\xB0"
         "C\r\n",
         "05.03.2009, 09:07:03, -5.0\r\n05.03.2009, 09:07:04, 30.0\r\n"},
        {"sensor absent and invalid reports write nothing and keep the time",
         thermometerEachReading,
         {ThermometerReport(false, 23, 8),
          ThermometerReport(true, 255, 0),
          {0, 0, 0, 0, 0, 0, 0, 0, 0},
          ThermometerReport(false, 22, 4)},
         "05.03.2009, 09:07:03, 22.25\xB0"
         "C\r\n",
         "05.03.2009, 09:07:03, 22.25\r\n"},
        {"history every third reading, none by default in the first thirty",
         "[HID]\r\nProductID=1503\r\n[TIMERS]\r\nCounter=3\r\n",
         {ThermometerReport(false, 20, 0), ThermometerReport(false, 21, 0), ThermometerReport(false, 22, 0),
          ThermometerReport(false, 23, 0), ThermometerReport(false, 24, 0)},
         "05.03.2009, 09:07:06, 24.0\xB0"
         "C\r\n",
         "05.03.2009, 09:07:05, 23.0\r\n"},
        {"a Windows-1251 filter chooses the thermometer, the default Counter writes no history yet",
         "[HID]\r\nProductName=\xD2\xE5\xF0\xEC\xEE\xEC\xE5\xF2\xF0\r\n",
         {ThermometerReport(false, 23, 8), ThermometerReport(false, 23, 12)},
         "05.03.2009, 09:07:03, 23.75\xB0"
         "C\r\n",
         ""},
        {"an offset of -1.25, both files in the same format",
         thermometerEachReading + "[CALIBRATION]\r\nOffset=-1.25\r\n",
         {ThermometerReport(false, 23, 8), ThermometerReport(false, 23, 8), ThermometerReport(false, 24, 15),
          ThermometerReport(true, 0, 8), ThermometerReport(false, 1, 4)},
         "05.03.2009, 09:07:06, 0.00\xB0"
         "C\r\n",
         "05.03.2009, 09:07:03, 22.25\r\n05.03.2009, 09:07:04, 23.69\r\n05.03.2009, 09:07:05, -1.75\r\n"
         "05.03.2009, 09:07:06, 0.00\r\n"},
        {"the line through two points, rounded at the second decimal",
         thermometerEachReading + "[CALIBRATION]\r\nRead1=20\r\nTrue1=21\r\nRead2=30\r\nTrue2=32\r\n",
         {ThermometerReport(false, 23, 8), ThermometerReport(false, 23, 8), ThermometerReport(false, 30, 0),
          ThermometerReport(true, 5, 0), ThermometerReport(false, 20, 1)},
         "05.03.2009, 09:07:06, 21.07\xB0"
         "C\r\n",
         "05.03.2009, 09:07:03, 24.85\r\n05.03.2009, 09:07:04, 32.00\r\n05.03.2009, 09:07:05, -6.50\r\n"
         "05.03.2009, 09:07:06, 21.07\r\n"},
        {"a correction to a hair below zero is written without a minus",
         thermometerEachReading + "[CALIBRATION]\r\nOffset=0,06\r\n",
         {ThermometerReport(true, 0, 1), ThermometerReport(true, 0, 1), ThermometerReport(true, 0, 2)},
         "05.03.2009, 09:07:04, -0.07\xB0"
         "C\r\n",
         "05.03.2009, 09:07:03, 0.00\r\n05.03.2009, 09:07:04, -0.07\r\n"},
        {"a filter that fits only the keyboard reads nothing",
         "[HID]\r\nProductID=1504\r\n[TIMERS]\r\nCounter=1\r\n",
         {ThermometerReport(false, 23, 8), ThermometerReport(false, 23, 8)},
         "",
         ""},
    };
    return cases;
}

constexpr const char* CaseThermometer = "thermometer";

// The case's two devices, the keyboard first; the keyboard answers no read.
inline void PlugCaseDevices(SimulatedHid& hid) {
    SimulatedHid::Sensor keyboard;
    keyboard.Product = "Keyboard";
    keyboard.Vendor = "Acme";
    keyboard.VendorId = 5824;
    keyboard.ProductId = 1504;
    hid.Plug("keyboard", std::move(keyboard));
    SimulatedHid::Sensor thermometer;
    thermometer.Product = QStringLiteral("Термометр");
    thermometer.Vendor = "Korvelin";
    thermometer.VendorId = 5824;
    thermometer.ProductId = 1503;
    hid.Plug(CaseThermometer, std::move(thermometer));
}
