#include "http/MetricsText.h"

#include "os/DecimalText.h"

#include <charconv>

const char* const MetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

namespace {

// The shortest decimal that reads back as the value: 23.5, not 23.5000000.
std::string Number(float value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value + 0.0f).ptr);
}

void Family(std::string& out, const char* name, const char* type, const char* help) {
    out.append("# HELP ").append(name).append(" ").append(help).append("\n");
    out.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

// A sample with the sensor's name as its first label when it has one, then the sample's own labels
// (`a="1",b="2"`, escaped already); a sample with no label at all has no braces.
void Sample(std::string& out, const CycleSnapshot& s, const char* name, const std::string& value,
            const std::string& labels = {}) {
    std::string all = s.Name.isEmpty() ? std::string() : "sensor=\"" + EscapedLabelValue(s.Name.toStdString()) + "\"";
    if (!all.empty() && !labels.empty())
        all += ',';
    all += labels;
    out.append(name);
    if (!all.empty())
        out.append("{").append(all).append("}");
    out.append(" ").append(value).append("\n");
}

// One sample for each alarm that can be raised, so a rule can alert on korvelin_alarm == 1 alone,
// and the limits beside them, so it needs no copy of KORVELIN.ini.
void AlarmFamilies(std::string& out, const CycleSnapshot& s, const SnapshotAlarm& alarm) {
    Family(out, "korvelin_alarm", "gauge", "1 while the alarm of the limit is raised, 0 otherwise.");
    const auto raised = [&](const char* limit) {
        Sample(out, s, "korvelin_alarm", alarm.State == QLatin1String(limit) ? "1" : "0",
               std::string("limit=\"") + limit + "\"");
    };
    if (alarm.High)
        raised("high");
    if (alarm.Low)
        raised("low");
    if (alarm.StaleSeconds > 0)
        raised("stale");
    if (alarm.High || alarm.Low) {
        Family(out, "korvelin_alarm_limit_celsius", "gauge", "The alarm's limits in degrees Celsius.");
        if (alarm.High)
            Sample(out, s, "korvelin_alarm_limit_celsius", DecimalText(*alarm.High), "limit=\"high\"");
        if (alarm.Low)
            Sample(out, s, "korvelin_alarm_limit_celsius", DecimalText(*alarm.Low), "limit=\"low\"");
    }
    if (alarm.StaleSeconds > 0) {
        Family(out, "korvelin_alarm_stale_limit_seconds", "gauge",
               "Seconds without a valid reading that raise the stale alarm.");
        Sample(out, s, "korvelin_alarm_stale_limit_seconds", std::to_string(alarm.StaleSeconds));
    }
}

}  // namespace

std::string EscapedLabelValue(std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size());
    for (const char c : value) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '"')
            escaped += "\\\"";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}

std::string MetricsText(const CycleSnapshot& s) {
    std::string out;
    if (LiveReading(s)) {
        Family(out, "korvelin_temperature_celsius", "gauge", "Temperature of the last reading, cut to tenths.");
        Sample(out, s, "korvelin_temperature_celsius", Number(s.Value));
    }
    if (LiveReading(s) && s.Raw) {
        Family(out, "korvelin_raw_temperature_celsius", "gauge",
               "Temperature of the last reading as the sensor sent it, before [CALIBRATION], cut to tenths.");
        Sample(out, s, "korvelin_raw_temperature_celsius", Number(*s.Raw));
    }
    Family(out, "korvelin_sensor_present", "gauge", "1 while a reading is shown, 0 otherwise.");
    Sample(out, s, "korvelin_sensor_present", LiveReading(s) ? "1" : "0");
    if (s.Sensor) {
        Family(out, "korvelin_sensor_info", "gauge", "The watched device, by its ids and strings.");
        Sample(out, s, "korvelin_sensor_info", "1",
               "vendor_id=\"" + std::to_string(s.Sensor->VendorId) + "\",product_id=\"" +
                   std::to_string(s.Sensor->ProductId) + "\",vendor=\"" +
                   EscapedLabelValue(s.Sensor->Vendor.toStdString()) + "\",product=\"" +
                   EscapedLabelValue(s.Sensor->Product.toStdString()) + "\"");
    }
    if (s.HasReading) {
        Family(out, "korvelin_last_reading_timestamp_seconds", "gauge", "When the last reading was taken.");
        Sample(out, s, "korvelin_last_reading_timestamp_seconds", std::to_string(s.TimeSeconds));
    }
    Family(out, "korvelin_readings_total", "counter", "Valid readings since the start.");
    Sample(out, s, "korvelin_readings_total", std::to_string(s.ReadingsTotal));
    Family(out, "korvelin_file_write_failures_total", "counter",
           "Writes of KORVELIN.dat or KORVELIN.csv that failed since the start.");
    Sample(out, s, "korvelin_file_write_failures_total", std::to_string(s.FileWriteFailuresTotal));
    Family(out, "korvelin_sensor_read_failures_total", "counter",
           "Reads of the device that gave no valid report since the start.");
    Sample(out, s, "korvelin_sensor_read_failures_total", std::to_string(s.SensorReadFailuresTotal));
    Family(out, "korvelin_ticks_skipped_total", "counter",
           "Reading ticks that asked nothing because the previous read was still outstanding.");
    Sample(out, s, "korvelin_ticks_skipped_total", std::to_string(s.TicksSkippedTotal));
    if (s.Alarm)
        AlarmFamilies(out, s, *s.Alarm);
    return out;
}
