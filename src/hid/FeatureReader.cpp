#include "hid/FeatureReader.h"

#include <pthread.h>
#include <sched.h>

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
    // Counts the asks (a read, or the end), told outside the lock: the reading thread sleeps on it
    // rather than on a condition variable, whose waking takes the lock back marked as contended and
    // costs the read a second system call to let it go.
    std::atomic<unsigned> Asks{0};
    std::condition_variable Answered;
    std::optional<Job> Pending;
    bool Reading = false;
    // While the asking thread waits for a prompt answer, the finished job is left here for it.
    bool Awaited = false;
    std::optional<Job> Answer;
    // Counts the answers left for a waiting asker. One it sees counted is its own until it asks
    // again: it takes the answer without the lock, which the reading thread takes again at once to
    // wait for the next read and would put the asker to sleep on.
    std::atomic<unsigned> Answers{0};
    FeatureReader* Receiver = nullptr;  // null once the reader is gone
    std::thread Thread;

    void Ask() {
        Asks.fetch_add(1, std::memory_order_release);
        Asks.notify_one();
    }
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
    shared_->Ask();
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
    KeepReaderBeside();
    std::vector<uint8_t> buffer(std::max(size, static_cast<size_t>(std::max(length, 0))), 0);
    std::unique_lock lock(shared_->Mutex);
    shared_->Pending = Shared::Job{device.shared_from_this(), length, std::move(buffer), std::move(done)};
    shared_->Awaited = true;
    const unsigned answers = shared_->Answers.load(std::memory_order_relaxed);
    lock.unlock();
    shared_->Ask();
    // Falling asleep and being woken costs more than a quick sensor's whole answer: the answer is
    // watched for a moment first, giving the processor away meanwhile.
    const auto watchUntil = std::chrono::steady_clock::now() + WatchForAnswer;
    while (shared_->Answers.load(std::memory_order_acquire) == answers && std::chrono::steady_clock::now() < watchUntil)
        std::this_thread::yield();
    if (shared_->Answers.load(std::memory_order_acquire) == answers) {
        lock.lock();
        shared_->Answered.wait_for(lock, PromptAnswer, [&] { return shared_->Answer.has_value(); });
        shared_->Awaited = false;
        if (!shared_->Answer)
            return;
        lock.unlock();
    }
    Shared::Job answer = std::move(*shared_->Answer);
    shared_->Answer.reset();
    busy_ = false;
    answer.Finished(std::move(answer.Buffer));
}

void FeatureReader::KeepReaderBeside() {
    const int processor = sched_getcpu();
    if (processor < 0 || processor == readerProcessor_)
        return;
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(processor, &only);
    if (pthread_setaffinity_np(shared_->Thread.native_handle(), sizeof only, &only) == 0)
        readerProcessor_ = processor;
}

void FeatureReader::Work(std::shared_ptr<Shared> shared) {
    std::unique_lock lock(shared->Mutex);
    for (;;) {
        while (shared->Receiver && !shared->Pending) {
            // Read under the lock: an ask made after it has counted one more.
            const unsigned asks = shared->Asks.load(std::memory_order_acquire);
            lock.unlock();
            shared->Asks.wait(asks, std::memory_order_acquire);
            lock.lock();
        }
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
            shared->Awaited = false;
            shared->Answer = std::move(job);
            shared->Answers.fetch_add(1, std::memory_order_release);
            lock.unlock();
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
