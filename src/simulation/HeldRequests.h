#pragma once

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

// The requests a hung sensor holds back, each until its due time: what answering late needs,
// whatever a request is to the device that holds it.
template <typename Request>
class HeldRequests {
public:
    void Hold(Request request, double seconds) {
        held_.push_back({request, Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(seconds))});
    }
    void Clear() { held_.clear(); }
    // The requests due by now, or all of them, taken out in the order they came.
    std::vector<Request> Take(bool all) {
        const Clock::time_point now = Clock::now();
        std::vector<Request> taken;
        std::vector<Held> still;
        for (const Held& held : held_) {
            if (all || held.Due <= now)
                taken.push_back(held.What);
            else
                still.push_back(held);
        }
        held_ = std::move(still);
        return taken;
    }
    // How long until the first one is due; none while none is held.
    std::optional<double> SecondsToNext() const {
        if (held_.empty())
            return std::nullopt;
        const auto first =
            std::min_element(held_.begin(), held_.end(), [](const Held& a, const Held& b) { return a.Due < b.Due; });
        return std::max(0.0, std::chrono::duration<double>(first->Due - Clock::now()).count());
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Held {
        Request What;
        Clock::time_point Due;
    };
    std::vector<Held> held_;
};
