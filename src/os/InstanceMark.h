#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The mark every Korvelin takes, the window's and the service's alike: one of them a user.
inline const QString InstanceMarkName = QStringLiteral("KORVELIN_some_big_big_unique_atom_name");

// The mark of the running instance: an exclusive lock on a file in each of the instance places.
// A lock belongs to the process, so a killed or crashed instance does not keep later starts out.
class InstanceMark {
public:
    InstanceMark() = default;
    InstanceMark(const InstanceMark&) = delete;
    InstanceMark& operator=(const InstanceMark&) = delete;
    InstanceMark(InstanceMark&& other) noexcept;
    InstanceMark& operator=(InstanceMark&& other) noexcept;
    ~InstanceMark();

    enum class Outcome { Added, AlreadyRunning, Failed };
    // Takes the mark named name, for this machine, in every one of directories that can hold it: a
    // directory of this user's, whose mode is made 0700 when it is wider, reached without following
    // a symbolic link. AlreadyRunning when another process holds it in any of them; Failed when no
    // directory could hold it: the instance may run, it just does not keep later starts out.
    Outcome Add(const QStringList& directories, const QString& name);
    void Delete();  // does nothing when no mark is held
    bool Held() const { return !fds_.empty(); }

    // Where every start of this user looks, whatever existed at its start: the user's runtime
    // directory and the program's own directory in the home, which is made when missing.
    static QStringList DefaultDirectories();

private:
    std::vector<int> fds_;
};
