#include "os/Clock.h"

#include <chrono>
#include <ctime>

namespace {
const Clock systemClock;
const Clock* installed = &systemClock;
}  // namespace

LocalTime Clock::LocalNow() const {
    const std::time_t now = std::time(nullptr);
    // localtime_r keeps the zone it first saw; tzset looks again, so a zone changed while the
    // program runs (TZ, or /etc/localtime replaced) shows in the next stamp.
    tzset();
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

int64_t Clock::SteadyMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const Clock& Clock::Current() { return *installed; }

void Clock::Install(const Clock* clock) { installed = clock ? clock : &systemClock; }
