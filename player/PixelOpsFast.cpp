// The per-frame pixel work: whole rows at a time, vector code where it pays. Each entry point picks
// its row kernels once per call from the CPU's features; no call or branch per pixel where a mask
// or a table does the job.

#include "player/PixelOps.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define KALIMO_X86 1
#endif

namespace kalimo::pixelops {

namespace {

std::atomic<int> gLimit{kSimdBest};

int detectLevel() {
#if defined(KALIMO_X86) && defined(__SSE2__)
    if (__builtin_cpu_supports("avx512bw")) return kSimdAvx512;
    if (__builtin_cpu_supports("avx2")) return kSimdAvx2;
    return kSimdSse2;
#else
    return kSimdPlain;
#endif
}

bool hasSsse3() {
#if defined(KALIMO_X86)
    static const bool yes = __builtin_cpu_supports("ssse3") != 0;
    return yes;
#else
    return false;
#endif
}

// CPUs with fast string moves (ERMS and FSRM) copy large blocks with `rep movsb` about a fifth
// faster than a vector loop; short rows are still faster with memcpy.
constexpr std::size_t kStringMoveMin = 64 * 1024;

// Pictures written for another process (a screen's backing store) and larger than this skip the
// caches.
constexpr std::int64_t kStreamMin = 4 * 1024 * 1024;

bool hasFastStringMoves() {
#if defined(KALIMO_X86) && defined(__x86_64__)
    static const bool yes = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
        return (b & (1u << 9)) != 0 && (d & (1u << 4)) != 0;
    }();
    return yes;
#else
    return false;
#endif
}

void copyBlock(void* dst, const void* src, std::size_t n) {
#if defined(KALIMO_X86) && defined(__x86_64__)
    if (n >= kStringMoveMin && simdLevel() >= kSimdSse2 && hasFastStringMoves()) {
        asm volatile("rep movsb" : "+D"(dst), "+S"(src), "+c"(n) : : "memory");
        return;
    }
#endif
    std::memcpy(dst, src, n);
}

// Fills n pixels with a string store of the value repeated four times; false when the CPU's string
// stores are not the faster way (the caller then uses its vector loop).
bool fillBlock(std::uint16_t* dst, std::size_t n, std::uint16_t v) {
#if defined(KALIMO_X86) && defined(__x86_64__)
    if (n * 2 >= kStringMoveMin && simdLevel() >= kSimdSse2 && hasFastStringMoves()) {
        const std::uint64_t pattern = v * 0x0001000100010001ull;
        std::size_t words = n / 4;
        std::uint16_t* tail = dst + words * 4;
        asm volatile("rep stosq" : "+D"(dst), "+c"(words) : "a"(pattern) : "memory");
        for (std::size_t i = 0; i < n % 4; ++i) tail[i] = v;
        return true;
    }
#endif
    (void)dst;
    (void)n;
    (void)v;
    return false;
}

inline const std::uint16_t* srcRow(const BlitInfo& b, int y) {
    return reinterpret_cast<const std::uint16_t*>(b.src + y * b.srcPitch);
}
inline std::uint16_t* dstRow(const BlitInfo& b, int y) {
    return reinterpret_cast<std::uint16_t*>(b.dst + y * b.dstPitch);
}

// ---- keyed row: d[i] = s[i] unless s[i] == key ------------------------------------------------

void keyedRowPlain(std::uint16_t* d, const std::uint16_t* s, int n, std::uint16_t key) {
    for (int i = 0; i < n; ++i) d[i] = s[i] == key ? d[i] : s[i];
}

#if defined(KALIMO_X86) && defined(__SSE2__)
void keyedRowSse2(std::uint16_t* d, const std::uint16_t* s, int n, std::uint16_t key) {
    const __m128i k = _mm_set1_epi16(short(key));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i m = _mm_cmpeq_epi16(sv, k);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_or_si128(_mm_and_si128(m, dv), _mm_andnot_si128(m, sv)));
    }
    keyedRowPlain(d + i, s + i, n - i, key);
}

__attribute__((target("avx2"))) void keyedRowAvx2(std::uint16_t* d, const std::uint16_t* s, int n,
                                                  std::uint16_t key) {
    const __m256i k = _mm256_set1_epi16(short(key));
    int i = 0;
    // Keyed pictures (cards, frames, cartoons) are mostly runs of all-key or key-free pixels: those
    // groups skip reading, or writing, the destination.
    for (; i + 16 <= n; i += 16) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i m = _mm256_cmpeq_epi16(sv, k);
        const int keyed = _mm256_movemask_epi8(m);
        if (keyed == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), sv);
        } else if (keyed != -1) {
            const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_blendv_epi8(sv, dv, m));
        }
    }
    keyedRowSse2(d + i, s + i, n - i, key);
}

