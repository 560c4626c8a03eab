#include "saver/CMusicThread.h"

#include "core/FileIO.h"
#include "saver/SongTag.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace kalimo {
namespace {
using namespace std::chrono_literals;

bool contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// Thrown inside the worker when it must stop acting: the application quits, or the watchdog has
// replaced this worker.
struct LeaveWorker {};

}  // namespace

int nextIndexInOrder(const std::vector<std::string>& playlist, const std::string& current,
                     const std::set<std::string>& missing) {
    const int n = int(playlist.size());
    if (n == 0) return -1;
    auto it = std::find(playlist.begin(), playlist.end(), current);
    int index = it == playlist.end() ? 0 : int(it - playlist.begin() + 1) % n;
    for (int tried = 0; tried < n; ++tried, index = (index + 1) % n)
        if (!missing.count(playlist[std::size_t(index)])) return index;
    return -1;
}

int previousIndex(const std::vector<std::string>& playlist, const std::string& current) {
    const int n = int(playlist.size());
    if (n == 0) return -1;
    auto it = std::find(playlist.begin(), playlist.end(), current);
    if (it == playlist.end()) return 0;
    int index = int(it - playlist.begin());
    return index == 0 ? n - 1 : index - 1;
}

int nextIndexAtRandom(const std::vector<std::string>& playlist, std::vector<std::string>& history,
                      MusicRandom& random, const std::set<std::string>& missing) {
    const std::size_t n = playlist.size();
    if (n == 0) return -1;
    auto firstPresent = [&]() -> int {
        for (std::size_t i = 0; i < n; ++i)
            if (!missing.count(playlist[i])) return int(i);
        return -1;
    };
    std::size_t h = history.size();
    if (h + h / 10 >= n) history.clear();
    if (n < 2) return firstPresent();
    if (history.size() >= n) {
        history.clear();
        return firstPresent();
    }
    std::vector<int> candidates;
    for (std::size_t i = 0; i < n; ++i)
        if (!contains(history, playlist[i]) && !missing.count(playlist[i])) candidates.push_back(int(i));
    if (candidates.empty()) {
        // Every entry has been played (the list holds the same song twice) or is missing: start a
        // new round instead of drawing for ever.
        history.clear();
        return firstPresent();
    }
    return candidates[random() % candidates.size()];
}

struct CMusicThread::Worker {
    MusicWorkerSetup setup;
    MusicControl& c;
    std::uint64_t generation;
    std::unique_ptr<AudioService> audio;
    bool opened = false;  // the audio service was asked for
    std::atomic<bool> finished{false};
    std::atomic<bool> stopRequested{false};  // the owner lets go of this worker

    // Private state of the worker.
    std::string song;
    std::uint32_t lengthMs = 0;
    std::uint32_t resumeMs = 0;
    int appliedVolume = 500;
    std::vector<std::string> playedHistory;
    MusicRandom random;

    explicit Worker(MusicWorkerSetup s)
        : setup(std::move(s)), c(*setup.control), generation(++c.workerGeneration) {}

    bool replaced() const { return c.workerGeneration.load() != generation; }
    bool quitting() const { return stopRequested || (setup.quitFlag && setup.quitFlag->load() != 0); }
    // Called after every step that may take time (sleeps and audio calls): from here on a
    // replaced worker must not act any more.
    void guard() const {
        if (replaced() || quitting()) throw LeaveWorker{};
    }
    Clock& clock() const { return setup.clock ? *setup.clock : steadyClock(); }
    std::uint32_t tick() const { return std::uint32_t(clock().nowMs()); }
    void sleep(std::chrono::milliseconds d) {
        clock().sleepMs(int(d.count()));
        guard();
    }
    void reseed() { random.seed(tick()); }

    // One loop turn: the 50 ms pause, the heartbeat, the request or the song, the volume. False
    // once the worker must leave (quit, replaced, no audio service).
    bool step() {
        try {
            if (!opened) {
                opened = true;
                audio = setup.audio ? setup.audio() : nullptr;
                reseed();
            }
            if (!audio) throw LeaveWorker{};
            sleep(50ms);
            c.heartbeat = tick();
            turn();
            int v = c.volume.load();
            if (v != appliedVolume) applyVolume(v);
            return true;
        } catch (const LeaveWorker&) {
            return false;
        }
    }

