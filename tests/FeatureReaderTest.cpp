// The reader's hand-off at each speed a sensor answers: at once, after the asker stopped watching for
// the answer but within the prompt wait, and too late for it.
#include "hid/FeatureReader.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A sensor answering its read number n with n in byte 1, after a delay.
class DelayedDevice : public HidDevice {
public:
    explicit DelayedDevice(std::chrono::milliseconds delay) : delay_(delay) {}
    QString GetProductName() const override { return {}; }
    QString GetVendorName() const override { return {}; }
    uint16_t VendorID() const override { return 0; }
    uint16_t ProductID() const override { return 0; }
    uint16_t FeatureReportByteLength() const override { return 9; }
    QString PhysicalDeviceObjectName() const override { return QStringLiteral("delayed"); }

protected:
    QString Open() override { return {}; }
    void Close() override {}
    QString ReadFeature(uint8_t* buffer, int length) override {
        std::this_thread::sleep_for(delay_);
        buffer[1] = static_cast<uint8_t>(++reads_);
        buffer[length - 1] = 0xAA;
        return {};
    }

private:
    std::chrono::milliseconds delay_;
    int reads_ = 0;
};

struct AnswerCase {
    const char* Name;
    std::chrono::milliseconds Delay;
    bool Late;  // certainly after Read has returned; a quicker one may come either way on a busy machine
};

const AnswerCase AnswerCases[] = {
    {"at once", 0ms, false},
    {"after the watch, within the prompt wait", 5ms, false},
    {"later than the prompt wait", 60ms, true},
};

TEST(FeatureReader, EachAnswerComesOnceWholeAndInOrderAtAnySpeed) {
    for (const AnswerCase& c : AnswerCases) {
        SCOPED_TRACE(c.Name);
        auto device = std::make_shared<DelayedDevice>(c.Delay);
        FeatureReader reader;
        for (int read = 1; read <= 3; ++read) {
            std::vector<std::vector<uint8_t>> answers;
            reader.Read(*device, 9, 20, [&](std::vector<uint8_t> buffer) { answers.push_back(std::move(buffer)); });
            EXPECT_EQ(reader.Busy(), answers.empty());
            if (c.Late) {
                EXPECT_EQ(answers.size(), 0u) << "read " << read;
            }
            QElapsedTimer waited;
            waited.start();
            while (reader.Busy() && waited.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            ASSERT_EQ(answers.size(), 1u) << "read " << read;
            ASSERT_EQ(answers[0].size(), 20u);
            EXPECT_EQ(answers[0][1], read);
            EXPECT_EQ(answers[0][8], 0xAA);
        }
    }
}

}  // namespace
