#include "http/CycleSnapshot.h"

bool LiveReading(const CycleSnapshot& snapshot) { return snapshot.State == SensorState::Reading && !snapshot.Stale; }

QString Caption(const CycleSnapshot& snapshot) {
    switch (snapshot.State) {
    case SensorState::NoDevice:
        return QStringLiteral("нет USB-датчика");
    case SensorState::Connecting:
        return QStringLiteral("Соединение...");
    case SensorState::SensorAbsent:
        return QStringLiteral("нет сенсора");
    case SensorState::Reading:
        break;
    }
    if (snapshot.Stale)
        return QStringLiteral("нет данных");
    return snapshot.Text + QStringLiteral("°C");
}
