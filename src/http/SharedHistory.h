#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct HistoryPoint {
    int64_t Time = 0;  // seconds since the epoch
    float Value = 0;   // as charted
};

// The chart's points as one snapshot holds them, numbered from 1 in the order they were read. Copying
// one copies a pointer, whatever the number of points, and its points stay as they are after later
// readings: the snapshot made at each reading no longer costs a copy of the whole chart.
class SharedHistory {
public:
    static constexpr size_t BlockPoints = 4096;

    uint64_t Oldest() const { return begin_ + 1; }  // the oldest kept; one past Newest() when none is
    uint64_t Newest() const { return end_; }        // 0 before the first point
    size_t Size() const { return end_ - begin_; }
    // Oldest() <= number <= Newest().
    const HistoryPoint& operator[](uint64_t number) const;

private:
    friend class HistoryRecorder;
    struct Block {
        std::array<HistoryPoint, BlockPoints> Points;
    };
    struct Blocks {
        uint64_t First = 0;  // the number of List's first block, counted from 0 with the points
        std::vector<std::shared_ptr<Block>> List;
    };

    std::shared_ptr<const Blocks> blocks_;
    uint64_t begin_ = 0, end_ = 0;  // the points held are those from index begin_ (0-based) up to end_
};

// The one writer of a history: keeps the last `limit` points, and hands out what it holds as a
// SharedHistory. Each new point goes into the next free place of the newest block, in place. That is
// sound with the server's thread reading older snapshots at the same time: a place is written once,
// before any snapshot that holds it exists, and a snapshot reads only the places below its end; the
// snapshot box's lock carries the written points to the reader. The list of blocks is copied only
// when a block is added or dropped, once in BlockPoints readings.
class HistoryRecorder {
public:
    explicit HistoryRecorder(size_t limit) : limit_(limit) {}  // 0 keeps nothing

    void Add(HistoryPoint point);
    const SharedHistory& History() const { return history_; }

private:
    size_t limit_;
    SharedHistory history_;
};
