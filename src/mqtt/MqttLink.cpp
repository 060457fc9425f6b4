#include "mqtt/MqttLink.h"

#include "os/FileDescriptor.h"
#include "os/Log.h"
#include "os/RetrySchedule.h"

#include <fcntl.h>
#include <mosquitto.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int KeepAliveSeconds = 60;
constexpr int QoS = 1;
constexpr int LoopTimeoutMs = 100;  // how soon the thread notices a request to stop
constexpr auto ConnectTimeout = 30s;
constexpr auto GoodbyeTimeout = 2s;
constexpr auto CloseTimeout = 3s;

struct Destroy {
    void operator()(mosquitto* instance) const { mosquitto_destroy(instance); }
};
using Instance = std::unique_ptr<mosquitto, Destroy>;

// libmosquitto is set up once for the process; what that gave is what every attempt starts from.
int LibraryReady() {
    static const int rc = mosquitto_lib_init();
    return rc;
}

}  // namespace

struct MqttLink::Shared {
    MqttEndpoint Endpoint;
    QByteArray WillTopic, WillPayload;

    std::mutex Mutex;
    std::condition_variable Wake;
    mosquitto* Connected = nullptr;  // the instance the broker has accepted, while it lasts
    std::vector<std::pair<QByteArray, QByteArray>> Kept;
    bool Stopping = false;
    bool Finished = false;

    // The worker thread's own.
    std::string Reason;           // why the current attempt failed; the first cause wins
    std::string Reported;         // the reason last written to stderr
    std::string PublishReported;  // under Mutex: the last reason a publish failed, as written to stderr
    int GoodbyeMid = -1;
    bool GoodbyeDelivered = false;

    bool StopRequested() {
        std::lock_guard lock(Mutex);
        return Stopping;
    }

    // The library's texts end in a full stop; the report goes on after them.
    void Fail(std::string reason) {
        while (!reason.empty() && (reason.back() == '.' || reason.back() == '\n'))
            reason.pop_back();
        if (Reason.empty())
            Reason = reason;
    }

    void Report() {
        if (Reason.empty() || Reason == Reported)
            return;
        Reported = Reason;
        Say(Reason + "; retrying");
    }

    std::string About(const std::string& what) const {
        return "MQTT broker " + Endpoint.Host.toStdString() + ":" + std::to_string(Endpoint.Port) + ": " + what;
    }
    void Say(const std::string& what) const { Log::Warning(About(what)); }

    // Called with Mutex held. A connection that is gone fails the publish as well; losing it is told
    // by the loop, with the reconnection that follows.
    bool Publish(mosquitto* instance, const QByteArray& topic, const QByteArray& payload, int* mid = nullptr) {
        const int rc = mosquitto_publish(instance, mid, topic.constData(), static_cast<int>(payload.size()),
                                         payload.constData(), QoS, true);
        if (rc == MOSQ_ERR_SUCCESS || rc == MOSQ_ERR_NO_CONN)
            return rc == MOSQ_ERR_SUCCESS;
        const std::string reason = std::string("publishing to ") + topic.constData() + ": " + mosquitto_strerror(rc);
        if (reason != PublishReported)
            Say(reason);
        PublishReported = reason;
        return false;
    }

    void FailWith(int rc, int error) {
        if (rc == MOSQ_ERR_ERRNO)
            Fail(std::strerror(error));
        else if (rc == MOSQ_ERR_CONN_LOST)
            Fail("connection lost");
        else if (rc == MOSQ_ERR_EAI)
            Fail("name lookup failed");
        else
            Fail(mosquitto_strerror(rc));
    }
};

