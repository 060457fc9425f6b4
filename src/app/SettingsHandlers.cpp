#include "app/Unit.h"

#include "cycle/CycleSettings.h"
#include "os/Timer.h"
#include "settings/ProfileReader.h"

#include <QSysInfo>
#include <algorithm>

void TFormMain::ApplySettings() {
    const ProfileReader ini = Cycle.ReadProfile();
    Cycle.ApplyCycleSettings(ReadCycleSettings(ini, Cycle.WorkDir, QSysInfo::machineHostName()));
    ShowFilters();
    AutoHide = std::clamp(ini.ReadInteger("TIMERS", "AutoHide", -1), -1, 3600);
    if (AutoHide != 0)
        TimerAutoHide->SetEnabled(true);
    if (AutoHide > 0)
        TimerAutoHide->SetInterval(static_cast<uint32_t>(AutoHide) * 1000);
    SeriesCount = std::clamp(ini.ReadInteger("VIEW", "SeriesCount", 5), 5, 1000000);
    TrayTemperature = ini.ReadInteger("VIEW", "TrayTemperature", 0) == 1;
    History = ini.ReadInteger("VIEW", "History", 0) == 1;
}