// 32 pixels a step: the compare gives the mask of pixels to write and one masked store writes them,
// never reading the destination. Runs of all-key or key-free pixels take the same one store.
__attribute__((target("avx512bw"))) void keyedRowAvx512(std::uint16_t* d, const std::uint16_t* s, int n,
                                                      std::uint16_t key) {
    const __m512i k = _mm512_set1_epi16(short(key));
    int i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i s0 = _mm512_loadu_si512(s + i), s1 = _mm512_loadu_si512(s + i + 32);
        _mm512_mask_storeu_epi16(d + i, _mm512_cmpneq_epi16_mask(s0, k), s0);
        _mm512_mask_storeu_epi16(d + i + 32, _mm512_cmpneq_epi16_mask(s1, k), s1);
    }
    for (; i < n; i += 32) {
        const __mmask32 tail = n - i >= 32 ? ~__mmask32(0) : (__mmask32(1) << (n - i)) - 1;
        const __m512i sv = _mm512_maskz_loadu_epi16(tail, s + i);
        _mm512_mask_storeu_epi16(d + i, _mm512_mask_cmpneq_epi16_mask(tail, sv, k), sv);
    }
}
#endif

using KeyedRowFn = void (*)(std::uint16_t*, const std::uint16_t*, int, std::uint16_t);

KeyedRowFn pickKeyedRow() {
#if defined(KALIMO_X86) && defined(__SSE2__)
    if (simdLevel() >= kSimdAvx512) return keyedRowAvx512;
    if (simdLevel() >= kSimdAvx2) return keyedRowAvx2;
    if (simdLevel() >= kSimdSse2) return keyedRowSse2;
#endif
    return keyedRowPlain;
}

// ---- fill row --------------------------------------------------------------------------------

void fillRowPlain(std::uint16_t* d, int n, std::uint16_t v) { std::fill_n(d, n, v); }

#if defined(KALIMO_X86) && defined(__SSE2__)
void fillRowSse2(std::uint16_t* d, int n, std::uint16_t v) {
    const __m128i vv = _mm_set1_epi16(short(v));
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), vv);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 8), vv);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 16), vv);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 24), vv);
    }
    for (; i + 8 <= n; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), vv);
    for (; i < n; ++i) d[i] = v;
}

__attribute__((target("avx2"))) void fillRowAvx2(std::uint16_t* d, int n, std::uint16_t v) {
    const __m256i vv = _mm256_set1_epi16(short(v));
    int i = 0;
    for (; i + 64 <= n; i += 64) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), vv);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 16), vv);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 32), vv);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 48), vv);
    }
    for (; i + 16 <= n; i += 16) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), vv);
    fillRowSse2(d + i, n - i, v);
}
#endif

// ---- constant-alpha blend row ----------------------------------------------------------------

void blendRowPlain(std::uint16_t* d, const std::uint16_t* s, int n, int a) {
    for (int i = 0; i < n; ++i) d[i] = blendPixel(s[i], d[i], a);
}

#if defined(KALIMO_X86) && defined(__SSE2__)
// All three fields of eight pixels at once in 16-bit lanes; x/255 for x < 65536 is exactly
// (x * 0x8081) >> 23, one high multiply and a shift.
struct BlendConstsSse2 {
    __m128i a, ia, round, recip, m5, m6;
    explicit BlendConstsSse2(int alpha)
        : a(_mm_set1_epi16(short(alpha))), ia(_mm_set1_epi16(short(255 - alpha))),
          round(_mm_set1_epi16(127)), recip(_mm_set1_epi16(short(0x8081))),
          m5(_mm_set1_epi16(31)), m6(_mm_set1_epi16(63)) {}
};

inline __m128i blend8(__m128i sv, __m128i dv, const BlendConstsSse2& c) {
    auto field = [&](__m128i sf, __m128i df) {
        const __m128i x = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(sf, c.a), _mm_mullo_epi16(df, c.ia)),
                                        c.round);
        return _mm_srli_epi16(_mm_mulhi_epu16(x, c.recip), 7);
    };
    const __m128i b = field(_mm_and_si128(sv, c.m5), _mm_and_si128(dv, c.m5));
    const __m128i g = field(_mm_and_si128(_mm_srli_epi16(sv, 5), c.m6), _mm_and_si128(_mm_srli_epi16(dv, 5), c.m6));
    const __m128i r = field(_mm_srli_epi16(sv, 11), _mm_srli_epi16(dv, 11));
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, 11), _mm_slli_epi16(g, 5)), b);
}

void blendRowSse2(std::uint16_t* d, const std::uint16_t* s, int n, int a) {
    const BlendConstsSse2 c(a);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), blend8(sv, dv, c));
    }
    blendRowPlain(d + i, s + i, n - i, a);
}

// The blend as d + round((s - d)·a / 255) per field: the rounded quotient of a field difference
// (|s - d| ≤ 63) is one rounding high multiply by round(a·2^15 / 255), exact for every alpha and
// difference because a·(s - d)/255 is never within 1/510 of a half and the constant's error moves
// it by less than 63/65536. Adding the three quotients to the whole destination word cannot carry
// between fields, since each field's result stays within its range.
inline std::int16_t blendMultiplier(int a) { return std::int16_t((a * 32768 + 127) / 255); }

