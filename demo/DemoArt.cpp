// The demo song, the caption lines, and writing the demo files.

#include "demo/DemoArt.h"

#include "core/FileIO.h"
#include "core/TextCodec.h"
#include "platform/JpegCodec.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace kalimo::demo {

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

double noteFrequency(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Adds one struck note: a few harmonics under an exponential decay.
void addNote(std::vector<double>& mix, double start, double length, int midi, double gain,
             std::initializer_list<double> harmonics, double decay) {
    const double f = noteFrequency(midi);
    const std::size_t from = std::size_t(start * kSongRate);
    const std::size_t count = std::size_t((length + decay * 2) * kSongRate);
    for (std::size_t i = 0; i < count && from + i < mix.size(); ++i) {
        const double t = double(i) / kSongRate;
        const double attack = std::min(1.0, t / 0.006);
        const double release = t > length ? std::exp(-(t - length) / (decay * 0.3)) : 1.0;
        const double env = attack * std::exp(-t / decay) * release;
        double v = 0;
        int k = 1;
        for (double h : harmonics) v += h * std::sin(2 * kPi * f * k++ * t);
        mix[from + i] += gain * env * v;
    }
}

struct Note {
    int midi;
    int eighths;
};

}  // namespace

std::vector<std::int16_t> songSamples() {
    // A gentle tune of sixteen bars in C major at 96 beats a minute: melody on a bell-like voice,
    // broken chords and a bass line.
    static const Note melody[] = {
        {76, 2}, {79, 2}, {84, 4},          {81, 2}, {79, 2}, {76, 4},          {77, 2}, {81, 2}, {84, 2}, {81, 2},
        {79, 6}, {74, 2},                   {76, 2}, {79, 2}, {83, 2}, {84, 2}, {83, 2}, {79, 2}, {76, 4},
        {77, 2}, {76, 2}, {74, 2}, {72, 2}, {74, 8},                            {72, 2}, {76, 2}, {81, 4},
        {77, 2}, {81, 2}, {84, 4},          {84, 2}, {83, 2}, {79, 2}, {76, 2}, {74, 6}, {79, 2},
        {81, 2}, {79, 2}, {77, 2}, {76, 2}, {74, 2}, {76, 2}, {77, 2}, {74, 2}, {72, 8},          {72, 8}};
    // Chord of each bar: root and the two notes above it (MIDI, octave 4).
    static const int chords[16][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {60, 64, 67}, {52, 55, 59},
                                      {53, 57, 60}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60}, {60, 64, 67}, {55, 59, 62},
                                      {53, 57, 60}, {55, 59, 62}, {60, 64, 67}, {60, 64, 67}};
    const double eighth = 60.0 / 96.0 / 2.0;
    const double total = 16 * 8 * eighth + 2.5;
    std::vector<double> mix(std::size_t(total * kSongRate), 0.0);
    double t = 0;
    for (const Note& n : melody) {
        addNote(mix, t, n.eighths * eighth, n.midi, 0.34, {1.0, 0.45, 0.22, 0.08}, 0.7);
        t += n.eighths * eighth;
    }
    for (int bar = 0; bar < 16; ++bar) {
        const double b0 = bar * 8 * eighth;
        const int* c = chords[bar];
        const bool last = bar == 15;
        addNote(mix, b0, 4 * eighth, c[0] - 12, 0.3, {1.0, 0.5, 0.1}, 1.0);
        if (!last) addNote(mix, b0 + 4 * eighth, 4 * eighth, c[0] - 12 + (bar % 2 ? 7 : 0), 0.26, {1.0, 0.5, 0.1}, 1.0);
        static const int pattern[8] = {0, 1, 2, 1, 0, 1, 2, 1};
        for (int k = 0; k < (last ? 1 : 8); ++k)
            addNote(mix, b0 + k * eighth, last ? 8 * eighth : eighth, c[pattern[k]] + (k % 4 == 2 ? 12 : 0), 0.11,
                    {1.0, 0.2, 0.3}, 0.45);
    }
    // A little room: two feedback echoes, short enough not to blur the tune.
    for (std::size_t delay : {std::size_t(0.083 * kSongRate), std::size_t(0.127 * kSongRate)})
        for (std::size_t i = delay; i < mix.size(); ++i) mix[i] += 0.22 * mix[i - delay];
    double peak = 1e-9;
    for (double v : mix) peak = std::max(peak, std::abs(v));
    std::vector<std::int16_t> out(mix.size());
    const double fadeFrom = double(mix.size()) - 1.5 * kSongRate;
    for (std::size_t i = 0; i < mix.size(); ++i) {
        const double fade = double(i) > fadeFrom ? std::max(0.0, 1.0 - (double(i) - fadeFrom) / (1.5 * kSongRate)) : 1.0;
        out[i] = std::int16_t(std::lround(mix[i] / peak * 0.85 * 32767 * fade));
    }
    return out;
}

