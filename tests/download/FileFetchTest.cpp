// One download into a file: the worker's rules, first against scripted responses, then through
// libcurl against the loopback server of the tests.
#include "download/FakeTransfer.h"
#include "download/FileFetch.h"
#include "support/HttpTestServer.h"
#include "platform/http/CurlTransfer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <chrono>
#include <thread>

namespace kalimo {
namespace {
namespace fs = std::filesystem;
using test::TempDir;

std::string fileBytes(std::int64_t n) {
    std::string s;
    for (std::int64_t i = 0; i < n; ++i) s += test::fileByte(i);
    return s;
}

struct Flagged : FetchProgress {
    std::atomic<bool> cancel{false};
    std::int64_t total = -1;
    bool cancelled() override { return cancel; }
    void sizeKnown(std::int64_t t) override { total = t; }
};

bool onlyTarget(const fs::path& dir) {
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".tmp") return false;
    return true;
}

TEST(FileFetch, AcceptsHttpAndHttpsOnly) {
    for (auto [url, ok] : std::vector<std::pair<const char*, bool>>{
             {"http://a/b", true}, {"  HTTPS://a/b", true}, {"ftp://a/b", false}, {"file:///etc/passwd", false},
             {"", false}, {"httpx://a", false}}) {
        EXPECT_EQ(downloadableAddress(url), ok) << url;
    }
}

TEST(FileFetch, ScriptedResponses) {
    struct Case {
        const char* name;
        int status;
        std::int64_t length;
        std::vector<std::string> chunks;
        std::string failAfter;
        FetchOutcome outcome;
    };
    std::vector<Case> cases = {
        {"whole body", 200, 6, {"abc", "def"}, {}, FetchOutcome::Done},
        {"no length", 200, -1, {"abc"}, {}, FetchOutcome::Failed},
        {"zero length", 200, 0, {}, {}, FetchOutcome::Failed},
        {"not found", 404, 6, {"abcdef"}, {}, FetchOutcome::Failed},
        {"short body reported complete", 200, 6, {"abc"}, {}, FetchOutcome::Failed},
        {"cut mid-body", 200, 6, {"abc"}, "connection reset", FetchOutcome::Failed},
        {"longer than announced", 200, 3, {"abcdef"}, {}, FetchOutcome::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::path target = dir / "a.sc_";
        test::writeText(target, "old copy");
        FakeTransfer t;
        t.status = c.status;
        t.contentLength = c.length;
        t.chunks = c.chunks;
        t.failAfterChunks = c.failAfter;
        Flagged p;
        FetchResult r = fetchFile(t, "http://h/a", target, p);
        EXPECT_EQ(r.outcome, c.outcome) << r.reason;
        if (c.outcome == FetchOutcome::Done) {
            EXPECT_EQ(test::readText(target), "abcdef");
        } else {
            EXPECT_FALSE(r.reason.empty());
            EXPECT_EQ(test::readText(target), "old copy");  // a failed re-download keeps the user's file
        }
        EXPECT_TRUE(onlyTarget(dir.path()));
    }
}

TEST(FileFetch, SameSizeFileIsNotFetchedAgain) {
    TempDir dir;
    test::writeText(dir / "a", "123456");
    FakeTransfer t;
    t.contentLength = 6;
    t.chunks = {"abcdef"};
    Flagged p;
    FetchResult r = fetchFile(t, "http://h/a", dir / "a", p);
    EXPECT_EQ(r.outcome, FetchOutcome::Skipped);
    EXPECT_EQ(r.bytes, 6);
    EXPECT_EQ(test::readText(dir / "a"), "123456");
}

TEST(FileFetch, PlantedTemporaryLinkIsNotFollowed) {
    TempDir dir;
    fs::create_directory(dir / "outside");
    test::writeText(dir / "outside" / "victim", "keep");
    fs::create_symlink(dir / "outside" / "victim", dir / "a.tmp");
    FakeTransfer t;
    t.contentLength = 3;
    t.chunks = {"new"};
    Flagged p;
    EXPECT_EQ(fetchFile(t, "http://h/a", dir / "a", p).outcome, FetchOutcome::Done);
    EXPECT_EQ(test::readText(dir / "outside" / "victim"), "keep");
    EXPECT_EQ(test::readText(dir / "a"), "new");
}

TEST(FileFetch, CancelOfSilentTransferRemovesOnlyTheTemporary) {
    TempDir dir;
    test::writeText(dir / "a", "old");
    FakeTransfer t;
    t.contentLength = 100;
    t.chunks = {"abc"};
    t.stallUntilCancelled = true;
    Flagged p;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        p.cancel = true;
    });
    FetchResult r = fetchFile(t, "http://h/a", dir / "a", p);
    canceller.join();
    EXPECT_EQ(r.outcome, FetchOutcome::Cancelled);
    EXPECT_EQ(test::readText(dir / "a"), "old");
    EXPECT_TRUE(onlyTarget(dir.path()));
}

// A transfer during which the target turns into a folder, so that the final rename fails.
struct TargetTurnsIntoAFolder final : Transfer {
    fs::path target;
    TransferStatus get(const std::string&, TransferSink& sink) override {
        if (!sink.begin(200, 3)) return {TransferStatus::Stopped, {}};
        fs::create_directory(target);
        test::writeText(target / "inside", "x");
        sink.data("new", 3);
        return {TransferStatus::Complete, {}};
    }
};