__attribute__((target("avx2"))) inline __m256i blend16Avx2(__m256i sv, __m256i dv, __m256i c, __m256i m5,
                                                           __m256i m6) {
    const __m256i db = _mm256_sub_epi16(_mm256_and_si256(sv, m5), _mm256_and_si256(dv, m5));
    const __m256i dg = _mm256_srai_epi16(_mm256_sub_epi16(_mm256_and_si256(sv, m6), _mm256_and_si256(dv, m6)), 5);
    const __m256i dr = _mm256_sub_epi16(_mm256_srli_epi16(sv, 11), _mm256_srli_epi16(dv, 11));
    const __m256i qb = _mm256_mulhrs_epi16(db, c);
    const __m256i qg = _mm256_slli_epi16(_mm256_mulhrs_epi16(dg, c), 5);
    const __m256i qr = _mm256_slli_epi16(_mm256_mulhrs_epi16(dr, c), 11);
    return _mm256_add_epi16(_mm256_add_epi16(dv, qb), _mm256_add_epi16(qg, qr));
}

__attribute__((target("avx2"))) void blendRowAvx2(std::uint16_t* d, const std::uint16_t* s, int n, int a) {
    const __m256i c = _mm256_set1_epi16(blendMultiplier(a));
    const __m256i m5 = _mm256_set1_epi16(0x001F), m6 = _mm256_set1_epi16(0x07E0);
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 16));
        const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i + 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), blend16Avx2(s0, d0, c, m5, m6));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 16), blend16Avx2(s1, d1, c, m5, m6));
    }
    for (; i + 16 <= n; i += 16) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), blend16Avx2(sv, dv, c, m5, m6));
    }
    if (i + 8 <= n) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i c8 = _mm256_castsi256_si128(c);
        const __m128i b5 = _mm256_castsi256_si128(m5), g6 = _mm256_castsi256_si128(m6);
        const __m128i db = _mm_sub_epi16(_mm_and_si128(sv, b5), _mm_and_si128(dv, b5));
        const __m128i dg = _mm_srai_epi16(_mm_sub_epi16(_mm_and_si128(sv, g6), _mm_and_si128(dv, g6)), 5);
        const __m128i dr = _mm_sub_epi16(_mm_srli_epi16(sv, 11), _mm_srli_epi16(dv, 11));
        const __m128i q = _mm_add_epi16(_mm_add_epi16(dv, _mm_mulhrs_epi16(db, c8)),
                                        _mm_add_epi16(_mm_slli_epi16(_mm_mulhrs_epi16(dg, c8), 5),
                                                      _mm_slli_epi16(_mm_mulhrs_epi16(dr, c8), 11)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), q);
        i += 8;
    }
    blendRowPlain(d + i, s + i, n - i, a);
}

// The same arithmetic on 32 pixels at a time; the row's end is a masked load and store.
__attribute__((target("avx512bw"))) inline __m512i blend32Avx512(__m512i sv, __m512i dv, __m512i c, __m512i m5,
                                                                __m512i m6) {
    const __m512i db = _mm512_sub_epi16(_mm512_and_si512(sv, m5), _mm512_and_si512(dv, m5));
    const __m512i dg = _mm512_srai_epi16(_mm512_sub_epi16(_mm512_and_si512(sv, m6), _mm512_and_si512(dv, m6)), 5);
    const __m512i dr = _mm512_sub_epi16(_mm512_srli_epi16(sv, 11), _mm512_srli_epi16(dv, 11));
    const __m512i qb = _mm512_mulhrs_epi16(db, c);
    const __m512i qg = _mm512_slli_epi16(_mm512_mulhrs_epi16(dg, c), 5);
    const __m512i qr = _mm512_slli_epi16(_mm512_mulhrs_epi16(dr, c), 11);
    return _mm512_add_epi16(_mm512_add_epi16(dv, qb), _mm512_add_epi16(qg, qr));
}

__attribute__((target("avx512bw"))) void blendRowAvx512(std::uint16_t* d, const std::uint16_t* s, int n, int a) {
    const __m512i c = _mm512_set1_epi16(blendMultiplier(a));
    const __m512i m5 = _mm512_set1_epi16(0x001F), m6 = _mm512_set1_epi16(0x07E0);
    int i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i s0 = _mm512_loadu_si512(s + i), s1 = _mm512_loadu_si512(s + i + 32);
        const __m512i d0 = _mm512_loadu_si512(d + i), d1 = _mm512_loadu_si512(d + i + 32);
        _mm512_storeu_si512(d + i, blend32Avx512(s0, d0, c, m5, m6));
        _mm512_storeu_si512(d + i + 32, blend32Avx512(s1, d1, c, m5, m6));
    }
    for (; i < n; i += 32) {
        const __mmask32 k = n - i >= 32 ? ~__mmask32(0) : (__mmask32(1) << (n - i)) - 1;
        const __m512i sv = _mm512_maskz_loadu_epi16(k, s + i), dv = _mm512_maskz_loadu_epi16(k, d + i);
        _mm512_mask_storeu_epi16(d + i, k, blend32Avx512(sv, dv, c, m5, m6));
    }
}
#endif

