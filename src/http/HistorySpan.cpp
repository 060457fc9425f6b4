#include "http/HistorySpan.h"

#include "http/ExtremesThinner.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Beyond any time a reading can have, and far from overflowing a span's length.
constexpr int64_t Farthest = int64_t{1} << 40;

std::optional<int64_t> Seconds(const char* text, bool& bad) {
    if (!text)
        return std::nullopt;
    const char* end = text + std::strlen(text);
    int64_t seconds = 0;
    const auto [stop, error] = std::from_chars(text, end, seconds);
    if (error != std::errc() || stop != end || stop == text)
        bad = true;
    return std::clamp(seconds, -Farthest, Farthest);
}

// Every point of the span once, in the order of the sources: the file's up to the run's first
// reading, the run's minutes and its minute in progress up to the first reading still charted, then
// the charted ones. A reading of this run is never taken from the file, which was read only as it
// was before the run wrote to it.
template <typename Visit>
void VisitSpan(const CycleSnapshot& s, const FileHistory* file, int64_t from, int64_t to, Visit visit) {
    const SharedHistory& charted = s.History;
    const SharedHistory& minutes = s.Run.Minutes;
    const int64_t chartedFirst = charted.Size() ? charted[charted.Oldest()].Time : Farthest;
    const int64_t runFirst = minutes.Size()       ? minutes[minutes.Oldest()].Time
                             : s.Run.CurrentCount ? s.Run.Current[0].Time
                                                  : chartedFirst;
    const auto inSpan = [&](int64_t time) { return time >= from && time <= to; };
    if (file) {
        auto point = std::lower_bound(file->Points.begin(), file->Points.end(), from,
                                      [](const FilePoint& p, int64_t time) { return p.Time < time; });
        for (; point != file->Points.end() && point->Time <= to && point->Time < runFirst; ++point)
            visit(HistoryPoint{point->Time, point->Value});
    }
    for (uint64_t number = minutes.Oldest(); number <= minutes.Newest(); ++number)
        if (minutes[number].Time < chartedFirst && inSpan(minutes[number].Time))
            visit(minutes[number]);
    for (size_t i = 0; i < s.Run.CurrentCount; ++i)
        if (s.Run.Current[i].Time < chartedFirst && inSpan(s.Run.Current[i].Time))
            visit(s.Run.Current[i]);
    for (uint64_t number = charted.Oldest(); number <= charted.Newest(); ++number)
        if (inSpan(charted[number].Time))
            visit(charted[number]);
}

bool SamePoint(const HistoryPoint& a, const HistoryPoint& b) { return a.Time == b.Time && a.Value == b.Value; }

void AppendNumber(std::string& out, auto number) {
    char text[32];
    out.append(text, std::to_chars(text, text + sizeof text, number).ptr);
}

}  // namespace

std::optional<HistorySpan> HistorySpanOf(const char* from, const char* to) {
    bool bad = false;
    HistorySpan span{Seconds(from, bad), Seconds(to, bad)};
    if (bad)
        return std::nullopt;
    return span;
}

QByteArray HistorySpanJson(const CycleSnapshot& s, const FileHistory* file, HistorySpan span) {
    int64_t from = span.From.value_or(-Farthest), to = span.To.value_or(Farthest);
    uint64_t count = 0;
    int64_t oldest = Farthest, newest = -Farthest;
    VisitSpan(s, file, from, to, [&](const HistoryPoint& point) {
        ++count;
        oldest = std::min(oldest, point.Time);
        newest = std::max(newest, point.Time);
    });
    const bool known = count > 0 || (span.From && span.To);
    from = span.From.value_or(oldest);
    to = span.To.value_or(newest);

    std::string out = "{\"points\":[";
    auto append = [&out, first = true](const HistoryPoint& point) mutable {
        if (!first)
            out += ',';
        first = false;
        out += '[';
        AppendNumber(out, point.Time);
        out += ',';
        AppendNumber(out, point.Value + 0.0f);
        out += ']';
    };
    int64_t bucket = 0;
    if (count <= static_cast<uint64_t>(2 * SpanBuckets)) {
        out.reserve(count * 24 + 120);
        VisitSpan(s, file, from, to, append);
    } else {
        bucket = std::max<int64_t>((to - from) / SpanBuckets + 1, 1);
        out.reserve(2 * SpanBuckets * 24 + 120);
        // The span's first and last reading are served as well where their buckets' extremes lie
        // elsewhere: the line starts and ends where the readings do, and no gap is shown over one.
        std::optional<HistoryPoint> first, last, served;
        const auto serve = [&](const HistoryPoint& point) {
            if (!served && !SamePoint(*first, point))
                append(*first);
            append(point);
            served = point;
        };
        ExtremesThinner thinner(from, bucket, serve);
        VisitSpan(s, file, from, to, [&](const HistoryPoint& point) {
            if (!first)
                first = point;
            last = point;
            thinner.Add(point);
        });
        thinner.Finish();
        if (last && !SamePoint(*last, *served))
            append(*last);
    }
    out += "],\"from\":";
    known ? AppendNumber(out, from) : void(out += "null");
    out += ",\"to\":";
    known ? AppendNumber(out, to) : void(out += "null");
    out += ",\"bucket\":";
    AppendNumber(out, bucket);
    out += ",\"skipped\":";
    AppendNumber(out, file ? file->Skipped : 0);
    out += file ? ",\"loading\":false}" : ",\"loading\":true}";
    return QByteArray::fromStdString(out);
}
