#pragma once
// 16-bit 5-6-5 pixel surfaces (red in bits 15-11, green 10-5, blue 4-0) and the copy, stretch,
// blend and rotate operations the player composes its frames with. Every operation returns a
// status; negative means failure and leaves the pixels as they were.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>

class QImage;
class QPainter;

namespace kalimo {

enum SurfaceStatus : int {
    kSurfaceOk = 0,
    kInvalidArgument = -1,   // missing surface, bad rectangle or size, unreadable file
    kNullPointer = -2,       // the surface has no pixel memory
    kNotImplemented = -3,
    kSurfaceBusy = -4,       // locked or being drawn on
    kSurfaceLost = -5,
    kOutOfMemory = -6,
    kWriteFailed = -7,       // a file could not be written
};

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

// A 24-bit colour in 5-6-5, keeping the top bits of each field.
constexpr std::uint16_t toPixel565(Rgb c) {
    return std::uint16_t(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
}
constexpr std::uint16_t toPixel565(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return toPixel565(Rgb{r, g, b}); }

// {left, top, right, bottom}, right and bottom exclusive.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool empty() const { return right <= left || bottom <= top; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

enum class SurfaceMemory { Display, System };

class Surface {
public:
    // nullptr when the size is not positive, too large, or memory is short. `pitchBytes` 0 means
    // tightly packed rows; a larger value leaves a gap after each row.
    static std::unique_ptr<Surface> create(int width, int height, SurfaceMemory memory = SurfaceMemory::System,
                                           int pitchBytes = 0);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    std::ptrdiff_t pitch() const { return pitch_; }
    SurfaceMemory memory() const { return memory_; }
    Rect bounds() const { return {0, 0, width_, height_}; }
    bool hasPixels() const { return pixels_ != nullptr; }

    bool hasColorKey() const { return keyed_; }
    std::uint16_t colorKey() const { return key_; }
    int setColorKey(Rgb colour);

    int clear(Rgb colour);
    int clearRaw(std::uint16_t pixel);
    int fillRect(const Rect& r, std::uint16_t pixel);  // r is clipped to the surface

    // Direct pixel access for the caller's own loops; waits while another thread holds the
    // surface, fails (nullptr) when this thread already does.
    std::uint16_t* lock(std::ptrdiff_t* pitch = nullptr);
    void unlock();

    // A painter over the surface's own pixels (no copy), antialiasing off; nullptr when busy.
    // The surface cannot be copied to or from until endDraw.
    QPainter* beginDraw();
    void endDraw();
    bool busy() const { return state_.load(std::memory_order_acquire) != kFree; }

    // Makes the system hand over every page of the pixel memory now, pixels unchanged: large
    // surfaces get their pages lazily, and on a virtual machine the first write to a page can cost
    // several microseconds, a whole frame's time for one big surface. Called off the drawing path
    // (while pictures load), by the one thread that uses the surface at the time.
    void warm();
    // The same for at most `maxBytes` from byte `from` (rounded to pages); returns where the next
    // slice starts, the size of the pixel memory once all of it is warm.
    std::size_t warm(std::size_t from, std::size_t maxBytes);
    // Gives the pages that hold only zero bytes back to the system; they read as zero again, so the
    // pixels stay as they are. For pictures that are only read from once loaded: what a picture
    // leaves black (a frame picture's key, the part outside a smaller picture) then costs no memory.
    // Returns the bytes of the pages found zero. Called by the one thread that uses the surface at the time.
    std::size_t releaseZeroPages();

    // Decode a picture (JPEG; BMP, GIF and PNG too) and draw it 1:1 at (0,0): what falls outside is
    // cut off, pixels it does not cover keep their contents. Unreadable file: kInvalidArgument. A
    // picture that cannot be decoded leaves the surface untouched and counts as success; callers
    // that must tell the two apart pass `decoded` (set to whether a picture was drawn).
    int loadImageFile(const std::filesystem::path& path, bool* decoded = nullptr);
    int loadImageBytes(const std::uint8_t* bytes, std::size_t length, bool* decoded = nullptr);

    // The rectangle from (0,0) that decoded pictures have drawn into so far (empty when none): the
    // rest of a fresh surface is still zero.
    Rect pictureArea() const { return pictureArea_; }

    // Stretches a whole picture over the whole surface (nearest neighbour).
    int drawBitmap(const QImage& bitmap);

    // Unchecked access for code that already holds the surface (pixel loops, tests).
    std::uint16_t* row(int y) { return reinterpret_cast<std::uint16_t*>(pixels_.get() + y * pitch_); }
    const std::uint16_t* row(int y) const {
        return reinterpret_cast<const std::uint16_t*>(pixels_.get() + y * pitch_);
    }
    std::uint16_t pixel(int x, int y) const { return row(y)[x]; }
    void setPixel(int x, int y, std::uint16_t p) { row(y)[x] = p; }
    std::uint8_t* bytes() { return pixels_.get(); }
    const std::uint8_t* bytes() const { return pixels_.get(); }

private:
    enum State { kFree = 0, kLocked = 1, kDrawing = 2 };
    // Gives pixel memory back the way it was taken (see Surface::create).
    struct PixelRelease {
        std::size_t bytes = 0;
        void operator()(std::uint8_t* p) const noexcept;
    };
    using Pixels = std::unique_ptr<std::uint8_t[], PixelRelease>;
    Surface(int w, int h, std::ptrdiff_t pitch, SurfaceMemory memory, Pixels px);
    bool acquire(State how, bool wait);
    void releaseState();
    int loadOtherPicture(const std::uint8_t* bytes, std::size_t length, bool* decoded);
    int drawDecoded(const std::uint16_t* src, int w, int h, std::ptrdiff_t srcPitch, const std::uint8_t* alpha);
    void widenPictureArea(int w, int h);

    int width_ = 0, height_ = 0;
    std::ptrdiff_t pitch_ = 0;
    SurfaceMemory memory_ = SurfaceMemory::System;
    Pixels pixels_;
    bool keyed_ = false;
    std::uint16_t key_ = 0;
    Rect pictureArea_;
    std::atomic<int> state_{kFree};
    std::atomic<std::thread::id> owner_{};
    std::unique_ptr<QImage> drawImage_;
    std::unique_ptr<QPainter> painter_;
};

// Unscaled copy of srcRect of src to (x, y) of dst; with `withKey`, pixels equal to src's colour
// key (when it has one) are skipped. Both rectangles must lie inside their surfaces.
int copy(Surface* dst, int x, int y, Surface* src, const Rect& srcRect, bool withKey);

// Nearest-neighbour scaled copy of srcRect onto dstRect; key as for copy.
int stretch(Surface* dst, const Rect& dstRect, Surface* src, const Rect& srcRect, bool withKey);

// dst := src·alpha/255 + dst·(255−alpha)/255 per colour field over (x1,y1)-(x2,y2) of both
// surfaces (clipped to both). Alpha 0 returns at once; 255 (and above) copies.
int blendRect(Surface* dst, Surface* src, int alpha, int x1, int y1, int x2, int y2);

// Turns the w×h picture at the top-left of src by `degrees` into dst. The output size is always
// returned; pixels are written only when dst holds 16-bit rows, only inside dst, and only where
// the turned picture covers them.
struct RotateResult {
    int status = kSurfaceOk;
    int outWidth = 0;
    int outHeight = 0;
};
RotateResult rotateInto(Surface* src, int w, int h, double degrees, Surface* dst);

// Why the player could not decode a picture's bytes completely (as loadImageBytes decodes them),
// or nothing when it can: the check template and album makers run before they store a picture.
std::optional<std::string> pictureDecodeProblem(std::span<const std::uint8_t> bytes);

}  // namespace kalimo
