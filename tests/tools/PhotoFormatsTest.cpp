// Photos of every format the tools read, and the faults they must refuse, through the album
// maker's photo processing: each row says whether the photo became an album photo, upright, or
// why it was not used.

#include "tools/AlbumPhotoProcessing.h"

#include "PhotoFixtures.h"
#include "core/FileIO.h"
#include "formats/ExifFixture.h"
#include "platform/JpegCodec.h"
#include "support/TempDir.h"
#include "tools/PhotoDecode.h"

#include <libheif/heif.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

namespace kalimo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

QImage toQImage(const RgbImage& img) {
    return QImage(img.rgb.data(), img.width, img.height, img.width * 3, QImage::Format_RGB888).copy();
}

std::vector<unsigned char> qtBytes(const QImage& image, const char* format,
                                   QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(95);
    writer.setTransformation(turn);
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return {bytes.begin(), bytes.end()};
}

// A HEIC written by libheif's own encoder; nothing when no HEVC encoder is installed.
std::optional<std::vector<unsigned char>> heicBytes(const RgbImage& img, const std::vector<unsigned char>& exif = {}) {
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        heif_context_free(ctx);
        return std::nullopt;
    }
    heif_image* image = nullptr;
    heif_image_create(img.width, img.height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, img.width, img.height, 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < img.height; ++y) std::memcpy(plane + y * stride, img.row(y), std::size_t(img.width) * 3);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image_handle* handle = nullptr;
    bool encoded = heif_context_encode_image(ctx, image, encoder, nullptr, &handle).code == heif_error_Ok;
    if (encoded && !exif.empty())
        encoded = heif_context_add_exif_metadata(ctx, handle, exif.data(), int(exif.size())).code == heif_error_Ok;
    if (handle) heif_image_handle_release(handle);
    std::vector<unsigned char> out;
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = [](heif_context*, const void* data, size_t size, void* userdata) {
        auto* v = static_cast<std::vector<unsigned char>*>(userdata);
        v->insert(v->end(), static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
    };
    const bool written = encoded && heif_context_write(ctx, &writer, &out).code == heif_error_Ok;
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(ctx);
    if (!written) return std::nullopt;
    return out;
}

// A bitmap header that claims width × height and holds no pixels: refused from the header alone.
std::vector<unsigned char> bmpHeader(int width, int height) {
    std::vector<unsigned char> b(64, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, 64);
    put32(10, 54);
    put32(14, 40);
    put32(18, std::uint32_t(width));
    put32(22, std::uint32_t(height));
    b[26] = 1;
    b[28] = 24;
    return b;
}

// The PNG with an "eXIf" chunk holding `tiff` before its end chunk.
std::vector<unsigned char> withPngExif(std::vector<unsigned char> png, const std::vector<unsigned char>& tiff) {
    std::vector<unsigned char> chunk = {std::uint8_t(tiff.size() >> 24), std::uint8_t(tiff.size() >> 16),
                                        std::uint8_t(tiff.size() >> 8), std::uint8_t(tiff.size()), 'e', 'X', 'I', 'f'};
    chunk.insert(chunk.end(), tiff.begin(), tiff.end());
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 4; i < chunk.size(); ++i) {
        crc ^= chunk[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    chunk.insert(chunk.end(), {std::uint8_t(crc >> 24), std::uint8_t(crc >> 16), std::uint8_t(crc >> 8), std::uint8_t(crc)});
    png.insert(png.end() - 12, chunk.begin(), chunk.end());  // the end chunk is the last 12 bytes
    return png;
}

test::TiffLayout takenOn(const std::string& date) {
    test::TiffLayout layout = test::cameraLayout();
    layout.exif = {test::ascii(0x9003, date)};
    layout.ifd0.erase(layout.ifd0.begin() + 2);  // no orientation
    layout.thumbnail = false;
    return layout;
}

enum class Corner { Red, Blue };

struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    bool ok;
    int outW, outH;        // when ok
    Corner topLeft;        // when ok: the quadrant that must come out at the top left
    SkipReason skip;       // when not ok
};

