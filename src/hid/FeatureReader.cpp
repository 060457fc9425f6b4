#include "hid/FeatureReader.h"

#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

struct FeatureReader::Shared {
    struct Job {
        std::shared_ptr<HidDevice> Device;
        int Length = 0;
        std::vector<uint8_t> Buffer;
        Done Finished;
    };

    std::mutex Mutex;
    std::condition_variable Wake;
    std::condition_variable Answered;
    std::optional<Job> Pending;
    bool Reading = false;
    // While the asking thread waits for a prompt answer, the finished job is left here for it.
    bool Awaited = false;
    std::optional<Job> Answer;
    // Counts the answers left for a waiting asker, told outside the lock: the asker watches it
    // without taking the lock the reading thread still holds.
    std::atomic<unsigned> Answers{0};
    FeatureReader* Receiver = nullptr;  // null once the reader is gone
    std::thread Thread;
};

FeatureReader::FeatureReader(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>()) {
    shared_->Receiver = this;
    shared_->Thread = std::thread(&FeatureReader::Work, shared_);
}

FeatureReader::~FeatureReader() {
    std::unique_lock lock(shared_->Mutex);
    shared_->Receiver = nullptr;
    shared_->Pending.reset();
    const bool reading = shared_->Reading;
    lock.unlock();
    shared_->Wake.notify_one();
    // A read that hangs is left to finish on its own: the window must be able to end at once.
    if (reading)
        shared_->Thread.detach();
    else
        shared_->Thread.join();
}

void FeatureReader::Read(HidDevice& device, int length, size_t size, Done done) {
    if (busy_)
        return;
    busy_ = true;
    std::vector<uint8_t> buffer(std::max(size, static_cast<size_t>(std::max(length, 0))), 0);
    std::unique_lock lock(shared_->Mutex);
    shared_->Pending = Shared::Job{device.shared_from_this(), length, std::move(buffer), std::move(done)};
    shared_->Awaited = true;
    const unsigned answers = shared_->Answers.load(std::memory_order_relaxed);
    lock.unlock();
    shared_->Wake.notify_one();
    // Falling asleep and being woken costs more than a quick sensor's whole answer: the answer is
    // watched for a moment first, giving the processor away meanwhile.
    const auto watchUntil = std::chrono::steady_clock::now() + WatchForAnswer;
    while (shared_->Answers.load(std::memory_order_acquire) == answers && std::chrono::steady_clock::now() < watchUntil)
        std::this_thread::yield();
    lock.lock();
    shared_->Answered.wait_for(lock, PromptAnswer, [&] { return shared_->Answer.has_value(); });
    shared_->Awaited = false;
    if (!shared_->Answer)
        return;
    Shared::Job answer = std::move(*shared_->Answer);
    shared_->Answer.reset();
    lock.unlock();
    busy_ = false;
    answer.Finished(std::move(answer.Buffer));
}

void FeatureReader::Work(std::shared_ptr<Shared> shared) {
    std::unique_lock lock(shared->Mutex);
    for (;;) {
        shared->Wake.wait(lock, [&] { return shared->Pending || !shared->Receiver; });
        if (!shared->Receiver)
            return;
        Shared::Job job = std::move(*shared->Pending);
        shared->Pending.reset();
        shared->Reading = true;
        lock.unlock();

        job.Device->GetFeature(job.Buffer.data(), job.Length);
        job.Device.reset();

        lock.lock();
        shared->Reading = false;
        if (shared->Awaited) {
            shared->Answer = std::move(job);
            lock.unlock();
            shared->Answers.fetch_add(1, std::memory_order_release);
            shared->Answered.notify_one();
            lock.lock();
            continue;
        }
        // Posted under the lock, so the receiver cannot be destroyed in between; a receiver destroyed
        // later drops the posted call with its other pending events.
        if (shared->Receiver) {
            FeatureReader* receiver = shared->Receiver;
            QMetaObject::invokeMethod(
                receiver,
                [receiver, buffer = std::move(job.Buffer), done = std::move(job.Finished)]() mutable {
                    receiver->busy_ = false;
                    done(std::move(buffer));
                },
                Qt::QueuedConnection);
        }
    }
}
