// A reading's cost to monitoring and one /api/history answer, with 300000 points charted: the shared
// history against the way it was kept before, a deque copied into every snapshot and answered whole
// (kept here as the reference).
#include "http/CycleSnapshot.h"
#include "http/Monitoring.h"
#include "http/ReadingJson.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace {

constexpr int Points = 300'000;

// The n-th reading: two seconds apart, as the chart holds it.
int64_t TimeOf(int64_t n) { return 1236233223 + 2 * n; }
float ValueOf(int64_t n) { return static_cast<float>(n % 1000) / 10; }

struct CopiedSnapshot {
    CycleSnapshot State;
    std::deque<HistoryPoint> History;
};

// Monitoring's reading as it was: the point pushed, the oldest dropped and the whole state copied into
// the snapshot handed to the server.
class CopyingMonitoring {
public:
    // The chart filled without a snapshot for each point, which would take minutes.
    explicit CopyingMonitoring(int points) {
        for (int64_t n = 0; n < points; ++n)
            state_.History.push_back({TimeOf(n), ValueOf(n)});
    }
    void Reading(float value, const QString& text, int64_t timeSeconds) {
        state_.State.State = SensorState::Reading;
        state_.State.HasReading = true;
        state_.State.Value = value;
        state_.State.Text = text;
        state_.State.TimeSeconds = timeSeconds;
        ++state_.State.ReadingsTotal;
        state_.History.push_back({timeSeconds, value});
        if (state_.History.size() > Points)
            state_.History.pop_front();
        auto snapshot = std::make_shared<const CopiedSnapshot>(state_);
        std::lock_guard lock(mutex_);
        current_.swap(snapshot);
    }
    std::shared_ptr<const CopiedSnapshot> Current() {
        std::lock_guard lock(mutex_);
        return current_;
    }

private:
    CopiedSnapshot state_;
    std::mutex mutex_;
    std::shared_ptr<const CopiedSnapshot> current_;
};

// /api/history as it was answered: every point.
std::string WholeHistoryJson(const std::deque<HistoryPoint>& history) {
    std::string out = "{\"points\":[";
    out.reserve(out.size() + history.size() * 24);
    char number[32];
    for (const HistoryPoint& point : history) {
        if (out.back() != '[')
            out += ',';
        out += '[';
        out.append(number, std::to_chars(number, number + sizeof number, point.Time).ptr);
        out += ',';
        out.append(number, std::to_chars(number, number + sizeof number, point.Value + 0.0f).ptr);
        out += ']';
    }
    out += "]}";
    return out;
}

void BM_ReadingCopyingHistory(benchmark::State& state) {
    CopyingMonitoring monitoring(Points);
    int64_t n = Points;
    for (auto _ : state) {
        monitoring.Reading(ValueOf(n), QStringLiteral("23.50"), TimeOf(n));
        ++n;
    }
}
BENCHMARK(BM_ReadingCopyingHistory)->Unit(benchmark::kMicrosecond);

// The real Monitoring, serving on a port of the system's choice: the snapshot goes into the server's box.
void BM_ReadingSharedHistory(benchmark::State& state) {
    Monitoring monitoring(ListenAddress{"127.0.0.1", 0}, {}, Points, {});
    int64_t n = 0;
    for (; n < Points; ++n)
        monitoring.Reading(ValueOf(n), QStringLiteral("23.50"), QString(), TimeOf(n));
    for (auto _ : state) {
        monitoring.Reading(ValueOf(n), QStringLiteral("23.50"), QString(), TimeOf(n));
        ++n;
    }
}
BENCHMARK(BM_ReadingSharedHistory)->Unit(benchmark::kMicrosecond);

// What one request's answer holds while a client reads it.
void BM_AnswerWholeHistory(benchmark::State& state) {
    CopyingMonitoring monitoring(Points - 1);
    monitoring.Reading(ValueOf(Points), QStringLiteral("23.50"), TimeOf(Points));
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string answer = WholeHistoryJson(monitoring.Current()->History);
        bytes = answer.size();
        benchmark::DoNotOptimize(answer.data());
    }
    state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AnswerWholeHistory)->Unit(benchmark::kMicrosecond);

void BM_AnswerOnePage(benchmark::State& state) {
    HistoryRecorder recorder(Points);
    for (int64_t n = 0; n < Points; ++n)
        recorder.Add({TimeOf(n), ValueOf(n)});
    CycleSnapshot snapshot;
    snapshot.History = recorder.History();
    size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray answer = HistoryJson(snapshot, 0);
        bytes = static_cast<size_t>(answer.size());
        benchmark::DoNotOptimize(answer.data());
    }
    state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AnswerOnePage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
