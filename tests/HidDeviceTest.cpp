#include "hid/HidDevice.h"

#include <gtest/gtest.h>
#include <deque>

namespace {

// A device whose opens and reads fail, or not, as the test says; each read also notes what the
// device told of its failure while the read ran.
class ScriptedDevice : public HidDevice {
public:
    std::deque<QString> Outcomes;  // one for each open or read in turn: empty, it succeeds
    QString FailureDuringRead = QStringLiteral("never read");

    QString GetProductName() const override { return {}; }
    QString GetVendorName() const override { return {}; }
    uint16_t VendorID() const override { return 0; }
    uint16_t ProductID() const override { return 0; }
    uint16_t FeatureReportByteLength() const override { return 9; }
    QString PhysicalDeviceObjectName() const override { return QStringLiteral("scripted"); }

protected:
    QString Open() override { return Next(); }
    void Close() override {}
    QString ReadFeature(uint8_t*, int) override {
        FailureDuringRead = Failure();
        return Next();
    }

private:
    QString Next() {
        QString outcome = Outcomes.front();
        Outcomes.pop_front();
        return outcome;
    }
};

// The last open's or read's reason is kept until the next one: a success clears it, and so does
// the start of each read.
TEST(HidDevice, TheLastFailureKeepsItsReasonUntilTheNextCall) {
    const QString denied = QStringLiteral("Permission denied");
    const QString pipe = QStringLiteral("ioctl (GFEATURE): Broken pipe");
    const struct {
        const char* Step;
        bool Read;  // else an open
        QString Outcome;
    } steps[] = {
        {"open fails", false, denied},    {"read fails", true, pipe},   {"read succeeds", true, {}},
        {"read fails again", true, pipe}, {"open succeeds", false, {}}, {"open fails again", false, denied},
    };
    auto device = std::make_shared<ScriptedDevice>();
    EXPECT_EQ(device->Failure(), QString());
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Step);
        device->Outcomes.push_back(step.Outcome);
        uint8_t buffer[9] = {};
        if (step.Read) {
            EXPECT_EQ(device->GetFeature(buffer, 9), step.Outcome.isEmpty());
            EXPECT_EQ(device->FailureDuringRead, QString());
        } else {
            device->OpenFile();
        }
        EXPECT_EQ(device->Failure(), step.Outcome);
    }
}

}  // namespace
