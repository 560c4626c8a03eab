#pragma once
// Camera EXIF blocks for tests: a TIFF of IFD0, an EXIF directory and a thumbnail directory, with
// any value or offset replaceable to make hostile ones, and a JPEG carrying one in APP1.

#include "support/TempDir.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace kalimo::test {

using Bytes = std::vector<std::uint8_t>;

// One directory entry of a test TIFF: the value's bytes (laid out by the builder), or a raw
// value/offset field to point anywhere.
struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count;
    std::string value;                 // ASCII with its NUL, or the bytes of the value
    std::optional<std::uint32_t> raw;  // written as is into the value field
};

// A TIFF of IFD0, an EXIF directory (pointed at by tag 0x8769 unless exifPointer says otherwise)
// and, with a thumbnail, IFD1 holding a JPEG thumbnail as cameras write it.
struct TiffLayout {
    bool bigEndian = true;
    std::vector<Entry> ifd0, exif;
    std::optional<std::uint32_t> exifPointer;  // raw pointer value instead of the real one
    bool thumbnail = false;
    std::optional<std::uint16_t> ifd0Count;    // raw entry count of IFD0
};

class TiffWriter {
public:
    explicit TiffWriter(bool be) : be_(be) {}
    void put16(std::size_t at, std::uint32_t v) {
        if (b.size() < at + 2) b.resize(at + 2);
        b[at] = std::uint8_t(be_ ? v >> 8 : v);
        b[at + 1] = std::uint8_t(be_ ? v : v >> 8);
    }
    void put32(std::size_t at, std::uint32_t v) {
        put16(at + (be_ ? 0 : 2), v >> 16);
        put16(at + (be_ ? 2 : 0), v & 0xFFFF);
    }
    Bytes b;

private:
    bool be_;
};

inline Bytes tiff(const TiffLayout& s) {
    TiffWriter w(s.bigEndian);
    w.b = {std::uint8_t(s.bigEndian ? 'M' : 'I'), std::uint8_t(s.bigEndian ? 'M' : 'I')};
    w.put16(2, 42);
    w.put32(4, 8);
    std::vector<Entry> ifd0 = s.ifd0;
    const bool hasExif = !s.exif.empty() || s.exifPointer;
    if (hasExif) ifd0.push_back({0x8769, 4, 1, {}, s.exifPointer});
    const std::size_t ifd0At = 8, exifAt = ifd0At + 2 + ifd0.size() * 12 + 4;
    const std::size_t ifd1At = exifAt + (s.exif.empty() ? 0 : 2 + s.exif.size() * 12 + 4);
    std::size_t data = ifd1At + (s.thumbnail ? 2 + 2 * 12 + 4 : 0);
    w.b.resize(data, 0);
    auto directory = [&](std::size_t at, std::vector<Entry> list, std::uint32_t next) {
        w.put16(at, std::uint32_t(list.size()));
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Entry& e = list[i];
            const std::size_t p = at + 2 + i * 12;
            w.put16(p, e.tag);
            w.put16(p + 2, e.type);
            w.put32(p + 4, e.count);
            if (e.raw) {
                w.put32(p + 8, *e.raw);
            } else if (e.tag == 0x8769) {
                w.put32(p + 8, std::uint32_t(exifAt));
            } else if (e.type == 3) {
                w.put16(p + 8, std::uint8_t(e.value[0]));
            } else if (e.value.size() <= 4) {
                std::memcpy(w.b.data() + p + 8, e.value.data(), e.value.size());
            } else {
                w.put32(p + 8, std::uint32_t(w.b.size()));
                w.b.insert(w.b.end(), e.value.begin(), e.value.end());
                if (w.b.size() & 1) w.b.push_back(0);
            }
        }
        w.put32(at + 2 + list.size() * 12, next);
    };
    directory(ifd0At, ifd0, s.thumbnail ? std::uint32_t(ifd1At) : 0);
    if (s.ifd0Count) w.put16(ifd0At, *s.ifd0Count);
    if (!s.exif.empty()) directory(exifAt, s.exif, 0);
    if (s.thumbnail) {
        const Bytes thumb = test::greyJpeg(160, 120);
        const std::uint32_t thumbAt = std::uint32_t(w.b.size());
        w.b.insert(w.b.end(), thumb.begin(), thumb.end());
        directory(ifd1At, {{0x0201, 4, 1, {}, thumbAt}, {0x0202, 4, 1, {}, std::uint32_t(thumb.size())}}, 0);
    }
    return w.b;
}

inline Bytes withApp1(const Bytes& tiffBytes, std::optional<std::size_t> claimedLength = {}, Bytes jpg = {}) {
    if (jpg.empty()) jpg = test::greyJpeg(64, 48);
    const std::size_t length = claimedLength.value_or(tiffBytes.size() + 8);
    Bytes seg = {0xFF, 0xE1, std::uint8_t(length >> 8), std::uint8_t(length), 'E', 'x', 'i', 'f', 0, 0};
    seg.insert(seg.end(), tiffBytes.begin(), tiffBytes.end());
    Bytes out(jpg.begin(), jpg.begin() + 2);
    out.insert(out.end(), seg.begin(), seg.end());
    out.insert(out.end(), jpg.begin() + 2, jpg.end());
    return out;
}

inline Entry ascii(std::uint16_t tag, const std::string& text) { return {tag, 2, std::uint32_t(text.size() + 1), text + '\0', {}}; }
inline Entry orientation(int v) { return {0x0112, 3, 1, std::string(1, char(v)), {}}; }

inline TiffLayout cameraLayout() {
    TiffLayout s;
    s.ifd0 = {ascii(0x010F, "Canon"), ascii(0x0110, "Canon EOS 5D"), orientation(6), ascii(0x0132, "2021:03:04 10:00:00")};
    s.exif = {{0x9000, 7, 4, "0230", {}}, ascii(0x9003, "2019:12:31 23:59:58")};
    s.thumbnail = true;
    return s;
}

}  // namespace kalimo::test
