#include "app/Unit.h"

#include "os/CodePage.h"
#include "settings/ProfileReader.h"
#include "widgets/LabeledEdit.h"
#include "widgets/Timer.h"

#include <algorithm>
#include <limits>

namespace {

// The reading interval in milliseconds: at least two seconds, and an interval too long for a signed
// 32-bit count is held at the longest whole second that fits.
int32_t ReadingInterval(int32_t seconds) {
    const int64_t ms = int64_t{seconds} * 1000;
    constexpr int64_t longest = std::numeric_limits<int32_t>::max() / 1000 * 1000;
    return static_cast<int32_t>(std::clamp<int64_t>(ms, 2000, longest));
}

// A week: longer than anyone waits for a reminder, short enough for any millisecond count.
constexpr int32_t MaxRepeatMinutes = 7 * 24 * 60;

}  // namespace

void TFormMain::ApplySettings() {
    // Without a working directory no settings file is looked for anywhere else: all defaults.
    const ProfileReader ini = WorkDir.empty() ? ProfileReader::FromBytes({}) : ProfileReader(WorkDir + "/KORVELIN.ini");
    const auto text = [&](const char* key) {
        const std::string value = ini.ReadString("HID", key, "*");
        return ini.Utf8() ? QString::fromStdString(value) : FromWindows1251(value);
    };
    ProductName->setText(text("ProductName"));
    VendorName->setText(text("VendorName"));
    ProductID->setText(text("ProductID"));
    VendorID->setText(text("VendorID"));

    GetTempMs = ReadingInterval(ini.ReadInteger("TIMERS", "GetTemp", 2));
    Counter = static_cast<uint32_t>(std::max(ini.ReadInteger("TIMERS", "Counter", 30), 0));
    AutoHide = std::clamp(ini.ReadInteger("TIMERS", "AutoHide", -1), -1, 3600);
    if (AutoHide != 0)
        TimerAutoHide->SetEnabled(true);
    if (AutoHide > 0)
        TimerAutoHide->SetInterval(static_cast<uint32_t>(AutoHide) * 1000);
    SeriesCount = std::clamp(ini.ReadInteger("VIEW", "SeriesCount", 5), 5, 1000000);

    TrayTemperature = ini.ReadInteger("VIEW", "TrayTemperature", 0) == 1;
    const AlarmLimits limits{ini.ReadOptionalInteger("ALARM", "High"), ini.ReadOptionalInteger("ALARM", "Low"),
                             std::clamp(ini.ReadInteger("ALARM", "Repeat", 0), 0, MaxRepeatMinutes)};
    Alarm.reset();
    if (limits.High || limits.Low)
        Alarm.emplace(limits);
}
