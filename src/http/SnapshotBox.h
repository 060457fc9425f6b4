#pragma once

#include "http/CycleSnapshot.h"
#include "http/HistoryFile.h"

#include <memory>
#include <mutex>

// The snapshot handed from the cycle's thread to the server's: a pointer swapped under a lock that is
// held only for the swap, so the cycle never waits for a client and a client reads a whole snapshot.
class SnapshotBox {
public:
    void Put(std::shared_ptr<const CycleSnapshot> snapshot) {
        std::lock_guard lock(mutex_);
        current_.swap(snapshot);
    }
    std::shared_ptr<const CycleSnapshot> Get() const {
        std::lock_guard lock(mutex_);
        return current_;
    }

    // What the history file held at the start, put once by whoever read it; nothing while it is read.
    void PutFile(std::shared_ptr<const FileHistory> file) {
        std::lock_guard lock(mutex_);
        file_.swap(file);
    }
    std::shared_ptr<const FileHistory> File() const {
        std::lock_guard lock(mutex_);
        return file_;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const CycleSnapshot> current_ = std::make_shared<CycleSnapshot>();
    std::shared_ptr<const FileHistory> file_;
};
