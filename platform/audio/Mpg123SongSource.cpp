#include "platform/audio/Mpg123SongSource.h"

#include "platform/RegularFile.h"

#include <mpg123.h>
#include <unistd.h>

#include <mutex>

namespace kalimo::platform {

std::unique_ptr<Mpg123SongSource> Mpg123SongSource::open(const std::filesystem::path& file, std::string& error) {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    std::unique_ptr<Mpg123SongSource> song(new Mpg123SongSource);
    int err = MPG123_OK;
    song->handle_ = mpg123_new(nullptr, &err);
    if (!song->handle_) {
        error = std::string("decoder: ") + mpg123_plain_strerror(err);
        return nullptr;
    }
    mpg123_param(song->handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    mpg123_format_none(song->handle_);
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i)
        mpg123_format(song->handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    long rate = 0;
    int channels = 0, encoding = 0;
    // Through the one checked open: a FIFO named like a song would block for ever.
    FileReadStatus status;
    song->fd_ = openRegularFile(file, nullptr, &status);
    if (song->fd_ < 0) {
        error = file.string() + ": " + status.reason();
        return nullptr;
    }
    if (mpg123_open_fd(song->handle_, song->fd_) != MPG123_OK ||
        mpg123_getformat(song->handle_, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        (channels != 1 && channels != 2) || encoding != MPG123_ENC_SIGNED_16) {
        error = file.string() + ": no playable MPEG audio";
        return nullptr;
    }
    song->rate_ = int(rate);
    song->channels_ = channels;
    return song;
}

Mpg123SongSource::~Mpg123SongSource() {
    if (handle_) {
        mpg123_close(handle_);
        mpg123_delete(handle_);
    }
    if (fd_ >= 0) ::close(fd_);
}

int Mpg123SongSource::read(std::int16_t* out, int frames) {
    if (frames <= 0) return 0;
    const std::size_t want = std::size_t(frames) * std::size_t(channels_) * sizeof(std::int16_t);
    std::size_t done = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    while (done < want) {
        std::size_t got = 0;
        const int rc = mpg123_read(handle_, bytes + done, want - done, &got);
        done += got;
        if (rc == MPG123_DONE) break;
        if (rc == MPG123_NEW_FORMAT) continue;  // formats are fixed to 16 bits: same layout
        if (rc != MPG123_OK) return done ? int(done / (channels_ * sizeof(std::int16_t))) : -1;
        if (got == 0) break;
    }
    return int(done / (std::size_t(channels_) * sizeof(std::int16_t)));
}

bool Mpg123SongSource::rewind() { return mpg123_seek(handle_, 0, SEEK_SET) >= 0; }

}  // namespace kalimo::platform