namespace {

using Shared = MqttLink::Shared;

void OnConnect(mosquitto* instance, void* context, int rc) {
    auto& shared = *static_cast<Shared*>(context);
    if (rc != 0) {
        shared.Fail(mosquitto_connack_string(rc));
        return;
    }
    shared.Reported.clear();
    Log::Change(shared.About("connected"));
    std::lock_guard lock(shared.Mutex);
    shared.Connected = instance;
    for (const auto& [topic, payload] : shared.Kept)
        shared.Publish(instance, topic, payload);
}

void OnPublish(mosquitto*, void* context, int mid) {
    auto& shared = *static_cast<Shared*>(context);
    if (mid == shared.GoodbyeMid)
        shared.GoodbyeDelivered = true;
}

// TLS failures reach the caller only as a generic code; the library's log says what went wrong.
void OnLog(mosquitto*, void* context, int level, const char* text) {
    if (level == MOSQ_LOG_ERR)
        static_cast<Shared*>(context)->Fail(text);
}

// The CA file as libmosquitto may open it: only a regular file, checked without blocking (a FIFO
// would hold the thread for good), then named through the descriptor, so that what was checked is
// what libmosquitto and OpenSSL read. The descriptor must stay open while the instance connects.
FileDescriptor OpenCAFile(Shared& shared) {
    const QByteArray name = shared.Endpoint.CAFile.toLocal8Bit();
    FileDescriptor file(open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status {};
    if (!file || fstat(file.Get(), &status) != 0)
        shared.Fail("CA file " + name.toStdString() + ": " + std::strerror(errno));
    else if (!S_ISREG(status.st_mode))
        shared.Fail("CA file " + name.toStdString() + ": not a regular file");
    else
        return file;
    return {};
}

bool Configure(Shared& shared, mosquitto* instance, const FileDescriptor& caFile) {
    mosquitto_connect_callback_set(instance, OnConnect);
    mosquitto_publish_callback_set(instance, OnPublish);
    mosquitto_log_callback_set(instance, OnLog);
    const MqttEndpoint& endpoint = shared.Endpoint;
    int rc = mosquitto_threaded_set(instance, true);
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_will_set(instance, shared.WillTopic.constData(), static_cast<int>(shared.WillPayload.size()),
                                shared.WillPayload.constData(), QoS, true);
    if (rc != MOSQ_ERR_SUCCESS) {
        shared.Fail(std::string("the last will: ") + mosquitto_strerror(rc));
        return false;
    }
    // Without the configured user the broker would take us as anyone: never connect then.
    if (!endpoint.User.isEmpty()) {
        const QByteArray user = endpoint.User.toUtf8();
        const QByteArray password = endpoint.Password.toUtf8();
        rc = mosquitto_username_pw_set(instance, user.constData(), password.isEmpty() ? nullptr : password.constData());
        if (rc != MOSQ_ERR_SUCCESS) {
            shared.Fail(std::string("user ") + user.constData() + ": " + mosquitto_strerror(rc));
            return false;
        }
    }
    if (caFile) {
        const std::string path = "/proc/self/fd/" + std::to_string(caFile.Get());
        errno = 0;
        if (mosquitto_tls_set(instance, path.c_str(), nullptr, nullptr, nullptr, nullptr) != MOSQ_ERR_SUCCESS) {
            shared.Fail("CA file " + endpoint.CAFile.toStdString() + ": " +
                        (errno ? std::strerror(errno) : "unusable"));
            return false;
        }
    }
    return true;
}

// With a connection up, tells the will's topic goodbye and waits a little for the broker to take it.
// A goodbye that could not be sent is not waited for, and the connection is dropped without one, so
// that the broker tells the will's topic instead.
void SayGoodbye(Shared& shared, mosquitto* instance) {
    bool sent;
    {
        std::lock_guard lock(shared.Mutex);
        sent = shared.Connected == instance &&
               shared.Publish(instance, shared.WillTopic, shared.WillPayload, &shared.GoodbyeMid);
    }
    if (!sent)
        return;
    const auto deadline = SteadyClock::now() + GoodbyeTimeout;
    while (!shared.GoodbyeDelivered && SteadyClock::now() < deadline &&
           mosquitto_loop(instance, LoopTimeoutMs, 1) == MOSQ_ERR_SUCCESS) {
    }
    if (mosquitto_disconnect(instance) != MOSQ_ERR_SUCCESS)
        return;
    while (SteadyClock::now() < deadline && mosquitto_loop(instance, LoopTimeoutMs, 1) == MOSQ_ERR_SUCCESS) {
    }
}

// One connection, from connecting to losing it (or to the request to stop). Returns whether the broker
// accepted it. A fresh instance each time, so nothing sent into a connection that was already dead
// comes out of the next one.
bool Attempt(Shared& shared) {
    shared.Reason.clear();
    if (const int rc = LibraryReady(); rc != MOSQ_ERR_SUCCESS) {
        shared.FailWith(rc, errno);
        return false;
    }
    FileDescriptor caFile;
    if (!shared.Endpoint.CAFile.isEmpty()) {
        caFile = OpenCAFile(shared);
        if (!caFile)
            return false;
    }
    Instance instance(mosquitto_new(nullptr, true, &shared));
    if (!instance) {
        shared.Fail(std::strerror(errno));
        return false;
    }
    if (!Configure(shared, instance.get(), caFile))
        return false;

    const QByteArray host = shared.Endpoint.Host.toUtf8();
    errno = 0;
    int rc = mosquitto_connect_async(instance.get(), host.constData(), shared.Endpoint.Port, KeepAliveSeconds);
    int error = errno;
    const auto deadline = SteadyClock::now() + ConnectTimeout;
    while (rc == MOSQ_ERR_SUCCESS) {
        if (shared.StopRequested()) {
            SayGoodbye(shared, instance.get());
            break;
        }
        errno = 0;
        rc = mosquitto_loop(instance.get(), LoopTimeoutMs, 1);
        error = errno;
        bool accepted;
        {
            std::lock_guard lock(shared.Mutex);
            accepted = shared.Connected == instance.get();
        }
        if (rc == MOSQ_ERR_SUCCESS && !accepted && SteadyClock::now() > deadline) {
            shared.Fail("no answer");
            break;
        }
    }
    if (rc != MOSQ_ERR_SUCCESS)
        shared.FailWith(rc, error);

    std::lock_guard lock(shared.Mutex);
    const bool accepted = shared.Connected == instance.get();
    shared.Connected = nullptr;
    return accepted;
}

void Run(std::shared_ptr<Shared> shared) {
    RetrySchedule retry;
    while (!shared->StopRequested()) {
        if (Attempt(*shared))
            retry.Succeeded();
        if (shared->StopRequested())
            break;
        shared->Report();
        std::unique_lock lock(shared->Mutex);
        shared->Wake.wait_for(lock, retry.Next(), [&] { return shared->Stopping; });
    }
    std::lock_guard lock(shared->Mutex);
    shared->Finished = true;
    shared->Wake.notify_all();
}

}  // namespace

MqttLink::MqttLink(MqttEndpoint endpoint, QByteArray willTopic, QByteArray willPayload)
    : shared_(std::make_shared<Shared>()) {
    shared_->Endpoint = std::move(endpoint);
    shared_->WillTopic = std::move(willTopic);
    shared_->WillPayload = std::move(willPayload);
    worker_ = std::thread(Run, shared_);
}

MqttLink::~MqttLink() { Close(); }

void MqttLink::Keep(const QByteArray& topic, const QByteArray& payload) {
    std::lock_guard lock(shared_->Mutex);
    auto kept = std::find_if(shared_->Kept.begin(), shared_->Kept.end(),
                             [&](const auto& entry) { return entry.first == topic; });
    if (kept == shared_->Kept.end())
        shared_->Kept.emplace_back(topic, payload);
    else if (kept->second == payload)
        return;
    else
        kept->second = payload;
    if (shared_->Connected)
        shared_->Publish(shared_->Connected, topic, payload);
}

void MqttLink::Send(const QByteArray& topic, const QByteArray& payload) {
    std::lock_guard lock(shared_->Mutex);
    if (shared_->Connected)
        shared_->Publish(shared_->Connected, topic, payload);
}

void MqttLink::Close() {
    if (!worker_.joinable())
        return;
    bool finished;
    {
        std::unique_lock lock(shared_->Mutex);
        shared_->Stopping = true;
        shared_->Wake.notify_all();
        finished = shared_->Wake.wait_for(lock, CloseTimeout, [&] { return shared_->Finished; });
    }
    if (finished)
        worker_.join();
    else
        worker_.detach();
}