TEST(PhotoFormats, EveryFormatBecomesAnUprightAlbumPhotoAndEveryFaultIsNamed) {
    const RgbImage wide = test::quadrants(1600, 1200);
    const QImage wideQ = toQImage(wide);
    std::vector<Case> cases = {
        {"a.png", qtBytes(wideQ, "png"), true, 1024, 768, Corner::Red, {}},
        {"b.BMP", qtBytes(toQImage(test::quadrants(1200, 1600)), "bmp"), true, 576, 768, Corner::Red, {}},
        // Stored wide with "turn 90° clockwise": upright it is tall, the blue quadrant at the top left.
        {"c.tif", qtBytes(wideQ, "tiff", QImageIOHandler::TransformationRotate90), true, 576, 768, Corner::Blue, {}},
        {"d.webp", qtBytes(wideQ, "webp"), true, 1024, 768, Corner::Red, {}},
        {"e.png", qtBytes(toQImage(test::quadrants(800, 600)), "png"), false, 0, 0, {}, SkipReason::TooSmall},
        {"f.png", {}, false, 0, 0, {}, SkipReason::Unreadable},     // cut short (filled below)
        // Beyond every limit Qt's reader already refuses the header; within its limits ours refuse.
        {"g.bmp", bmpHeader(30000, 30000), false, 0, 0, {}, SkipReason::Unreadable},
        {"h.bmp", bmpHeader(12000, 9000), false, 0, 0, {}, SkipReason::TooLarge},
        {"i.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'}, false, 0, 0, {}, SkipReason::UnknownFormat},
        {"j.gif", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, false, 0, 0, {}, SkipReason::UnknownFormat},
    };
    const auto png = qtBytes(wideQ, "png");
    cases[5].bytes.assign(png.begin(), png.begin() + long(png.size() / 3));
    if (auto heic = heicBytes(test::quadrants(1024, 768)))
        cases.push_back({"k.heic", *heic, true, 1024, 768, Corner::Red, {}});
    else
        std::printf("note: no HEVC encoder in libheif, the HEIC row is left out\n");

    TempDir dir;
    for (const auto& c : cases) test::writeBytes(dir / c.name, c.bytes);
    test::writeText(dir / "notes.txt", "not a picture: no row");
    std::vector<PhotoRow> rows;
    const AlbumPhotoReport report = prepareAlbumPhotos(dir.path(), &rows);
    EXPECT_TRUE(report.ok) << report.message;
    ASSERT_EQ(rows.size(), cases.size());
    std::map<std::string, PhotoRow> byName;
    for (const auto& r : rows) byName[r.name] = r;

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(byName.count(c.name));
        const PhotoRow& row = byName[c.name];
        EXPECT_EQ(row.ok, c.ok) << row.error;
        if (!c.ok) {
            EXPECT_EQ(int(row.skip), int(c.skip)) << row.error;
            EXPECT_NE(skippedLine(row).find(skipText(c.skip)), std::string::npos) << skippedLine(row);
            continue;
        }
        auto bytes = test::readBytes(dir / albumPhotoName(c.name));
        jpeg::DecodedImage out;
        ASSERT_TRUE(jpeg::decode(bytes.data(), bytes.size(), out));
        EXPECT_EQ(out.width, c.outW);
        EXPECT_EQ(out.height, c.outH);
        const std::uint8_t* p = out.rgb.data() + (20 * out.width + 20) * 3;
        if (c.topLeft == Corner::Red) EXPECT_TRUE(p[0] > 150 && p[2] < 100) << int(p[0]) << "," << int(p[2]);
        else EXPECT_TRUE(p[2] > 150 && p[0] < 100) << int(p[0]) << "," << int(p[2]);
    }
    EXPECT_EQ(report.table.count, int(std::count_if(cases.begin(), cases.end(), [](const Case& c) { return c.ok; })));
}

}  // namespace
}  // namespace kalimo

