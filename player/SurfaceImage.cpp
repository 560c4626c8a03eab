// The parts of Surface that go through QtGui: the painter over the pixels, pictures other than JPEG,
// and bitmaps. QImage and QPainter need no display.

#include "player/PictureLoading.h"
#include "player/PixelOps.h"
#include "player/Surface.h"
#include "platform/JpegCodec.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <vector>

namespace kalimo {

namespace {

constexpr int kMaxPictureSide = 16384;
constexpr qint64 kMaxPicturePixels = 100'000'000;

// ARGB32/RGB32 pixels to 5-6-5 by their top bits; alpha (when wanted) 1 where the picture covers.
void toRgb16(const QImage& img, std::vector<std::uint16_t>& px, std::vector<std::uint8_t>* cover) {
    const int w = img.width(), h = img.height();
    px.resize(std::size_t(w) * std::size_t(h));
    if (cover) cover->resize(px.size());
    for (int y = 0; y < h; ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        std::uint16_t* d = px.data() + std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x) {
            const QRgb c = s[x];
            d[x] = toPixel565(std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c)));
            if (cover) (*cover)[std::size_t(y) * std::size_t(w) + std::size_t(x)] = qAlpha(c) != 0;
        }
    }
}

}  // namespace

QPainter* Surface::beginDraw() {
    if (!pixels_ || !acquire(kDrawing, true)) return nullptr;
    drawImage_ = std::make_unique<QImage>(pixels_.get(), width_, height_, qsizetype(pitch_), QImage::Format_RGB16);
    painter_ = std::make_unique<QPainter>(drawImage_.get());
    if (!painter_->isActive()) {
        painter_.reset();
        drawImage_.reset();
        releaseState();
        return nullptr;
    }
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, false);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
    return painter_.get();
}

void Surface::endDraw() {
    if (state_.load() != kDrawing) return;
    painter_.reset();
    drawImage_.reset();
    releaseState();
}

int Surface::loadOtherPicture(const std::uint8_t* bytes, std::size_t length, bool* decoded) {
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(length));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return kSurfaceOk;
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // Refuse giant headers before anything is allocated.
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
        qint64(size.width()) * size.height() > kMaxPicturePixels)
        return kSurfaceOk;
    QImage img;
    if (!reader.read(&img) || img.isNull()) return kSurfaceOk;
    const bool alpha = img.hasAlphaChannel();
    img = img.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (img.isNull()) return kSurfaceOk;
    std::vector<std::uint16_t> px;
    std::vector<std::uint8_t> cover;
    toRgb16(img, px, alpha ? &cover : nullptr);
    if (decoded) *decoded = true;
    // Transparent pixels (a GIF's transparent colour) keep what the surface held.
    return drawDecoded(px.data(), img.width(), img.height(), std::ptrdiff_t(img.width()) * 2,
                       alpha ? cover.data() : nullptr);
}

int Surface::drawBitmap(const QImage& bitmap) {
    if (!pixels_) return kNullPointer;
    if (bitmap.isNull()) return kInvalidArgument;
    if (busy()) return kSurfaceBusy;
    const QImage img = bitmap.convertToFormat(QImage::Format_RGB32);
    if (img.isNull()) return kOutOfMemory;
    std::vector<std::uint16_t> px;
    toRgb16(img, px, nullptr);
    pixelops::BlitInfo b;
    b.src = reinterpret_cast<const std::uint8_t*>(px.data());
    b.srcPitch = std::ptrdiff_t(img.width()) * 2;
    b.srcWidth = img.width();
    b.srcHeight = img.height();
    b.dst = pixels_.get();
    b.dstPitch = pitch_;
    b.dstWidth = width_;
    b.dstHeight = height_;
    pixelops::stretch(b);
    return kSurfaceOk;
}

namespace {

// A picture other than JPEG decoded whole through Qt's readers, its size checked from the header
// first; the two texts name what failed for the caller.
std::optional<std::string> qtPictureProblem(std::span<const std::uint8_t> bytes, const char* cannotRead,
                                            const char* notPicture) {
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return std::string(cannotRead);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid()) return std::string(notPicture);
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
        qint64(size.width()) * size.height() > kMaxPicturePixels)
        return std::string("picture too large");
    QImage img;
    if (!reader.read(&img) || img.isNull()) return reader.errorString().toStdString();
    return std::nullopt;
}

}  // namespace

std::optional<std::string> pictureDecodeProblem(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::string("empty picture");
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        jpeg::DecodedImage img;
        std::string error;
        if (jpeg::decode(bytes.data(), bytes.size(), img, &error)) return std::nullopt;
        return error;
    }
    return qtPictureProblem(bytes, "cannot read the picture", "not a JPEG, BMP, GIF or PNG picture");
}

}  // namespace kalimo

namespace kalimo {

namespace {

// Rows are looked at by nobody: only whether every one of them decodes.
class DiscardRows : public jpeg::RowSink {
public:
    bool begin(int, int) override { return true; }
    void row(int, const std::uint8_t*) override {}
};

}  // namespace

std::optional<std::string> pictureItemProblem(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::string("empty item");
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        DiscardRows sink;
        std::string error;
        if (jpeg::decodeRows(bytes.data(), bytes.size(), sink, &error)) return std::nullopt;
        return error;
    }
    return qtPictureProblem(bytes, "cannot read the item", "not a picture");
}

}  // namespace kalimo
