#pragma once
// A song decoded to 16-bit samples with libmpg123, for writing it into a video file.

#include "tools/VideoExport.h"

#include <memory>

struct mpg123_handle_struct;

namespace kalimo::platform {

class Mpg123SongSource final : public SongSource {
public:
    // nullptr (with a reason) when the file holds no playable MPEG audio.
    static std::unique_ptr<Mpg123SongSource> open(const std::filesystem::path& file, std::string& error);
    ~Mpg123SongSource() override;

    int rate() const override { return rate_; }
    int channels() const override { return channels_; }
    int read(std::int16_t* out, int frames) override;
    bool rewind() override;

private:
    Mpg123SongSource() = default;
    ::mpg123_handle_struct* handle_ = nullptr;
    int rate_ = 0;
    int channels_ = 0;
    int fd_ = -1;  // the song's file; libmpg123 reads it but leaves closing it to us
};

}  // namespace kalimo::platform
