#include "os/Log.h"

#include "os/VisibleText.h"

#include <sys/stat.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

std::atomic<const char*> program{"korvelin"};
std::atomic<bool> changes{false};
std::atomic<bool> priorities{false};
// Set on the face's thread while the MQTT and HTTP threads may be writing lines of their own.
std::mutex sensorMutex;
std::string sensor;

std::string SensorPrefix() {
    const std::lock_guard lock(sensorMutex);
    return sensor.empty() ? sensor : sensor + ": ";
}

// One write a line, so that lines from the MQTT thread and the reading cycle never mix.
void Say(const char* priority, std::string_view line) {
    const std::string name = program.load();
    const std::string whole =
        (priorities ? priority : "") + (name.empty() ? "" : name + ": ") + SensorPrefix() + VisibleText(line) + "\n";
    std::fwrite(whole.data(), 1, whole.size(), stderr);
}

}  // namespace

void Log::Start(const char* name, bool tellChanges) {
    Sensor({});
    program = name;
    changes = tellChanges;
    priorities = false;
}

void Log::StartForJournal(bool tellChanges) {
    Sensor({});
    program = "";
    changes = tellChanges;
    priorities = true;
}

void Log::Sensor(std::string_view name) {
    const std::lock_guard lock(sensorMutex);
    sensor = VisibleText(name);
}

Log::Style Log::CurrentStyle() {
    const std::lock_guard lock(sensorMutex);
    return {program.load(), changes.load(), priorities.load(), sensor};
}

void Log::Start(const Style& style) {
    program = style.Program;
    changes = style.Changes;
    priorities = style.Priorities;
    const std::lock_guard lock(sensorMutex);
    sensor = style.Sensor;
}

void Log::Failure(std::string_view line) { Say("<3>", line); }

void Log::Warning(std::string_view line) { Say("<4>", line); }

void Log::Change(std::string_view line) {
    if (changes)
        Say("<6>", line);
}

void Log::FailingChange(std::string_view line) {
    if (changes)
        Say("<3>", line);
}

// systemd names the stream it gives a service in JOURNAL_STREAM as "device:inode"; a stderr that
// was redirected since is another file.
bool Log::ToJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    struct stat status {};
    if (!stream || fstat(2, &status) != 0)
        return false;
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) == stream;
}
