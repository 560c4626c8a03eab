#include "platform/video/FfmpegVideoWriter.h"

#include "platform/OutputFile.h"
#include "platform/video/Rgb565ToYuv.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace kalimo::platform {
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Frames converted and waiting for the encoder: enough to keep it busy while the next frame is
// drawn, few enough that memory stays small (each is one picture of the output size).
constexpr int kQueuedFrames = 3;

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

struct FfmpegVideoWriter::Impl {
    fs::path target, temporary;
    VideoFormat format;
    AVFormatContext* out = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* sound = nullptr;
    AVFrame* unscaled = nullptr;   // a frame at its own size, before scaling
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    int scalerW = 0, scalerH = 0;
    std::int64_t nextVideoPts = 0;
    std::int64_t nextAudioPts = 0;
    bool headerWritten = false;

    // The encoder's thread takes converted frames and the song's samples in order; the caller
    // converts the next frame meanwhile. Only that thread touches the codecs and the file until
    // it has ended.
    struct Job {
        AVFrame* picture = nullptr;         // a frame of `pictures`, or
        std::vector<std::int16_t> samples;  // interleaved song samples, or
        bool end = false;                   // no more
    };
    std::vector<AVFrame*> pictures;   // kQueuedFrames frames, owned here
    std::vector<AVFrame*> spare;      // those the caller may fill
    std::deque<Job> jobs;
    std::mutex mutex;
    std::condition_variable wake;     // for both sides: a job came, a frame came free, a failure
    bool failed = false;
    bool stopping = false;
    std::string failure;
    std::thread encoder;
    VideoWriterStats stats;

    ~Impl() { close(); }