// ---- nearest-neighbour row scaling -------------------------------------------------------------

// Per-thread scratch, grown to the largest call seen, so that a frame allocates nothing.
struct ScaleScratch {
    std::vector<std::int32_t> xs;  // source column of each destination column
    std::vector<std::uint16_t> row;  // one scaled row (keyed stretch)
    std::vector<std::uint32_t> row32;  // one 5-6-5 source row widened to 32 bits
#if defined(KALIMO_X86)
    std::vector<std::int32_t> bases;  // first source column of each group of 8 outputs
    struct alignas(16) Mask {
        std::uint8_t bytes[16];
    };
    std::vector<Mask> masks;  // two byte shuffles per group (low and high source window)
    std::vector<std::int32_t> perm;  // enlarging 32-bit rows: 8 lane indices and a base per group
#endif
};

ScaleScratch& scratch() {
    thread_local ScaleScratch s;
    return s;
}

void scaleRowPlain(std::uint16_t* d, const std::uint16_t* s, const std::int32_t* xs, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const std::uint16_t a = s[xs[i]], b = s[xs[i + 1]], c = s[xs[i + 2]], e = s[xs[i + 3]];
        d[i] = a;
        d[i + 1] = b;
        d[i + 2] = c;
        d[i + 3] = e;
    }
    for (; i < n; ++i) d[i] = s[xs[i]];
}

#if defined(KALIMO_X86)
// Groups of 8 outputs whose sources fit in 16 consecutive source pixels are gathered with two byte
// shuffles; true when every group but a short tail qualifies (scale factor down to 1/2).
int buildShuffleGroups(ScaleScratch& sc, int dstW, int srcW, bool& single) {
    const int groups = dstW / 8;
    sc.bases.resize(std::size_t(groups));
    sc.masks.resize(std::size_t(groups) * 2);
    single = true;
    int usable = 0;
    for (int g = 0; g < groups; ++g) {
        const std::int32_t* x = sc.xs.data() + g * 8;
        const int base = x[0];
        if (x[7] - base > 15 || base + 16 > srcW) break;
        std::uint8_t* lo = sc.masks[std::size_t(g) * 2].bytes;
        std::uint8_t* hi = sc.masks[std::size_t(g) * 2 + 1].bytes;
        for (int k = 0; k < 8; ++k) {
            const int off = x[k] - base;
            if (off < 8) {
                lo[2 * k] = std::uint8_t(2 * off);
                lo[2 * k + 1] = std::uint8_t(2 * off + 1);
                hi[2 * k] = hi[2 * k + 1] = 0x80;
            } else {
                single = false;
                hi[2 * k] = std::uint8_t(2 * (off - 8));
                hi[2 * k + 1] = std::uint8_t(2 * (off - 8) + 1);
                lo[2 * k] = lo[2 * k + 1] = 0x80;
            }
        }
        sc.bases[std::size_t(g)] = base;
        usable = g + 1;
    }
    return usable;
}

__attribute__((target("ssse3"))) void scaleRowShuffle(std::uint16_t* d, const std::uint16_t* s,
                                                      const ScaleScratch& sc, int groups, bool single,
                                                      int n) {
    const std::int32_t* bases = sc.bases.data();
    const __m128i* masks = reinterpret_cast<const __m128i*>(sc.masks.data());
    if (single) {
        for (int g = 0; g < groups; ++g) {
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + bases[g]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + g * 8), _mm_shuffle_epi8(w, masks[2 * g]));
        }
    } else {
        for (int g = 0; g < groups; ++g) {
            const __m128i w0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + bases[g]));
            const __m128i w1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + bases[g] + 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + g * 8),
                             _mm_or_si128(_mm_shuffle_epi8(w0, masks[2 * g]), _mm_shuffle_epi8(w1, masks[2 * g + 1])));
        }
    }
    const int done = groups * 8;
    scaleRowPlain(d + done, s, sc.xs.data() + done, n - done);
}
#endif

