#include "saver/SongCheck.h"

#include "core/ConfigStore.h"
#include "core/FileIO.h"
#include "saver/MusicControl.h"

#include <cstdlib>

namespace kalimo {
namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Test hook: the check process comes up this many ms late, as on a loaded machine.
int startDelayHookMs() {
    const char* v = std::getenv("KALIMO_TEST_CHECK_START_DELAY_MS");
    return v ? std::atoi(v) : 0;
}

bool hangHookSet() {
    // Test hook: the worker hangs after it took the song, as on a file that blocks the decoder.
    const char* v = std::getenv("KALIMO_TEST_CHECK_HANG");
    return v && std::string(v) == "1";
}

}  // namespace

std::filesystem::path checkFileFor(const std::filesystem::path& programDir, int checkNumber) {
    return programDir / (checkNumber == kPlaylistCheck ? kCheckFile2 : kCheckFile1);
}

std::string musicCheckArgument(const std::string& songPath, int checkNumber) {
    std::string path = songPath;
    for (char& c : path)
        if (c == ',') c = '*';
    return ",-MusicCheck," + path + "," + std::to_string(checkNumber);
}

bool checkSongPlayable(const std::filesystem::path& song, const SongCheckRequest& request) {
    if (!isRegularFile(song) || !request.process) return false;
    auto exchange = checkFileFor(request.programDir, request.checkNumber);
    removeQuietly(exchange);
    ConfigStore store(exchange);
    store.writeString(kCheckSection, kCheckKey, "0");

    const auto pid = request.process->startSelf(musicCheckArgument(song.string(), request.checkNumber));
    if (!pid) return false;

    auto start = Clock::now();
    bool begun = false, answered = false, playable = false;
    // After "1" the check process bounds the song itself and answers "3"; this side waits a little
    // longer so that the answer, not a guess, decides.
    const auto answerLimit = request.limit + 1000ms;
    while (Clock::now() - start < (begun ? answerLimit : request.startLimit)) {
        int flag = store.readInt(kCheckSection, kCheckKey, 0);
        if (flag == 1) {
            if (!begun) start = Clock::now();
            begun = true;
        } else if (flag != 0) {
            removeQuietly(exchange);
            answered = true;
            playable = flag == 2;
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    // The process ends by itself right after it answers, or after its own time-out; one still there
    // long after that (a decoder stuck beyond its own time-out) is ended.
    request.process->endAfter(*pid, int((answered ? 5000ms : answerLimit + 5000ms).count()));
    return playable;
}

struct CMusicCheckThread::Shared {
    AudioFactory audio;
    std::atomic<int> state{Waiting};
    std::atomic<std::uint32_t> startTick{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::mutex mutex;
    std::string path;  // any length the platform allows

    void run() {
        std::unique_ptr<AudioService> device = audio ? audio() : nullptr;
        while (!stop) {
            if (state == Requested) {
                startTick = musicTickMs();
                state = Running;
                std::string song;
                {
                    std::lock_guard lock(mutex);
                    song = path;
                }
                if (hangHookSet())
                    while (!stop) std::this_thread::sleep_for(2ms);
                // Success only when playback really started: a file the service cannot open is not
                // playable, even though the service reports nothing.
                bool started = device && device->open(song);
                std::uint32_t length = started ? device->lengthMs() : 0;
                started = started && length > 0 && device->play(std::min<std::uint32_t>(100, length), length);
                state = started ? Started : Failed;
            }
            std::this_thread::sleep_for(2ms);
        }
        if (device) device->close();
        finished = true;
    }
};

CMusicCheckThread::CMusicCheckThread(AudioFactory audio) : shared_(std::make_shared<Shared>()) {
    shared_->audio = std::move(audio);
}

CMusicCheckThread::~CMusicCheckThread() {
    if (!thread_.joinable()) return;
    shared_->stop = true;
    // A worker stuck in the decoder is left behind; the process is about to end anyway.
    for (int i = 0; i < 100 && !shared_->finished; ++i) std::this_thread::sleep_for(5ms);
    if (shared_->finished)
        thread_.join();
    else
        thread_.detach();
}

bool CMusicCheckThread::start() {
    try {
        thread_ = std::thread([s = shared_] { s->run(); });
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void CMusicCheckThread::request(const std::string& path) {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->path = path;
    }
    shared_->state = Requested;
}

int CMusicCheckThread::state() const { return shared_->state; }
std::uint32_t CMusicCheckThread::startTick() const { return shared_->startTick; }

CheckWindow::CheckWindow(CMusicCheckThread& worker, std::filesystem::path programDir, std::string mp3Path,
                         int checkNumber)
    : worker_(worker), programDir_(std::move(programDir)), mp3Path_(std::move(mp3Path)), checkNumber_(checkNumber) {}

int CheckWindow::exec() {
    // The requester times out on its own when there is nothing to check.
    if (!isRegularFile(mp3Path_)) return 0;
    if (int delay = startDelayHookMs(); delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    ConfigStore exchange(checkFileFor(programDir_, checkNumber_));
    // The requester counts the song's time from here, not from when it started this process.
    exchange.writeString(kCheckSection, kCheckKey, "1");
    const std::uint32_t start = musicTickMs();
    worker_.request(mp3Path_);
    for (;;) {
        std::this_thread::sleep_for(10ms);
        int state = worker_.state();
        if (state == CMusicCheckThread::Started) {
            exchange.writeString(kCheckSection, kCheckKey, "2");
            return 0;
        }
        if (state == CMusicCheckThread::Failed || std::uint32_t(musicTickMs() - start) > 3000) {
            exchange.writeString(kCheckSection, kCheckKey, "3");
            return 0;
        }
    }
}

int runMusicCheckRole(const std::filesystem::path& programDir, const std::string& mp3Path, int checkNumber,
                      AudioFactory audio) {
    CMusicCheckThread worker(std::move(audio));
    if (!worker.start()) return 0;
    return CheckWindow(worker, programDir, mp3Path, checkNumber).exec();
}

}  // namespace kalimo
