#include "saver/CTaskThread.h"

#include "core/ConfigStore.h"
#include "core/FileIO.h"
#include "saver/PlaylistFile.h"

#include <chrono>
#include <ctime>
#include <optional>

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
    const auto records = file.read();
    std::optional<PlaylistRecord> result;  // the one song this pass checked
    for (const auto& r : records) {
        if (between) between();
        if (c.checkState == CheckState::Requested || quitting(setup)) return CheckPassResult::Abandoned;
        if (!r.duration.empty() || !isRegularFile(r.path)) continue;
        PlaylistRecord checked = r;
        std::uint32_t length = setup.measureLength ? setup.measureLength(r.path) : 0;
        checked.duration = formatDuration(length);
        bool playable = setup.checkSong && setup.checkSong(r.path);
        checked.flag = playable ? kFlagPlayable : kFlagBroken;
        if (!playable) checked.duration = kBrokenDuration;
        result = std::move(checked);
        break;
    }
    if (c.checkState != CheckState::Running) return CheckPassResult::Abandoned;
    if (!result) {
        CheckState running = CheckState::Running;
        c.checkState.compare_exchange_strong(running, CheckState::Idle);
        return CheckPassResult::Empty;
    }
    // The check took seconds, and the page may have moved, added or deleted songs meanwhile: the
    // list is read again under the playlist's lock and only this pass's own result goes into it.
    ConfigStore(setup.playlistFile).locked([&] {
        std::vector<PlaylistRecord> out;
        for (auto& r : file.read()) {
            if (!isRegularFile(r.path)) continue;  // the song has gone: its record goes too
            if (r.path == result->path && r.duration.empty()) r = *result;
            else if (r.flag != kFlagPlayable && r.flag != kFlagBroken) r.flag = kFlagUnchecked;
            out.push_back(std::move(r));
        }
        file.write(out);
    });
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
