#include "platform/audio/SdlMpg123Audio.h"

#include "platform/RegularFile.h"

#include <unistd.h>

#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace kalimo::platform {
namespace {

// SDL's init and device calls are not thread-safe; several device slots (music worker, probe,
// check process) may open and close at the same time.
std::mutex& sdlMutex() {
    static std::mutex m;
    return m;
}

void initDecoderLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

// Open device slots; SDL is started for the first and shut down entirely after the last, so the
// backend is released when nothing plays, its choice (SDL_AUDIODRIVER) is read afresh, and
// nothing of SDL is left behind at exit. Guarded by sdlMutex().
int openSlots = 0;

bool initAudioSubsystem(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("audio init: ") + SDL_GetError();
        if (openSlots == 0) SDL_Quit();
        return false;
    }
    ++openSlots;
    return true;
}

void quitAudioSubsystem() {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (--openSlots == 0) SDL_Quit();
}

struct Decoder {
    mpg123_handle* mh = nullptr;
    int fd = -1;  // ours: mpg123 never closes a descriptor it was given
    long rate = 0;
    int channels = 0;
    std::int64_t lengthSamples = 0;

    ~Decoder() { reset(); }
    void reset() {
        if (mh) {
            mpg123_close(mh);
            mpg123_delete(mh);
        }
        mh = nullptr;
        if (fd >= 0) ::close(fd);
        fd = -1;
        rate = 0;
        channels = 0;
        lengthSamples = 0;
    }

    bool open(const std::filesystem::path& file, std::string& error) {
        reset();
        int err = MPG123_OK;
        mh = mpg123_new(nullptr, &err);
        if (!mh) {
            error = std::string("decoder: ") + mpg123_plain_strerror(err);
            return false;
        }
        mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
        // Only 16-bit output, at the file's own rate and channel count.
        mpg123_format_none(mh);
        const long* rates = nullptr;
        std::size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (std::size_t i = 0; i < rateCount; ++i)
            mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        int encoding = 0;
        // Through the one checked open: a FIFO or device named like a song must not block the
        // music thread.
        FileReadStatus status;
        fd = openRegularFile(file, nullptr, &status);
        if (fd < 0) {
            error = file.string() + ": " + status.reason();
            reset();
            return false;
        }
        if (mpg123_open_fd(mh, fd) != MPG123_OK || mpg123_scan(mh) != MPG123_OK ||
            mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK) {
            error = std::string("decoder: ") + mpg123_strerror(mh);
            reset();
            return false;
        }
        off_t length = mpg123_length(mh);
        if (rate <= 0 || (channels != 1 && channels != 2) || encoding != MPG123_ENC_SIGNED_16 ||
            length <= 0) {
            error = "decoder: no playable MPEG audio in the file";
            reset();
            return false;
        }
        lengthSamples = length;
        return true;
    }

    std::uint32_t toMs(std::int64_t samples) const {
        if (rate <= 0 || samples <= 0) return 0;
        return std::uint32_t(std::min<std::int64_t>(samples * 1000 / rate, UINT32_MAX));
    }
    // Rounded up, so that a position given in milliseconds reads back unchanged.
    std::int64_t toSamples(std::uint32_t ms) const {
        return std::min<std::int64_t>((std::int64_t(ms) * rate + 999) / 1000, lengthSamples);
    }
};

}  // namespace

struct SdlMpg123Audio::Impl {
    Decoder decoder;
    SDL_AudioDeviceID device = 0;
    // Written by the control side under the device lock, read by the audio callback.
    std::int64_t endSample = 0;
    bool playing = false;
    // Sample frames handed to the output so far; read without the lock for the position.
    std::atomic<std::int64_t> cursor{0};
    std::atomic<int> volume{1000};
    std::string error;

    static void callback(void* user, Uint8* stream, int len) {
        auto* self = static_cast<Impl*>(user);
        self->fill(stream, std::size_t(len));
    }

    void fill(Uint8* stream, std::size_t len) {
        const std::size_t frameBytes = std::size_t(decoder.channels) * 2;
        std::size_t filled = 0;
        std::int64_t pos = cursor.load(std::memory_order_relaxed);
        int emptyReads = 0;
        while (playing && filled + frameBytes <= len) {
            std::int64_t framesLeft = endSample - pos;
            if (framesLeft <= 0) {
                playing = false;
                break;
            }
            std::size_t want = std::min<std::size_t>((len - filled) / frameBytes, std::size_t(framesLeft)) * frameBytes;
            std::size_t done = 0;
            int rc = mpg123_read(decoder.mh, stream + filled, want, &done);
            done -= done % frameBytes;
            if (done == 0) {
                // End of data before the scanned length (damaged tail) or a decoding error: the
                // song counts as played to its end so that the player moves on. A format change
                // announces itself once; more empty reads than that mean the stream is stuck.
                if (rc != MPG123_NEW_FORMAT || ++emptyReads > 2) {
                    pos = endSample;
                    playing = false;
                }
                continue;
            }
            scale(reinterpret_cast<std::int16_t*>(stream + filled), done / 2);
            filled += done;
            pos += std::int64_t(done / frameBytes);
        }
        cursor.store(pos, std::memory_order_relaxed);
        if (filled < len) std::memset(stream + filled, 0, len - filled);
    }

