#pragma once

#include <cstdint>

struct LocalTime {
    int Year, Month, Day, Hour, Minute, Second;
};

// The program's clock: the local date and time for time stamps, and a monotonic millisecond count
// for the timers. Tests install a clock of their own.
class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime LocalNow() const;
    virtual int64_t SteadyMs() const;

    static const Clock& Current();
    static void Install(const Clock* clock);  // nullptr restores the system clock
};
