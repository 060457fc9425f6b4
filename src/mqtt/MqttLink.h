#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <thread>

// Where the broker is and who we are to it.
struct MqttEndpoint {
    QString Host;
    int Port = 1883;
    QString User;      // empty: anonymous
    QString Password;  // used with a user only
    QString CAFile;    // empty: plain TCP; otherwise TLS, the broker's certificate and name verified
};

// A connection to an MQTT broker kept up by a thread of its own, so that name look-ups, connecting, TLS
// handshakes and a broker that stops answering never hold up the caller. Lost or refused, it connects
// again after 1 s, then 2, 4, ... up to 60 s; each new reason for failing is written once to stderr.
// Every message goes out retained, with QoS 1.
class MqttLink {
public:
    // The will is what the broker tells the topic when the link ends without saying goodbye.
    MqttLink(MqttEndpoint endpoint, QByteArray willTopic, QByteArray willPayload);
    ~MqttLink();

    // The topic's current value: sent now if connected, and again after every reconnect.
    void Keep(const QByteArray& topic, const QByteArray& payload);
    // Sent if connected now, dropped otherwise: the next value will be current again.
    void Send(const QByteArray& topic, const QByteArray& payload);
    // Says goodbye with the will's message, disconnects and ends the thread; waits a few seconds at
    // most, then leaves a thread that is stuck in a look-up to end by itself.
    void Close();

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
};