    void run() {
        while (step()) {
        }
        // The device belongs to this worker alone; a replaced worker releases it without touching
        // the mailbox.
        if (audio) audio->close();
        finished = true;
    }

    void turn() {
        // A request replaces whatever the worker was doing; its own follow-ups (a Stop after the
        // list ran dry) stay in its state for the next turn. The state takes the request before
        // the slot is emptied, so that a watcher never finds both idle while one is acted on.
        if (const MusicCommand waiting = c.pendingRequest(); waiting != MusicCommand::Idle) {
            c.state = waiting;
            if (const MusicCommand asked = c.takeRequest(); asked != MusicCommand::Idle) c.state = asked;
        }
        switch (c.state.load()) {
        case MusicCommand::Stop:
            closeDevice();
            c.state = MusicCommand::Idle;
            break;
        case MusicCommand::Start:
            onStart();
            break;
        case MusicCommand::Playing:
            watch();
            break;
        case MusicCommand::Pause:
            if (audio->isOpen()) {
                c.playState = PlayState::Paused;
                audio->pause();
                guard();
                resumeMs = audio->positionMs();
                guard();
            }
            c.state = MusicCommand::Paused;
            break;
        case MusicCommand::Previous:
            if (previous()) setPlaying();
            break;
        case MusicCommand::Next:
            if (next()) setPlaying();
            break;
        case MusicCommand::Paused:
        case MusicCommand::Idle:
            break;
        }
    }

    void setPlaying() {
        c.playState = PlayState::Playing;
        c.state = MusicCommand::Playing;
    }

    void closeDevice() {
        if (audio->isOpen()) {
            audio->close();
            guard();
        }
        c.playState = PlayState::Stopped;
    }

    void stopAndClear() {
        c.state = MusicCommand::Idle;
        c.setCurrentSong({});
        c.playState = PlayState::Stopped;
        resumeMs = 0;
        closeDevice();
    }

    void onStart() {
        if (!c.mp3Available) {
            c.state = MusicCommand::Idle;
            c.playState = PlayState::Stopped;
            return;
        }
        if (c.playState == PlayState::Paused) {
            resume();
            return;
        }
        if (c.playState == PlayState::Playing) {
            resumeMs = 0;
            closeDevice();
        }
        std::string chosen;
        if (c.albumMusicActive) {
            chosen = setup.albumSong.string();
            resumeMs = 0;
        } else {
            auto list = c.playlist();
            if (list.empty()) return stopAndClear();
            std::string asked = c.currentSong();
            if (!asked.empty()) {
                if (!isRegularFile(asked)) return stopAndClear();
                if (asked != song) resumeMs = 0;
                chosen = asked;
            } else {
                std::size_t index = 0;
                if (c.randomOrder) {
                    reseed();
                    index = random() % list.size();
                }
                chosen = list[index];
                resumeMs = 0;
            }
        }
        if (startSong(chosen)) setPlaying();
    }

    // Starts a song; a missing file moves on to the next song, and so on until one plays. False
    // when the player stopped instead (empty list, or every song of it missing).
    bool startSong(std::string path) {
        std::set<std::string> missing;
        for (;;) {
            closeDevice();
            sleep(10ms);
            song = path;
            c.setCurrentSong(path);
            if (isRegularFile(path)) break;
            c.setTitleAndArtist({}, {});
            missing.insert(path);
            auto nextSong = chooseNext(missing);
            if (!nextSong) return false;
            path = *nextSong;
        }
        SongTitle shown = songTitleFor(song);
        c.setTitleAndArtist(shown.title, shown.artist);
        audio->open(song);
        guard();
        lengthMs = audio->lengthMs();
        guard();
        audio->play(std::max<std::uint32_t>(resumeMs, 100), lengthMs);
        guard();
        applyVolume(c.volume.load());
        c.lengthMs = lengthMs;
        c.positionMs = resumeMs;
        playedHistory.push_back(song);
        ++c.songsStarted;
        return true;
    }

