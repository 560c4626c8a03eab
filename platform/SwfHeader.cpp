#include "platform/SwfHeader.h"

#include "platform/RegularFile.h"

#include <unistd.h>

#include <cerrno>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

namespace kalimo {
namespace {

// Signature (3), version (1), length (4).
constexpr std::size_t kFixedPart = 8;
// The rest of the header: a RECT of at most 5 + 4 * 31 bits (17 bytes), rate and count.
constexpr std::size_t kMaxRestPart = 17 + 4;

class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool readUnsigned(int count, std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < count; ++i) {
            std::size_t byte = bit_ / 8;
            if (byte >= bytes_.size()) return false;
            int shift = 7 - static_cast<int>(bit_ % 8);
            value = (value << 1) | ((bytes_[byte] >> shift) & 1u);
            ++bit_;
        }
        return true;
    }
    bool readSigned(int count, std::int32_t& value) {
        std::uint32_t raw = 0;
        if (!readUnsigned(count, raw)) return false;
        if (count > 0 && count < 32 && (raw & (1u << (count - 1)))) raw |= ~((1u << count) - 1);
        value = static_cast<std::int32_t>(raw);
        return true;
    }
    std::size_t bytesUsed() const { return (bit_ + 7) / 8; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t bit_ = 0;
};

// Inflates at most `limit` bytes from the start of a zlib stream.
std::vector<std::uint8_t> inflatePrefix(std::span<const std::uint8_t> input, std::size_t limit) {
    std::vector<std::uint8_t> out(limit);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return {};
    zs.next_in = const_cast<Bytef*>(input.data());
    zs.avail_in = static_cast<uInt>(std::min<std::size_t>(input.size(), 1u << 30));
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(limit);
    int rc = Z_OK;
    while (zs.avail_out > 0 && rc == Z_OK) rc = inflate(&zs, Z_NO_FLUSH);
    out.resize(limit - zs.avail_out);
    inflateEnd(&zs);
    return out;
}

std::uint32_t readLe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

SwfHeaderResult failure(std::string message) {
    SwfHeaderResult result;
    result.error = std::move(message);
    return result;
}

}  // namespace

SwfHeaderResult readSwfHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kFixedPart) return failure("too short for a Flash movie header");
    const char sig0 = static_cast<char>(bytes[0]);
    if (bytes[1] != 'W' || bytes[2] != 'S' || (sig0 != 'F' && sig0 != 'C' && sig0 != 'Z'))
        return failure("not a Flash movie (no FWS/CWS signature)");
    if (sig0 == 'Z') return failure("LZMA-compressed Flash movies (ZWS) are not supported");

    SwfHeader header;
    header.compression = sig0;
    header.version = bytes[3];
    header.fileLength = readLe32(bytes.data() + 4);

    std::vector<std::uint8_t> inflated;
    std::span<const std::uint8_t> rest = bytes.subspan(kFixedPart);
    if (sig0 == 'C') {
        inflated = inflatePrefix(rest, kMaxRestPart);
        rest = inflated;
    }
    BitReader bits(rest);
    std::uint32_t nbits = 0;
    if (!bits.readUnsigned(5, nbits) || !bits.readSigned(int(nbits), header.xMin) ||
        !bits.readSigned(int(nbits), header.xMax) || !bits.readSigned(int(nbits), header.yMin) ||
        !bits.readSigned(int(nbits), header.yMax))
        return failure("Flash movie header is cut short (stage size)");
    std::size_t at = bits.bytesUsed();
    if (rest.size() < at + 4) return failure("Flash movie header is cut short (frame rate and count)");
    header.frameRateRaw = static_cast<std::uint16_t>(rest[at] | rest[at + 1] << 8);
    header.frameCount = static_cast<std::uint16_t>(rest[at + 2] | rest[at + 3] << 8);
    if (header.fileLength < kFixedPart + at + 4) return failure("Flash movie length is smaller than its header");

    SwfHeaderResult result;
    result.header = header;
    return result;
}

SwfHeaderResult readSwfHeaderFile(const std::filesystem::path& file) {
    // A compressed header needs a little zlib input; a few KiB hold any stream's first block header.
    std::array<std::uint8_t, 4096> buffer{};
    platform::FileReadStatus status;
    const int fd = platform::openRegularFile(file, nullptr, &status);
    if (fd < 0) return failure("cannot open " + file.string() + ": " + status.reason());
    std::size_t got = 0;
    while (got < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::size_t(n);
    }
    ::close(fd);
    return readSwfHeader(std::span<const std::uint8_t>(buffer.data(), got));
}

void appendLe16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void appendTag(std::vector<std::uint8_t>& out, int code, const std::vector<std::uint8_t>& body) {
    if (body.size() < 63) {
        appendLe16(out, std::uint32_t(code) << 6 | std::uint32_t(body.size()));
    } else {
        appendLe16(out, std::uint32_t(code) << 6 | 63);
        appendLe16(out, std::uint32_t(body.size()));
        appendLe16(out, std::uint32_t(body.size()) >> 16);
    }
    out.insert(out.end(), body.begin(), body.end());
}

namespace {

class BitWriter {
public:
    void writeUnsigned(std::uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (bit_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1u) bytes_.back() |= std::uint8_t(0x80u >> (bit_ % 8));
            ++bit_;
        }
    }
    void writeSigned(std::int32_t value, int count) { writeUnsigned(static_cast<std::uint32_t>(value), count); }
    void align() { bit_ = (bit_ + 7) / 8 * 8; }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t bit_ = 0;
};

// Bits needed to hold every value as a signed number.
int signedBits(std::initializer_list<std::int32_t> values) {
    int bits = 1;
    for (std::int32_t v : values) {
        int need = 1;
        while (need < 32 && (v < -(std::int64_t(1) << (need - 1)) || v >= (std::int64_t(1) << (need - 1)))) ++need;
        bits = std::max(bits, need);
    }
    return bits;
}

