#pragma once
// The demo content Kalimo ships: the pictures of the demo album template (backgrounds, animation
// sheets, frame pictures), sample photos, a short song and the caption lines. Everything is drawn
// or synthesised here, so the same files come out of every build.

#include "core/Process.h"

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kalimo::demo {

inline constexpr int kBackgroundCount = 7;
inline constexpr int kAnimationCount = 8;
inline constexpr int kFrameCount = 7;
inline constexpr int kLandscapePhotos = 9;
inline constexpr int kPortraitPhotos = 8;

// Background n (1 … kBackgroundCount), 1366×800: 1 sky with clouds, 2 sunset sea, 3 night stars,
// 4 spring meadow, 5 under water, 6 pastel hearts, 7 warm paper.
QImage background(int n);

// Animation sheet n (1 … kAnimationCount) on a white key background (no other pixel is near
// white): 1 flying bird, 2 butterfly, 3 turning star, 4 falling petal, 5 card overlays on black
// (for small photos' FRAME_MASK), 6 beating heart, 7 fish and bubbles, 8 hot-air balloon.
QImage animationSheet(int n);

// Frame picture n (1 … kFrameCount), 1366×800: 1 decorations on black, 2 landscape border and
// 3 portrait border with black windows, 4 film page and 5 scrapbook page with black windows,
// 6 and 7 full pages for soft masks. Pictures 1–5 keep every non-window pixel off black.
QImage framePicture(int n);
// Whether frame picture n is stored as BMP (keyed pictures need exact colours) or JPEG.
bool framePictureIsBitmap(int n);

// Sample photos: landscape n (1 … kLandscapePhotos) 1024×768, portrait n 576×768.
QImage landscapePhoto(int n);
QImage portraitPhoto(int n);

// The demo song: 16-bit mono PCM samples at kSongRate.
inline constexpr int kSongRate = 44100;
std::vector<std::int16_t> songSamples();
// A WAV file holding the samples.
std::vector<std::uint8_t> wavFile(const std::vector<std::int16_t>& samples, int rate);

// The caption file for "album make --captions" (GB18030 INI, section CONTENTS).
std::string captionFile();

struct WriteResult {
    bool ok = true;
    std::string error;
    std::vector<std::filesystem::path> written;
};

// Writes the bytes (under a temporary name, then renamed; the folder made if missing) and records
// the file; false, with the reason in `result`, when nothing could be written.
bool writeDemoFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes, WriteResult& result);

// bg_N.jpg, anim_N.bmp and frame_N.bmp / frame_N.jpg into dir (created if missing).
WriteResult writeTemplatePictures(const std::filesystem::path& dir);
// T__*.jpg photos into dir (created if missing); the crop table is left to "croptable rebuild".
WriteResult writePhotos(const std::filesystem::path& dir);
// The song as MP3 (encoded by the lame program, run through `process`) or, for a name ending in
// .wav, as WAV.
WriteResult writeSong(const std::filesystem::path& file, Process& process);
WriteResult writeCaptions(const std::filesystem::path& file);

// Encodes a picture as JPEG (quality 1 … 100) or BMP.
std::vector<std::uint8_t> encodeJpeg(const QImage& image, int quality);
std::vector<std::uint8_t> encodeBmp(const QImage& image);

}  // namespace kalimo::demo
