/*
 * Starts the log, then wraps a new MqttPublisher in an MqttOutput returned as a raw pointer.
 */
#include "cycle/MqttOutput.h"
#include "cycle/OutputModules.h"
#include "mqtt/MqttPublisher.h"

#include <memory>

MqttOutput* KorvelinMakeMqttOutput(const MqttOutputRequest& request) {
    Log::Start(request.Lines);
    return new MqttOutput(std::make_unique<MqttPublisher>(request.Settings, request.Machine));
}