namespace kalimo {
namespace {

// A folder of camera and phone photos whose names run against their dates: the album photos keep
// each date taken and camera (the turned photo upright, without its orientation tag and
// thumbnail), and the table follows the date when asked, undated photos last, until asked back.
TEST(PhotoFormats, AlbumPhotosKeepTheDateTakenAndTheTableCanFollowIt) {
    TempDir dir;
    // Upright tall, stored wide with orientation 6, a thumbnail and the camera's texts.
    const RgbImage tall = test::quadrants(1200, 1600);
    test::writeBytes(dir / "c_turned.jpg", test::withApp1(test::tiff(test::cameraLayout()), {}, test::toJpeg(test::storedForm(tall, 6))));
    test::writeBytes(dir / "a_new.jpg", test::withApp1(test::tiff(takenOn("2022:05:01 08:00:00")), {}, test::toJpeg(test::quadrants(1600, 1200))));
    test::writeBytes(dir / "b_none.jpg", test::toJpeg(test::quadrants(1600, 1200)));
    test::writeBytes(dir / "e_old.png", withPngExif(qtBytes(toQImage(test::quadrants(1600, 1200)), "png"), test::tiff(takenOn("2018:01:01 12:00:00"))));
    std::vector<std::string> expected = {"T__e_old", "T__c_turned", "T__a_new", "T__b_none"};
    if (auto heic = heicBytes(test::quadrants(1024, 768), test::tiff(takenOn("2020:06:01 09:30:00")))) {
        test::writeBytes(dir / "d_phone.heic", *heic);
        expected.insert(expected.begin() + 2, "T__d_phone");
    }
    auto order = [&] {
        const PhotoCropTable table = PhotoCropTable::load(dir / kCropTableFile);
        std::vector<std::string> files;
        for (int i = 0; i < table.count; ++i) files.push_back(table.entries[std::size_t(i)].file);
        return files;
    };

    const AlbumPhotoReport report = prepareAlbumPhotos(dir.path(), nullptr, {}, false, PhotoOrder::Date);
    ASSERT_TRUE(report.ok) << report.message;
    EXPECT_EQ(order(), expected);
    EXPECT_EQ(PhotoCropTable::load(dir / kCropTableFile).order, PhotoOrder::Date);

    const auto turned = readWholeFile(dir / "T__c_turned.jpg", 1 << 24);
    ASSERT_TRUE(turned);
    int w = 0, h = 0;
    ASSERT_TRUE(jpeg::readSize(turned->data(), turned->size(), w, h));
    EXPECT_EQ(w, 576);
    EXPECT_EQ(h, 768);
    const exif::PhotoExif kept = readPhotoExif(*turned);
    EXPECT_EQ(kept.dateTaken, "2019:12:31 23:59:58");
    EXPECT_EQ(kept.make, "Canon");
    EXPECT_EQ(kept.model, "Canon EOS 5D");
    EXPECT_EQ(kept.orientation, 1);
    EXPECT_EQ(jpeg::readOrientation(turned->data(), turned->size()), 1);
    EXPECT_LT(exif::jpegExifBlock(*turned).size(), 300u);  // no thumbnail came along
    EXPECT_EQ(photoDateTaken(dir / "T__e_old.jpg"), "2018:01:01 12:00:00");
    EXPECT_EQ(photoDateTaken(dir / "T__b_none.jpg"), "");

    // The crop configurator's rebuild keeps the order; a crop set by hand survives a change of order.
    ASSERT_TRUE(setPhotoCrop(dir.path(), 1, "T__e_old", 0, Rect16{10, 10, 300, 300}));
    ASSERT_TRUE(rebuildCropTable(dir.path()).ok);
    EXPECT_EQ(order(), expected);
    ASSERT_TRUE(prepareAlbumPhotos(dir.path(), nullptr, {}, false, PhotoOrder::Name).ok);
    std::vector<std::string> byName = expected;
    std::sort(byName.begin(), byName.end());
    EXPECT_EQ(order(), byName);
    EXPECT_EQ(PhotoCropTable::load(dir / kCropTableFile).entries[byName.size() - 1].srcText, "10,10,300,300");
}

}  // namespace
}  // namespace kalimo
