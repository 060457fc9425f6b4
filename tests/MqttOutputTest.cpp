#include "cycle/MqttOutput.h"
#include "cycle/SensorReport.h"
#include "mqtt/MqttPublisher.h"
#include "util/FreePort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <functional>

namespace {

const WatchedSensor Thermo{QStringLiteral("Thermo"), QStringLiteral("Korvelin"), 5824, 1503};
const QDateTime ReadAt = QDateTime::fromSecsSinceEpoch(1236233223, QTimeZone::utc());

// A mosquitto of the test's own on loopback, stopped with the test however it ends.
class MqttOutputOnABroker : public ::testing::Test {
protected:
    void SetUp() override {
        // A port that was free may be taken before mosquitto binds it: then it ends, and another is tried.
        for (int attempt = 0; attempt < 5 && !Listening(); ++attempt) {
            broker.kill();
            broker.waitForFinished();
            port = FreePort();
            QFile config(dir.filePath("mosquitto.conf"));
            ASSERT_TRUE(config.open(QIODevice::WriteOnly));
            config.write(
                QStringLiteral("persistence false\nlistener %1 127.0.0.1\nallow_anonymous true\n").arg(port).toUtf8());
            config.close();
            broker.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), config.fileName()});
            ASSERT_TRUE(broker.waitForStarted()) << "mosquitto (scripts/setup installs it)";
            QDeadlineTimer deadline(5000);
            while (broker.state() == QProcess::Running && !Listening() && !deadline.hasExpired())
                broker.waitForFinished(20);
        }
        ASSERT_TRUE(Listening()) << broker.readAllStandardError().constData();
    }
    // True once the broker accepts connections on port.
    bool Listening() const {
        if (broker.state() != QProcess::Running)
            return false;
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        const bool connected = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(s);
        return connected;
    }
    void TearDown() override {
        broker.kill();
        broker.waitForFinished();
    }

    // The value the broker keeps for topic; empty when it keeps none.
    QByteArray Retained(const QString& topic) {
        QProcess sub;
        sub.start(QStringLiteral("mosquitto_sub"),
                  {"-h", "127.0.0.1", "-p", QString::number(port), "-t", topic, "-C", "1", "-W", "1"});
        sub.waitForFinished();
        return sub.readAllStandardOutput().trimmed();
    }
    // The link publishes from a thread of its own: the value kept once it is `expected`, or after
    // five seconds.
    QByteArray RetainedOnceIs(const QString& topic, const QByteArray& expected) {
        QByteArray value = Retained(topic);
        for (QDeadlineTimer deadline(5000); value != expected && !deadline.hasExpired(); value = Retained(topic))
            QThread::msleep(20);
        return value;
    }

    // Publishing to this broker under korvelin/pc, as the machine "pc".
    MqttSettings Settings() const {
        MqttSettings settings;
        settings.Host = QStringLiteral("127.0.0.1");
        settings.Port = port;
        settings.Topic = QStringLiteral("korvelin/pc");
        return settings;
    }
    std::unique_ptr<MqttPublisher> Publisher() const {
        return std::make_unique<MqttPublisher>(Settings(), QStringLiteral("pc"));
    }

    QTemporaryDir dir;
    int port = 0;
    QProcess broker;
};