TEST(FileFetch, ATargetThatCannotTakeTheFileLeavesNoTemporary) {
    TempDir dir;
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const auto& [name, says] : std::vector<std::pair<const char*, const char*>>{{"folder", "is a folder"},
                                                                                     {"fifo", "is a named pipe"}}) {
        FakeTransfer t;
        t.contentLength = 3;
        t.chunks = {"new"};
        Flagged p;
        const FetchResult r = fetchFile(t, "http://h/a", dir / name, p);
        EXPECT_EQ(r.outcome, FetchOutcome::Failed) << name;
        EXPECT_NE(r.reason.find(says), std::string::npos) << r.reason;
        EXPECT_EQ(t.calls, 0) << name << ": nothing is fetched for a target that cannot take it";
    }
    // The target changes under a transfer: the rename fails, and its temporary goes with it.
    TargetTurnsIntoAFolder t;
    t.target = dir / "late";
    Flagged p;
    const FetchResult r = fetchFile(t, "http://h/a", t.target, p);
    EXPECT_EQ(r.outcome, FetchOutcome::Failed);
    EXPECT_NE(r.reason.find("cannot replace the file"), std::string::npos) << r.reason;
    EXPECT_TRUE(onlyTarget(dir.path()));
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
}

// Through libcurl, against the loopback server.
TEST(CurlFetch, LoopbackTable) {
    test::HttpTestServer server;
    ASSERT_GT(server.port(), 0);
    platform::CurlOptions options;
    options.stallLimitMs = 1500;
    platform::CurlTransfer curl(options);
    struct Case {
        const char* path;
        FetchOutcome outcome;
        std::int64_t size;  // of the new file when done
    };
    std::vector<Case> cases = {
        {"/file/300000", FetchOutcome::Done, 300000},
        {"/nolength/1000", FetchOutcome::Failed, 0},
        {"/zero", FetchOutcome::Failed, 0},
        {"/missing", FetchOutcome::Failed, 0},
        {"/short/100000", FetchOutcome::Failed, 0},
        {"/stall/100000", FetchOutcome::Failed, 0},
        {"/redirect/5000", FetchOutcome::Done, 5000},
        {"/redirect-ftp", FetchOutcome::Failed, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TempDir dir;
        test::writeText(dir / "f", "old copy");
        Flagged p;
        FetchResult r = fetchFile(curl, server.url(c.path), dir / "f", p);
        EXPECT_EQ(r.outcome, c.outcome) << r.reason;
        if (c.outcome == FetchOutcome::Done) {
            EXPECT_EQ(fs::file_size(dir / "f"), static_cast<std::uintmax_t>(c.size));
            EXPECT_EQ(test::readText(dir / "f"), fileBytes(c.size));
        } else {
            EXPECT_EQ(test::readText(dir / "f"), "old copy");
        }
        EXPECT_TRUE(onlyTarget(dir.path()));
    }
}

// A server that says nothing, and one that trickles a byte now and then, are given up: neither
// holds a worker for ever.
TEST(CurlFetch, SilentAndTricklingServersAreGivenUp) {
    test::HttpTestServer server;
    ASSERT_GT(server.port(), 0);
    platform::CurlOptions options;
    options.stallLimitMs = 1500;
    options.lowSpeedBytesPerSecond = 100;  // the trickle sends 10 a second
    options.lowSpeedSeconds = 2;
    options.connectAttempts = 1;
    platform::CurlTransfer curl(options);
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {
        {"/silent", "no data for 1 s"},
        {"/trickle/100000", "slower than 100 bytes/s for 2 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TempDir dir;
        Flagged p;
        FetchResult r = fetchFile(curl, server.url(c.path), dir / "f", p);
        EXPECT_EQ(r.outcome, FetchOutcome::Failed);
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
        EXPECT_TRUE(onlyTarget(dir.path()));
    }
}

TEST(CurlFetch, SameSizeFilePresentIsSkipped) {
    test::HttpTestServer server;
    platform::CurlTransfer curl;
    TempDir dir;
    test::writeText(dir / "f", std::string(2000, 'x'));
    Flagged p;
    EXPECT_EQ(fetchFile(curl, server.url("/file/2000"), dir / "f", p).outcome, FetchOutcome::Skipped);
    EXPECT_EQ(test::readText(dir / "f"), std::string(2000, 'x'));
}

TEST(CurlFetch, CancelStopsASilentServerAndRetriesStopAtThree) {
    test::HttpTestServer server;
    platform::CurlTransfer curl;  // the real 60 s stall limit: only the cancel can end it
    TempDir dir;
    Flagged p;
    auto start = std::chrono::steady_clock::now();
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        p.cancel = true;
    });
    FetchResult r = fetchFile(curl, server.url("/stall/100000"), dir / "f", p);
    canceller.join();
    EXPECT_EQ(r.outcome, FetchOutcome::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(onlyTarget(dir.path()));

    // A closed port: three connection attempts, about 1 s apart, then failure.
    int port = server.port();
    server.stop();
    platform::CurlOptions fast;
    fast.retryPauseMs = 100;
    platform::CurlTransfer retrying(fast);
    Flagged q;
    start = std::chrono::steady_clock::now();
    r = fetchFile(retrying, "http://127.0.0.1:" + std::to_string(port) + "/file/10", dir / "g", q);
    EXPECT_EQ(r.outcome, FetchOutcome::Failed);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(dir / "g"));
}

}  // namespace
}  // namespace kalimo
