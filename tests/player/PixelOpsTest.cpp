// The fast pixel operations against the plain reference on many random rectangles, keys and alphas
// from a fixed seed, at every vector level this CPU has. Whole buffers are compared, pitch gaps
// included, so a write outside the rectangle shows too.

#include "player/PixelOps.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace kalimo::pixelops {
namespace {

// Fixed, portable generator: any case can be re-run alone from its seed.
struct Rng {
    std::uint64_t s;
    explicit Rng(std::uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return std::uint32_t(s >> 11);
    }
    int range(int lo, int hi) { return lo + int(next() % std::uint32_t(hi - lo + 1)); }
};

struct Buffer {
    int w = 0, h = 0;
    std::ptrdiff_t pitch = 0;
    std::vector<std::uint8_t> bytes;
    std::uint16_t* row(int y) { return reinterpret_cast<std::uint16_t*>(bytes.data() + y * pitch); }
};

// Random pixels drawn from a small palette half of the time, so that keys really occur.
Buffer makeBuffer(Rng& rng, int w, int h, const std::vector<std::uint16_t>& palette) {
    Buffer b;
    b.w = w;
    b.h = h;
    b.pitch = std::ptrdiff_t(w + rng.range(0, 5)) * 2;
    b.bytes.resize(std::size_t(b.pitch) * std::size_t(h));
    const bool fromPalette = rng.next() & 1;
    for (std::size_t i = 0; i + 1 < b.bytes.size(); i += 2) {
        const std::uint16_t p = fromPalette ? palette[rng.next() % palette.size()] : std::uint16_t(rng.next());
        std::memcpy(&b.bytes[i], &p, 2);
    }
    return b;
}

struct Pick {
    int x, y, w, h;
};
Pick pickRect(Rng& rng, int bw, int bh) {
    const int w = rng.range(1, bw), h = rng.range(1, bh);
    return {rng.range(0, bw - w), rng.range(0, bh - h), w, h};
}

enum class Op { Copy, CopyKeyed, Stretch, StretchKeyed, Blend, Fill };
const char* opName(Op op) {
    switch (op) {
    case Op::Copy: return "copy";
    case Op::CopyKeyed: return "copyKeyed";
    case Op::Stretch: return "stretch";
    case Op::StretchKeyed: return "stretchKeyed";
    case Op::Blend: return "blend";
    case Op::Fill: return "fill";
    }
    return "?";
}

void run(Op op, const BlitInfo& b, bool fast) {
    switch (op) {
    case Op::Copy: fast ? copy(b) : reference::copy(b); break;
    case Op::CopyKeyed: fast ? copyKeyed(b) : reference::copyKeyed(b); break;
    case Op::Stretch: fast ? stretch(b) : reference::stretch(b); break;
    case Op::StretchKeyed: fast ? stretchKeyed(b) : reference::stretchKeyed(b); break;
    case Op::Blend: fast ? blend(b) : reference::blend(b); break;
    case Op::Fill: fast ? fill(b) : reference::fill(b); break;
    }
}

std::uint32_t crc32(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// One random case; returns false (with a message) when fast and reference differ.
bool runCase(std::uint64_t seed, Op op, std::uint32_t& hash, std::string& why) {
    Rng rng(seed);
    const std::vector<std::uint16_t> palette = {0x0000, 0xFFFF, std::uint16_t(rng.next()), std::uint16_t(rng.next())};
    // Mostly small (sprites), sometimes frame-wide rows to exercise the long vector loops.
    const bool wide = rng.range(0, 7) == 0;
    const int sw = wide ? rng.range(200, 1400) : rng.range(1, 90);
    const int sh = wide ? rng.range(1, 12) : rng.range(1, 40);
    const int dw = wide ? rng.range(200, 1400) : rng.range(1, 90);
    const int dh = wide ? rng.range(1, 12) : rng.range(1, 40);
    Buffer src = makeBuffer(rng, sw, sh, palette);
    Buffer dstFast = makeBuffer(rng, dw, dh, palette);
    Buffer dstRef = dstFast;

    const Pick s = pickRect(rng, sw, sh);
    Pick d{};
    if (op == Op::Stretch || op == Op::StretchKeyed) {
        // Any scale: enlarging, shrinking by up to ~8x and everything between.
        d = pickRect(rng, dw, dh);
    } else {
        const int w = std::min(s.w, dw), h = std::min(s.h, dh);
        d = {rng.range(0, dw - w), rng.range(0, dh - h), w, h};
    }
    BlitInfo b;
    b.src = src.bytes.data() + s.y * src.pitch + s.x * 2;
    b.srcPitch = src.pitch;
    b.srcWidth = (op == Op::Stretch || op == Op::StretchKeyed) ? s.w : d.w;
    b.srcHeight = (op == Op::Stretch || op == Op::StretchKeyed) ? s.h : d.h;
    b.dstPitch = dstFast.pitch;
    b.dstWidth = d.w;
    b.dstHeight = d.h;
    b.key = palette[rng.next() % palette.size()];
    b.value = std::uint16_t(rng.next());
    const int alphaPick = rng.range(0, 9);
    b.alpha = alphaPick == 0 ? 0 : alphaPick == 1 ? 255 : rng.range(0, 255);

    BlitInfo bf = b, br = b;
    bf.dst = dstFast.bytes.data() + d.y * dstFast.pitch + d.x * 2;
    br.dst = dstRef.bytes.data() + d.y * dstRef.pitch + d.x * 2;
    run(op, bf, true);
    run(op, br, false);
    hash = crc32(hash, dstRef.bytes.data(), dstRef.bytes.size());
    if (dstFast.bytes != dstRef.bytes) {
        why = std::string(opName(op)) + " seed " + std::to_string(seed) + " src " + std::to_string(s.w) + "x" +
              std::to_string(s.h) + " dst " + std::to_string(d.w) + "x" + std::to_string(d.h) + " alpha " +
              std::to_string(b.alpha) + " level " + std::to_string(simdLevel());
        return false;
    }
    return true;
}

constexpr std::uint32_t kReferenceHash[] = {2995163677u, 1335967617u, 2529512266u, 1260201412u, 958781586u, 708280360u};

class PixelOpsFastVsReference : public ::testing::TestWithParam<Op> {
protected:
    void TearDown() override { limitSimdLevel(kSimdBest); }
};

TEST_P(PixelOpsFastVsReference, ManyRandomCasesAtEveryLevel) {
    const Op op = GetParam();
    for (int level = kSimdPlain; level <= kSimdBest; ++level) {
        limitSimdLevel(level);
        if (simdLevel() < level) break;  // this CPU stops here
        std::uint32_t hash = 0;
        int failures = 0;
        for (std::uint64_t seed = 1; seed <= 6000 && failures < 5; ++seed) {
            std::string why;
            if (!runCase(seed * 16 + std::uint64_t(op), op, hash, why)) {
                ADD_FAILURE() << why;
                ++failures;
            }
        }
        // The reference outputs of all cases, pinned: a change in what an operation means shows here
        // even when fast and reference change together.
        EXPECT_EQ(hash, kReferenceHash[int(op)]) << opName(op) << " level " << level;
    }
}

INSTANTIATE_TEST_SUITE_P(AllOps, PixelOpsFastVsReference,
                         ::testing::Values(Op::Copy, Op::CopyKeyed, Op::Stretch, Op::StretchKeyed, Op::Blend, Op::Fill),
                         [](const ::testing::TestParamInfo<Op>& info) { return std::string(opName(info.param)); });

TEST(PixelOpsToXrgb32, MatchesTheReferenceAtEveryLevelAndQtsOwnConversion) {
    // Every 5-6-5 value once, then padded rows of odd widths for the vector loops' tails.
    std::vector<std::uint16_t> all(65536);
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = std::uint16_t(i);
    QImage image(reinterpret_cast<const uchar*>(all.data()), 256, 256, 512, QImage::Format_RGB16);
    const QImage qt = image.convertToFormat(QImage::Format_RGB32);
    std::vector<std::uint32_t> ref(65536);
    BlitInfo b;
    b.src = reinterpret_cast<const std::uint8_t*>(all.data());
    b.srcPitch = 512;
    b.dstPitch = 1024;
    b.dstWidth = 256;
    b.dstHeight = 256;
    b.dst = reinterpret_cast<std::uint8_t*>(ref.data());
    reference::toXrgb32(b);
    for (int i = 0; i < 65536; i += 1) {
        ASSERT_EQ(ref[std::size_t(i)], reinterpret_cast<const std::uint32_t*>(qt.constScanLine(i / 256))[i % 256])
            << std::hex << i;
    }
    for (int level = kSimdPlain; level <= kSimdBest; ++level) {
        limitSimdLevel(level);
        if (simdLevel() < level) break;
        for (int width : {1, 7, 8, 15, 16, 17, 33, 255, 1366}) {
            const int height = 3;
            std::vector<std::uint16_t> src(std::size_t(width + 5) * height);
            for (std::size_t i = 0; i < src.size(); ++i) src[i] = std::uint16_t(i * 40503u);
            std::vector<std::uint32_t> fast(std::size_t(width + 3) * height, 0x12345678u), slow = fast;
            BlitInfo f;
            f.src = reinterpret_cast<const std::uint8_t*>(src.data());
            f.srcPitch = (width + 5) * 2;
            f.dstPitch = (width + 3) * 4;
            f.dstWidth = width;
            f.dstHeight = height;
            BlitInfo r = f;
            f.dst = reinterpret_cast<std::uint8_t*>(fast.data());
            r.dst = reinterpret_cast<std::uint8_t*>(slow.data());
            toXrgb32(f);
            reference::toXrgb32(r);
            EXPECT_EQ(fast, slow) << "width " << width << " level " << level;
        }
    }
    limitSimdLevel(kSimdBest);
}

TEST(PixelOpsRotate, FastMatchesReferenceOnRandomTurns) {
    const double special[] = {0, 90, 180, 270, 360, -90, 45, 0.001, 89.999, 359.99};
    for (std::uint64_t seed = 1; seed <= 6000; ++seed) {
        limitSimdLevel(seed % 3 == 0 ? kSimdPlain : kSimdBest);
        Rng rng(seed);
        const std::vector<std::uint16_t> palette = {1, 2, 3};
        const int sw = rng.range(1, 60), sh = rng.range(1, 60);
        Buffer src = makeBuffer(rng, sw, sh, palette);
        const int ow = rng.range(1, 90), oh = rng.range(1, 90);
        Buffer fast = makeBuffer(rng, ow, oh, palette);
        Buffer ref = fast;
        const double degrees = seed % 4 == 0 ? special[rng.next() % 10] : (rng.next() % 720000) / 1000.0 - 360;
        const double theta = degrees * 0.017453292222;
        RotateInfo r;
        r.src = src.bytes.data();
        r.srcPitch = src.pitch;
        r.srcWidth = rng.range(1, sw);
        r.srcHeight = rng.range(1, sh);
        r.dstPitch = fast.pitch;
        r.outWidth = ow;
        r.outHeight = oh;
        r.x0 = rng.range(-80, 20);
        r.y0 = rng.range(-80, 20);
        r.sn = std::sin(theta);
        r.cs = std::cos(theta);
        if (seed % 2) {
            // The box the picture turns into, placed as the surface operation places it.
            const double xs[4] = {0, r.srcWidth * r.cs, -r.srcHeight * r.sn, r.srcWidth * r.cs - r.srcHeight * r.sn};
            const double ys[4] = {0, r.srcWidth * r.sn, r.srcHeight * r.cs, r.srcWidth * r.sn + r.srcHeight * r.cs};
            r.x0 = int(*std::min_element(xs, xs + 4) - 0.5);
            r.y0 = int(*std::min_element(ys, ys + 4) - 0.5);
        }
        RotateInfo rf = r, rr = r;
        rf.dst = fast.bytes.data();
        rr.dst = ref.bytes.data();
        rotate(rf);
        reference::rotate(rr);
        ASSERT_EQ(fast.bytes, ref.bytes) << "seed " << seed << " degrees " << degrees;
    }
    limitSimdLevel(kSimdBest);
}

TEST(PixelOpsReference, BlendFieldsRoundToNearest) {
    // White over black at 128: 31*128/255 = 15.56 -> 16, 63*128/255 = 31.6 -> 32.
    EXPECT_EQ(blendPixel(0xFFFF, 0x0000, 128), std::uint16_t((16 << 11) | (32 << 5) | 16));
    EXPECT_EQ(blendPixel(0xFFFF, 0x0000, 0), 0x0000);
    EXPECT_EQ(blendPixel(0x1234, 0xABCD, 255), 0x1234);
    EXPECT_EQ(blendPixel(0x1234, 0xABCD, 0), 0xABCD);
}

TEST(PixelOpsBlend, FastMatchesReferenceForEveryAlphaAndFieldPair) {
    // Every pair of green values (and with them every pair of red and blue values, which repeat
    // along the row) at every alpha, on rows of odd length so the vector loops' tails run too.
    std::vector<std::uint16_t> src, dst;
    for (int gs = 0; gs < 64; ++gs)
        for (int gd = 0; gd < 64; ++gd) {
            const int k = gs * 64 + gd;
            src.push_back(std::uint16_t(((k % 32) << 11) | (gs << 5) | (k / 32 % 32)));
            dst.push_back(std::uint16_t((((k / 32) % 32) << 11) | (gd << 5) | (k % 32)));
        }
    const int width = 4095;  // one short of the pairs: the last row is a 1-pixel remainder
    const int rows = int(src.size() + width - 1) / width;
    src.resize(std::size_t(rows) * width, 0xFFFF);
    dst.resize(std::size_t(rows) * width, 0x0000);
    for (int level = kSimdPlain; level <= kSimdBest; ++level) {
        limitSimdLevel(level);
        if (simdLevel() < level) break;
        for (int alpha = 1; alpha < 255; ++alpha) {
            std::vector<std::uint16_t> fast = dst, ref = dst;
            BlitInfo b;
            b.src = reinterpret_cast<const std::uint8_t*>(src.data());
            b.srcPitch = b.dstPitch = width * 2;
            b.srcWidth = b.dstWidth = width;
            b.srcHeight = b.dstHeight = rows;
            b.alpha = alpha;
            BlitInfo bf = b, br = b;
            bf.dst = reinterpret_cast<std::uint8_t*>(fast.data());
            br.dst = reinterpret_cast<std::uint8_t*>(ref.data());
            blend(bf);
            reference::blend(br);
            ASSERT_EQ(fast, ref) << "alpha " << alpha << " level " << level;
        }
    }
    limitSimdLevel(kSimdBest);
}

TEST(PixelOpsCopyKeyed, RunsOfKeyAndPictureAtEveryLevel) {
    // Pictures laid with a key are runs: whole vector groups of key (the destination must stay),
    // groups without key (written over) and groups mixing both, at every offset.
    const std::uint16_t key = 0xF81F;
    const int lengths[] = {1, 3, 15, 16, 17, 31, 32, 33, 47, 64};
    std::vector<std::uint16_t> src;
    std::uint16_t colour = 0x1234;
    for (int r = 0; r < 40; ++r)
        for (int i = 0; i < lengths[r % 10]; ++i) src.push_back(r % 2 ? key : colour++);
    const int n = int(src.size());
    std::vector<std::uint16_t> base(std::size_t(n) + 20);
    for (std::size_t i = 0; i < base.size(); ++i) base[i] = std::uint16_t(0xA000 + i);
    for (int offset : {0, 1, 7}) {
        BlitInfo b;
        b.src = reinterpret_cast<const std::uint8_t*>(src.data() + offset);
        b.srcPitch = b.dstPitch = n * 2;
        b.srcWidth = b.dstWidth = n - offset;
        b.srcHeight = b.dstHeight = 1;
        b.key = key;
        std::vector<std::uint16_t> ref = base;
        BlitInfo br = b;
        br.dst = reinterpret_cast<std::uint8_t*>(ref.data() + offset);
        reference::copyKeyed(br);
        for (int level = kSimdPlain; level <= kSimdBest; ++level) {
            limitSimdLevel(level);
            if (simdLevel() < level) break;
            std::vector<std::uint16_t> fast = base;
            BlitInfo bf = b;
            bf.dst = reinterpret_cast<std::uint8_t*>(fast.data() + offset);
            copyKeyed(bf);
            EXPECT_EQ(fast, ref) << "offset " << offset << " level " << level;
        }
        limitSimdLevel(kSimdBest);
    }
}

TEST(PixelOpsStretch32, FastMatchesReferenceEnlargingAndShrinking) {
    // A frame onto screens larger and smaller than itself and of its own size, as the window does:
    // screen-wide rows aligned like a backing store (the large ones are written past the caches),
    // the others padded. The frame is 32-bit (stretch32) or 5-6-5 widened on the way
    // (stretchToXrgb32).
    const std::pair<int, int> from[] = {{1366, 768}, {7, 5}, {64, 48}};
    const std::pair<int, int> to[] = {{3840, 2159}, {1920, 1080}, {1366, 768}, {1000, 562},
                                      {3, 2}, {1, 1}, {129, 97}, {64, 48}, {7, 5}};
    std::uint32_t x = 12345;
    for (const bool widen : {false, true}) {
        void (*fastOp)(const BlitInfo&) = widen ? stretchToXrgb32 : stretch32;
        void (*refOp)(const BlitInfo&) = widen ? reference::stretchToXrgb32 : reference::stretch32;
        for (const auto& [sw, sh] : from) {
            std::vector<std::uint32_t> src(std::size_t(sw) * sh);
            for (auto& p : src) p = (x = x * 1664525u + 1013904223u);
            for (const auto& [dw, dh] : to) {
                const int pitch = dw % 8 == 0 ? dw : dw + 3;
                std::vector<std::uint32_t> fast(std::size_t(pitch) * dh + 8), ref(fast.size(), 0xDEADBEEF);
                // The first 32-byte boundary in each buffer.
                auto aligned = [](std::vector<std::uint32_t>& v) {
                    auto* p = reinterpret_cast<std::uint8_t*>(v.data());
                    return p + (32 - reinterpret_cast<std::uintptr_t>(p) % 32) % 32;
                };
                BlitInfo b;
                b.src = reinterpret_cast<const std::uint8_t*>(src.data());
                b.srcPitch = sw * (widen ? 2 : 4);
                b.srcWidth = sw;
                b.srcHeight = sh;
                b.dstPitch = pitch * 4;
                b.dstWidth = dw;
                b.dstHeight = dh;
                BlitInfo bf = b, br = b;
                bf.dst = aligned(fast);
                br.dst = aligned(ref);
                refOp(br);
                for (int level = kSimdPlain; level <= kSimdBest; ++level) {
                    limitSimdLevel(level);
                    if (simdLevel() < level) break;
                    std::fill(fast.begin(), fast.end(), 0xDEADBEEF);
                    fastOp(bf);
                    // The whole pitch × height span, padding included: nothing written outside the rows.
                    const std::size_t span = std::size_t(pitch) * dh * 4;
                    ASSERT_EQ(std::memcmp(bf.dst, br.dst, span), 0) << (widen ? "5-6-5 " : "") << sw << "x" << sh
                                                                    << " onto " << dw << "x" << dh << " level "
                                                                    << level;
                }
                limitSimdLevel(kSimdBest);
            }
        }
    }
}

TEST(PixelOpsStretchToXrgb32Part, APartIsThatPartOfTheWholeAndNothingElse) {
    // A window repaints a few rectangles of a frame shown enlarged, shrunk or at its own size: each
    // part must be exactly those pixels of the whole scaled frame, at every level, and nothing
    // around the part may be written.
    const std::pair<int, int> from[] = {{1366, 768}, {40, 30}};
    const std::pair<int, int> to[] = {{3840, 2159}, {1920, 1080}, {1366, 768}, {40, 30}, {100, 75}, {17, 13}};
    Rng rng(77);
    for (const auto& [sw, sh] : from) {
        std::vector<std::uint16_t> src(std::size_t(sw) * sh);
        for (auto& p : src) p = std::uint16_t(rng.next());
        for (const auto& [fw, fh] : to) {
            BlitInfo whole;
            whole.src = reinterpret_cast<const std::uint8_t*>(src.data());
            whole.srcPitch = sw * 2;
            whole.srcWidth = sw;
            whole.srcHeight = sh;
            std::vector<std::uint32_t> ref(std::size_t(fw) * fh);
            whole.dst = reinterpret_cast<std::uint8_t*>(ref.data());
            whole.dstPitch = fw * 4;
            whole.dstWidth = fw;
            whole.dstHeight = fh;
            reference::stretchToXrgb32(whole);
            for (int n = 0; n < 12; ++n) {
                const Pick part = n == 0 ? Pick{0, 0, fw, fh} : pickRect(rng, fw, fh);
                BlitInfo b = whole;
                b.dstWidth = part.w;
                b.dstHeight = part.h;
                for (int level = kSimdPlain; level <= kSimdBest; ++level) {
                    limitSimdLevel(level);
                    if (simdLevel() < level) break;
                    std::vector<std::uint32_t> out(ref.size(), 0xDEADBEEF);
                    b.dst = reinterpret_cast<std::uint8_t*>(out.data() + std::size_t(part.y) * fw + part.x);
                    stretchToXrgb32Part(b, part.x, part.y, fw, fh);
                    for (int y = 0; y < fh; ++y)
                        for (int x = 0; x < fw; ++x) {
                            const bool inside = x >= part.x && x < part.x + part.w && y >= part.y && y < part.y + part.h;
                            const std::uint32_t want = inside ? ref[std::size_t(y) * fw + x] : 0xDEADBEEF;
                            ASSERT_EQ(out[std::size_t(y) * fw + x], want)
                                << sw << "x" << sh << " onto " << fw << "x" << fh << " part " << part.x << "," << part.y
                                << " " << part.w << "x" << part.h << " pixel " << x << "," << y << " level " << level;
                        }
                }
                limitSimdLevel(kSimdBest);
            }
        }
    }
}

TEST(PixelOpsCopyChanged, WritesTheChangedSpanOfEachRowAndTellsIt) {
    // Frames that differ from the last one nowhere, in single pixels at either end of a row, in
    // runs of any length and everywhere; padded rows of odd widths for the vector loops' tails.
    Rng rng(5);
    for (int n = 0; n < 300; ++n) {
        const int w = n % 3 == 0 ? rng.range(1, 40) : rng.range(40, 1400), h = rng.range(1, 20);
        const std::vector<std::uint16_t> palette = {0x1234, 0xFFFF};
        Buffer oldFrame = makeBuffer(rng, w, h, palette);
        Buffer newFrame = oldFrame;
        std::vector<RowSpan> want(static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y) {
            const int kind = rng.range(0, 4);
            if (kind == 0) continue;  // unchanged row
            int first = 0, end = w;
            if (kind == 1) first = end - 1;       // the last pixel only
            else if (kind == 2) end = first + 1;  // the first pixel only
            else if (kind == 3) {                 // a run somewhere
                first = rng.range(0, w - 1);
                end = rng.range(first + 1, w);
            }
            for (int x = first; x < end; ++x) newFrame.row(y)[x] = std::uint16_t(oldFrame.row(y)[x] ^ (1 + (x % 7)));
            want[std::size_t(y)] = RowSpan{first, end};
        }
        for (int level = kSimdPlain - 1; level <= kSimdBest; ++level) {
            const bool ref = level < kSimdPlain;
            limitSimdLevel(ref ? kSimdBest : level);
            if (!ref && simdLevel() < level) break;
            Buffer dst = oldFrame;
            BlitInfo b;
            b.src = newFrame.bytes.data();
            b.srcPitch = newFrame.pitch;
            b.dst = dst.bytes.data();
            b.dstPitch = dst.pitch;
            b.dstWidth = w;
            b.dstHeight = h;
            std::vector<RowSpan> spans(std::size_t(h), RowSpan{-1, -1});
            ref ? reference::copyChanged(b, spans.data()) : copyChanged(b, spans.data());
            for (int y = 0; y < h; ++y) {
                ASSERT_EQ(std::memcmp(dst.row(y), newFrame.row(y), std::size_t(w) * 2), 0) << "case " << n << " row " << y;
                const RowSpan& got = spans[std::size_t(y)];
                const RowSpan& exp = want[std::size_t(y)];
                EXPECT_TRUE(got.empty() ? exp.empty() : got.first == exp.first && got.end == exp.end)
                    << "case " << n << " row " << y << " of " << w << ": " << got.first << "-" << got.end << ", want "
                    << exp.first << "-" << exp.end << (ref ? " reference" : " level ") << level;
            }
            // The pitch gaps keep what they held.
            for (int y = 0; y < h; ++y)
                ASSERT_EQ(std::memcmp(dst.bytes.data() + y * dst.pitch + w * 2, oldFrame.bytes.data() + y * dst.pitch + w * 2,
                                      std::size_t(dst.pitch - w * 2)),
                          0);
        }
        limitSimdLevel(kSimdBest);
    }
}

TEST(PixelOpsReference, NearestIndexSamplesPixelCentres) {
    // Halving takes the second of each pair; doubling repeats each pixel twice.
    EXPECT_EQ(nearestIndex(0, 4, 2), 1);
    EXPECT_EQ(nearestIndex(1, 4, 2), 3);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(nearestIndex(i, 4, 8), i / 2);
    // Never past the last source pixel.
    for (int i = 0; i < 1000; ++i) EXPECT_LT(nearestIndex(i, 7, 1000), 7);
}

}  // namespace
}  // namespace kalimo::pixelops