// Availability is "online" exactly while a reading is current: every event that ends one says
// "offline", each reading says "online" after its state, and the end leaves "offline" behind.
TEST_F(MqttOutputOnABroker, TheOutputTellsAvailabilityAsEachEventLeavesIt) {
    MqttOutput output(Publisher());
    const QString availability = QStringLiteral("korvelin/pc/availability");

    output.Attached(Thermo);
    ASSERT_EQ(RetainedOnceIs(availability, "offline"), "offline");
    const QByteArray config = Retained(QStringLiteral("homeassistant/sensor/+/config"));
    EXPECT_TRUE(config.contains("\"Thermo\"") && config.contains("\"Korvelin\"")) << config.constData();

    const struct {
        const char* Name;
        std::function<void()> End;
    } ends[] = {
        {"sensor absent", [&] { output.SensorAbsent(); }},
        {"reading gone", [&] { output.ReadingGone(); }},
        {"removed", [&] { output.Removed(); }},
        {"stopped", [&] { output.Stopped(); }},
    };
    int reading = 0;
    for (const auto& end : ends) {
        SCOPED_TRACE(end.Name);
        const QString text = QStringLiteral("2%1.50").arg(reading++);
        output.Reading({false, text, text.toFloat()}, ReadAt);
        EXPECT_EQ(RetainedOnceIs(availability, "online"), "online");
        EXPECT_EQ(RetainedOnceIs(QStringLiteral("korvelin/pc/state"), StateMessage(text.toFloat(), text, ReadAt)),
                  StateMessage(text.toFloat(), text, ReadAt));
        end.End();
        EXPECT_EQ(RetainedOnceIs(availability, "offline"), "offline");
    }
}

// With an alarm, <Topic>/alarm is kept from the start ("ok" replaces what an earlier run left), follows
// each change, and a binary sensor for each alarm that can be raised is on the temperature's device.
TEST_F(MqttOutputOnABroker, TheAlarmsStateIsKeptAndDiscoveredAsBinarySensors) {
    const QString alarm = QStringLiteral("korvelin/pc/alarm");
    QProcess::execute(QStringLiteral("mosquitto_pub"),
                      {"-h", "127.0.0.1", "-p", QString::number(port), "-r", "-t", alarm, "-m", "high"});
    ASSERT_EQ(RetainedOnceIs(alarm, "high"), "high");
    MqttOutput output(Publisher());
    output.AlarmSetUp({30, {}, 0, 120});
    EXPECT_EQ(RetainedOnceIs(alarm, "ok"), "ok");

    output.Attached(Thermo);
    const SensorDescription sensor{Thermo.ProductName, Thermo.VendorName, Thermo.VendorID, Thermo.ProductID, {}};
    const QString prefix = QStringLiteral("homeassistant/binary_sensor/");
    for (const AlarmSensor kind : {AlarmSensor::High, AlarmSensor::Stale}) {
        const QString id = AlarmObjectId(sensor, QStringLiteral("pc"), kind);
        const QByteArray config = AlarmDiscoveryConfig(sensor, QStringLiteral("pc"), Settings().Topic, kind);
        EXPECT_EQ(RetainedOnceIs(prefix + id + QStringLiteral("/config"), config), config);
    }
    EXPECT_EQ(Retained(prefix + AlarmObjectId(sensor, QStringLiteral("pc"), AlarmSensor::Low) + "/config"), "");

    for (const AlarmState state : {AlarmState::High, AlarmState::Stale, AlarmState::Ok}) {
        output.AlarmChanged(state, QStringLiteral("31.50"));
        EXPECT_EQ(RetainedOnceIs(alarm, AlarmStateName(state)), AlarmStateName(state));
    }
    output.AlarmChanged(AlarmState::Stale, QStringLiteral("-"));
    output.Stopped();
    EXPECT_EQ(RetainedOnceIs(alarm, "stale"), "stale");
}

// Without an alarm set up nothing is told about one: no alarm topic, no binary sensor.
TEST_F(MqttOutputOnABroker, WithoutAnAlarmNoAlarmTopicOrBinarySensor) {
    MqttOutput output(Publisher());
    output.Attached(Thermo);
    const QString text = QStringLiteral("31.50");
    output.Reading({false, text, text.toFloat()}, ReadAt);
    ASSERT_EQ(RetainedOnceIs(QStringLiteral("korvelin/pc/availability"), "online"), "online");
    EXPECT_EQ(Retained(QStringLiteral("korvelin/pc/alarm")), "");
    EXPECT_EQ(Retained(QStringLiteral("homeassistant/binary_sensor/#")), "");
}

}  // namespace
