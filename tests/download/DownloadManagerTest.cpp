// The rules of the download window: queue, task table, slots, row texts, buttons, end check.
#include "core/Settings.h"
#include "download/DownloadKinds.h"
#include "download/DownloadManager.h"
#include "download/DownloadWorker.h"
#include "download/FakeTransfer.h"
#include "download/QueueDownload.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {
namespace fs = std::filesystem;
using test::TempDir;

struct Fixture {
    TempDir dir;
    AppContext ctx;
    ConfigStore config{dir / "cfty.xl"};
    std::array<DownloadSlot, kDownloadSlots> slots;
    FakeClock clock;
    DownloadManager manager{ctx, config, slots, clock};
    Fixture() {
        setPaths(ctx, dir.path());
        ctx.configFile = dir / "cfty.xl";
    }
    void queue(int n, const std::string& value) { config.writeString(kDownloadSection, "DL_" + std::to_string(n), value); }
    std::vector<std::string> progress() {
        std::vector<std::string> out;
        for (auto& r : manager.rows()) out.push_back(r.file + ":" + r.progress);
        return out;
    }
};

TEST(DownloadRowTexts, Table) {
    struct Case {
        int state;
        std::int64_t total, done;
        const char* size;
        const char* progress;
        const char* action;
    };
    std::vector<Case> cases = {
        {kDownloadQueued, 0, 0, "-------", "----", "删除"},
        {kDownloadTransferring, 0, 0, "     0k", "  0%", "删除"},
        {kDownloadTransferring, 2048000, 1024000, "  2000k", " 49%", "删除"},
        {kDownloadTransferring, 5000, 5000, "     4k", "100%", "删除"},
        {kDownloadFailed, 5000, 10, "     4k", "失败", "重试"},
        {kDownloadDone, 5000, 5000, "     4k", "100%", "打开"},
        // Sizes past 2 GiB stay right (64-bit counts).
        {kDownloadTransferring, 6LL << 30, 3LL << 30, " 6291456k", " 49%", "删除"},
    };
    for (const auto& c : cases) {
        DownloadTask t;
        t.state = c.state;
        t.totalBytes = c.total;
        t.doneBytes = c.done;
        EXPECT_EQ(downloadSizeText(t), c.size);
        EXPECT_EQ(downloadProgressText(t), c.progress);
        EXPECT_EQ(downloadActionText(t), c.action);
    }
}

TEST(DownloadQueue, EntriesAreClaimedWholeAndCheckedBeforeUse) {
    Fixture f;
    std::string longName(300, 'n');
    longName.replace(250, 4, ".sc_");
    longName.resize(254);  // 254 bytes: longer than the old 259-character cut would allow with the URL
    std::string longUrl = "http://h/" + std::string(400, 'u');
    fs::create_directories(f.ctx.albumDir / "existing-folder");
    f.queue(1, "1," + longUrl + "," + longName);
    f.queue(2, "0,http://h/a,a.sc_");
    f.queue(3, "7,http://h/a,a.sc_");
    f.queue(4, "x,http://h/a,a.sc_");
    f.queue(5, "1,http://h/a,../escape.sc_");
    f.queue(6, "1,http://h/a,..");
    f.queue(7, "1,http://h/a,sub/b.sc_");
    f.queue(8, "1,http://h/a,existing-folder");
    f.queue(9, "3,http://h/f.swf,movie.swf");
    f.queue(10, "3,http://h/other.swf,movie.swf");  // same target as a live task
    f.queue(11, "1,http://h/a,back\\slash");
    f.queue(12, std::string("1,http://h/a,ctl\x01") + "x");
    f.config.writeString(kDownloadSection, "FLAG", "1");

    DownloadManager::Tick tick = f.manager.tick();
    EXPECT_TRUE(tick.show);
    EXPECT_TRUE(tick.rebuilt);
    IniDocument doc = f.config.load();
    EXPECT_TRUE(doc.keys(kDownloadSection).empty()) << "every entry and FLAG taken out";

    auto rows = f.manager.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].file, longName);
    EXPECT_EQ(f.manager.task(rows[0].task).url, longUrl);
    EXPECT_EQ(f.manager.task(rows[0].task).localPath, f.ctx.albumDir / longName);
    EXPECT_EQ(rows[1].file, "movie.swf");
    EXPECT_EQ(rows[1].kindName, "Flash动画");
    EXPECT_EQ(f.manager.task(rows[1].task).localPath, f.ctx.flashDir / "movie.swf");
    EXPECT_EQ(f.manager.dropped().size(), 10u);
    // Both went straight to free slots.
    EXPECT_EQ(f.slots[0].state.load(), kDownloadQueued);
    EXPECT_EQ(f.slots[1].state.load(), kDownloadQueued);
    EXPECT_EQ(f.slots[1].url, "http://h/f.swf");
}

