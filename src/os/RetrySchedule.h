#pragma once

#include <chrono>

// How long to wait before the next attempt at something that failed: 1 s after the first failure,
// then twice as long after each further one, never more than a minute; a success starts it again.
class RetrySchedule {
public:
    static constexpr std::chrono::seconds First{1};
    static constexpr std::chrono::seconds Longest{60};

    // The wait before the next attempt; each call counts one more failure.
    std::chrono::seconds Next();
    void Succeeded() { next_ = First; }

private:
    std::chrono::seconds next_ = First;
};
