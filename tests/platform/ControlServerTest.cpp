// The control socket's server and client in one process: answers, refusals, the socket's mode,
// and a second listener that must not take over a live socket.
#include "platform/ControlClient.h"
#include "platform/qt/ControlServer.h"
#include "support/TempDir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <future>

namespace kalimo {
namespace {
namespace fs = std::filesystem;

void ensureApplication() {
    static int argc = 1;
    static char name[] = "kalimo_platform_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// The client blocks; the server answers from this thread's event loop.
platform::ControlAnswer ask(const fs::path& socket, const std::string& word) {
    auto answer = std::async(std::launch::async, [&] { return platform::sendControlRequest(socket, word, 3000); });
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) QCoreApplication::processEvents();
    return answer.get();
}

TEST(ControlServerTest, AnswersItsWordsAndRefusesTheRest) {
    ensureApplication();
    test::TempDir dir;
    std::vector<ControlWord> heard;
    platform::ControlServer server([&](ControlWord w) {
        heard.push_back(w);
        return w == ControlWord::State ? std::string("{\"a\":1}\n") : std::string("ok\n");
    });
    const fs::path socket = dir / "k.sock";
    ASSERT_EQ(server.listen(socket), "");
    struct stat st {};
    ASSERT_EQ(::lstat(socket.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_EQ(ask(socket, "state").text, "{\"a\":1}\n");
    EXPECT_EQ(ask(socket, "show").text, "ok\n");
    for (const std::string& bad : std::vector<std::string>{"reboot", "show\nexit", std::string(500, 'x'), ""})
        EXPECT_EQ(ask(socket, bad).text, "error: unknown request\n") << bad.substr(0, 20);
    EXPECT_EQ(heard, (std::vector<ControlWord>{ControlWord::State, ControlWord::Show}));

    // A second listener leaves the live socket alone.
    platform::ControlServer second([](ControlWord) { return std::string("stolen\n"); });
    EXPECT_NE(second.listen(socket), "");
    EXPECT_EQ(ask(socket, "show").text, "ok\n");
}

TEST(ControlServerTest, StaleSocketIsReplacedAndOtherFilesAreNot) {
    ensureApplication();
    test::TempDir dir;
    // A socket file left by a copy that died: bound, never listened to, closed.
    const fs::path stale = dir / "stale.sock";
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, stale.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ::close(fd);
    }
    platform::ControlServer server([](ControlWord) { return std::string("ok\n"); });
    EXPECT_EQ(server.listen(stale), "");
    EXPECT_EQ(ask(stale, "launch").text, "ok\n");

    test::writeText(dir / "file.sock", "keep me");
    platform::ControlServer other([](ControlWord) { return std::string("ok\n"); });
    EXPECT_NE(other.listen(dir / "file.sock"), "");
    EXPECT_EQ(test::readText(dir / "file.sock"), "keep me");

    EXPECT_FALSE(platform::sendControlRequest(dir / "none.sock", "show", 500).connected);
}

TEST(ControlServerTest, PrivateFolderMustBeOurs) {
    test::TempDir dir;
    EXPECT_EQ(platform::preparePrivateFolder(dir / "kalimo-1"), "");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "kalimo-1").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    fs::permissions(dir / "kalimo-1", fs::perms::all);
    EXPECT_NE(platform::preparePrivateFolder(dir / "kalimo-1"), "");
    fs::create_directory_symlink(dir / "kalimo-1", dir / "link");
    EXPECT_NE(platform::preparePrivateFolder(dir / "link"), "");
    test::writeText(dir / "plain", "x");
    EXPECT_NE(platform::preparePrivateFolder(dir / "plain"), "");
}

}  // namespace
}  // namespace kalimo
