#include "os/Timer.h"

#include "os/Clock.h"

#include <algorithm>
#include <limits>

Timer::Timer(QObject* parent, bool enabled, uint32_t interval)
    : QObject(parent), enabled_(enabled), interval_(interval) {
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
    connect(&wake_, &QTimer::timeout, this, [this] { CheckDue(); });
    Restart();
}

void Timer::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Restart();
}

void Timer::SetInterval(uint32_t interval) {
    if (interval == interval_)
        return;
    interval_ = interval;
    Restart();
}

void Timer::Restart() {
    dueAt_ = enabled_ && interval_ > 0 ? Clock::Current().SteadyMs() + interval_ : -1;
    Arm();
}

// QTimer holds at most a signed 32-bit interval, so a longer period is waited for in pieces.
void Timer::Arm() {
    if (dueAt_ < 0) {
        wake_.stop();
        return;
    }
    const int64_t remaining = std::max<int64_t>(0, dueAt_ - Clock::Current().SteadyMs());
    wake_.start(static_cast<int>(std::min<int64_t>(remaining, std::numeric_limits<int>::max())));
}

void Timer::CheckDue() {
    if (dueAt_ < 0)
        return;
    if (Clock::Current().SteadyMs() < dueAt_) {
        Arm();
        return;
    }
    Restart();
    if (OnTimer)
        OnTimer();
}
