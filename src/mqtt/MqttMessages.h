#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

// The sensor as discovery describes it.
struct SensorDescription {
    QString Product;  // the device's product string
    QString Vendor;   // its manufacturer string
    uint16_t VendorId = 0;
    uint16_t ProductId = 0;
    QString Name;  // [SENSOR] Name: empty, none
};

// {"temperature":23.5,"text":"23.50","time":"2009-03-05T09:07:03+03:00"}: the value as charted, the
// text as shown, the local time with its offset from UTC; with a calibration also "raw", the value
// the sensor's own reading has.
QByteArray StateMessage(float value, const QString& text, const QDateTime& time,
                        std::optional<float> raw = std::nullopt);

// "2009-03-05T09:07:03+03:00", also "+00:00" rather than "Z" for UTC, so every message looks alike.
QString IsoTimeWithOffset(const QDateTime& time);

// What identifies the sensor on this machine to Home Assistant, also the config topic's object id:
// letters, digits and underscores only, "korvelin_<machine>_<vendor id>_<product id>"; a named
// sensor's is "korvelin_<machine>_<name>" (with the name's hyphens), whichever device it is, so that
// two of one model are two entities and a sensor replaced by another model stays the same one. Every
// entity of the sensor takes its ids from here.
QString SensorObjectId(const SensorDescription& sensor, const QString& machine);

// Home Assistant's name of the device: "Korvelin <machine>", or "Korvelin <machine> <name>".
QString DeviceName(const SensorDescription& sensor, const QString& machine);

// Home Assistant's MQTT discovery config of the sensor's temperature.
QByteArray DiscoveryConfig(const SensorDescription& sensor, const QString& machine, const QString& topic);

// The alarm's binary sensors in Home Assistant, each on while <Topic>/alarm says its word: "high"
// (device class heat), "low" (cold), "stale" (problem).
enum class AlarmSensor { High, Low, Stale };

// The sensor's object id with the alarm's word after it: "korvelin_pc_16c0_05df_alarm_high".
QString AlarmObjectId(const SensorDescription& sensor, const QString& machine, AlarmSensor alarm);

// The discovery config of one of the alarm's binary sensors, on the temperature's device. It has no
// availability topic: the alarm matters most while no reading is current.
QByteArray AlarmDiscoveryConfig(const SensorDescription& sensor, const QString& machine, const QString& topic,
                                AlarmSensor alarm);