    void stopEncoder() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (encoder.joinable()) encoder.join();
    }

    void close() {
        stopEncoder();
        if (out && out->pb) avio_closep(&out->pb);
        avformat_free_context(out);
        out = nullptr;
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        for (AVFrame*& f : pictures) av_frame_free(&f);
        pictures.clear();
        spare.clear();
        jobs.clear();
        av_frame_free(&unscaled);
        av_frame_free(&sound);
        av_packet_free(&packet);
        sws_freeContext(scaler);
        scaler = nullptr;
        swr_free(&resampler);
        if (fifo) av_audio_fifo_free(fifo);
        fifo = nullptr;
    }

    void encoderLoop() {
        const int channels = std::max(format.audioChannels, 1);
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !jobs.empty(); });
                if (stopping || jobs.front().end) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            const auto t0 = Clock::now();
            std::string error;
            const bool ok = job.picture ? encode(video, videoStream, job.picture, error)
                                        : queueSamples(job.samples.data(), int(job.samples.size()) / channels, error);
            {
                std::lock_guard lock(mutex);
                stats.encodeSeconds += secondsSince(t0);
                if (job.picture) spare.push_back(job.picture);
                if (!ok && !failed) {
                    failed = true;
                    failure = error;
                }
            }
            wake.notify_all();
            if (!ok) return;
        }
    }

    bool push(Job job, std::string& error) {
        {
            std::lock_guard lock(mutex);
            if (failed) {
                error = failure;
                return false;
            }
            jobs.push_back(std::move(job));
        }
        wake.notify_all();
        return true;
    }

    // A frame the caller may fill; nullptr (with the reason) when the encoder has failed.
    AVFrame* takeSparePicture(std::string& error) {
        const auto t0 = Clock::now();
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return failed || !spare.empty(); });
        stats.waitSeconds += secondsSince(t0);
        if (failed) {
            error = failure;
            return nullptr;
        }
        AVFrame* f = spare.back();
        spare.pop_back();
        return f;
    }

    // Ends the encoder's thread after the jobs before; false with its failure, if any.
    bool drainEncoder(std::string& error) {
        if (encoder.joinable()) {
            push(Job{nullptr, {}, true}, error);
            encoder.join();
        }
        std::lock_guard lock(mutex);
        if (failed) {
            error = failure;
            return false;
        }
        return true;
    }

    // Sends one frame (or the end, with nullptr) and writes every packet that comes out.
    bool encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string& error) {
        int rc = avcodec_send_frame(codec, frame);
        if (rc < 0) {
            error = "encoding failed: " + avError(rc);
            return false;
        }
        while ((rc = avcodec_receive_packet(codec, packet)) >= 0) {
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            rc = av_interleaved_write_frame(out, packet);
            if (rc < 0) {
                error = "cannot write " + target.string() + ": " + avError(rc);
                return false;
            }
        }
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) {
            error = "encoding failed: " + avError(rc);
            return false;
        }
        return true;
    }

    bool openVideo(std::string& error) {
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
        if (!codec) {
            error = "no H.264 encoder in this FFmpeg";
            return false;
        }
        video = avcodec_alloc_context3(codec);
        video->width = format.width;
        video->height = format.height;
        video->time_base = AVRational{1, format.fps};
        video->framerate = AVRational{format.fps, 1};
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        video->gop_size = format.fps * 2;
        // One encoding thread per core, each frame cut into slices for them (x264's default of
        // frame threads, half as many again as cores, holds a frame per thread: about 25 MB more
        // at 1366×768 for no speed here, where our own thread already overlaps the drawing).
        // "veryfast" keeps the file small at the default crf (faster presets double its size); a
        // shorter look-ahead than the preset's holds fewer frames without costing size.
        video->thread_count = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
        av_opt_set(video->priv_data, "preset", "veryfast", 0);
        av_opt_set_int(video->priv_data, "crf", format.crf, 0);
        av_opt_set_int(video->priv_data, "rc-lookahead", 5, 0);
        av_opt_set(video->priv_data, "x264-params", "sliced-threads=1", 0);
        if (out->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int rc = avcodec_open2(video, codec, nullptr);
        if (rc < 0) {
            error = "cannot start the H.264 encoder: " + avError(rc);
            return false;
        }
        videoStream = avformat_new_stream(out, nullptr);
        videoStream->time_base = video->time_base;
        avcodec_parameters_from_context(videoStream->codecpar, video);
        for (int i = 0; i < kQueuedFrames; ++i) {
            AVFrame* picture = av_frame_alloc();
            if (!picture) {
                error = "out of memory";
                return false;
            }
            pictures.push_back(picture);
            picture->format = video->pix_fmt;
            picture->width = video->width;
            picture->height = video->height;
            if ((rc = av_frame_get_buffer(picture, 0)) < 0) {
                error = "out of memory: " + avError(rc);
                return false;
            }
            spare.push_back(picture);
        }
        return true;
    }

    bool openAudio(std::string& error) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec) {
            error = "no AAC encoder in this FFmpeg";
            return false;
        }
        audio = avcodec_alloc_context3(codec);
        audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audio->bit_rate = 160000;
        // The song's own rate when AAC has it (it has every common one), else 48 kHz.
        audio->sample_rate = 48000;
        for (int r : {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000})
            if (r == format.audioRate) audio->sample_rate = r;
        av_channel_layout_default(&audio->ch_layout, 2);
        audio->time_base = AVRational{1, audio->sample_rate};
        if (out->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int rc = avcodec_open2(audio, codec, nullptr);
        if (rc < 0) {
            error = "cannot start the AAC encoder: " + avError(rc);
            return false;
        }
        audioStream = avformat_new_stream(out, nullptr);
        audioStream->time_base = audio->time_base;
        avcodec_parameters_from_context(audioStream->codecpar, audio);

        AVChannelLayout inLayout;
        av_channel_layout_default(&inLayout, std::clamp(format.audioChannels, 1, 8));
        rc = swr_alloc_set_opts2(&resampler, &audio->ch_layout, audio->sample_fmt, audio->sample_rate, &inLayout,
                                 AV_SAMPLE_FMT_S16, format.audioRate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        if (rc < 0 || swr_init(resampler) < 0) {
            error = "cannot convert the song's samples";
            return false;
        }
        fifo = av_audio_fifo_alloc(audio->sample_fmt, audio->ch_layout.nb_channels, audio->frame_size * 4);
        sound = av_frame_alloc();
        sound->format = audio->sample_fmt;
        sound->sample_rate = audio->sample_rate;
        av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
        sound->nb_samples = audio->frame_size;
        if (!fifo || av_frame_get_buffer(sound, 0) < 0) {
            error = "out of memory";
            return false;
        }
        return true;
    }

    // Encodes whole AAC frames from the queue (and the rest, padded by the encoder, at the end).
    bool drainAudio(bool flush, std::string& error) {
        while (av_audio_fifo_size(fifo) >= audio->frame_size || (flush && av_audio_fifo_size(fifo) > 0)) {
            const int n = std::min(av_audio_fifo_size(fifo), audio->frame_size);
            if (av_frame_make_writable(sound) < 0) return false;
            sound->nb_samples = n;
            av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->data), n);
            sound->pts = nextAudioPts;
            nextAudioPts += n;
            if (!encode(audio, audioStream, sound, error)) return false;
        }
        return true;
    }

    // Resamples interleaved song samples into the AAC queue and encodes what fills whole frames.
    bool queueSamples(const std::int16_t* samples, int frames, std::string& error) {
        if (frames <= 0) return true;
        const int outMax = swr_get_out_samples(resampler, frames);
        std::uint8_t** converted = nullptr;
        if (av_samples_alloc_array_and_samples(&converted, nullptr, audio->ch_layout.nb_channels, std::max(outMax, 1),
                                               audio->sample_fmt, 0) < 0) {
            error = "out of memory";
            return false;
        }
        const std::uint8_t* in[1] = {reinterpret_cast<const std::uint8_t*>(samples)};
        const int got = swr_convert(resampler, converted, outMax, in, frames);
        const bool ok = got >= 0 && av_audio_fifo_write(fifo, reinterpret_cast<void**>(converted), got) == got;
        av_freep(&converted[0]);
        av_freep(&converted);
        if (!ok) {
            error = "cannot convert the song's samples";
            return false;
        }
        return drainAudio(false, error);
    }

    // Letterbox: the frame fitted into the output with its proportions, centred on black. The
    // colours are converted at the frame's own size straight into the encoder's picture; only a
    // frame of another size goes through libswscale (Lanczos, YUV to YUV, which it does fast).
    bool convertInto(AVFrame* picture, const std::uint16_t* pixels, int w, int h, std::ptrdiff_t pitch,
                     std::string& error) {
        if (av_frame_make_writable(picture) < 0) {
            error = "out of memory";
            return false;
        }
        if (w == format.width && h == format.height) {
            rgb565ToYuv420(pixels, w, h, pitch, picture->data[0], picture->linesize[0], picture->data[1],
                           picture->linesize[1], picture->data[2], picture->linesize[2]);
            return true;
        }
        int dw = format.width, dh = format.height;
        if (std::int64_t(w) * format.height > std::int64_t(h) * format.width)
            dh = int(std::int64_t(h) * format.width / w);
        else
            dw = int(std::int64_t(w) * format.height / h);
        dw = std::max(2, dw & ~1);
        dh = std::max(2, dh & ~1);
        const int x = ((format.width - dw) / 2) & ~1;
        const int y = ((format.height - dh) / 2) & ~1;
        if (!scaler || scalerW != w || scalerH != h) {
            sws_freeContext(scaler);
            av_frame_free(&unscaled);
            scaler = sws_getContext(w, h, AV_PIX_FMT_YUV420P, dw, dh, AV_PIX_FMT_YUV420P, SWS_LANCZOS, nullptr, nullptr,
                                    nullptr);
            scalerW = w;
            scalerH = h;
            unscaled = av_frame_alloc();
            if (unscaled) {
                unscaled->format = AV_PIX_FMT_YUV420P;
                unscaled->width = w;
                unscaled->height = h;
            }
            if (!scaler || !unscaled || av_frame_get_buffer(unscaled, 0) < 0) {
                error = "cannot scale " + std::to_string(w) + "x" + std::to_string(h) + " frames";
                return false;
            }
        }
        rgb565ToYuv420(pixels, w, h, pitch, unscaled->data[0], unscaled->linesize[0], unscaled->data[1],
                       unscaled->linesize[1], unscaled->data[2], unscaled->linesize[2]);
        if (dw != format.width || dh != format.height) {
            // Black bars: limited-range black.
            for (int row = 0; row < format.height; ++row) std::fill_n(picture->data[0] + row * picture->linesize[0], format.width, 16);
            for (int p = 1; p <= 2; ++p)
                for (int row = 0; row < format.height / 2; ++row)
                    std::fill_n(picture->data[p] + row * picture->linesize[p], format.width / 2, 128);
        }
        std::uint8_t* dst[4] = {picture->data[0] + y * picture->linesize[0] + x,
                                picture->data[1] + (y / 2) * picture->linesize[1] + x / 2,
                                picture->data[2] + (y / 2) * picture->linesize[2] + x / 2, nullptr};
        sws_scale(scaler, unscaled->data, unscaled->linesize, 0, h, dst, picture->linesize);
        return true;
    }
};

