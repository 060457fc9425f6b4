/*
 * Hands out the current wait, then doubles it: 32 s, then 60.
 */
#include "os/RetrySchedule.h"

#include <algorithm>

std::chrono::seconds RetrySchedule::Next() {
    const std::chrono::seconds wait = next_;
    next_ = std::min(next_ * 2, Longest);
    return wait;
}