void stretchImpl(const BlitInfo& b, bool keyed) {
    const int dw = b.dstWidth, dh = b.dstHeight, sw = b.srcWidth, sh = b.srcHeight;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    ScaleScratch& sc = scratch();
    const bool sameWidth = sw == dw;
    KeyedRowFn keyedRow = pickKeyedRow();
    int groups = 0;
    bool single = true;
    if (!sameWidth) {
        if (sc.xs.size() < std::size_t(dw)) sc.xs.resize(std::size_t(dw));
        for (int i = 0; i < dw; ++i) sc.xs[std::size_t(i)] = nearestIndex(i, sw, dw);
#if defined(KALIMO_X86)
        if (simdLevel() >= kSimdSse2 && hasSsse3()) groups = buildShuffleGroups(sc, dw, sw, single);
#endif
    }
    auto scaleRow = [&](std::uint16_t* d, const std::uint16_t* s) {
        if (sameWidth) {
            std::memcpy(d, s, std::size_t(dw) * 2);
            return;
        }
#if defined(KALIMO_X86)
        if (groups > 0) {
            scaleRowShuffle(d, s, sc, groups, single, dw);
            return;
        }
#endif
        scaleRowPlain(d, s, sc.xs.data(), dw);
    };

    int prevSy = -1;
    const std::uint16_t* prevDst = nullptr;
    if (keyed && !sameWidth && sc.row.size() < std::size_t(dw)) sc.row.resize(std::size_t(dw));
    for (int y = 0; y < dh; ++y) {
        const int sy = nearestIndex(y, sh, dh);
        std::uint16_t* d = dstRow(b, y);
        if (!keyed) {
            // Enlarged rows repeat: copy the row already made.
            if (sy == prevSy) std::memcpy(d, prevDst, std::size_t(dw) * 2);
            else scaleRow(d, srcRow(b, sy));
            prevSy = sy;
            prevDst = d;
        } else if (sameWidth) {
            keyedRow(d, srcRow(b, sy), dw, b.key);
        } else {
            if (sy != prevSy) scaleRow(sc.row.data(), srcRow(b, sy));
            prevSy = sy;
            keyedRow(d, sc.row.data(), dw, b.key);
        }
    }
}


// ---- 5-6-5 to XRGB --------------------------------------------------------------------------

inline std::uint32_t xrgbPixel(std::uint16_t p) {
    const std::uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

void xrgbRowPlain(std::uint32_t* d, const std::uint16_t* s, int n) {
    for (int i = 0; i < n; ++i) d[i] = xrgbPixel(s[i]);
}

#if defined(KALIMO_X86) && defined(__SSE2__)
void xrgbRowSse2(std::uint32_t* d, const std::uint16_t* s, int n) {
    const __m128i m6 = _mm_set1_epi16(63), m5 = _mm_set1_epi16(31), alpha = _mm_set1_epi16(short(0xFF00));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i r5 = _mm_srli_epi16(p, 11);
        const __m128i g6 = _mm_and_si128(_mm_srli_epi16(p, 5), m6);
        const __m128i b5 = _mm_and_si128(p, m5);
        const __m128i r = _mm_or_si128(_mm_slli_epi16(r5, 3), _mm_srli_epi16(r5, 2));
        const __m128i g = _mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4));
        const __m128i b = _mm_or_si128(_mm_slli_epi16(b5, 3), _mm_srli_epi16(b5, 2));
        const __m128i gb = _mm_or_si128(b, _mm_slli_epi16(g, 8));   // bytes b, g
        const __m128i ar = _mm_or_si128(r, alpha);                   // bytes r, 0xFF
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_unpacklo_epi16(gb, ar));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 4), _mm_unpackhi_epi16(gb, ar));
    }
    xrgbRowPlain(d + i, s + i, n - i);
}

__attribute__((target("avx2"))) void xrgbRowAvx2(std::uint32_t* d, const std::uint16_t* s, int n) {
    const __m256i m6 = _mm256_set1_epi16(63), m5 = _mm256_set1_epi16(31), alpha = _mm256_set1_epi16(short(0xFF00));
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i r5 = _mm256_srli_epi16(p, 11);
        const __m256i g6 = _mm256_and_si256(_mm256_srli_epi16(p, 5), m6);
        const __m256i b5 = _mm256_and_si256(p, m5);
        const __m256i r = _mm256_or_si256(_mm256_slli_epi16(r5, 3), _mm256_srli_epi16(r5, 2));
        const __m256i g = _mm256_or_si256(_mm256_slli_epi16(g6, 2), _mm256_srli_epi16(g6, 4));
        const __m256i b = _mm256_or_si256(_mm256_slli_epi16(b5, 3), _mm256_srli_epi16(b5, 2));
        const __m256i gb = _mm256_or_si256(b, _mm256_slli_epi16(g, 8));
        const __m256i ar = _mm256_or_si256(r, alpha);
        // The unpacks work within 128-bit halves: pixels 0-3 and 8-11, then 4-7 and 12-15.
        const __m256i lo = _mm256_unpacklo_epi16(gb, ar), hi = _mm256_unpackhi_epi16(gb, ar);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    xrgbRowSse2(d + i, s + i, n - i);
}
#endif
}  // namespace

int simdLevel() {
    static const int detected = detectLevel();
    return std::min(detected, gLimit.load(std::memory_order_relaxed));
}

void limitSimdLevel(int level) { gLimit.store(level, std::memory_order_relaxed); }

