#pragma once

#include <QString>

// The mark of the running instance: an exclusive lock on a file in the user's own runtime
// directory. The lock belongs to the process, so a killed or crashed instance does not keep later
// starts out.
class InstanceMark {
public:
    InstanceMark() = default;
    InstanceMark(const InstanceMark&) = delete;
    InstanceMark& operator=(const InstanceMark&) = delete;
    InstanceMark(InstanceMark&& other) noexcept;
    InstanceMark& operator=(InstanceMark&& other) noexcept;
    ~InstanceMark();

    enum class Outcome { Added, AlreadyRunning, Failed };
    // Takes the mark named name in directory. Failed means no mark could be made: the instance
    // may run, it just does not keep later starts out.
    Outcome Add(const QString& directory, const QString& name);
    void Delete();  // does nothing when no mark is held
    bool Held() const { return fd_ >= 0; }

    // The user's runtime directory when it is safe (owned by the user, mode 0700), else a private
    // directory in the user's home.
    static QString DefaultDirectory();

private:
    int fd_ = -1;
};
