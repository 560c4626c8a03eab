#include "platform/video/FfmpegVideoWriter.h"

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
#include <cstdio>
#include <system_error>

namespace kalimo::platform {
namespace fs = std::filesystem;

namespace {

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
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    int scalerW = 0, scalerH = 0;
    std::int64_t nextVideoPts = 0;
    std::int64_t nextAudioPts = 0;
    bool headerWritten = false;

    ~Impl() { close(); }

    void close() {
        if (out && headerWritten == false && out->pb) avio_closep(&out->pb);
        if (out && out->pb) avio_closep(&out->pb);
        avformat_free_context(out);
        out = nullptr;
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_frame_free(&picture);
        av_frame_free(&sound);
        av_packet_free(&packet);
        sws_freeContext(scaler);
        scaler = nullptr;
        swr_free(&resampler);
        if (fifo) av_audio_fifo_free(fifo);
        fifo = nullptr;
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
        video->thread_count = 0;  // as many as there are cores
        av_opt_set(video->priv_data, "preset", "veryfast", 0);
        av_opt_set_int(video->priv_data, "crf", format.crf, 0);
        if (out->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int rc = avcodec_open2(video, codec, nullptr);
        if (rc < 0) {
            error = "cannot start the H.264 encoder: " + avError(rc);
            return false;
        }
        videoStream = avformat_new_stream(out, nullptr);
        videoStream->time_base = video->time_base;
        avcodec_parameters_from_context(videoStream->codecpar, video);
        picture = av_frame_alloc();
        picture->format = video->pix_fmt;
        picture->width = video->width;
        picture->height = video->height;
        if ((rc = av_frame_get_buffer(picture, 0)) < 0) {
            error = "out of memory: " + avError(rc);
            return false;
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

    // Letterbox: the frame fitted into the output with its proportions, centred on black.
    bool scaleInto(const std::uint16_t* pixels, int w, int h, std::ptrdiff_t pitch, std::string& error) {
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
            // Lanczos when the size changes; at the same size it only converts the colours.
            scaler = sws_getContext(w, h, AV_PIX_FMT_RGB565LE, dw, dh, AV_PIX_FMT_YUV420P,
                                    (dw == w && dh == h) ? SWS_POINT : SWS_LANCZOS, nullptr, nullptr, nullptr);
            scalerW = w;
            scalerH = h;
            if (!scaler) {
                error = "cannot scale " + std::to_string(w) + "x" + std::to_string(h) + " frames";
                return false;
            }
        }
        if (av_frame_make_writable(picture) < 0) {
            error = "out of memory";
            return false;
        }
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
        const std::uint8_t* src[4] = {reinterpret_cast<const std::uint8_t*>(pixels), nullptr, nullptr, nullptr};
        const int srcStride[4] = {int(pitch), 0, 0, 0};
        sws_scale(scaler, src, srcStride, 0, h, dst, picture->linesize);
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
    d.format = format;
    d.target = target;
    d.temporary = target.parent_path() / ("." + target.filename().string() + ".part-" + std::to_string(::getpid()));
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
    return true;
}

bool FfmpegVideoWriter::addFrame(const std::uint16_t* pixels, int width, int height, std::ptrdiff_t pitchBytes,
                                 std::string& error) {
    Impl& d = *impl_;
    if (!d.headerWritten) {
        error = "the video file is not open";
        return false;
    }
    if (!pixels || width < 2 || height < 2 || pitchBytes < std::ptrdiff_t(width) * 2) {
        error = "bad frame";
        return false;
    }
    if (!d.scaleInto(pixels, width, height, pitchBytes, error)) return false;
    d.picture->pts = d.nextVideoPts++;
    return d.encode(d.video, d.videoStream, d.picture, error);
}

bool FfmpegVideoWriter::addAudio(const std::int16_t* samples, int frames, std::string& error) {
    Impl& d = *impl_;
    if (!d.audio) {
        error = "the video file has no sound track";
        return false;
    }
    if (frames <= 0) return true;
    const int outMax = swr_get_out_samples(d.resampler, frames);
    std::uint8_t** converted = nullptr;
    if (av_samples_alloc_array_and_samples(&converted, nullptr, d.audio->ch_layout.nb_channels, std::max(outMax, 1),
                                           d.audio->sample_fmt, 0) < 0) {
        error = "out of memory";
        return false;
    }
    const std::uint8_t* in[1] = {reinterpret_cast<const std::uint8_t*>(samples)};
    const int got = swr_convert(d.resampler, converted, outMax, in, frames);
    bool ok = got >= 0 && av_audio_fifo_write(d.fifo, reinterpret_cast<void**>(converted), got) == got;
    av_freep(&converted[0]);
    av_freep(&converted);
    if (!ok) {
        error = "cannot convert the song's samples";
        return false;
    }
    return d.drainAudio(false, error);
}

bool FfmpegVideoWriter::finish(std::string& error) {
    Impl& d = *impl_;
    if (!d.headerWritten) {
        error = "the video file is not open";
        return false;
    }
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

}  // namespace kalimo::platform