void writeRect(BitWriter& w, std::int32_t xMin, std::int32_t xMax, std::int32_t yMin, std::int32_t yMax) {
    int n = signedBits({xMin, xMax, yMin, yMax});
    w.writeUnsigned(std::uint32_t(n), 5);
    for (std::int32_t v : {xMin, xMax, yMin, yMax}) w.writeSigned(v, n);
    w.align();
}

void appendRgb(std::vector<std::uint8_t>& out, std::uint32_t rgb) {
    out.push_back(std::uint8_t(rgb >> 16));
    out.push_back(std::uint8_t(rgb >> 8));
    out.push_back(std::uint8_t(rgb));
}

// DefineShape (tag 2) of one solid rectangle.
std::vector<std::uint8_t> rectangleShape(const SwfRect& r, std::uint32_t rgb, std::uint16_t id = 1) {
    const std::int32_t x0 = r.x * 20, y0 = r.y * 20, w = r.w * 20, h = r.h * 20;
    std::vector<std::uint8_t> body;
    appendLe16(body, id);
    BitWriter bounds;
    writeRect(bounds, x0, x0 + w, y0, y0 + h);
    auto b = bounds.take();
    body.insert(body.end(), b.begin(), b.end());
    body.push_back(1);  // one fill style
    body.push_back(0x00);  // solid
    appendRgb(body, rgb);
    body.push_back(0);  // no line styles

    BitWriter shape;
    shape.writeUnsigned(1, 4);  // fill index bits
    shape.writeUnsigned(0, 4);  // line index bits
    // Style change: move to the corner, fill style 1 on the right of the edges.
    shape.writeUnsigned(0, 1);
    shape.writeUnsigned(0b00101, 5);  // new styles, line, fill1, fill0, move
    int moveBits = signedBits({x0, y0});
    shape.writeUnsigned(std::uint32_t(moveBits), 5);
    shape.writeSigned(x0, moveBits);
    shape.writeSigned(y0, moveBits);
    shape.writeUnsigned(1, 1);  // fill style 1
    auto edge = [&](bool vertical, std::int32_t delta) {
        int n = std::max(2, signedBits({delta}));
        shape.writeUnsigned(1, 1);  // edge
        shape.writeUnsigned(1, 1);  // straight
        shape.writeUnsigned(std::uint32_t(n - 2), 4);
        shape.writeUnsigned(0, 1);  // not a general line
        shape.writeUnsigned(vertical ? 1 : 0, 1);
        shape.writeSigned(delta, n);
    };
    edge(false, w);
    edge(true, h);
    edge(false, -w);
    edge(true, -h);
    shape.writeUnsigned(0, 6);  // end of shape
    shape.align();
    auto s = shape.take();
    body.insert(body.end(), s.begin(), s.end());
    return body;
}

}  // namespace

std::vector<std::uint8_t> buildSimpleSwf(const SimpleSwf& movie) {
    std::vector<std::uint8_t> rest;
    BitWriter stage;
    writeRect(stage, 0, movie.width * 20, 0, movie.height * 20);
    rest = stage.take();
    const double rate = std::clamp(movie.frameRate, 0.0, 255.0);
    appendLe16(rest, static_cast<std::uint32_t>(std::lround(rate * 256.0)) & 0xFFFF);
    appendLe16(rest, movie.frames);

    std::vector<std::uint8_t> bg;
    appendRgb(bg, movie.background);
    appendTag(rest, 9, bg);  // SetBackgroundColor
    if (movie.rectColor) {
        appendTag(rest, 2, rectangleShape(movie.rect, *movie.rectColor));
        // PlaceObject2: character 1 at depth 1 with the identity matrix.
        appendTag(rest, 26, {0x06, 0x01, 0x00, 0x01, 0x00, 0x00});
    }
    // One shape per frame colour (ids from 2), each frame replacing the block at depth 2.
    const std::size_t colours = std::min<std::size_t>(movie.frameColors.size(), 60000);
    for (std::size_t i = 0; i < colours; ++i)
        appendTag(rest, 2, rectangleShape({0, 0, movie.width, movie.height}, movie.frameColors[i], std::uint16_t(i + 2)));
    for (int f = 0; f < movie.frames; ++f) {
        if (colours > 0 && std::size_t(f) < colours) {
            const std::uint16_t id = std::uint16_t(f + 2);
            // PlaceObject2: character at depth 2 with the identity matrix; from the second frame on
            // it replaces the block there.
            appendTag(rest, 26, {std::uint8_t(f == 0 ? 0x06 : 0x07), 0x02, 0x00, std::uint8_t(id), std::uint8_t(id >> 8), 0x00});
        }
        appendTag(rest, 1, {});  // ShowFrame
    }
    appendTag(rest, 0, {});  // End

    std::vector<std::uint8_t> out{std::uint8_t(movie.compressed ? 'C' : 'F'), 'W', 'S', std::uint8_t(movie.version)};
    const std::uint32_t length = static_cast<std::uint32_t>(kFixedPart + rest.size());
    appendLe16(out, length);
    appendLe16(out, length >> 16);
    if (movie.compressed) {
        uLongf size = compressBound(static_cast<uLong>(rest.size()));
        std::vector<std::uint8_t> packed(size);
        if (compress2(packed.data(), &size, rest.data(), static_cast<uLong>(rest.size()), Z_BEST_COMPRESSION) != Z_OK) return {};
        packed.resize(size);
        out.insert(out.end(), packed.begin(), packed.end());
    } else {
        out.insert(out.end(), rest.begin(), rest.end());
    }
    return out;
}

}  // namespace kalimo