    void scale(std::int16_t* samples, std::size_t count) const {
        int v = volume.load(std::memory_order_relaxed);
        if (v >= 1000) return;
        for (std::size_t i = 0; i < count; ++i) samples[i] = std::int16_t(samples[i] * v / 1000);
    }

    void closeDevice() {
        if (device) {
            std::lock_guard lock(sdlMutex());
            SDL_CloseAudioDevice(device);  // waits for a running callback to return
            quitAudioSubsystem();
        }
        device = 0;
        playing = false;
        endSample = 0;
        cursor.store(0);
        decoder.reset();
    }
};

SdlMpg123Audio::SdlMpg123Audio() : impl_(std::make_unique<Impl>()) {}
SdlMpg123Audio::~SdlMpg123Audio() { impl_->closeDevice(); }

bool SdlMpg123Audio::open(const std::filesystem::path& file) {
    Impl& s = *impl_;
    s.closeDevice();
    initDecoderLibrary();
    if (!s.decoder.open(file, s.error)) return false;
    SDL_AudioSpec want{};
    want.freq = int(s.decoder.rate);
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(s.decoder.channels);
    want.samples = 1024;  // about 23 ms at 44.1 kHz: position and pause follow the song closely
    want.callback = &Impl::callback;
    want.userdata = &s;
    SDL_AudioSpec have{};
    {
        std::lock_guard lock(sdlMutex());
        if (initAudioSubsystem(s.error)) {
            s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (!s.device) {
                s.error = std::string("audio device: ") + SDL_GetError();
                quitAudioSubsystem();
            }
        }
    }
    if (!s.device) {
        s.decoder.reset();
        return false;
    }
    return true;
}

bool SdlMpg123Audio::isOpen() const { return impl_->device != 0; }

std::uint32_t SdlMpg123Audio::lengthMs() {
    return impl_->device ? impl_->decoder.toMs(impl_->decoder.lengthSamples) : 0;
}

std::uint32_t SdlMpg123Audio::positionMs() {
    return impl_->device ? impl_->decoder.toMs(impl_->cursor.load()) : 0;
}

bool SdlMpg123Audio::play(std::uint32_t fromMs, std::uint32_t toMs) {
    Impl& s = *impl_;
    if (!s.device) {
        s.error = "play: no song open";
        return false;
    }
    std::int64_t from = s.decoder.toSamples(fromMs);
    std::int64_t to = s.decoder.toSamples(toMs);
    SDL_LockAudioDevice(s.device);
    bool ok = true;
    if (from < to) {
        off_t at = mpg123_seek(s.decoder.mh, off_t(from), SEEK_SET);
        ok = at >= 0;
        if (ok) from = at;
    }
    if (ok) {
        s.cursor.store(from);
        s.endSample = to;
        s.playing = from < to;
    } else {
        // The song counts as over, as a song that cannot be opened does, so the player moves on.
        s.error = std::string("seek: ") + mpg123_strerror(s.decoder.mh);
        s.cursor.store(to);
        s.playing = false;
    }
    SDL_UnlockAudioDevice(s.device);
    if (ok) SDL_PauseAudioDevice(s.device, 0);
    return ok;
}

bool SdlMpg123Audio::pause() {
    if (!impl_->device) return false;
    SDL_PauseAudioDevice(impl_->device, 1);
    return true;
}

void SdlMpg123Audio::close() { impl_->closeDevice(); }

bool SdlMpg123Audio::setVolume(int volume) {
    impl_->volume.store(std::clamp(volume, 0, 1000));
    return impl_->device != 0;
}

std::uint32_t SdlMpg123Audio::measureLengthMs(const std::filesystem::path& file) {
    std::string error;
    initDecoderLibrary();
    Decoder d;
    if (!d.open(file, error)) {
        impl_->error = error;
        return 0;
    }
    return d.toMs(d.lengthSamples);
}

std::string SdlMpg123Audio::lastError() const { return impl_->error; }

std::unique_ptr<AudioService> makeSystemAudio() { return std::make_unique<SdlMpg123Audio>(); }

}  // namespace kalimo::platform