void copy(const BlitInfo& b) {
    if (b.dstWidth <= 0 || b.dstHeight <= 0) return;
    const std::size_t rowBytes = std::size_t(b.dstWidth) * 2;
    if (b.srcPitch == b.dstPitch && std::ptrdiff_t(rowBytes) == b.dstPitch) {
        copyBlock(b.dst, b.src, rowBytes * std::size_t(b.dstHeight));
        return;
    }
    for (int y = 0; y < b.dstHeight; ++y) std::memcpy(dstRow(b, y), srcRow(b, y), rowBytes);
}

void copyKeyed(const BlitInfo& b) {
    if (b.dstWidth <= 0 || b.dstHeight <= 0) return;
    const KeyedRowFn row = pickKeyedRow();
    for (int y = 0; y < b.dstHeight; ++y) row(dstRow(b, y), srcRow(b, y), b.dstWidth, b.key);
}

void stretch(const BlitInfo& b) { stretchImpl(b, false); }
void stretchKeyed(const BlitInfo& b) { stretchImpl(b, true); }

void blend(const BlitInfo& b) {
    if (b.dstWidth <= 0 || b.dstHeight <= 0 || b.alpha <= 0) return;
    if (b.alpha >= 255) {
        copy(b);
        return;
    }
    void (*row)(std::uint16_t*, const std::uint16_t*, int, int) = blendRowPlain;
#if defined(KALIMO_X86) && defined(__SSE2__)
    if (simdLevel() >= kSimdAvx512) row = blendRowAvx512;
    else if (simdLevel() >= kSimdAvx2) row = blendRowAvx2;
    else if (simdLevel() >= kSimdSse2) row = blendRowSse2;
#endif
    for (int y = 0; y < b.dstHeight; ++y) row(dstRow(b, y), srcRow(b, y), b.dstWidth, b.alpha);
}

void fill(const BlitInfo& b) {
    if (b.dstWidth <= 0 || b.dstHeight <= 0) return;
    const std::size_t rowBytes = std::size_t(b.dstWidth) * 2;
    if ((b.value & 0xFF) == (b.value >> 8)) {
        // Black, white and the other byte-symmetric values are one memset.
        if (std::ptrdiff_t(rowBytes) == b.dstPitch) {
            std::memset(b.dst, b.value & 0xFF, rowBytes * std::size_t(b.dstHeight));
        } else {
            for (int y = 0; y < b.dstHeight; ++y) std::memset(dstRow(b, y), b.value & 0xFF, rowBytes);
        }
        return;
    }
    void (*row)(std::uint16_t*, int, std::uint16_t) = fillRowPlain;
#if defined(KALIMO_X86) && defined(__SSE2__)
    if (simdLevel() >= kSimdAvx2) row = fillRowAvx2;
    else if (simdLevel() >= kSimdSse2) row = fillRowSse2;
#endif
    if (std::ptrdiff_t(rowBytes) == b.dstPitch) {
        if (fillBlock(dstRow(b, 0), std::size_t(b.dstWidth) * std::size_t(b.dstHeight), b.value)) return;
        row(dstRow(b, 0), b.dstWidth * b.dstHeight, b.value);
        return;
    }
    for (int y = 0; y < b.dstHeight; ++y) row(dstRow(b, y), b.dstWidth, b.value);
}

