#include "os/RegularFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QTemporaryDir>
#include <cerrno>
#include <fstream>

namespace {

using Refusal = RegularFile::Refusal;

// Each kind of name as the reader meets it: read whole up to the limit, else refused with the
// reason, and never a part of a file.
TEST(RegularFile, ReadWholeOrRefusedWithTheReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    std::ofstream(folder + "/ten") << "0123456789";
    std::ofstream(folder + "/empty");
    ASSERT_EQ(mkfifo((folder + "/fifo").c_str(), 0600), 0);
    const struct {
        std::string Name;
        std::size_t MaxBytes;
        Refusal Why;
        int Error;
        std::string Bytes;
    } cases[] = {
        {folder + "/ten", 10, Refusal::None, 0, "0123456789"},
        {folder + "/ten", 9, Refusal::TooLarge, 0, ""},
        {folder + "/empty", 0, Refusal::None, 0, ""},
        {folder + "/missing", 10, Refusal::Missing, ENOENT, ""},
        {folder + "/ten/below", 10, Refusal::Unreadable, ENOTDIR, ""},
        {folder, 10, Refusal::Folder, 0, ""},
        {folder + "/fifo", 10, Refusal::NotRegular, 0, ""},
        {"/dev/zero", 10, Refusal::NotRegular, 0, ""},
        // Files that tell no size and give more than it: read to the end within the limit, refused
        // past it, and a read that fails midway gives nothing.
        {"/proc/self/comm", 100, Refusal::None, 0, "korvelin-tests\n"},
        {"/proc/self/maps", 100, Refusal::TooLarge, 0, ""},
        {"/proc/self/mem", 100, Refusal::Unreadable, EIO, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name + " at most " + std::to_string(c.MaxBytes));
        const RegularFile file = ReadRegularFile(c.Name, c.MaxBytes);
        EXPECT_EQ(file.Why, c.Why);
        EXPECT_EQ(file.Error, c.Error);
        EXPECT_EQ(file.Bytes, c.Bytes);
    }
}

}  // namespace
