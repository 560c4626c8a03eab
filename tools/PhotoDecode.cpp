#include "tools/PhotoDecode.h"

#include "core/IniDocument.h"
#include "platform/HeifCodec.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstring>
#include <vector>

namespace kalimo {

namespace {

bool startsWith(std::span<const std::uint8_t> data, std::size_t at, const char* magic, std::size_t length) {
    return data.size() >= at + length && std::memcmp(data.data() + at, magic, length) == 0;
}

const char* qtFormatName(PhotoFormat format) {
    switch (format) {
        case PhotoFormat::Png: return "png";
        case PhotoFormat::Bmp: return "bmp";
        case PhotoFormat::Tiff: return "tiff";
        case PhotoFormat::WebP: return "webp";
        default: return nullptr;
    }
}

bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

bool withinLimits(std::int64_t w, std::int64_t h) {
    return w >= 1 && h >= 1 && w <= jpeg::kMaxSide && h <= jpeg::kMaxSide && w * h <= jpeg::kMaxPixels;
}

// A reader over the bytes (which must outlive it), turning the picture upright as it reads.
struct QtReader {
    QByteArray bytes;
    QBuffer buffer;
    QImageReader reader;

    QtReader(std::span<const std::uint8_t> data, const char* format)
        : bytes(QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()))) {
        buffer.setBuffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setFormat(format);
        reader.setDecideFormatFromContent(false);
        reader.setAutoTransform(true);
    }

    // The stored size and the upright one; false when the header cannot be read.
    bool size(int& storedW, int& storedH, int& uprightW, int& uprightH) {
        const QSize s = reader.size();
        if (!s.isValid() || s.isEmpty()) return false;
        storedW = s.width();
        storedH = s.height();
        const bool turn = reader.transformation() & QImageIOHandler::TransformationRotate90;
        uprightW = turn ? storedH : storedW;
        uprightH = turn ? storedW : storedH;
        return true;
    }
};

// Rows of a decoded picture with alpha laid over white, as a viewer shows it.
void feedRows(const QImage& image, jpeg::RowSink& sink) {
    std::vector<std::uint8_t> row(std::size_t(image.width()) * 3);
    for (int y = 0; y < image.height(); ++y) {
        const auto* px = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = px[x];
            const int a = qAlpha(p);
            std::uint8_t* out = row.data() + std::size_t(x) * 3;
            out[0] = std::uint8_t((qRed(p) * a + 255 * (255 - a)) / 255);
            out[1] = std::uint8_t((qGreen(p) * a + 255 * (255 - a)) / 255);
            out[2] = std::uint8_t((qBlue(p) * a + 255 * (255 - a)) / 255);
        }
        sink.row(y, row.data());
    }
}

// begin() and reduced() as the JPEG decoder calls them (no reduction: these decoders give the
// full size only).
bool beginSink(jpeg::RowSink& sink, int w, int h, std::string* error) {
    if (!sink.begin(w, h)) return fail(error, "stopped");
    if (sink.reduction() > 1 && !sink.reduced(w, h)) return fail(error, "stopped");
    return true;
}

bool decodeWithQt(std::span<const std::uint8_t> data, const char* format, jpeg::RowSink& sink, std::string* error) {
    QtReader qt(data, format);
    int storedW = 0, storedH = 0, w = 0, h = 0;
    if (!qt.size(storedW, storedH, w, h)) return fail(error, "damaged picture: " + qt.reader.errorString().toStdString());
    if (!withinLimits(storedW, storedH)) return fail(error, "picture too large");
    if (!beginSink(sink, w, h, error)) return false;
    // The decoded picture, its conversion to 32 bits when it comes otherwise, and its turned copy.
    const std::uint64_t pixels = std::uint64_t(storedW) * std::uint64_t(storedH);
    const int depth = QImage::toPixelFormat(qt.reader.imageFormat()).bitsPerPixel();
    std::uint64_t bytes = pixels * std::uint64_t(depth > 0 ? (depth + 7) / 8 : 8);
    if (depth != 32) bytes += pixels * 4;
    if (w != storedW) bytes += pixels * 4;
    if (!sink.admit(bytes)) return fail(error, jpeg::kNotEnoughMemory);
    // Qt's own cap (in MiB) would refuse a large photo the budget has just allowed.
    qt.reader.setAllocationLimit(int(bytes >> 20) + 64);
    QImage image = qt.reader.read();
    if (image.isNull()) return fail(error, "damaged picture: " + qt.reader.errorString().toStdString());
    if (image.width() != w || image.height() != h) return fail(error, "picture size differs from its header");
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
        image = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32)
                                        : image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return fail(error, jpeg::kNotEnoughMemory);
    feedRows(image, sink);
    return true;
}

