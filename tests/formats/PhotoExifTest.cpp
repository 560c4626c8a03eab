// The EXIF fields of a photo: read from camera files, phone files and hostile ones, and the
// minimal segment written into converted photos.
#include "formats/PhotoExif.h"

#include "platform/JpegCodec.h"
#include "formats/ExifFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace kalimo::exif {
namespace {

using Bytes = test::Bytes;
using test::ascii;
using test::cameraLayout;
using test::orientation;
using test::tiff;
using test::TiffLayout;
using test::withApp1;

// A PNG or WebP container around one metadata chunk (no picture: the reader walks chunks only).
Bytes pngWith(const Bytes& block) {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const Bytes& data) {
        const std::size_t n = data.size();
        b.insert(b.end(), {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)});
        b.insert(b.end(), type, type + 4);
        b.insert(b.end(), data.begin(), data.end());
        b.insert(b.end(), 4, 0);  // CRC: not checked by the reader
    };
    chunk("IHDR", Bytes(13, 0));
    chunk("eXIf", block);
    chunk("IEND", {});
    return b;
}

Bytes webpWith(const Bytes& block) {
    Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
    auto chunk = [&](const char* fourcc, const Bytes& data) {
        const std::size_t n = data.size();
        b.insert(b.end(), fourcc, fourcc + 4);
        b.insert(b.end(), {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24)});
        b.insert(b.end(), data.begin(), data.end());
        if (n & 1) b.push_back(0);
    };
    chunk("VP8X", Bytes(9, 0));  // odd length: the padding byte must be skipped
    Bytes prefixed = {'E', 'x', 'i', 'f', 0, 0};
    prefixed.insert(prefixed.end(), block.begin(), block.end());
    chunk("EXIF", prefixed);
    return b;
}

PhotoExif readAny(const Bytes& b) {
    if (!b.empty() && b[0] == 0x89) return readTiff(skipExifHeader(pngExifBlock(b)));
    if (!b.empty() && b[0] == 'R') return readTiff(skipExifHeader(webpExifBlock(b)));
    return readTiff(jpegExifBlock(b));
}

TEST(PhotoExif, ReadsDateAndCameraFromEveryContainerAndSurvivesDamagedBlocks) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string date, make, model;
        int orientation;
    };
    TiffLayout little = cameraLayout();
    little.bigEndian = false;
    TiffLayout onlyDateTime;
    onlyDateTime.ifd0 = {ascii(0x0132, "2018-07-08 09:10:11  ")};
    TiffLayout exifOutOfRange = cameraLayout();
    exifOutOfRange.exif.clear();
    exifOutOfRange.exifPointer = 0xFFFFFFF0u;
    TiffLayout exifLoop = cameraLayout();  // the EXIF pointer leads back to IFD0
    exifLoop.exif.clear();
    exifLoop.exifPointer = 8;
    TiffLayout hostileText;
    hostileText.ifd0 = {{0x010F, 2, 0xFFFFFFFFu, {}, 8}, {0x0110, 2, 40, {}, 0x7FFFFFF0u}, orientation(9)};
    hostileText.exif = {ascii(0x9003, "0000:00:00 00:00:00")};
    TiffLayout countTooLarge = cameraLayout();
    countTooLarge.thumbnail = false;
    countTooLarge.ifd0Count = 0xFFFF;  // more entries than the data holds: the ones that fit are read
    Bytes badOrder = tiff(cameraLayout());
    badOrder[0] = badOrder[1] = 'X';

    const std::vector<Case> cases = {
        {"camera, big-endian, thumbnail", withApp1(tiff(cameraLayout())), "2019:12:31 23:59:58", "Canon", "Canon EOS 5D", 6},
        {"camera, little-endian", withApp1(tiff(little)), "2019:12:31 23:59:58", "Canon", "Canon EOS 5D", 6},
        {"DateTime only, dashes", withApp1(tiff(onlyDateTime)), "2018:07:08 09:10:11", "", "", 1},
        {"no EXIF", test::greyJpeg(64, 48), "", "", "", 1},
        {"EXIF directory out of range", withApp1(tiff(exifOutOfRange)), "2021:03:04 10:00:00", "Canon", "Canon EOS 5D", 6},
        {"EXIF directory loops to IFD0", withApp1(tiff(exifLoop)), "2021:03:04 10:00:00", "Canon", "Canon EOS 5D", 6},
        {"texts out of range, zero date", withApp1(tiff(hostileText)), "", "", "", 1},
        {"entry count beyond the data", withApp1(tiff(countTooLarge)), "2019:12:31 23:59:58", "Canon", "Canon EOS 5D", 6},
        {"segment longer than the file", withApp1(tiff(cameraLayout()), 0xFFF0), "", "", "", 1},
        {"no TIFF byte order", withApp1(badOrder), "", "", "", 1},
        {"PNG eXIf", pngWith(tiff(cameraLayout())), "2019:12:31 23:59:58", "Canon", "Canon EOS 5D", 6},
        {"WebP EXIF", webpWith(tiff(little)), "2019:12:31 23:59:58", "Canon", "Canon EOS 5D", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PhotoExif e = readAny(c.bytes);
        EXPECT_EQ(e.date(), c.date);
        EXPECT_EQ(e.make, c.make);
        EXPECT_EQ(e.model, c.model);
        EXPECT_EQ(e.orientation, c.orientation);
        // Every cut of the file and every single damaged byte of its block reads without a fault.
        for (std::size_t n = 0; n < c.bytes.size() && n < 1200; ++n) readAny(Bytes(c.bytes.begin(), c.bytes.begin() + long(n)));
        Bytes broken = c.bytes;
        for (std::size_t i = 0; i < broken.size() && i < 600; ++i) {
            const std::uint8_t keep = broken[i];
            for (std::uint8_t v : {std::uint8_t(0x00), std::uint8_t(0xFF), std::uint8_t(keep ^ 0x80)}) {
                broken[i] = v;
                readAny(broken);
            }
            broken[i] = keep;
        }
    }
}

