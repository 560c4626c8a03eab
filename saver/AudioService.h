#pragma once
// The audio service behind the music player: one object is one device slot that holds at most one
// open song. Lengths and positions are in milliseconds; every failure is silent to the caller (a
// length or position of 0, a false return) and leaves a short text in lastError().

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace kalimo {

class AudioService {
public:
    virtual ~AudioService() = default;

    // Opens the song and an output device for it, closing any song open before. False (and nothing
    // open) when the file cannot be decoded or no output device can be opened.
    virtual bool open(const std::filesystem::path& file) = 0;
    virtual bool isOpen() const = 0;
    // Exact length of the open song; 0 when none is open.
    virtual std::uint32_t lengthMs() = 0;
    // Current play position; 0 when none is open.
    virtual std::uint32_t positionMs() = 0;
    // Plays [fromMs, toMs) in the background and returns at once. The position stops at toMs.
    virtual bool play(std::uint32_t fromMs, std::uint32_t toMs) = 0;
    // Holds playback; the position stays where it is.
    virtual bool pause() = 0;
    // Releases the song and the device; harmless when nothing is open.
    virtual void close() = 0;
    // 0 (silent) to 1000 (as decoded); applies to the open song and to songs opened later.
    virtual bool setVolume(int volume) = 0;
    // Length of a song file without opening an output device; 0 when it cannot be decoded.
    virtual std::uint32_t measureLengthMs(const std::filesystem::path& file) = 0;
    // Text of the last failure, for messages.
    virtual std::string lastError() const = 0;
};

// Makes a fresh device slot of the platform's audio service.
using AudioFactory = std::function<std::unique_ptr<AudioService>()>;

}  // namespace kalimo