std::vector<std::uint8_t> wavFile(const std::vector<std::int16_t>& samples, int rate) {
    std::vector<std::uint8_t> out;
    auto u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    };
    auto u16 = [&out](std::uint16_t v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    auto tag = [&out](const char (&t)[5]) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(t[i]));
    };
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    tag("RIFF");
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(std::uint32_t(rate));
    u32(std::uint32_t(rate) * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    for (std::int16_t s : samples) u16(std::uint16_t(s));
    return out;
}

std::string captionFile() {
    // "face,height,weight,italic,underline,strikeOut,effect,lineSpacing,colour,text"; one line for
    // each screen with a caption, in screen order; the lettering effects 0 to 4 all appear.
    static const char* const lines[] = {
        "WenQuanYi Micro Hei,40,700,0,0,0,0,10,16777215,蓝天白云##美好的一天从这里开始",
        "WenQuanYi Micro Hei,44,700,0,0,0,1,10,5296895,夕阳西下##把温暖留在心间",
        "WenQuanYi Micro Hei,40,400,0,0,0,2,10,16768180,星光点点 照亮每一个梦",
        "WenQuanYi Micro Hei,40,700,0,0,0,3,10,2652200,春暖花开##草地上的欢笑",
        "WenQuanYi Micro Hei,60,700,0,0,0,4,10,16777215,海底世界##自由自在",
        "WenQuanYi Micro Hei,36,400,1,0,0,1,20,13153535,时光留影##珍藏每一个瞬间",
        "WenQuanYi Micro Hei,56,700,0,0,0,3,10,5908700,谢谢观赏##Kalimo 演示相册",
    };
    std::string text = "[CONTENTS]\r\n";
    int n = 0;
    for (const char* line : lines) text += "CONTENTS_" + std::to_string(++n) + "=" + line + "\r\n";
    return utf8ToGb(text);
}

std::vector<std::uint8_t> encodeJpeg(const QImage& image, int quality) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::vector<std::uint8_t> out;
    if (rgb.isNull() || !jpeg::encode(rgb.constBits(), rgb.width(), rgb.height(), rgb.bytesPerLine(),
                                      jpeg::PixelOrder::Rgb, quality, out))
        out.clear();
    return out;
}

std::vector<std::uint8_t> encodeBmp(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP")) return {};
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

namespace {

bool ensureDir(const fs::path& dir, WriteResult& result) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec)) {
        result.ok = false;
        result.error = "cannot create " + dir.string();
        return false;
    }
    return true;
}

}  // namespace

bool writeDemoFile(const fs::path& file, const std::vector<std::uint8_t>& bytes, WriteResult& result) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (bytes.empty() || !writeFileAtomic(file, bytes.data(), bytes.size())) {
        result.ok = false;
        result.error = "cannot write " + file.string();
        return false;
    }
    result.written.push_back(file);
    return true;
}

