#pragma once
// A full album for the benchmarks (50 photos, 19 screens, pictures sized as the player expects),
// written once into a temporary folder that goes when the program ends.

#include "core/FileIO.h"
#include "platform/JpegCodec.h"
#include "tests/player/LoaderFixture.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace kalimo::bench {

inline constexpr int kAlbumPhotos = 50;

// A textured picture (JPEG of a smooth gradient with a fine pattern), closer to a photo's size on
// disk and decoding cost than a flat colour.
inline Bytes texturedJpeg(int w, int h, int seed) {
    std::vector<std::uint8_t> rgb(std::size_t(w) * std::size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = rgb.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
            p[0] = std::uint8_t(x * 255 / w + seed * 13);
            p[1] = std::uint8_t(y * 255 / h + ((x ^ y) & 15));
            p[2] = std::uint8_t((x + y + seed * 29) & 255);
        }
    Bytes out;
    jpeg::encode(rgb.data(), w, h, std::ptrdiff_t(w) * 3, jpeg::PixelOrder::Rgb, 85, out);
    return out;
}

struct AlbumFile {
    std::filesystem::path dir;
    std::filesystem::path file;
    AlbumFile() {
        char pattern[] = "/tmp/kalimo-bench-XXXXXX";
        dir = mkdtemp(pattern) ? std::filesystem::path(pattern) : std::filesystem::temp_directory_path();
        file = dir / "bench.sc_";
        test::AlbumRecipe s;
        s.script = "[CONFIG]\r\nSCREEN_COUNT=19\r\nEND_SCREEN_FLAG=1\r\nBG_COUNT=4\r\nANIMATION_COUNT=3\r\n"
                   "FRAME_COUNT=3\r\nSLIDE_H_COUNT=3\r\nSLIDE_V_COUNT=2\r\nSLIDE_N_COUNT=2\r\n" +
                   test::screens(19, "BG=1\r\nFRAME_COUNT=600\r\nPHOTO_COUNT=3\r\nSMALL_COUNT=3\r\nCONTENT=1\r\n");
        for (int i = 0; i < 4; ++i) s.backgrounds.push_back(texturedJpeg(1366, 800, i));
        for (int i = 0; i < 3; ++i) s.animations.push_back(texturedJpeg(1440, 1024, 10 + i));
        for (int i = 0; i < 3; ++i) s.frames.push_back(texturedJpeg(1366, 800, 20 + i));
        for (int i = 0; i < kAlbumPhotos; ++i) {
            const bool portrait = i % 3 == 2;
            s.photoScales.push_back(portrait ? 1 : 0);
            s.photos.push_back(texturedJpeg(portrait ? 576 : 1024, 768, 30 + i));
        }
        writeFileAtomic(file, test::buildAlbum(s));
    }
    ~AlbumFile() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    AlbumFile(const AlbumFile&) = delete;
    AlbumFile& operator=(const AlbumFile&) = delete;
};

}  // namespace kalimo::bench
