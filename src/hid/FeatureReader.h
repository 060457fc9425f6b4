#pragma once

#include "hid/HidDevice.h"

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Reads feature reports on a thread of its own, one read at a time, so that a device that does not
// answer never stops the event loop. The result comes back on this object's thread: before Read
// returns when the device answers within PromptAnswer (a sensor's usual few milliseconds, which
// spares the event loop a turn of its own for each reading), otherwise through its event loop. A
// read still running when the reader is destroyed is abandoned: its thread ends when the read
// returns, and its result goes nowhere.
class FeatureReader : public QObject {
public:
    using Done = std::function<void(std::vector<uint8_t> buffer)>;

    explicit FeatureReader(QObject* parent = nullptr);
    ~FeatureReader() override;

    // True from Read until its result has been handed over.
    bool Busy() const { return busy_; }
    // Reads device's feature report of length bytes into a zeroed buffer of size bytes (at least
    // length) and hands the buffer to done, waiting up to PromptAnswer for it. The device is kept
    // alive until the read has returned. Does nothing while Busy.
    void Read(HidDevice& device, int length, size_t size, Done done);

private:
    static constexpr std::chrono::milliseconds PromptAnswer{20};
    static constexpr std::chrono::microseconds WatchForAnswer{100};
    struct Shared;
    static void Work(std::shared_ptr<Shared> shared);
    // Moves the reading thread to the processor this thread runs on, when it has changed: waking a
    // thread on a processor gone idle costs more than the whole read, and this thread only watches
    // for the answer meanwhile.
    void KeepReaderBeside();

    std::shared_ptr<Shared> shared_;
    bool busy_ = false;
    int readerProcessor_ = -1;  // where the reading thread was last kept; -1: where it started
};