TEST(PhotoExif, WrittenSegmentKeepsDateAndCameraButNoOrientationOrThumbnail) {
    const PhotoExif camera = readAny(withApp1(tiff(cameraLayout())));
    ASSERT_EQ(camera.orientation, 6);
    const Bytes app1 = makeApp1(camera);
    ASSERT_FALSE(app1.empty());
    Bytes jpg = test::greyJpeg(64, 48);  // libjpeg writes a JFIF APP0 first
    ASSERT_EQ(jpg[3], 0xE0);
    ASSERT_TRUE(insertApp1(jpg, app1));

    const auto block = jpegExifBlock(jpg);
    ASSERT_FALSE(block.empty());
    const std::size_t app1At = std::size_t(block.data() - jpg.data()) - 10;
    EXPECT_EQ(app1At, 4u + ((std::size_t(jpg[4]) << 8) | jpg[5]));  // right after the JFIF segment
    const PhotoExif back = readTiff(block);
    EXPECT_EQ(back.dateTaken, "2019:12:31 23:59:58");
    EXPECT_EQ(back.dateTime, "2021:03:04 10:00:00");
    EXPECT_EQ(back.make, "Canon");
    EXPECT_EQ(back.model, "Canon EOS 5D");
    EXPECT_EQ(back.orientation, 1);
    // Little-endian: no orientation tag anywhere, and IFD0 links to no thumbnail directory.
    const Bytes t(block.begin(), block.end());
    for (std::size_t i = 0; i + 1 < t.size(); ++i) EXPECT_FALSE(t[i] == 0x12 && t[i + 1] == 0x01) << i;
    const std::size_t n0 = t[8] | (t[9] << 8);
    const std::size_t next = 10 + n0 * 12;
    EXPECT_EQ(t[next] | t[next + 1] | t[next + 2] | t[next + 3], 0);
    EXPECT_LT(app1.size(), 300u);
    jpeg::DecodedImage image;
    EXPECT_TRUE(jpeg::decode(jpg.data(), jpg.size(), image));

    EXPECT_TRUE(makeApp1(PhotoExif{}).empty());
    PhotoExif junk;
    junk.make = std::string("\x01\x02  ", 4);
    junk.dateTaken = "2020:13:01 00:00:00";
    EXPECT_TRUE(makeApp1(junk).empty());
}

}  // namespace
}  // namespace kalimo::exif