namespace {

// The source rows of a 32-bit scaling: the picture's own rows, or its 5-6-5 rows each widened into
// one scratch row when first needed, so that a scaled frame never needs a whole widened copy.
struct Rows32 {
    const BlitInfo& b;
    // Where the destination lies in the whole scaled picture of fullWidth × fullHeight.
    int left = 0, top = 0, fullWidth = 0, fullHeight = 0;
    void (*widen)(std::uint32_t*, const std::uint16_t*, int) = nullptr;
    std::uint32_t* scratchRow = nullptr;
    const std::uint32_t* row(int sy) const {
        const std::uint8_t* s = b.src + sy * b.srcPitch;
        if (!widen) return reinterpret_cast<const std::uint32_t*>(s);
        widen(scratchRow, reinterpret_cast<const std::uint16_t*>(s), b.srcWidth);
        return scratchRow;
    }
};

#if defined(KALIMO_X86) && defined(__SSE2__)
// Enlarging rows of 32-bit pixels: each group of 8 outputs takes its pixels from 8 consecutive
// source pixels (consecutive outputs step by 0 or 1), so one load and one permute make it, and the
// group is stored to every destination row that repeats the same source row.

__attribute__((target("avx2"))) void enlarge32Avx2(const BlitInfo& b, const Rows32& rows, const std::int32_t* xs,
                                                   std::vector<std::int32_t>& perm) {
    const int dw = b.dstWidth, dh = b.dstHeight, sw = b.srcWidth, sh = b.srcHeight;
    const int top = rows.top, fh = rows.fullHeight;
    const int groups = dw / 8;
    perm.resize(std::size_t(groups) * 9);  // per group: 8 indices, then the first source column
    for (int g = 0; g < groups; ++g) {
        const int base = std::min(xs[8 * g], sw - 8);
        for (int k = 0; k < 8; ++k) perm[std::size_t(g) * 9 + std::size_t(k)] = xs[8 * g + k] - base;
        perm[std::size_t(g) * 9 + 8] = base;
    }
    // A screen-sized picture is read next by someone else (the display server), not by us: aligned
    // rows are written past the caches, which saves reading each line in before overwriting it.
    const bool stream = (reinterpret_cast<std::uintptr_t>(b.dst) % 32) == 0 && b.dstPitch % 32 == 0 &&
                        std::int64_t(dw) * dh * 4 >= kStreamMin;
    int y = 0;
    while (y < dh) {
        const int sy = nearestIndex(top + y, sh, fh);
        int end = y + 1;
        while (end < dh && nearestIndex(top + end, sh, fh) == sy) ++end;
        const std::uint32_t* s = rows.row(sy);
        for (int g = 0; g < groups; ++g) {
            const std::int32_t* p = perm.data() + std::size_t(g) * 9;
            const __m256i idx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            const __m256i v = _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + p[8])), idx);
            if (stream) {
                for (int r = y; r < end; ++r)
                    _mm256_stream_si256(reinterpret_cast<__m256i*>(b.dst + r * b.dstPitch + std::ptrdiff_t(g) * 32), v);
            } else {
                for (int r = y; r < end; ++r)
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.dst + r * b.dstPitch + std::ptrdiff_t(g) * 32),
                                        v);
            }
        }
        for (int r = y; r < end; ++r) {
            auto* d = reinterpret_cast<std::uint32_t*>(b.dst + r * b.dstPitch);
            for (int i = groups * 8; i < dw; ++i) d[i] = s[xs[i]];
        }
        y = end;
    }
    if (stream) _mm_sfence();
}
#endif

}  // namespace

namespace {

void stretch32Rows(const BlitInfo& b, const Rows32& rows, ScaleScratch& sc) {
    const int dw = b.dstWidth, dh = b.dstHeight, sw = b.srcWidth, sh = b.srcHeight;
    if (sc.xs.size() < std::size_t(dw)) sc.xs.resize(std::size_t(dw));
    std::int32_t* xs = sc.xs.data();
    for (int i = 0; i < dw; ++i) xs[i] = nearestIndex(rows.left + i, sw, rows.fullWidth);
#if defined(KALIMO_X86) && defined(__SSE2__)
    if (simdLevel() >= kSimdAvx2 && rows.fullWidth >= sw && sw >= 8) {
        enlarge32Avx2(b, rows, xs, sc.perm);
        return;
    }
#endif
    const std::size_t rowBytes = std::size_t(dw) * 4;
    int prevSy = -1;
    const std::uint8_t* prev = nullptr;
    for (int y = 0; y < dh; ++y) {
        const int sy = nearestIndex(rows.top + y, sh, rows.fullHeight);
        std::uint8_t* dRow = b.dst + y * b.dstPitch;
        if (sy == prevSy) {
            // Enlarged rows repeat: copy the row already made.
            std::memcpy(dRow, prev, rowBytes);
        } else {
            const std::uint32_t* s = rows.row(sy);
            auto* d = reinterpret_cast<std::uint32_t*>(dRow);
            int i = 0;
            for (; i + 4 <= dw; i += 4) {
                const std::uint32_t p0 = s[xs[i]], p1 = s[xs[i + 1]], p2 = s[xs[i + 2]], p3 = s[xs[i + 3]];
                d[i] = p0;
                d[i + 1] = p1;
                d[i + 2] = p2;
                d[i + 3] = p3;
            }
            for (; i < dw; ++i) d[i] = s[xs[i]];
        }
        prevSy = sy;
        prev = dRow;
    }
}

using WidenRowFn = void (*)(std::uint32_t*, const std::uint16_t*, int);

WidenRowFn pickWidenRow() {
#if defined(KALIMO_X86) && defined(__SSE2__)
    if (simdLevel() >= kSimdAvx2) return xrgbRowAvx2;
    if (simdLevel() >= kSimdSse2) return xrgbRowSse2;
#endif
    return xrgbRowPlain;
}

}  // namespace

void stretch32(const BlitInfo& b) {
    const int dw = b.dstWidth, dh = b.dstHeight, sw = b.srcWidth, sh = b.srcHeight;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    if (dw == sw && dh == sh) {
        // A frame shown at its own size (a screen of the show's size) is a row copy.
        const std::size_t rowBytes = std::size_t(dw) * 4;
        for (int y = 0; y < dh; ++y) copyBlock(b.dst + y * b.dstPitch, b.src + y * b.srcPitch, rowBytes);
        return;
    }
    stretch32Rows(b, Rows32{b, 0, 0, dw, dh}, scratch());
}

