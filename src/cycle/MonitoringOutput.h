/*
 * Adapts the cycle's observer interface to a Monitoring object, which it owns alone and which
 * lives as long as the adapter does.
 */
#pragma once

#include "cycle/CycleObserver.h"

#include <memory>

class Monitoring;

// The cycle's events as monitoring keeps them: its snapshot, the page and the metrics.
class MonitoringOutput : public CycleObserver {
public:
    explicit MonitoringOutput(std::unique_ptr<Monitoring> monitoring);
    // Defined in the .cpp, where Monitoring is a complete type: unique_ptr cannot delete the type
    // that is only declared here.
    ~MonitoringOutput() override;

    void Attached(const WatchedSensor& sensor) override;
    void Removed() override;
    void SensorAbsent() override;
    void ReadFailed() override;
    void TickSkipped() override;
    void Reading(const ::Reading& reading, const QDateTime& time) override;
    void ReadingGone() override;
    void FileWriteFailed() override;
    void Stopped() override;
    void AlarmSetUp(const AlarmLimits& limits) override;
    void AlarmChanged(AlarmState state, const QString& readingText) override;

private:
    std::unique_ptr<Monitoring> monitoring_;
};
