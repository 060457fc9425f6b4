#include "cycle/AlarmLimitSettings.h"

#include "os/DecimalText.h"
#include "os/VisibleText.h"

#include <string_view>

std::optional<double> ReadAlarmLimit(const ProfileReader& ini, const char* key, std::vector<std::string>& complaints) {
    // The whole numbers first, so that every limit an earlier KORVELIN.ini set ("$1E" among them) stays.
    if (const std::optional<int32_t> whole = ini.ReadOptionalInteger("ALARM", key))
        return whole;
    const std::string text = ini.ReadString("ALARM", key, "");
    if (text.empty())
        return std::nullopt;
    const std::optional<double> number = ParseDecimal(text);
    if (!number)
        complaints.push_back(std::string("[ALARM] ") + key + " " + QuotedText(text) + " is not a number; no alarm " +
                             (std::string_view(key) == "High" ? "above" : "below"));
    return number;
}
