#pragma once
// Video files through FFmpeg's libraries: H.264 (libx264, yuv420p so every player shows it) and
// AAC in MP4 with the index at the front (+faststart), frames scaled with libswscale and the song
// resampled with libswresample.

#include "tools/VideoExport.h"

#include <memory>

namespace kalimo::platform {

class FfmpegVideoWriter final : public VideoWriter {
public:
    FfmpegVideoWriter();
    ~FfmpegVideoWriter() override;

    bool open(const std::filesystem::path& target, const VideoFormat& format, std::string& error) override;
    bool addFrame(const std::uint16_t* pixels, int width, int height, std::ptrdiff_t pitchBytes,
                  std::string& error) override;
    bool addAudio(const std::int16_t* samples, int frames, std::string& error) override;
    bool finish(std::string& error) override;
    void abort() override;
    VideoWriterStats stats() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kalimo::platform
