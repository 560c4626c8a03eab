// The lock guard: it locks when the process that armed it dies, and only then.
#include "platform/LockGuard.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace kalimo {
namespace {

using platform::LockGuardMarker;

TEST(LockGuardTest, NormalEndDoesNotLock) {
    test::TempDir dir;
    auto marker = LockGuardMarker::create(dir.path());
    ASSERT_TRUE(marker);
    const auto file = marker->file();
    bool locked = false;
    std::thread guard([&] { platform::runLockGuard(file, [&] { locked = true; }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    marker->disarm();
    guard.join();
    EXPECT_FALSE(locked);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(LockGuardTest, DeathOfTheShowProcessLocks) {
    test::TempDir dir;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The "main process": arms, tells where, and dies in the middle of the show.
        auto marker = LockGuardMarker::create(dir.path());
        const std::string path = marker ? marker->file().string() : std::string();
        [[maybe_unused]] auto n = ::write(fds[1], path.c_str(), path.size() + 1);
        ::usleep(100000);
        ::_exit(0);  // no destructor: as a crash
    }
    ::close(fds[1]);
    char buf[512] = {};
    ASSERT_GT(::read(fds[0], buf, sizeof buf - 1), 1);
    ::close(fds[0]);
    bool locked = false;
    EXPECT_EQ(platform::runLockGuard(buf, [&] { locked = true; }), 0);
    EXPECT_TRUE(locked);
    int status = 0;
    ::waitpid(child, &status, 0);
}

TEST(LockGuardTest, ArgumentRoundTripAndStrangers) {
    EXPECT_EQ(platform::lockGuardMarkerFrom(platform::lockGuardArgument("/run/user/0/kalimo-lockguard-1-1")),
              std::optional<std::filesystem::path>("/run/user/0/kalimo-lockguard-1-1"));
    EXPECT_FALSE(platform::lockGuardMarkerFrom(" ,-DLFile"));
    EXPECT_FALSE(platform::lockGuardMarkerFrom(" ,-LockGuard,relative/file"));
    EXPECT_FALSE(platform::lockGuardMarkerFrom(" ,-LockGuard,"));
    EXPECT_EQ(platform::runLockGuard("/nonexistent/kalimo-lockguard", [] { FAIL(); }), 1);
}

}  // namespace
}  // namespace kalimo
