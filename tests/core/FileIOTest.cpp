#include "core/FileIO.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kalimo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Runs `body` in a child that is killed after a few seconds: a reader that blocks fails the test
// instead of hanging it. The child's exit status, or -1 when it was killed.
int inChildWithDeadline(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(5);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FileIOTest, SpecialFilesAreRefusedAtOnceWithAReason) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    test::writeText(dir / "big", std::string(2000, 'x'));
    fs::create_symlink(dir / "fifo", dir / "link-to-fifo");
    struct Case {
        fs::path file;
        FileReadProblem problem;
        const char* reason;
    } cases[] = {
        {dir / "fifo", FileReadProblem::NotRegular, "not a regular file"},
        {dir / "link-to-fifo", FileReadProblem::NotRegular, "not a regular file"},
        {dir / "folder", FileReadProblem::NotRegular, "not a regular file"},
        {"/dev/zero", FileReadProblem::NotRegular, "not a regular file"},  // would never end
        {dir / "missing", FileReadProblem::Missing, "no such file"},
        {dir / "big" / "below-a-file", FileReadProblem::Missing, "no such file"},
        {dir / "big", FileReadProblem::TooLarge, "too large (more than 1 KiB)"},
    };
    for (const auto& c : cases) {
        const int exit = inChildWithDeadline([&] {
            FileReadStatus status;
            auto bytes = readWholeFile(c.file, 1024, &status);
            if (bytes) return 1;
            if (status.problem != c.problem) return 2;
            if (status.reason().find(c.reason) == std::string::npos) return 3;
            if (cannotRead(c.file, status) != "cannot read " + c.file.string() + ": " + status.reason()) return 4;
            return 0;
        });
        EXPECT_EQ(exit, 0) << c.file << " (-1: it blocked)";
    }
    // A regular file reads whole, and the descriptor is back in blocking mode for its reader.
    test::writeText(dir / "plain", "abc");
    FileReadStatus status;
    auto bytes = readWholeFile(dir / "plain", 1024, &status);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "abc");
}

TEST(FileIOTest, AFailedWriteSaysTheSystemsReason) {
    TempDir dir;
    test::writeText(dir / "file", "x");
    std::string why;
    EXPECT_FALSE(writeFileAtomic(dir / "file" / "below", "data", &why));
    EXPECT_EQ(why, "Not a directory");
    EXPECT_FALSE(writeFileAtomic(dir / "missing" / "below", "data", &why));
    EXPECT_EQ(why, "No such file or directory");
}

TEST(FileIOTest, TemporariesOfDeadWritersAreRemovedByTheNextWrite) {
    TempDir dir;
    // A process that has ended: its PID stands for a make killed mid-write.
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const std::string deadTemp = "album.sc_.tmp-" + std::to_string(dead) + "-0123456789abcdef";
    const std::string liveTemp = "album.sc_.tmp-" + std::to_string(::getppid()) + "-0123456789abcdef";
    const std::string otherTarget = "other.sc_.tmp-" + std::to_string(dead) + "-0123456789abcdef";
    const std::string notOurs = "album.sc_.tmp-" + std::to_string(dead) + "-backup";
    for (const auto& name : {deadTemp, liveTemp, otherTarget, notOurs}) test::writeText(dir / name, "left over");
    fs::create_directory(dir / ("album.sc_.tmp-" + std::to_string(dead) + "-fedcba9876543210"));

    ASSERT_TRUE(writeFileAtomic(dir / "album.sc_", "new album"));
    EXPECT_FALSE(fs::exists(dir / deadTemp));
    EXPECT_TRUE(fs::exists(dir / liveTemp)) << "its writer may still be writing";
    EXPECT_TRUE(fs::exists(dir / otherTarget)) << "another target's temporaries wait for that target";
    EXPECT_TRUE(fs::exists(dir / notOurs)) << "not of the temporaries' pattern";
    EXPECT_TRUE(fs::is_directory(dir / ("album.sc_.tmp-" + std::to_string(dead) + "-fedcba9876543210")));
    EXPECT_EQ(test::readText(dir / "album.sc_"), "new album");
}

TEST(FileIOTest, OutputsNeverReplaceWhatIsNotARegularFile) {
    TempDir dir;
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // A character device like the system's disks (as root; the same numbers as /dev/null).
    const bool device = ::mknod((dir / "disk").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    fs::create_symlink(dir / "fifo", dir / "to-fifo");
    fs::create_symlink(dir / "disk", dir / "to-disk");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    struct Case {
        const char* name;
        const char* says;
    };
    std::vector<Case> cases = {
        {"folder", "is a folder"}, {"fifo", "is a named pipe"}, {"to-fifo", "link to a named pipe"},
        {"dangling", "link to nothing"},
    };
    if (device) cases.insert(cases.end(), {{"disk", "is a device"}, {"to-disk", "link to a device"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = fs::symlink_status(dir / c.name).type();
        std::string why;
        EXPECT_FALSE(writeFileAtomic(dir / c.name, "an album", &why));
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        EXPECT_EQ(fs::symlink_status(dir / c.name).type(), before);
    }
    if (device) {
        EXPECT_TRUE(fs::is_character_file(dir / "disk"));
    }
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST(FileIOTest, ALinkToARegularFileIsWrittenThrough) {
    TempDir dir;
    fs::create_directories(dir / "real");
    fs::create_directories(dir / "links");
    test::writeText(dir / "real" / "cfty.xl", "old");
    ::chmod((dir / "real" / "cfty.xl").c_str(), 0640);
    fs::create_symlink("../real/cfty.xl", dir / "links" / "one");  // relative to the link's folder
    fs::create_symlink(dir / "links" / "one", dir / "links" / "two");  // a chain
    for (const char* name : {"one", "two"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(writeFileAtomic(dir / "links" / name, std::string("new ") + name));
        EXPECT_TRUE(fs::is_symlink(dir / "links" / name));
        EXPECT_EQ(test::readText(dir / "real" / "cfty.xl"), std::string("new ") + name);
    }
    struct stat st {};
    ASSERT_EQ(::stat((dir / "real" / "cfty.xl").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "links"), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace kalimo
