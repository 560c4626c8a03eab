#include "player/Surface.h"

#include "core/FileIO.h"
#include "platform/JpegCodec.h"
#include "player/PixelOps.h"

#include <QImage>
#include <QPainter>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace kalimo {

namespace {

constexpr int kMaxSurfaceSide = 16384;
// Picture files bigger than this are not read at all.
constexpr std::uintmax_t kMaxPictureFile = 256u << 20;

bool inside(const Rect& r, const Surface& s) {
    return r.left >= 0 && r.top >= 0 && r.right <= s.width() && r.bottom <= s.height() && r.left <= r.right &&
           r.top <= r.bottom;
}

bool overlaps(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

int checkPair(Surface* dst, Surface* src) {
    if (!dst || !src) return kInvalidArgument;
    if (!dst->hasPixels() || !src->hasPixels()) return kNullPointer;
    if (dst->busy() || src->busy()) return kSurfaceBusy;
    return kSurfaceOk;
}

// When source and destination share memory the source rectangle is copied out first.
struct Detached {
    const std::uint8_t* bytes;
    std::ptrdiff_t pitch;
};

Detached detach(const Surface& src, const Rect& r) {
    thread_local std::vector<std::uint16_t> buffer;
    const std::size_t w = std::size_t(r.width()), h = std::size_t(r.height());
    if (buffer.size() < w * h) buffer.resize(w * h);
    for (std::size_t y = 0; y < h; ++y)
        std::memcpy(buffer.data() + y * w, src.row(r.top + int(y)) + r.left, w * 2);
    return {reinterpret_cast<const std::uint8_t*>(buffer.data()), std::ptrdiff_t(w * 2)};
}

}  // namespace

// ---- Surface ---------------------------------------------------------------------------------

// Large surfaces take fresh zero pages straight from the system: the kernel hands them out only as
// they are first written, so a show's pool costs no time to create and no memory for the parts an
// album never draws into (a cleared heap block would be written through, page by page, at once).
constexpr std::size_t kMappedPixelsMin = 256 * 1024;

void Surface::PixelRelease::operator()(std::uint8_t* p) const noexcept {
    if (!p) return;
    if (bytes >= kMappedPixelsMin) ::munmap(p, bytes);
    else std::free(p);
}

void Surface::warm() { warm(0, SIZE_MAX); }

std::size_t Surface::warm(std::size_t from, std::size_t maxBytes) {
    const std::size_t bytes = pixels_ ? std::size_t(pitch_) * std::size_t(height_) : 0;
    if (bytes < kMappedPixelsMin || from >= bytes) return bytes;  // a heap block is written through already
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const std::size_t page = pageSize > 0 ? std::size_t(pageSize) : 4096;
    from -= from % page;
    const std::size_t end = bytes - from > maxBytes ? from + std::max(maxBytes - maxBytes % page, page) : bytes;
#ifdef MADV_POPULATE_WRITE
    // One call maps the pages writable without a fault each; harmless where it is unknown.
    ::madvise(pixels_.get() + from, end - from, MADV_POPULATE_WRITE);
#endif
    // Mapped is not yet written: the first store to each page is what the host makes us wait for.
    volatile std::uint8_t* p = pixels_.get();
    for (std::size_t i = from; i < end; i += page) p[i] = p[i];
    return end;
}

std::size_t Surface::releaseZeroPages() {
    const std::size_t bytes = pixels_ ? std::size_t(pitch_) * std::size_t(height_) : 0;
    if (bytes < kMappedPixelsMin) return 0;  // a heap block shares its pages
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const std::size_t page = pageSize > 0 ? std::size_t(pageSize) : 4096;
    std::uint8_t* base = pixels_.get();  // mapped: starts on a page
    auto zero = [page](const std::uint8_t* p) {
        std::uint64_t any = 0;
        for (std::size_t i = 0; i < page; i += 8) {
            std::uint64_t v;
            std::memcpy(&v, p + i, 8);
            any |= v;
        }
        return any == 0;
    };
    std::size_t released = 0, runStart = 0, runBytes = 0;
    auto flush = [&] {
        if (runBytes && ::madvise(base + runStart, runBytes, MADV_DONTNEED) == 0) released += runBytes;
        runBytes = 0;
    };
    // Whole pages only: the last partial page also holds the mapping's tail.
    for (std::size_t at = 0; at + page <= bytes; at += page) {
        if (zero(base + at)) {
            if (!runBytes) runStart = at;
            runBytes += page;
        } else {
            flush();
        }
    }
    flush();
    return released;
}

Surface::Surface(int w, int h, std::ptrdiff_t pitch, SurfaceMemory memory, Pixels px)
    : width_(w), height_(h), pitch_(pitch), memory_(memory), pixels_(std::move(px)) {}

Surface::~Surface() {
    // A painter must end before the image it paints on goes away.
    painter_.reset();
    drawImage_.reset();
}

std::unique_ptr<Surface> Surface::create(int width, int height, SurfaceMemory memory, int pitchBytes) {
    if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) return nullptr;
    if (pitchBytes != 0 && (pitchBytes < width * 2 || pitchBytes % 2 != 0)) return nullptr;
    const std::ptrdiff_t pitch = pitchBytes ? pitchBytes : std::ptrdiff_t(width) * 2;
    const std::size_t bytes = std::size_t(pitch) * std::size_t(height);
    std::uint8_t* taken = nullptr;
    if (bytes >= kMappedPixelsMin) {
        void* m = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m != MAP_FAILED) taken = static_cast<std::uint8_t*>(m);
    } else {
        taken = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
    }
    Pixels px(taken, PixelRelease{bytes});
    if (!px) return nullptr;
    return std::unique_ptr<Surface>(new Surface(width, height, pitch, memory, std::move(px)));
}