FfmpegVideoWriter::FfmpegVideoWriter() : impl_(std::make_unique<Impl>()) {}
FfmpegVideoWriter::~FfmpegVideoWriter() { abort(); }

bool FfmpegVideoWriter::open(const fs::path& target, const VideoFormat& format, std::string& error) {
    abort();
    // The encoders' chatter (x264's settings line) is noise in a terminal; errors still show.
    av_log_set_level(AV_LOG_ERROR);
    impl_ = std::make_unique<Impl>();
    Impl& d = *impl_;
    if (format.width < 16 || format.height < 16 || format.width > 7680 || format.height > 4320 || format.width % 2 ||
        format.height % 2 || format.fps < 1 || format.fps > 120) {
        error = "unsupported video size or frame rate";
        return false;
    }
    // A link to a regular file is written through; a folder or device under the name is refused.
    const auto resolved = outputTarget(target, &error);
    if (!resolved) return false;
    d.format = format;
    d.target = *resolved;
    // An export killed mid-way leaves its part file; the next export of the same target clears it.
    const std::string partPrefix = "." + d.target.filename().string() + ".part-";
    removeDeadTemporaries(d.target.parent_path(), partPrefix);
    d.temporary = d.target.parent_path() / (partPrefix + std::to_string(::getpid()));
    int rc = avformat_alloc_output_context2(&d.out, nullptr, "mp4", d.temporary.c_str());
    if (rc < 0 || !d.out) {
        error = "cannot make an MP4 file: " + avError(rc);
        return false;
    }
    d.packet = av_packet_alloc();
    if (!d.openVideo(error) || (format.audio && !d.openAudio(error))) {
        d.close();
        return false;
    }
    rc = avio_open(&d.out->pb, d.temporary.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        error = "cannot write " + target.string() + ": " + avError(rc);
        d.close();
        return false;
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    rc = avformat_write_header(d.out, &options);
    av_dict_free(&options);
    if (rc < 0) {
        error = "cannot write " + target.string() + ": " + avError(rc);
        abort();
        return false;
    }
    d.headerWritten = true;
    d.encoder = std::thread([&d] { d.encoderLoop(); });
    return true;
}

bool FfmpegVideoWriter::addFrame(const std::uint16_t* pixels, int width, int height, std::ptrdiff_t pitchBytes,
                                 std::string& error) {
    Impl& d = *impl_;
    if (!d.headerWritten || !d.encoder.joinable()) {
        error = "the video file is not open";
        return false;
    }
    if (!pixels || width < 2 || height < 2 || pitchBytes < std::ptrdiff_t(width) * 2) {
        error = "bad frame";
        return false;
    }
    AVFrame* picture = d.takeSparePicture(error);
    if (!picture) return false;
    const auto t0 = Clock::now();
    const bool converted = d.convertInto(picture, pixels, width, height, pitchBytes, error);
    picture->pts = d.nextVideoPts++;
    {
        std::lock_guard lock(d.mutex);
        d.stats.convertSeconds += secondsSince(t0);
        if (!converted) {
            d.spare.push_back(picture);
            return false;
        }
    }
    return d.push(Impl::Job{picture, {}, false}, error);
}

bool FfmpegVideoWriter::addAudio(const std::int16_t* samples, int frames, std::string& error) {
    Impl& d = *impl_;
    if (!d.audio || !d.encoder.joinable()) {
        error = "the video file has no sound track";
        return false;
    }
    if (frames <= 0) return true;
    const std::size_t count = std::size_t(frames) * std::size_t(std::max(d.format.audioChannels, 1));
    return d.push(Impl::Job{nullptr, std::vector<std::int16_t>(samples, samples + count), false}, error);
}

bool FfmpegVideoWriter::finish(std::string& error) {
    Impl& d = *impl_;
    if (!d.headerWritten) {
        error = "the video file is not open";
        return false;
    }
    if (!d.drainEncoder(error)) return false;
    const auto t0 = Clock::now();
    if (d.audio) {
        // What the resampler still holds, then the partial last frame.
        std::uint8_t** converted = nullptr;
        const int outMax = std::max(swr_get_out_samples(d.resampler, 0), 1);
        if (av_samples_alloc_array_and_samples(&converted, nullptr, d.audio->ch_layout.nb_channels, outMax,
                                               d.audio->sample_fmt, 0) >= 0) {
            const int got = swr_convert(d.resampler, converted, outMax, nullptr, 0);
            if (got > 0) av_audio_fifo_write(d.fifo, reinterpret_cast<void**>(converted), got);
            av_freep(&converted[0]);
            av_freep(&converted);
        }
        if (!d.drainAudio(true, error) || !d.encode(d.audio, d.audioStream, nullptr, error)) return false;
    }
    if (!d.encode(d.video, d.videoStream, nullptr, error)) return false;
    {
        std::lock_guard lock(d.mutex);
        d.stats.encodeSeconds += secondsSince(t0);
    }
    int rc = av_write_trailer(d.out);
    if (rc < 0) {
        error = "cannot write " + d.target.string() + ": " + avError(rc);
        return false;
    }
    rc = avio_closep(&d.out->pb);
    if (rc < 0) {
        error = "cannot write " + d.target.string() + ": " + avError(rc);
        return false;
    }
    d.headerWritten = false;
    std::error_code ec;
    fs::rename(d.temporary, d.target, ec);
    if (ec) {
        error = "cannot write " + d.target.string() + ": " + ec.message();
        abort();  // the finished video goes with its temporary; the old target stays
        return false;
    }
    d.temporary.clear();
    d.close();
    return true;
}

void FfmpegVideoWriter::abort() {
    if (!impl_) return;
    impl_->close();
    if (!impl_->temporary.empty()) {
        std::error_code ec;
        fs::remove(impl_->temporary, ec);
        impl_->temporary.clear();
    }
    impl_->headerWritten = false;
}

VideoWriterStats FfmpegVideoWriter::stats() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->stats;
}

}  // namespace kalimo::platform