bool decodeHeif(std::span<const std::uint8_t> data, jpeg::RowSink& sink, std::string* error) {
    int w = 0, h = 0;
    if (!heif::readSize(data.data(), data.size(), w, h, error)) return false;
    if (!withinLimits(w, h)) return fail(error, "picture too large");
    if (!beginSink(sink, w, h, error)) return false;
    // The decoder's planes (about 1.5 bytes per pixel, twice while turning) and the RGB copy.
    const std::uint64_t pixels = std::uint64_t(w) * std::uint64_t(h);
    if (!sink.admit(pixels * 9)) return fail(error, jpeg::kNotEnoughMemory);
    std::vector<std::uint8_t> rgb;
    int dw = 0, dh = 0;
    if (!heif::decode(data.data(), data.size(), jpeg::kMaxSide, dw, dh, rgb, error)) return false;
    if (dw != w || dh != h) return fail(error, "picture size differs from its header");
    for (int y = 0; y < h; ++y) sink.row(y, rgb.data() + std::size_t(y) * std::size_t(w) * 3);
    return true;
}

bool endsWithNoCase(const std::string& name, std::string_view suffix) {
    return name.size() > suffix.size() && equalsNoCase(std::string_view(name).substr(name.size() - suffix.size()), suffix);
}

}  // namespace

PhotoFormat sniffPhotoFormat(std::span<const std::uint8_t> data) {
    if (startsWith(data, 0, "\xFF\xD8\xFF", 3)) return PhotoFormat::Jpeg;
    if (startsWith(data, 0, "\x89PNG\r\n\x1A\n", 8)) return PhotoFormat::Png;
    if (startsWith(data, 0, "BM", 2) && data.size() >= 26) return PhotoFormat::Bmp;
    if (startsWith(data, 0, "II*\0", 4) || startsWith(data, 0, "MM\0*", 4)) return PhotoFormat::Tiff;
    if (startsWith(data, 0, "RIFF", 4) && startsWith(data, 8, "WEBP", 4)) return PhotoFormat::WebP;
    if (heif::looksLikeHeif(data.data(), data.size())) return PhotoFormat::Heif;
    return PhotoFormat::Unknown;
}

int pendingOrientation(std::span<const std::uint8_t> data) {
    return sniffPhotoFormat(data) == PhotoFormat::Jpeg ? jpeg::readOrientation(data.data(), data.size()) : 1;
}

bool decodePhotoRows(std::span<const std::uint8_t> data, jpeg::RowSink& sink, std::string* error) {
    const PhotoFormat format = sniffPhotoFormat(data);
    switch (format) {
        case PhotoFormat::Jpeg: return jpeg::decodeRows(data.data(), data.size(), sink, error);
        case PhotoFormat::Heif: return decodeHeif(data, sink, error);
        case PhotoFormat::Unknown: return fail(error, kNotAPhoto);
        default: return decodeWithQt(data, qtFormatName(format), sink, error);
    }
}

exif::PhotoExif readPhotoExif(std::span<const std::uint8_t> data) {
    switch (sniffPhotoFormat(data)) {
        case PhotoFormat::Jpeg: return exif::readTiff(exif::jpegExifBlock(data));
        case PhotoFormat::Png: return exif::readTiff(exif::skipExifHeader(exif::pngExifBlock(data)));
        case PhotoFormat::WebP: return exif::readTiff(exif::skipExifHeader(exif::webpExifBlock(data)));
        case PhotoFormat::Tiff: return exif::readTiff(data);
        case PhotoFormat::Heif: {
            const std::vector<std::uint8_t> block = heif::readExif(data.data(), data.size());
            return exif::readTiff(exif::skipExifHeader(block));
        }
        default: return {};
    }
}

bool readUprightPhotoSize(std::span<const std::uint8_t> data, int& width, int& height) {
    const PhotoFormat format = sniffPhotoFormat(data);
    if (format == PhotoFormat::Jpeg) {
        if (!jpeg::readSize(data.data(), data.size(), width, height)) return false;
        if (jpeg::transposes(jpeg::readOrientation(data.data(), data.size()))) std::swap(width, height);
        return true;
    }
    if (format == PhotoFormat::Heif) return heif::readSize(data.data(), data.size(), width, height);
    if (format == PhotoFormat::Unknown) return false;
    QtReader qt(data, qtFormatName(format));
    int storedW = 0, storedH = 0;
    return qt.size(storedW, storedH, width, height);
}

bool hasPhotoExtension(const std::string& name) {
    for (const char* ext : {".jpg", ".jpeg", ".png", ".bmp", ".tif", ".tiff", ".webp", ".heic", ".heif"})
        if (endsWithNoCase(name, ext)) return true;
    return false;
}

bool hasOtherPictureExtension(const std::string& name) {
    for (const char* ext : {".gif", ".avif", ".jxl", ".jp2", ".svg", ".psd", ".ico", ".tga", ".pcx", ".xcf", ".dng",
                            ".cr2", ".cr3", ".nef", ".arw", ".orf", ".rw2", ".raf", ".raw", ".pef", ".srw"})
        if (endsWithNoCase(name, ext)) return true;
    return false;
}

}  // namespace kalimo
