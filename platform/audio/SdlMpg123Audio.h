#pragma once
// The audio service on Linux: libmpg123 decodes, SDL2 plays (audio subsystem only), and the volume
// scales the decoded samples. Lengths come from a full scan of the file, so they are exact even for
// files whose header says nothing or lies.

#include "saver/AudioService.h"

#include <memory>

namespace kalimo::platform {

class SdlMpg123Audio final : public AudioService {
public:
    SdlMpg123Audio();
    ~SdlMpg123Audio() override;
    SdlMpg123Audio(const SdlMpg123Audio&) = delete;
    SdlMpg123Audio& operator=(const SdlMpg123Audio&) = delete;

    bool open(const std::filesystem::path& file) override;
    bool isOpen() const override;
    std::uint32_t lengthMs() override;
    std::uint32_t positionMs() override;
    bool play(std::uint32_t fromMs, std::uint32_t toMs) override;
    bool pause() override;
    void close() override;
    bool setVolume(int volume) override;
    std::uint32_t measureLengthMs(const std::filesystem::path& file) override;
    std::string lastError() const override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Factory for the music worker and the probes.
std::unique_ptr<AudioService> makeSystemAudio();

}  // namespace kalimo::platform