void stretchToXrgb32(const BlitInfo& b) {
    const int dw = b.dstWidth, dh = b.dstHeight, sw = b.srcWidth, sh = b.srcHeight;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    if (dw == sw && dh == sh) {
        toXrgb32(b);
        return;
    }
    stretchToXrgb32Part(b, 0, 0, dw, dh);
}

void stretchToXrgb32Part(const BlitInfo& b, int left, int top, int fullWidth, int fullHeight) {
    const int dw = b.dstWidth, dh = b.dstHeight, sw = b.srcWidth, sh = b.srcHeight;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || left < 0 || top < 0 || left + dw > fullWidth ||
        top + dh > fullHeight)
        return;
    if (fullWidth == sw && fullHeight == sh) {
        BlitInfo part = b;
        part.src = b.src + top * b.srcPitch + std::ptrdiff_t(left) * 2;
        toXrgb32(part);
        return;
    }
    ScaleScratch& sc = scratch();
    if (sc.row32.size() < std::size_t(sw)) sc.row32.resize(std::size_t(sw));
    Rows32 rows{b, left, top, fullWidth, fullHeight};
    rows.widen = pickWidenRow();
    rows.scratchRow = sc.row32.data();
    stretch32Rows(b, rows, sc);
}

void toXrgb32(const BlitInfo& b) {
    if (b.dstWidth <= 0 || b.dstHeight <= 0) return;
    const WidenRowFn row = pickWidenRow();
    for (int y = 0; y < b.dstHeight; ++y)
        row(reinterpret_cast<std::uint32_t*>(b.dst + y * b.dstPitch),
            reinterpret_cast<const std::uint16_t*>(b.src + y * b.srcPitch), b.dstWidth);
}


namespace {

// First pixel from `from` on that differs between a and b, or n.
int firstDifferencePlain(const std::uint16_t* a, const std::uint16_t* b, int from, int n) {
    int i = from;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return i + __builtin_ctzll(x ^ y) / 16;
    }
    for (; i < n; ++i)
        if (a[i] != b[i]) return i;
    return n;
}

// One past the last pixel before n and at or after `from` that differs, or `from`.
int lastDifferencePlain(const std::uint16_t* a, const std::uint16_t* b, int from, int n) {
    int i = n;
    for (; i - 4 >= from; i -= 4) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i - 4, 8);
        std::memcpy(&y, b + i - 4, 8);
        if (x != y) return i - 4 + (63 - __builtin_clzll(x ^ y)) / 16 + 1;
    }
    for (; i > from; --i)
        if (a[i - 1] != b[i - 1]) return i;
    return from;
}

#if defined(KALIMO_X86) && defined(__SSE2__)
__attribute__((target("avx2"))) int firstDifferenceAvx2(const std::uint16_t* a, const std::uint16_t* b, int from,
                                                        int n) {
    int i = from;
    for (; i + 16 <= n; i += 16) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const unsigned same = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi16(x, y)));
        if (same != 0xFFFFFFFFu) return i + __builtin_ctz(~same) / 2;
    }
    return firstDifferencePlain(a, b, i, n);
}

__attribute__((target("avx2"))) int lastDifferenceAvx2(const std::uint16_t* a, const std::uint16_t* b, int from,
                                                       int n) {
    int i = n;
    for (; i - 16 >= from; i -= 16) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i - 16));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i - 16));
        const unsigned same = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi16(x, y)));
        if (same != 0xFFFFFFFFu) return i - 16 + (31 - __builtin_clz(~same)) / 2 + 1;
    }
    return lastDifferencePlain(a, b, from, i);
}
#endif

}  // namespace

void copyChanged(const BlitInfo& b, RowSpan* spans) {
    if (b.dstWidth <= 0 || b.dstHeight <= 0) return;
    int (*first)(const std::uint16_t*, const std::uint16_t*, int, int) = firstDifferencePlain;
    int (*last)(const std::uint16_t*, const std::uint16_t*, int, int) = lastDifferencePlain;
#if defined(KALIMO_X86) && defined(__SSE2__)
    if (simdLevel() >= kSimdAvx2) {
        first = firstDifferenceAvx2;
        last = lastDifferenceAvx2;
    }
#endif
    const int w = b.dstWidth;
    for (int y = 0; y < b.dstHeight; ++y) {
        const std::uint16_t* s = srcRow(b, y);
        std::uint16_t* d = dstRow(b, y);
        // Most rows of a show's frame are as they were: the C library's compare is the quickest way
        // to tell, and only a changed row is searched for its ends.
        if (std::memcmp(s, d, std::size_t(w) * 2) == 0) {
            spans[y] = RowSpan{};
            continue;
        }
        const int f = first(s, d, 0, w);
        const int e = f < w ? last(s, d, f, w) : f;
        if (e > f) std::memcpy(d + f, s + f, std::size_t(e - f) * 2);
        spans[y] = f < e ? RowSpan{f, e} : RowSpan{};
    }
}

}  // namespace kalimo::pixelops