bool Surface::acquire(State how, bool wait) {
    const std::thread::id me = std::this_thread::get_id();
    int expected = kFree;
    while (!state_.compare_exchange_weak(expected, how, std::memory_order_acquire)) {
        if (expected != kFree && owner_.load() == me) return false;  // would wait for ourselves
        if (!wait) return false;
        expected = kFree;
        std::this_thread::yield();
    }
    owner_.store(me);
    return true;
}

void Surface::releaseState() {
    owner_.store(std::thread::id{});
    state_.store(kFree, std::memory_order_release);
}

int Surface::setColorKey(Rgb colour) {
    if (!pixels_) return kNullPointer;
    // Pixels are 5-6-5 everywhere, so the drawn value of a colour is its top bits.
    key_ = toPixel565(colour);
    keyed_ = true;
    return kSurfaceOk;
}

int Surface::clear(Rgb colour) { return clearRaw(toPixel565(colour)); }

int Surface::clearRaw(std::uint16_t pixel) { return fillRect(bounds(), pixel); }

int Surface::fillRect(const Rect& r, std::uint16_t pixel) {
    if (!pixels_) return kNullPointer;
    if (busy()) return kSurfaceBusy;
    const Rect c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width_), std::min(r.bottom, height_)};
    if (c.empty()) return kSurfaceOk;
    pixelops::BlitInfo b;
    b.dst = pixels_.get() + c.top * pitch_ + c.left * 2;
    b.dstPitch = pitch_;
    b.dstWidth = c.width();
    b.dstHeight = c.height();
    b.value = pixel;
    pixelops::fill(b);
    return kSurfaceOk;
}

std::uint16_t* Surface::lock(std::ptrdiff_t* pitch) {
    if (!pixels_ || !acquire(kLocked, true)) return nullptr;
    if (pitch) *pitch = pitch_;
    return reinterpret_cast<std::uint16_t*>(pixels_.get());
}

void Surface::unlock() {
    if (state_.load() == kLocked) releaseState();
}

int Surface::loadImageFile(const std::filesystem::path& path, bool* decoded) {
    if (decoded) *decoded = false;
    if (path.empty()) return kInvalidArgument;
    const auto data = readWholeFile(path, kMaxPictureFile);
    if (!data) return kInvalidArgument;
    if (data->empty()) return kSurfaceOk;  // opens but cannot be decoded
    return loadImageBytes(data->data(), data->size(), decoded);
}

void Surface::widenPictureArea(int w, int h) {
    pictureArea_.right = std::max(pictureArea_.right, std::min(w, width_));
    pictureArea_.bottom = std::max(pictureArea_.bottom, std::min(h, height_));
}

int Surface::drawDecoded(const std::uint16_t* src, int w, int h, std::ptrdiff_t srcPitch, const std::uint8_t* alpha) {
    const int cw = std::min(w, width_), ch = std::min(h, height_);
    widenPictureArea(cw, ch);
    for (int y = 0; y < ch; ++y) {
        const std::uint16_t* s = reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const std::uint8_t*>(src) + y * srcPitch);
        std::uint16_t* d = row(y);
        if (!alpha) {
            std::memcpy(d, s, std::size_t(cw) * 2);
        } else {
            const std::uint8_t* a = alpha + std::size_t(y) * std::size_t(w);
            for (int x = 0; x < cw; ++x)
                if (a[x]) d[x] = s[x];
        }
    }
    return kSurfaceOk;
}

