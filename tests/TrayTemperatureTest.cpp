/*
 * Checks the temperature drawn into the tray icon, from the settings through a sensor report to
 * the picture. A test writes the settings, starts the window, plugs in a sensor and feeds it
 * reports through Read, then compares the icon at 16 pixels with what NumberPixmap draws or with
 * the program's own picture. Cache keys tell whether the icon was replaced at all. The last test
 * draws numbers directly, without a window.
 */
#include "util/FormFixture.h"
#include "util/ThermometerReport.h"

#include "os/Timer.h"
#include "widgets/NumberIcon.h"
#include "widgets/TrayIcon.h"

namespace {

class TrayTemperature : public FormTest {
protected:
    void StartWith(const QByteArray& ini) {
        // Written before Start, because the window takes its settings as it starts.
        WriteSettings(ini);
        Start();
    }
    // The sensor reports this, and the reading cycle's timer comes due.
    void Read(std::vector<uint8_t> report) {
        // The report goes in before the clock moves, so that the read set off by CheckDue finds
        // it. The test must have assigned sensor from Plug by then, as it is null at first.
        sensor->Report = std::move(report);
        clock.Steady += form->Cycle.TimerGetTemp->Interval();
        form->Cycle.TimerGetTemp->CheckDue();
        AwaitRead();
    }
    QIcon Shown() { return form->TrayIcon->Icon().icon(); }
    static QImage At16(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

    SimulatedHid::Sensor* sensor = nullptr;
};

// Section and key names match in any case, and $1E is read as hexadecimal 30. TrayTemperature
// counts as on only for 1 among the values tried, and a limit that is empty or no number is left
// unset. Repeat=99999999 is cut to a week, 7 * 24 * 60 = 10080 minutes.
TEST_F(TrayTemperature, SettingsAreReadWithTheProfileRules) {
    struct Case {
        const char* Ini;
        bool Number;
        std::optional<int32_t> High, Low;
        int32_t Repeat;
    };
    const Case cases[] = {
        {"", false, {}, {}, 0},
        {"[VIEW]\nTrayTemperature=1\n[ALARM]\nHigh=30\nLow=-5\nRepeat=10", true, 30, -5, 10},
        {"[view]\ntraytemperature = 1\n[alarm]\nhigh=$1E", true, 30, {}, 0},
        {"[VIEW]\nTrayTemperature=2\n[ALARM]\nLow=0", false, {}, 0, 0},
        {"[VIEW]\nTrayTemperature=yes\n[ALARM]\nHigh=hot\nLow=\nRepeat=-3", false, {}, {}, 0},
        {"[ALARM]\nHigh=30\nRepeat=99999999", false, 30, {}, 7 * 24 * 60},
        {"[ALARM]\nRepeat=5", false, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ini);
        // The old window goes first, since two windows with the same mark can't run side by side.
        form.reset();
        StartWith(c.Ini);
        EXPECT_EQ(form->TrayTemperature, c.Number);
        // The optionals are tested for being set, not for being nonzero: Low=0 is a limit and
        // makes an alarm, while Repeat alone makes none.
        ASSERT_EQ(form->Cycle.Alarm.has_value(), c.High || c.Low);
        if (form->Cycle.Alarm) {
            EXPECT_EQ(form->Cycle.Alarm->Limits().High, c.High);
            EXPECT_EQ(form->Cycle.Alarm->Limits().Low, c.Low);
            EXPECT_EQ(form->Cycle.Alarm->Limits().RepeatMinutes, c.Repeat);
        }
    }
}

TEST_F(TrayTemperature, WithoutTheSettingTheIconKeepsItsPicture) {
    // The reading of 23.50 is over this High, so even an alarm must leave the icon alone when the
    // number is not asked for.
    StartWith("[ALARM]\nHigh=20\n");
    const qint64 picture = Shown().cacheKey();
    sensor = &Plug("t1", "Thermo", ThermometerReport(false, 23, 8));
    Read(ThermometerReport(false, 23, 8));
    EXPECT_EQ(form->TrayIcon->Hint(), "Korvelin\nТекущая температура: 23.50°C");
    EXPECT_EQ(Shown().cacheKey(), picture);
}

TEST_F(TrayTemperature, TheIconShowsWholeDegreesAndIsRedrawnOnlyWhenTheyChange) {
    StartWith("[VIEW]\nTrayTemperature=1\n");
    const QImage programPicture = At16(Shown());
    sensor = &Plug("t1", "Thermo", ThermometerReport(false, 23, 8));
    EXPECT_EQ(At16(Shown()), programPicture) << "no reading yet";

    Read(ThermometerReport(false, 23, 8));
    EXPECT_EQ(At16(Shown()), NumberPixmap("23", 16, false).toImage());
    EXPECT_EQ(form->TrayIcon->Hint(), "Korvelin\nТекущая температура: 23.50°C");
    const qint64 drawn = Shown().cacheKey();
    Read(ThermometerReport(false, 23, 15));
    // 15 sixteenths make 23.9375, cut to 23 and not rounded to 24. The same key means the icon was
    // not set again.
    EXPECT_EQ(Shown().cacheKey(), drawn) << "23.93 still shows 23";
    Read(ThermometerReport(false, 24, 0));
    EXPECT_EQ(At16(Shown()), NumberPixmap("24", 16, false).toImage());

    struct Case {
        std::vector<uint8_t> Report;
        const char* Shows;
    };
    // The fraction is cut towards zero, so -5.5 shows -5, and -0.5 keeps its minus as -0.
    const Case cases[] = {{ThermometerReport(true, 5, 8), "-5"},
                          {ThermometerReport(true, 0, 8), "-0"},
                          {ThermometerReport(false, 105, 0), "105"},
                          {ThermometerReport(true, 105, 0), "-105"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Shows);
        Read(c.Report);
        EXPECT_EQ(At16(Shown()), NumberPixmap(c.Shows, 16, false).toImage());
    }

    Read({0, 1, 0xFF, 0, 0, 0, 0, 0, 0});  // the sensor reports itself absent
    EXPECT_EQ(At16(Shown()), programPicture);
    // Brings the number back, so that the unplugging below has something to remove.
    Read(ThermometerReport(false, 23, 8));
    EXPECT_EQ(At16(Shown()), NumberPixmap("23", 16, false).toImage());
    Unplug("t1");
    EXPECT_EQ(At16(Shown()), programPicture);
}

TEST_F(TrayTemperature, OutOfRangeTheNumberIsDrawnInTheAlarmColour) {
    StartWith("[VIEW]\nTrayTemperature=1\n[ALARM]\nHigh=30\n");
    sensor = &Plug("t1", "Thermo", ThermometerReport(false, 29, 0));
    Read(ThermometerReport(false, 29, 0));
    EXPECT_EQ(At16(Shown()), NumberPixmap("29", 16, false).toImage());
    // 4 sixteenths over 31 make 31.25, past High. The colour then follows the alarm's state and
    // not a plain comparison with 30, so it lasts until 29.5.
    Read(ThermometerReport(false, 31, 4));
    EXPECT_EQ(At16(Shown()), NumberPixmap("31", 16, true).toImage());
    Read(ThermometerReport(false, 29, 12));  // 29.75: not yet half a degree back inside
    EXPECT_EQ(At16(Shown()), NumberPixmap("29", 16, true).toImage());
    Read(ThermometerReport(false, 29, 8));
    EXPECT_EQ(At16(Shown()), NumberPixmap("29", 16, false).toImage());
}

TEST(NumberIcon, EverySizeIsDrawnOnItsOwnAndFourCharactersStayApartAt16) {
    const QIcon icon = NumberIcon("-105", false);
    QList<QSize> sizes;
    for (const int size : NumberIconSizes)
        sizes << QSize(size, size);
    EXPECT_EQ(icon.availableSizes(), sizes);
    // Equal pixels at each size show that no picture was scaled from another.
    for (const int size : NumberIconSizes)
        EXPECT_EQ(icon.pixmap(size, size).toImage(), NumberPixmap("-105", size, false).toImage()) << size;

    // Numbers a digit apart, and a minus, must make different pictures at the smallest size.
    const QString numbers[] = {"-105", "-108", "105", "-15", "88", "-88"};
    for (const QString& a : numbers) {
        for (const QString& b : numbers) {
            if (a != b) {
                EXPECT_NE(NumberPixmap(a, 16, false).toImage(), NumberPixmap(b, 16, false).toImage())
                    << a.toStdString() << " " << b.toStdString();
            }
        }
    }

    // The plate is dark and the digits light, so they read on any panel; the alarm plate is red.
    const QImage plain = NumberPixmap("8", 16, false).toImage();
    const QImage alarm = NumberPixmap("8", 16, true).toImage();
    // Column 2 lies on the plate, left of the digit, so this samples the background.
    EXPECT_LT(plain.pixelColor(2, 8).lightness(), 80);
    // A grey or white plate has equal red and green and would fail this.
    EXPECT_GT(alarm.pixelColor(2, 8).red(), 2 * alarm.pixelColor(2, 8).green());
    EXPECT_GT(plain.pixelColor(8, 8).lightness(), 150) << "the middle bar of the 8";
}

}  // namespace
