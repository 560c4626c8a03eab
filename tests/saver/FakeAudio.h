#pragma once
// An audio service that plays nothing: a song file holds its length in milliseconds as text
// ("bad" for a file the service cannot open), and the position follows a clock (the worker's fake
// one in tests that turn it by hand) while playing. Every call is logged with the number of the
// device slot that made it.

#include "core/Clock.h"
#include "saver/AudioService.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kalimo::test {

struct FakeAudioLog {
    std::mutex mutex;
    std::vector<std::string> calls;  // "#1 open a.mp3", "#1 play 100 300", ...
    std::atomic<bool> hangInOpen{false};
    std::atomic<int> slots{0};

    void add(int slot, const std::string& call) {
        std::lock_guard lock(mutex);
        calls.push_back("#" + std::to_string(slot) + " " + call);
    }
    std::vector<std::string> snapshot() {
        std::lock_guard lock(mutex);
        return calls;
    }
    // File names of the songs opened, in order.
    std::vector<std::string> opened() {
        std::vector<std::string> names;
        for (const auto& c : snapshot()) {
            auto at = c.find(" open ");
            if (at != std::string::npos) names.push_back(c.substr(at + 6));
        }
        return names;
    }
};

class FakeAudio final : public AudioService {
public:
    FakeAudio(std::shared_ptr<FakeAudioLog> log, const Clock& clock)
        : log_(std::move(log)), clock_(clock), slot_(++log_->slots) {}

    bool open(const std::filesystem::path& file) override {
        close();
        log_->add(slot_, "open " + file.filename().string());
        while (log_->hangInOpen) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        length_ = readLength(file);
        open_ = length_ > 0;
        position_ = 0;
        playing_ = false;
        return open_;
    }
    bool isOpen() const override { return open_; }
    std::uint32_t lengthMs() override { return open_ ? length_ : 0; }
    std::uint32_t positionMs() override {
        if (!open_) return 0;
        if (!playing_) return position_;
        const std::int64_t elapsed = clock_.nowMs() - sinceMs_;
        return std::min<std::uint32_t>(to_, std::uint32_t(from_ + elapsed));
    }
    bool play(std::uint32_t fromMs, std::uint32_t toMs) override {
        log_->add(slot_, "play " + std::to_string(fromMs) + " " + std::to_string(toMs));
        if (!open_) return false;
        from_ = std::min(fromMs, length_);
        to_ = std::max(from_, std::min(toMs, length_));
        sinceMs_ = clock_.nowMs();
        playing_ = true;
        return true;
    }
    bool pause() override {
        log_->add(slot_, "pause");
        if (!open_) return false;
        position_ = positionMs();
        playing_ = false;
        return true;
    }
    void close() override {
        if (open_) log_->add(slot_, "close");
        open_ = false;
        playing_ = false;
    }
    bool setVolume(int volume) override {
        log_->add(slot_, "volume " + std::to_string(volume));
        return open_;
    }
    std::uint32_t measureLengthMs(const std::filesystem::path& file) override { return readLength(file); }
    std::string lastError() const override { return open_ ? "" : "not open"; }

    static std::uint32_t readLength(const std::filesystem::path& file) {
        std::ifstream in(file);
        long ms = 0;
        if (!(in >> ms) || ms <= 0) return 0;
        return std::uint32_t(ms);
    }

private:
    std::shared_ptr<FakeAudioLog> log_;
    const Clock& clock_;
    int slot_;
    bool open_ = false, playing_ = false;
    std::uint32_t length_ = 0, position_ = 0, from_ = 0, to_ = 0;
    std::int64_t sinceMs_ = 0;
};

// `clock` must outlive the devices made; the real one when left out.
inline AudioFactory fakeAudioFactory(std::shared_ptr<FakeAudioLog> log, const Clock& clock = steadyClock()) {
    return [log, &clock]() -> std::unique_ptr<AudioService> { return std::make_unique<FakeAudio>(log, clock); };
}

}  // namespace kalimo::test
