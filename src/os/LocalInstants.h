#pragma once

#include "os/Clock.h"

#include <cstdint>
#include <optional>

// Local times read in the order they were written turned into seconds since the epoch, under the
// zone's rules in force at each. The hour a clock repeats when summer time ends is told apart by
// order: a local time that could be either pass is placed at the first that does not go back from
// the one before. A local time the clock skipped (written under another zone) is placed with the
// offset in force before the change.
class LocalInstants {
public:
    // Nothing for fields no calendar has (month 13, 30 February, hour 24).
    std::optional<int64_t> Next(const LocalTime& local);
    // Whether a calendar has these fields, without asking the zone.
    static bool Exists(const LocalTime& local);

private:
    struct Candidates {
        int64_t Key = INT64_MIN;  // the quarter hour of local time they were found for
        int64_t Offsets[2] = {};  // seconds east of UTC, earlier instant first
        int Count = 0;
    };

    static Candidates Find(int64_t localSeconds);

    Candidates cached_;
    std::optional<int64_t> previous_;
};