int Surface::loadImageBytes(const std::uint8_t* bytes, std::size_t length, bool* decoded) {
    if (decoded) *decoded = false;
    if (!bytes || length == 0) return kInvalidArgument;
    if (!pixels_) return kNullPointer;
    if (busy()) return kInvalidArgument;  // its drawing context cannot be opened
    if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        jpeg::DecodedImage img;
        jpeg::DecodeOptions opts;
        opts.maxWidth = width_;
        opts.maxHeight = height_;
        if (!jpeg::decode(bytes, length, img, nullptr, opts)) return kSurfaceOk;
        // Converted straight into place: the decoder only hands over complete pictures.
        widenPictureArea(img.keptWidth, img.keptHeight);
        for (int y = 0; y < img.keptHeight; ++y) {
            const std::uint8_t* s = img.rgb.data() + std::size_t(y) * std::size_t(img.keptWidth) * 3;
            std::uint16_t* d = row(y);
            for (int x = 0; x < img.keptWidth; ++x, s += 3)
                d[x] = std::uint16_t(((s[0] >> 3) << 11) | ((s[1] >> 2) << 5) | (s[2] >> 3));
        }
        if (decoded) *decoded = true;
        return kSurfaceOk;
    }
    return loadOtherPicture(bytes, length, decoded);
}

// ---- operations between surfaces ---------------------------------------------------------------

int copy(Surface* dst, int x, int y, Surface* src, const Rect& srcRect, bool withKey) {
    if (const int st = checkPair(dst, src); st != kSurfaceOk) return st;
    const Rect dstRect{x, y, x + srcRect.width(), y + srcRect.height()};
    if (!inside(srcRect, *src) || !inside(dstRect, *dst)) return kInvalidArgument;
    if (srcRect.empty()) return kSurfaceOk;
    pixelops::BlitInfo b;
    b.src = src->bytes() + srcRect.top * src->pitch() + srcRect.left * 2;
    b.srcPitch = src->pitch();
    b.srcWidth = b.dstWidth = srcRect.width();
    b.srcHeight = b.dstHeight = srcRect.height();
    b.dst = dst->bytes() + dstRect.top * dst->pitch() + dstRect.left * 2;
    b.dstPitch = dst->pitch();
    if (dst == src && overlaps(srcRect, dstRect)) {
        if (srcRect == dstRect) return kSurfaceOk;
        const Detached d = detach(*src, srcRect);
        b.src = d.bytes;
        b.srcPitch = d.pitch;
    }
    if (withKey && src->hasColorKey()) {
        b.key = src->colorKey();
        pixelops::copyKeyed(b);
    } else {
        pixelops::copy(b);
    }
    return kSurfaceOk;
}

int stretch(Surface* dst, const Rect& dstRect, Surface* src, const Rect& srcRect, bool withKey) {
    if (const int st = checkPair(dst, src); st != kSurfaceOk) return st;
    if (!inside(srcRect, *src) || !inside(dstRect, *dst)) return kInvalidArgument;
    if (srcRect.empty() || dstRect.empty()) return kSurfaceOk;
    pixelops::BlitInfo b;
    b.src = src->bytes() + srcRect.top * src->pitch() + srcRect.left * 2;
    b.srcPitch = src->pitch();
    b.srcWidth = srcRect.width();
    b.srcHeight = srcRect.height();
    b.dst = dst->bytes() + dstRect.top * dst->pitch() + dstRect.left * 2;
    b.dstPitch = dst->pitch();
    b.dstWidth = dstRect.width();
    b.dstHeight = dstRect.height();
    if (dst == src && overlaps(srcRect, dstRect)) {
        const Detached d = detach(*src, srcRect);
        b.src = d.bytes;
        b.srcPitch = d.pitch;
    }
    if (withKey && src->hasColorKey()) {
        b.key = src->colorKey();
        pixelops::stretchKeyed(b);
    } else {
        pixelops::stretch(b);
    }
    return kSurfaceOk;
}

int blendRect(Surface* dst, Surface* src, int alpha, int x1, int y1, int x2, int y2) {
    if (alpha <= 0) return kSurfaceOk;
    if (const int st = checkPair(dst, src); st != kSurfaceOk) return st;
    const Rect r{std::max(x1, 0), std::max(y1, 0), std::min({x2, dst->width(), src->width()}),
                 std::min({y2, dst->height(), src->height()})};
    if (r.empty() || dst == src) return kSurfaceOk;  // blending a rectangle with itself changes nothing
    pixelops::BlitInfo b;
    b.src = src->bytes() + r.top * src->pitch() + r.left * 2;
    b.srcPitch = src->pitch();
    b.dst = dst->bytes() + r.top * dst->pitch() + r.left * 2;
    b.dstPitch = dst->pitch();
    b.srcWidth = b.dstWidth = r.width();
    b.srcHeight = b.dstHeight = r.height();
    b.alpha = std::min(alpha, 255);
    pixelops::blend(b);
    return kSurfaceOk;
}

}  // namespace kalimo
