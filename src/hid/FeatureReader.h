#pragma once

#include "hid/HidDevice.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Reads feature reports on a thread of its own, one read at a time, so that a device that does not
// answer never stops the event loop. The result comes back on the event loop of this object's
// thread. A read still running when the reader is destroyed is abandoned: its thread ends when the
// read returns, and its result goes nowhere.
class FeatureReader : public QObject {
public:
    using Done = std::function<void(std::vector<uint8_t> buffer)>;

    explicit FeatureReader(QObject* parent = nullptr);
    ~FeatureReader() override;

    // True from Read until its result has been handed over.
    bool Busy() const { return busy_; }
    // Reads device's feature report of length bytes into a zeroed buffer of size bytes (at least
    // length) and hands the buffer to done. The device is kept alive until the read has returned.
    // Does nothing while Busy.
    void Read(HidDevice& device, int length, size_t size, Done done);

private:
    struct Shared;
    static void Work(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared_;
    bool busy_ = false;
};
