// The reading files' writers on real files at the edges of the file system: every kind of thing
// the name can be, links, permissions, a second user, kills. Each write runs in a child process
// with a time limit, so a write that hangs fails.
#include "cycle/FileWrites.h"
#include "util/ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string Old = "old\r\n";
const std::string New = "new\r\n";

std::string Octal(mode_t mode) {
    char text[16];
    std::snprintf(text, sizeof text, "%o", static_cast<unsigned>(mode));
    return text;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void MakeFile(const std::string& path, const std::string& bytes, mode_t mode, uid_t owner = 0) {
    std::ofstream(path, std::ios::binary) << bytes;
    chmod(path.c_str(), mode);
    lchown(path.c_str(), owner, owner == 0 ? 0 : owner);
}

void MakeDirectory(const std::string& path, mode_t mode, uid_t owner = 0) {
    mkdir(path.c_str(), 0700);
    chmod(path.c_str(), mode);
    lchown(path.c_str(), owner, owner == 0 ? 0 : owner);
}

void MakeLink(const std::string& target, const std::string& path, uid_t owner = 0) {
    symlink(target.c_str(), path.c_str());
    lchown(path.c_str(), owner, owner == 0 ? 0 : owner);
}

std::string LinkText(const std::string& path) {
    std::error_code error;
    return fs::read_symlink(path, error).string();
}

// A directory tree of its own for one case: `Work` is where the program runs, `Elsewhere` holds the
// targets of links, `Shared` is world-writable and sticky, like /tmp. All of it owned by root and
// open to others, unless a case says otherwise.
class Scene {
public:
    Scene() {
        if (Root.empty())
            return;
        chmod(Root.c_str(), 0755);
        MakeDirectory(Work, 0755);
        MakeDirectory(Elsewhere, 0755);
        MakeDirectory(Shared, 01777);
    }
    ~Scene() {
        if (Root.empty())
            return;
        std::error_code ignored;
        fs::remove_all(Root, ignored);
    }

    static std::string MakeRoot() {
        std::string pattern = (fs::temp_directory_path() / "korvelin-paths-XXXXXX").string();
        return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }

    // Temporary files of ours anywhere in the tree.
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(Root)) {
            if (entry.path().filename().string().find(".korvelin-tmp-") != std::string::npos)
                found.push_back(entry.path().string());
        }
        return found;
    }

    const std::string Root = MakeRoot();
    const std::string Work = Root + "/work";
    const std::string Elsewhere = Root + "/elsewhere";
    const std::string Shared = Root + "/shared";
};

// What a case makes: the path the program writes, the path whose type, mode and bytes tell the
// outcome, and a link that must stay the link it was.
struct Prepared {
    std::string Path, Watched, Link;
};

struct Expected {
    bool Written;
    mode_t Mode;  // with the file type; 0: nothing may be there
    std::string Bytes;
    mode_t KernelsBits = 0;  // bits the kernel itself may change on a write
};

// Who writes: the user running the tests (root, or anyone, the files of the case being theirs), that
// user among files of a second user, or the second user.
enum class RunAs { Tester, TesterAmongOthers, Nobody };

struct OutputCase {
    const char* Name;
    RunAs As;
    std::function<Prepared(Scene&, const std::string& name, uid_t nobody)> Prepare;
    Expected Dat, Csv;
    mode_t Umask = 022;
};

constexpr mode_t Regular = S_IFREG;