WriteResult writeTemplatePictures(const fs::path& dir) {
    WriteResult result;
    if (!ensureDir(dir, result)) return result;
    for (int n = 1; n <= kBackgroundCount; ++n)
        if (!writeDemoFile(dir / ("bg_" + std::to_string(n) + ".jpg"), encodeJpeg(background(n), 88), result)) return result;
    for (int n = 1; n <= kAnimationCount; ++n)
        if (!writeDemoFile(dir / ("anim_" + std::to_string(n) + ".bmp"), encodeBmp(animationSheet(n)), result)) return result;
    for (int n = 1; n <= kFrameCount; ++n) {
        const bool bitmap = framePictureIsBitmap(n);
        const fs::path file = dir / ("frame_" + std::to_string(n) + (bitmap ? ".bmp" : ".jpg"));
        if (!writeDemoFile(file, bitmap ? encodeBmp(framePicture(n)) : encodeJpeg(framePicture(n), 90), result)) return result;
    }
    return result;
}

WriteResult writePhotos(const fs::path& dir) {
    // Names sort landscape and portrait photos into an interleaved crop table.
    static const char* const landscapeNames[kLandscapePhotos] = {"Dawn_Lake", "Forest_Lake", "Tulips",
                                                                 "Beach",     "Balloons",    "Snow_Peaks",
                                                                 "Dunes",     "Meadow",      "Star_Lake"};
    static const char* const portraitNames[kPortraitPhotos] = {"Portrait_Amber", "Valley",   "Portrait_Sky", "Hills",
                                                               "Portrait_Mint",  "Sunset",   "Portrait_Lilac", "Field"};
    WriteResult result;
    if (!ensureDir(dir, result)) return result;
    for (int n = 1; n <= kLandscapePhotos; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "T__%02d_%s.jpg", n, landscapeNames[n - 1]);
        if (!writeDemoFile(dir / name, encodeJpeg(landscapePhoto(n), 85), result)) return result;
    }
    for (int n = 1; n <= kPortraitPhotos; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "T__%02d_%s.jpg", kLandscapePhotos + n, portraitNames[n - 1]);
        if (!writeDemoFile(dir / name, encodeJpeg(portraitPhoto(n), 85), result)) return result;
    }
    return result;
}

WriteResult writeSong(const fs::path& file, Process& process) {
    WriteResult result;
    const std::vector<std::uint8_t> wav = wavFile(songSamples(), kSongRate);
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".wav") {
        writeDemoFile(file, wav, result);
        return result;
    }
    // MP3: the lame encoder turns a temporary WAV into the song; the result is renamed into place.
    const fs::path wavTemp = fs::path(file).concat(".tmp.wav");
    const fs::path mp3Temp = fs::path(file).concat(".tmp.mp3");
    if (!writeFileAtomic(wavTemp, wav.data(), wav.size())) {
        result.ok = false;
        result.error = "cannot write " + wavTemp.string();
        return result;
    }
    const std::optional<int> status =
        process.runProgram("lame", {"--quiet", "-m", "m", "-b", "96", wavTemp.string(), mp3Temp.string()});
    removeQuietly(wavTemp);
    std::error_code ec;
    if (!status || *status != 0 || !fs::is_regular_file(mp3Temp, ec)) {
        removeQuietly(mp3Temp);
        result.ok = false;
        result.error = !status ? "the lame MP3 encoder is not installed" : "lame could not encode the song";
        return result;
    }
    fs::rename(mp3Temp, file, ec);
    if (ec) {
        removeQuietly(mp3Temp);
        result.ok = false;
        result.error = "cannot write " + file.string();
        return result;
    }
    result.written.push_back(file);
    return result;
}

WriteResult writeCaptions(const fs::path& file) {
    WriteResult result;
    const std::string text = captionFile();
    writeDemoFile(file, std::vector<std::uint8_t>(text.begin(), text.end()), result);
    return result;
}

}  // namespace kalimo::demo
