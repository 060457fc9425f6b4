#include "http/CycleSnapshot.h"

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
    return snapshot.Text + QStringLiteral("°C");
}
