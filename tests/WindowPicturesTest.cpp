#include "util/FormFixture.h"

#include "os/Timer.h"

#include <QTest>

#include <cmath>

namespace {

// Pictures of the window for the README: run with KORVELIN_SCREENSHOT_DIR set to the folder to
// write them into (docs/).
class WindowPictures : public FormTest {
protected:
    void Save(const char* name) {
        Deliver();
        const QString path = QDir(qEnvironmentVariable("KORVELIN_SCREENSHOT_DIR")).filePath(name);
        EXPECT_TRUE(form->grab().save(path)) << path.toStdString();
    }
};

TEST_F(WindowPictures, BothViewsAtTheStartingSize) {
    if (qEnvironmentVariableIsEmpty("KORVELIN_SCREENSHOT_DIR"))
        GTEST_SKIP() << "KORVELIN_SCREENSHOT_DIR is not set";
    WriteSettings("[VIEW]\nSeriesCount=40\n");
    Start();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    Save("window-label.png");

    SimulatedHid::Sensor& sensor = Plug("s1", "USB Thermometer");
    for (int reading = 0; reading < 40; ++reading) {
        const double celsius = 23.0 + 1.5 * std::sin(reading / 6.0) + reading / 20.0;
        const int sixteenths = int(std::lround(celsius * 16));
        sensor.Report = {0, 0, uint8_t(sixteenths / 16), uint8_t(sixteenths % 16), 0x55, 0xAA, 0, 0, 0};
        Tick();
    }
    Save("window-reading.png");

    form->TemperatureChartClick(form.get());
    Save("window-chart.png");
}

}  // namespace
