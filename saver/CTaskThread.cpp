#include "saver/CTaskThread.h"

#include "core/ConfigStore.h"
#include "core/FileIO.h"
#include "saver/PlaylistFile.h"

#include <chrono>
#include <ctime>

namespace kalimo {
namespace {
using namespace std::chrono_literals;

bool quitting(const TaskWorkerSetup& s) { return s.quitFlag && s.quitFlag->load() != 0; }

}  // namespace

std::string updateTimeText() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

CheckPassResult runCheckPass(const TaskWorkerSetup& setup, const std::function<void()>& between) {
    MusicControl& c = *setup.control;
    c.checkState = CheckState::Running;
    PlaylistFile file(setup.playlistFile);
    const std::string original = file.readText();
    auto records = parsePlaylistText(original);
    std::vector<PlaylistRecord> out;
    out.reserve(records.size());
    bool checked = false;
    for (auto& r : records) {
        if (between) between();
        if (c.checkState == CheckState::Requested || quitting(setup)) return CheckPassResult::Abandoned;
        if (!isRegularFile(r.path)) continue;  // the song has gone: its record goes too
        if (!checked && r.duration.empty()) {
            std::uint32_t length = setup.measureLength ? setup.measureLength(r.path) : 0;
            r.duration = formatDuration(length);
            bool playable = setup.checkSong && setup.checkSong(r.path);
            r.flag = playable ? kFlagPlayable : kFlagBroken;
            if (!playable) r.duration = kBrokenDuration;
            checked = true;
        } else if (r.flag != kFlagPlayable && r.flag != kFlagBroken) {
            r.flag = kFlagUnchecked;
        }
        out.push_back(std::move(r));
    }
    if (c.checkState != CheckState::Running) return CheckPassResult::Abandoned;
    if (!checked) {
        CheckState running = CheckState::Running;
        c.checkState.compare_exchange_strong(running, CheckState::Idle);
        return CheckPassResult::Empty;
    }
    {
        // Checking songs takes seconds, too long to hold the list's lock; the result is written
        // only if nobody changed the list meanwhile, else the pass starts again on the new list.
        FileWriteLock lock(setup.playlistFile);
        if (file.readText() != original) {
            CheckState running = CheckState::Running;
            c.checkState.compare_exchange_strong(running, CheckState::Requested);
            return CheckPassResult::Abandoned;
        }
        file.write(out);
    }
    c.playlistUpdated = 1;
    CheckState running = CheckState::Running;
    c.checkState.compare_exchange_strong(running, CheckState::Requested);
    return CheckPassResult::Checked;
}

struct CTaskThread::Worker {
    TaskWorkerSetup setup;
    std::atomic<bool> stop{false};
    std::uint32_t lastStamp = 0;
    bool stamped = false;

    bool leaving() const { return stop || quitting(setup); }

    void heartbeat() {
        std::uint32_t now = musicTickMs();
        if (stamped && std::uint32_t(now - lastStamp) <= 10'000) return;
        ConfigStore(setup.configFile).writeString("CONFIG", "UPDATE_TIME", updateTimeText());
        lastStamp = now;
        stamped = true;
    }

    void run() {
        while (!leaving()) {
            if (setup.control->checkState == CheckState::Requested) runCheckPass(setup, [this] { heartbeat(); });
            heartbeat();
            std::this_thread::sleep_for(100ms);
        }
    }
};

CTaskThread::CTaskThread(TaskWorkerSetup setup) : worker_(std::make_shared<Worker>()) {
    worker_->setup = std::move(setup);
}

CTaskThread::~CTaskThread() {
    if (!thread_.joinable()) return;
    worker_->stop = true;
    thread_.join();
}

bool CTaskThread::start() {
    try {
        thread_ = std::thread([w = worker_] { w->run(); });
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace kalimo