const OutputCase OutputCases[] = {
    {"nothing there: a new file by the umask",
     RunAs::Tester,
     [](Scene& s, const std::string& name, uid_t) {
         const std::string path = s.Work + "/" + name;
         return Prepared{path, path, ""};
     },
     {true, Regular | 0640, New},
     {true, Regular | 0640, New},
     027},
    {"a FIFO nobody reads",
     RunAs::Tester,
     [](Scene& s, const std::string& name, uid_t) {
         const std::string path = s.Work + "/" + name;
         mkfifo(path.c_str(), 0644);
         return Prepared{path, path, ""};
     },
     {false, S_IFIFO | 0644, ""},
     {false, S_IFIFO | 0644, ""}},
    {"a directory",
     RunAs::Tester,
     [](Scene& s, const std::string& name, uid_t) {
         const std::string path = s.Work + "/" + name;
         MakeDirectory(path, 0755);
         return Prepared{path, path, ""};
     },
     {false, S_IFDIR | 0755, ""},
     {false, S_IFDIR | 0755, ""}},
    {"a relative link to a file",
     RunAs::Tester,
     [](Scene& s, const std::string& name, uid_t) {
         MakeFile(s.Elsewhere + "/target", Old, 0640);
         MakeLink("../elsewhere/target", s.Work + "/" + name);
         return Prepared{s.Work + "/" + name, s.Elsewhere + "/target", s.Work + "/" + name};
     },
     {true, Regular | 0640, New},
     {true, Regular | 0640, Old + New}},
    {"a link to a setuid file",
     RunAs::Tester,
     [](Scene& s, const std::string& name, uid_t) {
         MakeFile(s.Elsewhere + "/program", Old, 04755);
         MakeLink(s.Elsewhere + "/program", s.Work + "/" + name);
         return Prepared{s.Work + "/" + name, s.Elsewhere + "/program", s.Work + "/" + name};
     },
     // The new file takes the permission bits only. Appending changes no mode, but newer kernels
     // drop setuid on any write, also root's.
     {true, Regular | 0755, New},
     {true, Regular | 04755, Old + New, S_ISUID}},
    {"a link to a sticky world-writable directory",
     RunAs::Tester,
     [](Scene& s, const std::string& name, uid_t) {
         MakeLink(s.Shared, s.Work + "/" + name);
         return Prepared{s.Work + "/" + name, s.Shared, s.Work + "/" + name};
     },
     {false, S_IFDIR | 01777, ""},
     {false, S_IFDIR | 01777, ""}},
    {"a dangling link: its target is made",
     RunAs::Tester,
     [](Scene& s, const std::string& name, uid_t) {
         MakeLink(s.Elsewhere + "/absent", s.Work + "/" + name);
         return Prepared{s.Work + "/" + name, s.Elsewhere + "/absent", s.Work + "/" + name};
     },
     {true, Regular | 0644, New},
     {true, Regular | 0644, New}},
    {"a link into a missing directory",
     RunAs::Tester,
     [](Scene& s, const std::string& name, uid_t) {
         MakeLink(s.Elsewhere + "/missing/target", s.Work + "/" + name);
         return Prepared{s.Work + "/" + name, s.Elsewhere + "/missing", s.Work + "/" + name};
     },
     {false, 0, ""},
     {false, 0, ""}},
    {"a read-only file in the user's own directory",
     RunAs::Nobody,
     [](Scene& s, const std::string& name, uid_t nobody) {
         lchown(s.Work.c_str(), nobody, nobody);
         MakeFile(s.Work + "/" + name, Old, 0444, nobody);
         return Prepared{s.Work + "/" + name, s.Work + "/" + name, ""};
     },
     {false, Regular | 0444, Old},
     {false, Regular | 0444, Old}},
    {"a file the user may write but not read",
     RunAs::Nobody,
     [](Scene& s, const std::string& name, uid_t nobody) {
         MakeFile(s.Work + "/" + name, Old, 0222, nobody);
         return Prepared{s.Work + "/" + name, s.Work + "/" + name, ""};
     },
     {true, Regular | 0222, New},
     {true, Regular | 0222, Old + New}},
    {"a writable file in a directory the user may not write",
     RunAs::Nobody,
     [](Scene& s, const std::string& name, uid_t nobody) {
         MakeFile(s.Work + "/" + name, Old, 0644, nobody);
         MakeDirectory(s.Work, 0555, nobody);
         return Prepared{s.Work + "/" + name, s.Work + "/" + name, ""};
     },
     {true, Regular | 0644, New},
     {true, Regular | 0644, Old + New}},
    {"another user's link in a sticky directory",
     RunAs::TesterAmongOthers,
     [](Scene& s, const std::string& name, uid_t nobody) {
         MakeFile(s.Elsewhere + "/victim", Old, 0644);
         MakeLink(s.Elsewhere + "/victim", s.Shared + "/" + name, nobody);
         return Prepared{s.Shared + "/" + name, s.Elsewhere + "/victim", s.Shared + "/" + name};
     },
     {false, Regular | 0644, Old},
     {false, Regular | 0644, Old}},
    {"a link to a folder on the way",
     RunAs::Tester,
     [](Scene& s, const std::string& name, uid_t) {
         MakeFile(s.Elsewhere + "/" + name, Old, 0640);
         MakeLink("../elsewhere", s.Work + "/folder");
         return Prepared{s.Work + "/folder/" + name, s.Elsewhere + "/" + name, s.Work + "/folder"};
     },
     {true, Regular | 0640, New},
     {true, Regular | 0640, Old + New}},
    {"another user's link to a folder in a sticky directory",
     RunAs::TesterAmongOthers,
     [](Scene& s, const std::string& name, uid_t nobody) {
         MakeFile(s.Elsewhere + "/" + name, Old, 0644);
         MakeLink(s.Elsewhere, s.Shared + "/folder", nobody);
         return Prepared{s.Shared + "/folder/" + name, s.Elsewhere + "/" + name, s.Shared + "/folder"};
     },
     {false, Regular | 0644, Old},
     {false, Regular | 0644, Old}},
    {"the user's own link in a sticky directory",
     RunAs::Nobody,
     [](Scene& s, const std::string& name, uid_t nobody) {
         MakeFile(s.Elsewhere + "/mine", Old, 0644, nobody);
         MakeLink(s.Elsewhere + "/mine", s.Shared + "/" + name, nobody);
         return Prepared{s.Shared + "/" + name, s.Elsewhere + "/mine", s.Shared + "/" + name};
     },
     {true, Regular | 0644, New},
     {true, Regular | 0644, Old + New}},
    {"another user's writable file in a sticky directory",
     RunAs::Nobody,
     [](Scene& s, const std::string& name, uid_t) {
         MakeFile(s.Shared + "/" + name, Old, 0666);
         return Prepared{s.Shared + "/" + name, s.Shared + "/" + name, ""};
     },
     // Not the user's to rename over, but theirs to write: rewritten in place.
     {true, Regular | 0666, New},
     {true, Regular | 0666, Old + New}},
};

