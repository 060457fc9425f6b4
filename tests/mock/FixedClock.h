#pragma once

#include "os/Clock.h"

// A clock the test sets by hand.
class FixedClock : public Clock {
public:
    LocalTime LocalNow() const override { return Now; }
    int64_t SteadyMs() const override { return Steady; }

    LocalTime Now{2009, 3, 5, 9, 7, 3};
    int64_t Steady = 1'000'000;
};
