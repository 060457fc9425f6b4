/*
 * Starts the form on a given settings text and compares what it took from it: the filter fields,
 * the timer values and the devices it accepts. The settings have to be in place before Start, and
 * Plug comes after it, because a device is judged by the filters just loaded. The tables start a
 * new form for each row, so no row is checked against values left by the one before.
 */
#include "util/FormFixture.h"

#include "os/Timer.h"
#include "widgets/LabeledEdit.h"

namespace {

class Settings : public FormTest {};

TEST_F(Settings, FillTheFiltersAndTheTimers) {
    // Section and key names match without regard to case, and single or double quotes around a
    // value are dropped. $A is hexadecimal for 10 seconds, so GetTempMs becomes 10000, while a
    // SeriesCount of 2000000 is cut to 1000000.
    WriteSettings(
        "[hid]\r\nproductname = \"Thermo\"\r\nVendorName='Acme'\r\nproductid=1503\r\n"
        "[TIMERS]\r\nGetTemp=$A\r\nCounter=7\r\nAutoHide=60\r\n[View]\r\nSeriesCount=2000000\r\n");
    Start();
    EXPECT_EQ(form->ProductName->text(), "Thermo");
    EXPECT_EQ(form->VendorName->text(), "Acme");
    EXPECT_EQ(form->ProductID->text(), "1503");
    // The text has no VendorID key, and the field then holds the asterisk.
    EXPECT_EQ(form->VendorID->text(), "*");
    EXPECT_EQ(form->Cycle.GetTempMs, 10000);
    EXPECT_EQ(form->Cycle.Counter, 7u);
    EXPECT_EQ(form->AutoHide, 60);
    EXPECT_TRUE(form->TimerAutoHide->Enabled());
    EXPECT_EQ(form->TimerAutoHide->Interval(), 60000u);
    EXPECT_EQ(form->SeriesCount, 1000000);

    // Thermometer merely begins with the filter's Thermo and is refused, so a product name has to
    // match as a whole. The refusal leaves the form free to take s1 afterwards.
    Plug("other", "Thermometer");
    EXPECT_EQ(form->Cycle.Device, nullptr);
    Plug("s1");
    ASSERT_NE(form->Cycle.Device, nullptr);
    EXPECT_EQ(form->Cycle.Device->GetProductName(), "Thermo");
}

TEST_F(Settings, NumbersAreBroughtIntoTheirLimits) {
    struct Case {
        const char* Ini;
        int32_t GetTempMs;
        uint32_t Counter;
        int32_t AutoHide;
        bool AutoHideTimer;
        uint32_t AutoHideInterval;
        int32_t SeriesCount;
    };
    // The empty first row gives the defaults. An AutoHide of -7 becomes -1, which keeps the timer
    // on at 1000 ms, 0 turns it off, and 5000 is cut to 3600. Trailing text spoils a number
    // entirely: "5 ;x" gives the default Counter of 30, not 5.
    const Case cases[] = {
        {"", 2000, 30, -1, true, 1000, 5},
        {"[TIMERS]\nGetTemp=0\nCounter=-5\nAutoHide=-7\n[VIEW]\nSeriesCount=-3", 2000, 0, -1, true, 1000, 5},
        {"[TIMERS]\nGetTemp=1\nAutoHide=0\n[VIEW]\nSeriesCount=0", 2000, 30, 0, false, 1000, 5},
        {"[TIMERS]\nGetTemp=3\nAutoHide=5000", 3000, 30, 3600, true, 3600000, 5},
        {"[TIMERS]\nGetTemp=2.5\nCounter=5 ;x", 2000, 30, -1, true, 1000, 5},
        {"[TIMERS]\nGetTemp=5 s", 2000, 30, -1, true, 1000, 5},
        {"[TIMERS]\nGetTemp=-2000000", 2000, 30, -1, true, 1000, 5},
        // Too long for the interval's range: held at the longest whole second that fits.
        {"[TIMERS]\nGetTemp=2147484", 2147483000, 30, -1, true, 1000, 5},
        {"[TIMERS]\nGetTemp=0x7FFFFFFF", 2147483000, 30, -1, true, 1000, 5},
        {"[TIMERS]\nGetTemp=-2147483648", 2000, 30, -1, true, 1000, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ini);
        form.reset();
        WriteSettings(c.Ini);
        Start();
        EXPECT_EQ(form->Cycle.GetTempMs, c.GetTempMs);
        EXPECT_EQ(form->Cycle.Counter, c.Counter);
        EXPECT_EQ(form->AutoHide, c.AutoHide);
        EXPECT_EQ(form->TimerAutoHide->Enabled(), c.AutoHideTimer);
        EXPECT_EQ(form->TimerAutoHide->Interval(), c.AutoHideInterval);
        EXPECT_EQ(form->SeriesCount, c.SeriesCount);
    }
}

TEST_F(Settings, FiltersReadInTheFilesCodePage) {
    struct Case {
        QByteArray Ini;
        QString Product;
    };
    // The UTF-16 row needs its length spelled out, since a plain C string would end at the first
    // zero byte: 2 bytes of mark, 12 for the section line, 24 for the key with its equals sign and
    // 2 for the letter make 40.
    const Case cases[] = {
        {"[HID]\nProductName=\xD2\xE5\xF0\xEC\xEE\n", QStringLiteral("Термо")},                      // Windows-1251
        {"[HID]\nProductName=\xD0\xA2\xD0\xB5\xD1\x80\xD0\xBC\xD0\xBE\n", QStringLiteral("Термо")},  // UTF-8
        {"\xEF\xBB\xBF[HID]\nProductName=Thermo\n", QStringLiteral("Thermo")},  // UTF-8 with a mark
        {QByteArray("\xFF\xFE[\0H\0I\0D\0]\0\n\0P\0r\0o\0d\0u\0c\0t\0N\0a\0m\0e\0=\0\x22\x04", 40),
         QStringLiteral("Т")},  // UTF-16, as Windows editors save "Unicode"
    };
    for (const Case& c : cases) {
        form.reset();
        WriteSettings(c.Ini);
        Start();
        EXPECT_EQ(form->ProductName->text(), c.Product);
        // The device reports the expected name as proper text, so it is accepted only if the
        // filter was decoded to the same characters.
        Plug("s1", c.Product);
        EXPECT_NE(form->Cycle.Device, nullptr);
    }
}

}  // namespace
