/*
 * Starts the log before building the Monitoring, then returns a new MonitoringOutput owning it as
 * a raw pointer that nothing here deletes.
 */
#include "cycle/MonitoringOutput.h"
#include "cycle/OutputModules.h"
#include "http/Monitoring.h"

#include <memory>

CycleObserver* KorvelinMakeMonitoringOutput(const MonitoringOutputRequest& request) {
    Log::Start(request.Lines);
    return new MonitoringOutput(std::make_unique<Monitoring>(request.Listen, request.Hosts, request.SeriesCount,
                                                             request.WriteText, request.HistoryFile, request.Name));
}