void CheckOutcome(const Prepared& made, const Expected& expected) {
    struct stat watched {};
    if (expected.Mode == 0) {
        EXPECT_NE(lstat(made.Watched.c_str(), &watched), 0) << made.Watched << " was made";
        return;
    }
    ASSERT_EQ(lstat(made.Watched.c_str(), &watched), 0) << made.Watched;
    EXPECT_EQ(Octal(watched.st_mode & ~expected.KernelsBits), Octal(expected.Mode & ~expected.KernelsBits));
    if (S_ISREG(watched.st_mode)) {
        EXPECT_EQ(ReadBytes(made.Watched), expected.Bytes);
    }
}

// How a case's file is written: by its path, or by its name in its folder found beforehand.
using CaseWriter = std::function<WriteResult(const std::string& path, bool dat)>;

void CheckEveryCase(const CaseWriter& write) {
    const std::optional<OtherUser> nobody = Nobody();
    for (const OutputCase& c : OutputCases) {
        if (c.As != RunAs::Tester && !nobody) {
            std::cout << "skipped \"" << c.Name << "\": needs root and the user nobody, to play a second user\n";
            continue;
        }
        for (const bool dat : {true, false}) {
            const std::string name = dat ? "KORVELIN.dat" : "KORVELIN.csv";
            SCOPED_TRACE(std::string(c.Name) + ", " + name);
            Scene scene;
            ASSERT_FALSE(scene.Root.empty());
            const Prepared made = c.Prepare(scene, name, nobody ? nobody->Uid : getuid());
            const std::string link = made.Link.empty() ? "" : LinkText(made.Link);

            const ChildOutcome outcome = RunInChild(
                [&] {
                    umask(c.Umask);
                    if (c.As == RunAs::Nobody && !Become(*nobody))
                        return 3;
                    return write(made.Path, dat) ? 0 : 1;
                },
                5s);

            const Expected& expected = dat ? c.Dat : c.Csv;
            ASSERT_FALSE(outcome.Hung) << "the write hung";
            EXPECT_EQ(outcome.ExitStatus, expected.Written ? 0 : 1);
            CheckOutcome(made, expected);
            if (!made.Link.empty()) {
                struct stat info {};
                EXPECT_TRUE(lstat(made.Link.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) << "the link is gone";
                EXPECT_EQ(LinkText(made.Link), link);
            }
            EXPECT_EQ(scene.Temporaries(), std::vector<std::string>{});
        }
    }
}

TEST(OutputPaths, EveryKindOfPathGivesASafeOutcomeAndNeverHangs) {
    CheckEveryCase(
        [](const std::string& path, bool dat) { return dat ? ReplaceFile(path, New) : AppendToFile(path, New); });
}

// A reading reaches its folder once for both files: each case ends as it does by the whole path, a
// link on the folder's way or at the name included.
TEST(OutputPaths, TheFolderFoundOnceGivesEveryPathTheSameOutcome) {
    CheckEveryCase([](const std::string& path, bool dat) {
        const std::size_t slash = path.rfind('/');
        const OutputFolder folder = FindOutputFolder(path.substr(0, slash));
        const std::string name = path.substr(slash + 1);
        return dat ? ReplaceFile(folder, name, New) : AppendingFile().Append(folder, name, New);
    });
}

// What is done to the history file, or to its folder, between two appends of a writer that keeps
// both open; `Moved` is where the first line's file went, if anywhere.
struct KeptFileCase {
    const char* Name;
    RunAs As;
    std::function<void(Scene&, const std::string& path)> Change;
    bool SecondWritten;
    std::string Bytes;                // at the history file's path afterwards; "" for no regular file
    std::string Moved, MovedBytes{};  // a path under the scene's root
};

const std::string First = "first\r\n";
const std::string Second = "second\r\n";

const KeptFileCase KeptFileCases[] = {
    {"nothing", RunAs::Tester, [](Scene&, const std::string&) {}, true, Old + First + Second, ""},
    {"renamed away", RunAs::Tester,
     [](Scene& s, const std::string& path) { rename(path.c_str(), (s.Elsewhere + "/rotated").c_str()); }, true, Second,
     "/elsewhere/rotated", Old + First},
    {"removed", RunAs::Tester, [](Scene&, const std::string& path) { unlink(path.c_str()); }, true, Second, ""},
    {"replaced by another file", RunAs::Tester,
     [](Scene& s, const std::string& path) {
         MakeFile(s.Elsewhere + "/fresh", Old, 0644);
         link(path.c_str(), (s.Elsewhere + "/before").c_str());
         rename((s.Elsewhere + "/fresh").c_str(), path.c_str());
     },
     true, Old + Second, "/elsewhere/before", Old + First},
    {"replaced by a FIFO", RunAs::Tester,
     [](Scene&, const std::string& path) {
         unlink(path.c_str());
         mkfifo(path.c_str(), 0644);
     },
     false, "", ""},
    {"replaced by a link to another file", RunAs::Tester,
     [](Scene& s, const std::string& path) {
         MakeFile(s.Elsewhere + "/target", Old, 0644);
         unlink(path.c_str());
         MakeLink(s.Elsewhere + "/target", path);
     },
     true, Old + Second, "/elsewhere/target", Old + Second},
    {"its folder renamed and a new one made in its place", RunAs::Tester,
     [](Scene& s, const std::string&) {
         rename(s.Work.c_str(), (s.Root + "/before").c_str());
         MakeDirectory(s.Work, 0755);
     },
     true, Second, "/before/KORVELIN.csv", Old + First},
    {"its folder replaced by a link to another folder", RunAs::Tester,
     [](Scene& s, const std::string&) {
         rename(s.Work.c_str(), (s.Root + "/before").c_str());
         MakeLink(s.Elsewhere, s.Work);
     },
     true, Second, "/before/KORVELIN.csv", Old + First},
    {"its folder renamed and a link to it put in its place", RunAs::Tester,
     [](Scene& s, const std::string&) {
         rename(s.Work.c_str(), (s.Root + "/before").c_str());
         MakeLink(s.Root + "/before", s.Work);
     },
     true, Old + First + Second, "/before/KORVELIN.csv", Old + First + Second},
    {"its folder removed", RunAs::Tester,
     [](Scene& s, const std::string&) {
         std::error_code ignored;
         fs::remove_all(s.Work, ignored);
     },
     false, "", ""},
    {"made read-only by its owner", RunAs::Nobody, [](Scene&, const std::string& path) { chmod(path.c_str(), 0444); },
     false, Old + First, ""},
};

// The reading cycle keeps its folder and KORVELIN.csv open between readings: each append still goes
// where an append that walks to the file and opens it would go, and only where the user may write.
TEST(OutputPaths, AHistoryFileKeptOpenIsLeftWhenItsNameHoldsAnotherOrItIsNoLongerWritable) {
    const std::optional<OtherUser> nobody = Nobody();
    for (const KeptFileCase& c : KeptFileCases) {
        if (c.As != RunAs::Tester && !nobody) {
            std::cout << "skipped \"" << c.Name << "\": needs root and the user nobody, to play a second user\n";
            continue;
        }
        SCOPED_TRACE(c.Name);
        Scene scene;
        ASSERT_FALSE(scene.Root.empty());
        const std::string path = scene.Work + "/KORVELIN.csv";
        MakeFile(path, Old, 0644, c.As == RunAs::Nobody ? nobody->Uid : 0);

        const ChildOutcome outcome = RunInChild(
            [&] {
                if (c.As == RunAs::Nobody && !Become(*nobody))
                    return 3;
                // Each reading reaches the folder through the one kept, as the cycle does.
                KeptFolder folder;
                AppendingFile history;
                const auto append = [&](const std::string& line) {
                    return history.Append(folder.Reach(scene.Work), "KORVELIN.csv", line);
                };
                if (!append(First))
                    return 2;
                c.Change(scene, path);
                return append(Second) ? 0 : 1;
            },
            5s);

        ASSERT_FALSE(outcome.Hung) << "the append hung";
        EXPECT_EQ(outcome.ExitStatus, c.SecondWritten ? 0 : 1);
        struct stat info {};
        if (c.Bytes.empty()) {
            EXPECT_FALSE(stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) << "a regular file was made";
        } else {
            EXPECT_EQ(ReadBytes(path), c.Bytes);
        }
        if (!c.Moved.empty()) {
            EXPECT_EQ(ReadBytes(scene.Root + c.Moved), c.MovedBytes);
        }
    }
}

// A history file as another program, an editor or a cut mid-write left it, and what an appended
// line makes of it: a line of its own, with no byte added to a file that ends as ours do.
const struct {
    const char* Name;
    std::string Before, After;
} LineEndCases[] = {
    {"a whole last line without its CR LF", "03.01.2027, 06:00:00, 20.00", "03.01.2027, 06:00:00, 20.00\r\n" + New},
    {"half a last line", Old + "03.01.2027, 06:00:02, 20.", Old + "03.01.2027, 06:00:02, 20.\r\n" + New},
    {"a last line cut between its CR and LF", Old + "03.01.2027, 06:00:00, 20.00\r",
     Old + "03.01.2027, 06:00:00, 20.00\r\n" + New},
    {"a last line ended by a line feed alone", "03.01.2027, 06:00:00, 20.00\n", "03.01.2027, 06:00:00, 20.00\n" + New},
    {"an empty file", "", New},
    {"a last line ended as ours are", Old, Old + New},
};

// The file is looked at whenever it is opened: by every append by its path, by the first of a writer
// that keeps it open, and by the first after the name came to hold another file (rotated away and a
// new one put in its place). Later lines to the file kept open are appended as they are.
TEST(OutputPaths, AnAppendedLineStartsOnALineOfItsOwn) {
    const std::string Later = "later\r\n";
    for (const auto& c : LineEndCases) {
        SCOPED_TRACE(c.Name);
        Scene scene;
        ASSERT_FALSE(scene.Root.empty());
        const std::string path = scene.Work + "/KORVELIN.csv";

        MakeFile(path, c.Before, 0644);
        EXPECT_TRUE(AppendToFile(path, New));
        EXPECT_EQ(ReadBytes(path), c.After) << "by its path";

        MakeFile(path, c.Before, 0644);
        KeptFolder folder;
        AppendingFile history;
        EXPECT_TRUE(history.Append(folder.Reach(scene.Work), "KORVELIN.csv", New));
        EXPECT_TRUE(history.Append(folder.Reach(scene.Work), "KORVELIN.csv", Later));
        EXPECT_EQ(ReadBytes(path), c.After + Later) << "kept open from its first line";

        rename(path.c_str(), (scene.Elsewhere + "/rotated").c_str());
        MakeFile(path, c.Before, 0644);
        EXPECT_TRUE(history.Append(folder.Reach(scene.Work), "KORVELIN.csv", New));
        EXPECT_TRUE(history.Append(folder.Reach(scene.Work), "KORVELIN.csv", Later));
        EXPECT_EQ(ReadBytes(path), c.After + Later) << "kept open after a rotation";
    }
}

// Which files beside KORVELIN.dat are taken for a killed run's temporary files.
const struct {
    const char* Name;
    bool Removed;
} LeftoverCases[] = {
    {".KORVELIN.dat.korvelin-tmp-Ab3dE9", true},
    {".KORVELIN.dat.korvelin-tmp-zz0000", true},
    // a user's copies and dated files
    {"KORVELIN.dat.backup", false},
    {"KORVELIN.dat.241216", false},
    {"KORVELIN.dat.Ab3xYz", false},
    {".KORVELIN.dat.Ab3xYz", false},
    // the mark, but not whole
    {"KORVELIN.dat.korvelin-tmp-Ab3dE9", false},
    {".KORVELIN.dat.korvelin-tmp-Ab3dE", false},
    {".KORVELIN.dat.korvelin-tmp-Ab3dE9x", false},
    {".KORVELIN.dat.korvelin-tmp-Ab-dE9", false},
    {".KORVELIN.csv.korvelin-tmp-Ab3dE9", false},
    {"..KORVELIN.dat.korvelin-tmp-Ab3dE9", false},
};

TEST(OutputPaths, OnlyTemporaryFilesOfOursAreRemovedAUsersFilesOfAnyNameStay) {
    Scene scene;
    ASSERT_FALSE(scene.Root.empty());
    for (const auto& c : LeftoverCases)
        MakeFile(scene.Work + "/" + c.Name, Old, 0600);
    MakeDirectory(scene.Work + "/.KORVELIN.dat.korvelin-tmp-Dir123", 0755);
    const std::optional<OtherUser> nobody = Nobody();
    if (nobody)
        MakeFile(scene.Work + "/.KORVELIN.dat.korvelin-tmp-Zz9999", Old, 0600, nobody->Uid);

    ASSERT_TRUE(RemoveLeftoverTemporaries(scene.Work + "/KORVELIN.dat"));
    ASSERT_TRUE(ReplaceFile(scene.Work + "/KORVELIN.dat", New));
    ASSERT_TRUE(RemoveLeftoverTemporaries(scene.Work + "/KORVELIN.dat"));

    for (const auto& c : LeftoverCases) {
        const std::string path = scene.Work + "/" + c.Name;
        EXPECT_EQ(fs::exists(path), !c.Removed) << c.Name;
        if (!c.Removed) {
            EXPECT_EQ(ReadBytes(path), Old) << c.Name;
        }
    }
    EXPECT_TRUE(fs::is_directory(scene.Work + "/.KORVELIN.dat.korvelin-tmp-Dir123"));
    if (nobody) {
        EXPECT_TRUE(fs::exists(scene.Work + "/.KORVELIN.dat.korvelin-tmp-Zz9999")) << "another user's file was removed";
    }
    EXPECT_EQ(ReadBytes(scene.Work + "/KORVELIN.dat"), New);
}

TEST(OutputPaths, AKillAtAnyMomentLeavesTheOldLineOrTheNewOne) {
    Scene scene;
    ASSERT_FALSE(scene.Root.empty());
    const std::string path = scene.Work + "/KORVELIN.dat";
    const auto line = [](unsigned n) {
        char text[32];
        std::snprintf(text, sizeof text, "reading %08u\r\n", n);
        return std::string(text);
    };
    ASSERT_TRUE(ReplaceFile(path, line(0)));
    std::mt19937 random(12345);
    int leftoversSeen = 0;
    for (int kill = 0; kill < 300 && leftoversSeen < 3; ++kill) {
        // The kill's moment counts from the writer's first step: a fork may take longer than the
        // delays below where programs run emulated.
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t writer = fork();
        if (writer == 0) {
            close(started[0]);
            const char ready = 1;
            if (write(started[1], &ready, 1) != 1)
                _exit(1);
            for (unsigned n = 1;; ++n)
                ReplaceFile(path, line(n));
        }
        ASSERT_GT(writer, 0);
        close(started[1]);
        char ready = 0;
        ASSERT_EQ(read(started[0], &ready, 1), 1);
        close(started[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 3000));
        ::kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);

        const std::string content = ReadBytes(path);
        ASSERT_EQ(content.size(), line(0).size()) << "after kill " << kill;
        ASSERT_TRUE(content.starts_with("reading ") && content.ends_with("\r\n")) << content;
        if (!scene.Temporaries().empty())
            ++leftoversSeen;
    }
    ASSERT_GT(leftoversSeen, 0) << "no kill fell between making the temporary file and renaming it";
    ASSERT_TRUE(RemoveLeftoverTemporaries(path));
    ASSERT_TRUE(ReplaceFile(path, line(0)));
    EXPECT_EQ(scene.Temporaries(), std::vector<std::string>{});
    EXPECT_EQ(ReadBytes(path), line(0));
}

}  // namespace