TEST(DownloadQueue, SixTasksFiveSlotsListInThreePasses) {
    Fixture f;
    for (int n = 1; n <= 6; ++n) f.queue(n, "5,http://h/" + std::to_string(n) + ",w" + std::to_string(n) + ".jpg");
    f.manager.tick();
    EXPECT_EQ(f.progress(), (std::vector<std::string>{"w1.jpg:  0%", "w2.jpg:  0%", "w3.jpg:  0%", "w4.jpg:  0%",
                                                      "w5.jpg:  0%", "w6.jpg:----"}));
    // Worker 2 finishes, worker 4 fails; the sixth task gets the first free slot.
    f.slots[1].totalBytes = 10;
    f.slots[1].doneBytes = 10;
    f.slots[1].state = kDownloadDone;
    f.slots[3].state = kDownloadFailed;
    f.manager.tick();
    EXPECT_EQ(f.slots[1].state.load(), kDownloadQueued);
    EXPECT_EQ(f.slots[1].url, "http://h/6");
    EXPECT_EQ(f.slots[3].state.load(), kDownloadFree);
    f.manager.clearFinished();
    EXPECT_EQ(f.manager.rows().size(), 4u);
}

TEST(DownloadQueue, LateResultOfACancelledTransferNeverReachesAReusedTask) {
    Fixture f;
    f.queue(1, "1,http://h/a,a.sc_");
    f.manager.tick();
    ASSERT_EQ(f.slots[0].state.load(), kDownloadQueued);
    int expected = kDownloadQueued;
    ASSERT_TRUE(f.slots[0].state.compare_exchange_strong(expected, kDownloadTransferring));  // the worker starts

    // The worker finishes just before the window cancels: the cancel cannot overwrite "done"...
    f.slots[0].state = kDownloadDone;
    f.manager.clearAll();
    // ...and the task it belonged to is free; a new entry takes that table entry.
    f.queue(1, "2,http://h/b,b.ef_");
    f.manager.tick();
    auto rows = f.manager.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].file, "b.ef_");
    EXPECT_EQ(rows[0].progress, "  0%") << "the old slot's result did not land in the new task";

    // A cancel while transferring: the worker's own end sees the cancel and frees the slot.
    FakeTransfer t;
    t.contentLength = 100;
    t.chunks = {"abc"};
    t.stallUntilCancelled = true;
    std::atomic<int> quit{0};
    DownloadSlot& slot = f.slots[0];
    ASSERT_EQ(slot.state.load(), kDownloadQueued);
    std::thread worker([&] { runSlotOnce(slot, t, quit); });
    while (slot.state.load() != kDownloadTransferring) std::this_thread::yield();
    f.manager.clearAll();
    worker.join();
    EXPECT_EQ(slot.state.load(), kDownloadFree);
    EXPECT_TRUE(f.manager.rows().empty());
    EXPECT_FALSE(fs::exists(f.ctx.albumTemplateDir / "b.ef_.tmp"));
}

TEST(DownloadWorker, TransfersIntoTheKindsFolder) {
    Fixture f;
    f.queue(1, "4,http://h/t,t.Theme_");
    f.manager.tick();
    FakeTransfer t;
    t.contentLength = 5;
    t.chunks = {"12", "345"};
    std::atomic<int> quit{0};
    EXPECT_TRUE(runSlotOnce(f.slots[0], t, quit));
    EXPECT_EQ(f.slots[0].state.load(), kDownloadDone);
    f.manager.tick();
    auto rows = f.manager.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].progress, "100%");
    EXPECT_EQ(rows[0].action, "打开");
    EXPECT_EQ(test::readText(f.ctx.themeDir / "t.Theme_"), "12345");
}

// A failed row says why in the user's words, and "重试" queues it again.
TEST(DownloadFailure, RowSaysWhyAndRetryFetchesAgain) {
    struct Case {
        const char* what;
        const char* url;
        int status;
        std::int64_t length;
        std::vector<std::string> chunks;
        std::string failAfter;
        const char* note;
    };
    const std::vector<Case> cases = {
        {"missing", "http://h/a", 404, 9, {}, "", "服务器上没有这个文件（404）"},
        {"refused by the server", "http://h/a", 503, 9, {}, "", "服务器拒绝了下载（503）"},
        {"cut short", "http://h/a", 200, 10, {"abc"}, "", "下载中断，文件不完整"},
        {"no connection", "http://h/a", 200, 10, {}, "Failed to connect to h port 80: Couldn't connect to server",
         "无法连接服务器"},
        {"disk full", "http://h/a", 200, 10, {"abc"}, "write failed: No space left on device", "磁盘已满"},
        {"refused address", "ftp://h/a", 200, 10, {}, "", "地址无效（只能下载 http 和 https 地址）"},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.queue(1, std::string("1,") + c.url + ",a.sc_");
        f.manager.tick();
        FakeTransfer bad;
        bad.status = c.status;
        bad.contentLength = c.length;
        bad.chunks = c.chunks;
        bad.failAfterChunks = c.failAfter;
        std::atomic<int> quit{0};
        runSlotOnce(f.slots[0], bad, quit);
        f.manager.tick();
        auto rows = f.manager.rows();
        ASSERT_EQ(rows.size(), 1u) << c.what;
        EXPECT_EQ(rows[0].progress, "失败") << c.what;
        EXPECT_EQ(rows[0].note, c.note) << c.what;
        EXPECT_EQ(rows[0].action, "重试") << c.what;
        EXPECT_FALSE(fs::exists(f.ctx.albumDir / "a.sc_")) << c.what;

        ASSERT_TRUE(f.manager.retry(rows[0].task)) << c.what;
        EXPECT_FALSE(f.manager.retry(rows[0].task)) << "only a failed task";
        EXPECT_EQ(f.slots[0].state.load(), kDownloadQueued) << c.what;
        if (std::string(c.url).rfind("http", 0) != 0) continue;  // an address that stays refused
        FakeTransfer good;
        good.contentLength = 3;
        good.chunks = {"abc"};
        runSlotOnce(f.slots[0], good, quit);
        f.manager.tick();
        rows = f.manager.rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].progress, "100%") << c.what;
        EXPECT_EQ(rows[0].note, "") << c.what;
    }
}

