// The control socket's server and client in one process: answers, refusals, the socket's mode,
// and a second listener that must not take over a live socket.
#include "platform/ControlClient.h"
#include "platform/RuntimeFolder.h"
#include "platform/qt/ControlServer.h"
#include "support/TempDir.h"
#include "support/Application.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>

namespace kalimo {
namespace {
namespace fs = std::filesystem;

// The client blocks; the server answers from this thread's event loop.
platform::ControlAnswer ask(const fs::path& socket, const std::string& word) {
    auto answer = std::async(std::launch::async, [&] { return platform::sendControlRequest(socket, word, 3000); });
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) QCoreApplication::processEvents();
    return answer.get();
}

TEST(ControlServerTest, AnswersItsWordsAndRefusesTheRest) {
    test::application<QCoreApplication>();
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
    test::application<QCoreApplication>();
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

// A listening socket at `path`, made by this process.
int listenAt(const fs::path& path, int backlog = 8) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Nobody has connected to the listener (nothing was said to it).
bool nothingQueued(int listener) {
    const int client = ::accept(listener, nullptr, nullptr);
    if (client < 0) return errno == EAGAIN;
    ::close(client);
    return false;
}

// A server in a child process: accepts, answers "ok" to any line, as the program would; with
// `uid` it runs as that user from its listen on (the credentials a client sees).
class ChildServer {
public:
    ChildServer(const fs::path& path, int backlog, uid_t uid = ::geteuid()) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            std::strcpy(a.sun_path, path.c_str());
            if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ::_exit(2);
            if (uid != ::geteuid() && (::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)) ::_exit(3);
            if (::listen(fd, backlog) != 0) ::_exit(4);
            (void)!::write(ready[1], "r", 1);
            for (;;) {
                const int c = ::accept(fd, nullptr, nullptr);
                if (c < 0) continue;
                char buffer[128];
                const ssize_t n = ::read(c, buffer, sizeof buffer);
                if (n > 0 && std::memchr(buffer, '\n', std::size_t(n))) (void)!::send(c, "ok\n", 3, MSG_NOSIGNAL);  // a given-up client is gone
                ::close(c);
            }
        }
        ::close(ready[1]);
        char byte = 0;
        started_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~ChildServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return started_; }
    void signal(int sig) { ::kill(pid_, sig); }

private:
    pid_t pid_ = -1;
    bool started_ = false;
};

TEST(ControlServerTest, ClientsTalkOnlyInTheirOwnFolderToTheirOwnUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make folders and servers of another user";
    constexpr uid_t kNobody = 65534;
    test::TempDir dir;
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder)> spoil;
    };
    const Case cases[] = {
        {"folder of another user", [](const fs::path& f) { ASSERT_EQ(::chown(f.c_str(), kNobody, kNobody), 0); }},
        {"folder everybody may write into", [](const fs::path& f) { fs::permissions(f, fs::perms::all); }},
        {"folder group may write into", [](const fs::path& f) { fs::permissions(f, fs::perms::group_write, fs::perm_options::add); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / c.name;
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
        const int listener = listenAt(folder / "k.sock");
        ASSERT_GE(listener, 0);
        c.spoil(folder);
        const auto answer = platform::sendControlRequest(folder / "k.sock", "exit", 2000);
        EXPECT_FALSE(answer.connected);
        EXPECT_TRUE(answer.untrusted);
        EXPECT_NE(answer.error.find("not talking to"), std::string::npos) << answer.error;
        EXPECT_TRUE(nothingQueued(listener));
        ::close(listener);
    }
    // A folder that is a link to a good one.
    fs::create_directory(dir / "good");
    fs::permissions(dir / "good", fs::perms::owner_all, fs::perm_options::replace);
    const int listener = listenAt(dir / "good" / "k.sock");
    fs::create_directory_symlink(dir / "good", dir / "link");
    const auto viaLink = platform::sendControlRequest(dir / "link" / "k.sock", "state", 2000);
    EXPECT_TRUE(viaLink.untrusted) << viaLink.error;
    EXPECT_TRUE(nothingQueued(listener));
    ::close(listener);

    // A program of another user in a folder of ours: its credentials give it away.
    fs::create_directory(dir / "mixed");
    fs::permissions(dir / "mixed", fs::perms::owner_all, fs::perm_options::replace);
    ChildServer other(dir / "mixed" / "k.sock", 8, kNobody);
    ASSERT_TRUE(other.started());
    const auto spoofed = platform::sendControlRequest(dir / "mixed" / "k.sock", "state", 2000);
    EXPECT_FALSE(spoofed.connected);
    EXPECT_TRUE(spoofed.untrusted);
    EXPECT_EQ(spoofed.text, "");
    EXPECT_NE(spoofed.error.find("another user (uid 65534)"), std::string::npos) << spoofed.error;
}

TEST(ControlServerTest, AStoppedProgramIsGivenUpOnInTime) {
    test::TempDir dir;
    const fs::path socket = dir / "k.sock";
    ChildServer server(socket, 2);
    ASSERT_TRUE(server.started());
    EXPECT_EQ(platform::sendControlRequest(socket, "state", 3000).text, "ok\n");
    server.signal(SIGSTOP);
    // More clients than its queue holds: none may wait in connect() beyond its deadline.
    for (int i = 0; i < 8; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const auto answer = platform::sendControlRequest(socket, "state", 300);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(3)) << "client " << i << " waited";
        EXPECT_TRUE(answer.connected) << i;
        EXPECT_EQ(answer.text, "") << i;
        EXPECT_FALSE(answer.error.empty()) << i;
    }
    // Resumed, it answers again: what the given-up clients left is drained.
    server.signal(SIGCONT);
    std::string text;
    for (int i = 0; i < 50 && text != "ok\n"; ++i) text = platform::sendControlRequest(socket, "state", 1000).text;
    EXPECT_EQ(text, "ok\n");
}

TEST(ControlServerTest, GuardsNeedAFolderOnlyWeMayWriteInto) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    test::TempDir dir;
    // No runtime folder: the guards go to TMPDIR/kalimo-UID (this test's folder).
    struct Environment {
        std::string runtime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
        std::string tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        ~Environment() {
            if (runtime.empty()) ::unsetenv("XDG_RUNTIME_DIR");
            else ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            if (tmp.empty()) ::unsetenv("TMPDIR");
            else ::setenv("TMPDIR", tmp.c_str(), 1);
        }
    } restored;
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    const fs::path folder = platform::privateRuntimeFolder(::getuid());
    EXPECT_EQ(folder, dir / ("kalimo-" + std::to_string(::getuid())));

    std::string why;
    EXPECT_EQ(platform::acquireInstance("KALIMO_TEST_GUARD", &why), platform::InstanceGuard::Taken) << why;
    EXPECT_EQ(platform::acquireInstance("KALIMO_TEST_GUARD", &why), platform::InstanceGuard::Held);
    EXPECT_TRUE(platform::instanceHeld("KALIMO_TEST_GUARD"));
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Someone else made the folder first: no guard is trusted there, and the refusal says why.
    fs::remove_all(folder);
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    fs::permissions(folder, fs::perms::all);
    EXPECT_EQ(platform::acquireInstance("KALIMO_OTHER_GUARD", &why), platform::InstanceGuard::Unusable);
    EXPECT_NE(why.find("another user"), std::string::npos) << why;
    EXPECT_FALSE(fs::exists(folder / "KALIMO_OTHER_GUARD.lock"));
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
