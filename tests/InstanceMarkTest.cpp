#include "os/InstanceMark.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>
#include <climits>

namespace {

const QString Name = QStringLiteral("KORVELIN_some_big_big_unique_atom_name");

mode_t ModeOf(const QString& path) {
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class InstanceMarkPlaces : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return home.filePath(name); }
    QTemporaryDir home;
};

TEST_F(InstanceMarkPlaces, AnyStateOfTheOwnDirectoryStillKeepsASecondStartOut) {
    struct Case {
        const char* State;
        void (*Make)(const QString& own, const QString& elsewhere);
        InstanceMark::Outcome Alone;  // with the own directory as the only place
    };
    const Case cases[] = {
        {"made by hand, 0755", [](const QString& own, const QString&) { mkdir(QFile::encodeName(own), 0755); },
         InstanceMark::Outcome::Added},
        {"made under umask 0277, 0500", [](const QString& own, const QString&) { mkdir(QFile::encodeName(own), 0500); },
         InstanceMark::Outcome::Added},
        {"a symbolic link",
         [](const QString& own, const QString& elsewhere) {
             mkdir(QFile::encodeName(elsewhere), 0700);
             symlink(QFile::encodeName(elsewhere), QFile::encodeName(own));
         },
         InstanceMark::Outcome::Failed},
        {"a file",
         [](const QString& own, const QString&) {
             QFile file(own);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         InstanceMark::Outcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.State);
        QTemporaryDir root;
        const QString own = root.filePath(".korvelin"), runtime = root.filePath("runtime");
        c.Make(own, root.filePath("elsewhere"));

        InstanceMark first, second;
        EXPECT_EQ(first.Add({own}, Name), c.Alone);
        if (c.Alone == InstanceMark::Outcome::Added) {
            EXPECT_EQ(ModeOf(own), 0700u);
            EXPECT_EQ(second.Add({own}, Name), InstanceMark::Outcome::AlreadyRunning);
        }
        EXPECT_TRUE(QDir(root.filePath("elsewhere")).entryList({Name + "*"}, QDir::Files).isEmpty())
            << "followed the link";

        // With the runtime directory as well, the second start is refused whichever state the own
        // directory is in.
        first.Delete();
        mkdir(QFile::encodeName(runtime), 0700);
        EXPECT_EQ(first.Add({runtime, own}, Name), InstanceMark::Outcome::Added);
        EXPECT_EQ(second.Add({runtime, own}, Name), InstanceMark::Outcome::AlreadyRunning);
        EXPECT_FALSE(second.Held());
    }
}

TEST_F(InstanceMarkPlaces, AStartBeforeTheRuntimeDirectoryExistedKeepsALaterOneOut) {
    const QString own = Path(".korvelin"), runtime = Path("runtime");
    mkdir(QFile::encodeName(own), 0700);
    InstanceMark early, late;
    EXPECT_EQ(early.Add({runtime, own}, Name), InstanceMark::Outcome::Added);  // no runtime directory yet
    mkdir(QFile::encodeName(runtime), 0700);
    EXPECT_EQ(late.Add({runtime, own}, Name), InstanceMark::Outcome::AlreadyRunning);
    EXPECT_FALSE(late.Held());

    early.Delete();  // the first has ended: the lock went with it
    EXPECT_EQ(late.Add({runtime, own}, Name), InstanceMark::Outcome::Added);
}

TEST_F(InstanceMarkPlaces, TheLockIsNamedAfterTheMachine) {
    char host[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    InstanceMark mark;
    ASSERT_EQ(mark.Add({home.path()}, Name), InstanceMark::Outcome::Added);
    EXPECT_EQ(QDir(home.path()).entryList({Name + "*"}, QDir::Files | QDir::Hidden),
              QStringList{Name + "@" + QString::fromLocal8Bit(host)});
    EXPECT_EQ(ModeOf(Path(Name + "@" + QString::fromLocal8Bit(host))), 0600u);
}

TEST_F(InstanceMarkPlaces, WithNoPlaceForALockTheInstanceRuns) {
    InstanceMark mark;
    EXPECT_EQ(mark.Add({Path("missing"), QString()}, Name), InstanceMark::Outcome::Failed);
    EXPECT_FALSE(mark.Held());
    EXPECT_EQ(mark.Add({}, Name), InstanceMark::Outcome::Failed);
}

}  // namespace