TEST(DownloadEndCheck, FlagNineOrAStoppedHeartbeat) {
    {
        Fixture f;
        f.config.writeString(kDownloadSection, "FLAG", "9");
        EXPECT_EQ(f.manager.endCheck(), DownloadManager::End::Quit);
        EXPECT_FALSE(f.config.load().get(kDownloadSection, "FLAG"));
    }
    {
        Fixture f;
        Settings s(f.config);
        int checks = 0;
        for (; checks < 20; ++checks) {
            if (checks < 5) s.setUpdateTime(1000 + checks * 10);  // the main program is alive
            if (f.manager.endCheck() == DownloadManager::End::Quit) break;
        }
        EXPECT_EQ(checks, 4 + 4) << "quits at the fourth check in a row without a new UPDATE_TIME";
    }
}

TEST(QueueDownload, StartsTheManagerAndWritesTheFirstFreeKey) {
    TempDir dir;
    ConfigStore config(dir / "cfty.xl");
    RecordingProcess process;
    EXPECT_EQ(queueDownload(config, process, "9,http://h/a,a"), QueueResult::BadKind);
    EXPECT_TRUE(process.calls.empty());
    config.writeString(kDownloadSection, "DL_1", "1,http://h/x,x.sc_");
    EXPECT_EQ(queueDownload(config, process, "2,http://h/a,a.ef_"), QueueResult::Queued);
    ASSERT_EQ(process.calls.size(), 1u);
    EXPECT_EQ(process.calls[0].args[0], " ,-DLFile");
    EXPECT_EQ(config.readString(kDownloadSection, "DL_2"), "2,http://h/a,a.ef_");
    EXPECT_EQ(config.readString(kDownloadSection, "FLAG"), "1");
    for (int n = 3; n <= 20; ++n) config.writeString(kDownloadSection, "DL_" + std::to_string(n), "1,u,n");
    EXPECT_EQ(queueDownload(config, process, "2,http://h/b,b.ef_"), QueueResult::QueueFull);
}

// Whatever the queue says "queued" to, the download window takes, and what it refuses the window
// would have dropped: both read the kind alike, blanks around it included.
TEST(QueueDownload, AQueuedEntryIsOneTheWindowTakes) {
    const struct {
        const char* entry;
        bool queued;
        const char* stored;
    } cases[] = {
        {"1,http://h/a,a.sc_", true, "1,http://h/a,a.sc_"},
        {"1 ,http://h/a,a.sc_", true, "1,http://h/a,a.sc_"},
        {" 2\t,http://h/a,a.ef_", true, "2,http://h/a,a.ef_"},
        {"1x,http://h/a,a.sc_", false, ""},
        {"1 2,http://h/a,a.sc_", false, ""},
        {"+1,http://h/a,a.sc_", false, ""},
        {" ,http://h/a,a.sc_", false, ""},
        {"7,http://h/a,a.sc_", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        Fixture f;
        RecordingProcess process;
        const QueueResult result = queueDownload(f.config, process, c.entry);
        EXPECT_EQ(result == QueueResult::Queued, c.queued);
        if (!c.queued) continue;
        EXPECT_EQ(f.config.readString(kDownloadSection, "DL_1"), c.stored);
        f.manager.tick();
        EXPECT_EQ(f.manager.rows().size(), 1u);
        EXPECT_TRUE(f.manager.dropped().empty());
    }
    // An entry written by an older program with blanks around its kind is taken as well.
    Fixture f;
    f.queue(1, "1 ,http://h/a,a.sc_");
    f.manager.tick();
    EXPECT_EQ(f.manager.rows().size(), 1u);
}

}  // namespace
}  // namespace kalimo