    // The first half of "next song": the choice, with the device closed and the pause before it.
    std::optional<std::string> chooseNext(const std::set<std::string>& missing) {
        reseed();
        closeDevice();
        resumeMs = 0;
        auto list = c.playlist();
        if (list.empty()) {
            c.state = MusicCommand::Stop;
            return std::nullopt;
        }
        int index;
        if (c.randomOrder) {
            index = nextIndexAtRandom(list, playedHistory, random, missing);
        } else {
            playedHistory.clear();
            index = nextIndexInOrder(list, c.currentSong(), missing);
        }
        if (index < 0) {
            stopAndClear();
            return std::nullopt;
        }
        sleep(200ms);
        return list[std::size_t(index)];
    }

    bool next() {
        auto chosen = chooseNext({});
        return chosen && startSong(*chosen);
    }

    bool previous() {
        closeDevice();
        resumeMs = 0;
        auto list = c.playlist();
        if (list.empty()) {
            c.state = MusicCommand::Stop;
            return false;
        }
        int index = previousIndex(list, c.currentSong());
        sleep(1000ms);
        return startSong(list[std::size_t(index)]);
    }

    void watch() {
        std::int32_t seek = c.seekMs.load();
        if (seek != -1) {
            resumeMs = std::uint32_t(std::max<std::int32_t>(seek, 0));
            c.seekMs = -1;
            audio->pause();
            guard();
            lengthMs = audio->lengthMs();
            guard();
            if (resumeMs >= lengthMs) return songOver();
            audio->play(resumeMs, lengthMs);
            guard();
        }
        std::uint32_t position = audio->positionMs();
        guard();
        c.positionMs = position;
        if (position >= lengthMs) songOver();
    }

    void songOver() {
        ++c.songsFinished;
        if (c.albumMusicActive) {
            resumeMs = 0;
            if (startSong(setup.albumSong.string())) setPlaying();
        } else {
            next();
        }
    }

    void resume() {
        auto list = c.playlist();
        std::string current = c.currentSong();
        if (list.empty() || current.empty() || !isRegularFile(current)) return stopAndClear();
        std::uint32_t length = audio->lengthMs();
        guard();
        if (resumeMs >= length) {
            if (next()) setPlaying();
            return;
        }
        audio->play(resumeMs, length);
        guard();
        setPlaying();
    }

    void applyVolume(int v) {
        appliedVolume = v;
        if (audio->isOpen()) {
            audio->setVolume(v);
            guard();
        }
    }
};

CMusicThread::CMusicThread(MusicWorkerSetup setup) : worker_(std::make_shared<Worker>(std::move(setup))) {}

CMusicThread::~CMusicThread() {
    if (!thread_.joinable()) return;
    worker_->stopRequested = true;
    // The worker leaves within one loop turn unless it is stuck in the audio service; give it a
    // moment, then let it go (it owns everything it still uses).
    for (int i = 0; i < 40 && !worker_->finished; ++i) std::this_thread::sleep_for(5ms);
    if (worker_->finished)
        thread_.join();
    else
        thread_.detach();
}

void CMusicThread::abandon() {
    if (!thread_.joinable()) return;
    worker_->stopRequested = true;
    if (worker_->finished)
        thread_.join();
    else
        thread_.detach();
}

bool CMusicThread::start() {
    try {
        thread_ = std::thread([w = worker_] { w->run(); });
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

std::uint64_t CMusicThread::generation() const { return worker_->generation; }

bool CMusicThread::turn() { return worker_->step(); }

bool MusicWorkerHost::start() {
    musicWorker_ = std::make_unique<CMusicThread>(setup_);
    return musicWorker_->start();
}

bool MusicWorkerHost::watchdogTick(std::uint32_t nowMs) {
    MusicControl& c = *setup_.control;
    const MusicCommand pending = c.pendingRequest();
    const MusicCommand following = pending != MusicCommand::Idle ? pending : c.state.load();
    if (int(following) < 1 || std::uint32_t(nowMs - c.heartbeat.load()) <= 10'000) return false;
    c.heartbeat = nowMs;
    // Constructing the new worker makes the old one stale at once; the old thread object is then
    // let go without waiting for a worker that may never come back.
    auto fresh = std::make_unique<CMusicThread>(setup_);
    if (musicWorker_) musicWorker_->abandon();
    musicWorker_ = std::move(fresh);
    musicWorker_->start();
    c.request(MusicCommand::Next);
    return true;
}

}  // namespace kalimo
