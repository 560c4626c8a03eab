#include "formats/PhotoExif.h"

#include <algorithm>
#include <cstring>

namespace kalimo::exif {

namespace {

constexpr std::uint16_t kTagMake = 0x010F;
constexpr std::uint16_t kTagModel = 0x0110;
constexpr std::uint16_t kTagOrientation = 0x0112;
constexpr std::uint16_t kTagDateTime = 0x0132;
constexpr std::uint16_t kTagExifIfd = 0x8769;
constexpr std::uint16_t kTagExifVersion = 0x9000;
constexpr std::uint16_t kTagDateTimeOriginal = 0x9003;

constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeAscii = 2;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeUndefined = 7;
constexpr std::uint16_t kTypeIfd = 13;

// Directories of more entries than this are no camera's; the rest is not read.
constexpr std::size_t kMaxEntries = 512;
// Longer texts are not read at all (a date is 20 bytes, a camera name a few dozen).
constexpr std::size_t kMaxAsciiRead = 4096;

class TiffReader {
public:
    explicit TiffReader(std::span<const std::uint8_t> d) : d_(d) {}

    bool header(std::size_t& ifd0) {
        if (d_.size() < 8) return false;
        if (d_[0] == 'I' && d_[1] == 'I') little_ = true;
        else if (d_[0] == 'M' && d_[1] == 'M') little_ = false;
        else return false;
        std::uint16_t magic = 0;
        std::uint32_t offset = 0;
        if (!u16(2, magic) || magic != 42 || !u32(4, offset)) return false;
        ifd0 = offset;
        return true;
    }

    bool u16(std::size_t at, std::uint16_t& v) const {
        if (at > d_.size() || d_.size() - at < 2) return false;
        v = little_ ? std::uint16_t(d_[at] | (d_[at + 1] << 8)) : std::uint16_t((d_[at] << 8) | d_[at + 1]);
        return true;
    }
    bool u32(std::size_t at, std::uint32_t& v) const {
        std::uint16_t a = 0, b = 0;
        if (!u16(at, a) || !u16(at + 2, b)) return false;
        v = little_ ? (std::uint32_t(b) << 16) | a : (std::uint32_t(a) << 16) | b;
        return true;
    }

    // Calls f(tag, type, count, entryOffset) for each entry of the directory at `offset` that
    // lies wholly inside the data.
    template <typename F>
    void entries(std::size_t offset, F&& f) const {
        std::uint16_t count = 0;
        if (!u16(offset, count)) return;
        const std::size_t first = offset + 2;
        const std::size_t fit = (d_.size() - first) / 12;
        const std::size_t n = std::min({std::size_t(count), fit, kMaxEntries});
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = first + i * 12;
            std::uint16_t tag = 0, type = 0;
            std::uint32_t values = 0;
            u16(at, tag);
            u16(at + 2, type);
            u32(at + 4, values);
            f(tag, type, values, at);
        }
    }

    // The bytes of an ASCII entry: inline when they fit in four, else at the entry's offset.
    std::string ascii(std::uint16_t type, std::uint32_t count, std::size_t entry) const {
        if (type != kTypeAscii || count == 0 || count > kMaxAsciiRead) return {};
        std::size_t at = entry + 8;
        if (count > 4) {
            std::uint32_t offset = 0;
            if (!u32(entry + 8, offset)) return {};
            at = offset;
        }
        if (at > d_.size() || d_.size() - at < count) return {};
        std::string text(reinterpret_cast<const char*>(d_.data() + at), count);
        if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
        return text;
    }

    std::size_t size() const { return d_.size(); }

private:
    std::span<const std::uint8_t> d_;
    bool little_ = true;
};

std::string printable(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c >= 0x20 && c < 0x7F && out.size() < kMaxTextLength) out += c;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    return out;
}

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint32_t le32(const std::uint8_t* p) {
    return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

bool isDigits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

int number(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

}  // namespace

std::string normalizeDate(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    if (text.size() != 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':') return {};
    const char sep = text[4];
    if ((sep != ':' && sep != '-' && sep != '/') || text[7] != sep) return {};
    const std::string_view year = text.substr(0, 4), month = text.substr(5, 2), day = text.substr(8, 2),
                           hour = text.substr(11, 2), minute = text.substr(14, 2), second = text.substr(17, 2);
    for (auto part : {year, month, day, hour, minute, second})
        if (!isDigits(part)) return {};
    if (number(year) < 1 || number(month) < 1 || number(month) > 12 || number(day) < 1 || number(day) > 31 ||
        number(hour) > 23 || number(minute) > 59 || number(second) > 60)
        return {};
    std::string out(text);
    out[4] = out[7] = ':';
    return out;
}

PhotoExif readTiff(std::span<const std::uint8_t> tiff) {
    PhotoExif out;
    TiffReader r(tiff);
    std::size_t ifd0 = 0;
    if (!r.header(ifd0)) return out;
    std::size_t exifIfd = 0;
    r.entries(ifd0, [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::size_t at) {
        switch (tag) {
            case kTagMake: out.make = printable(r.ascii(type, count, at)); break;
            case kTagModel: out.model = printable(r.ascii(type, count, at)); break;
            case kTagDateTime: out.dateTime = normalizeDate(r.ascii(type, count, at)); break;
            case kTagOrientation: {
                std::uint16_t v = 1;
                if (type == kTypeShort && count >= 1 && r.u16(at + 8, v) && v >= 1 && v <= 8) out.orientation = v;
                break;
            }
            case kTagExifIfd: {
                std::uint32_t v = 0;
                if ((type == kTypeLong || type == kTypeIfd) && count == 1 && r.u32(at + 8, v)) exifIfd = v;
                break;
            }
            default: break;
        }
    });
    // Only one more directory is visited, and never IFD0 again: a pointer back cannot loop.
    if (exifIfd != 0 && exifIfd != ifd0 && exifIfd < r.size())
        r.entries(exifIfd, [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::size_t at) {
            if (tag == kTagDateTimeOriginal) out.dateTaken = normalizeDate(r.ascii(type, count, at));
        });
    return out;
}

std::span<const std::uint8_t> skipExifHeader(std::span<const std::uint8_t> block) {
    if (block.size() >= 6 && std::memcmp(block.data(), "Exif\0\0", 6) == 0) return block.subspan(6);
    return block;
}

std::span<const std::uint8_t> jpegExifBlock(std::span<const std::uint8_t> d) {
    if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8) return {};
    std::size_t pos = 2;
    while (pos + 4 <= d.size()) {
        if (d[pos] != 0xFF) return {};
        const std::uint8_t marker = d[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return {};  // picture data or the end: no more headers
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            pos += 2;
            continue;
        }
        const std::size_t length = (std::size_t(d[pos + 2]) << 8) | d[pos + 3];
        if (length < 2 || length > d.size() - pos - 2) return {};
        if (marker == 0xE1 && length >= 8 && std::memcmp(d.data() + pos + 4, "Exif\0\0", 6) == 0)
            return d.subspan(pos + 10, length - 8);
        pos += 2 + length;
    }
    return {};
}

std::span<const std::uint8_t> pngExifBlock(std::span<const std::uint8_t> d) {
    if (d.size() < 8 || std::memcmp(d.data(), "\x89PNG\r\n\x1A\n", 8) != 0) return {};
    std::size_t pos = 8;
    while (pos <= d.size() && d.size() - pos >= 12) {
        const std::size_t length = be32(d.data() + pos);
        if (length > d.size() - pos - 12) return {};
        const std::uint8_t* type = d.data() + pos + 4;
        if (std::memcmp(type, "eXIf", 4) == 0) return d.subspan(pos + 8, length);
        if (std::memcmp(type, "IEND", 4) == 0) return {};
        pos += 12 + length;
    }
    return {};
}

std::span<const std::uint8_t> webpExifBlock(std::span<const std::uint8_t> d) {
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WEBP", 4) != 0) return {};
    std::size_t pos = 12;
    // The padding byte of the last chunk may be missing: pos can pass the end by one.
    while (pos <= d.size() && d.size() - pos >= 8) {
        const std::size_t length = le32(d.data() + pos + 4);
        if (length > d.size() - pos - 8) return {};
        if (std::memcmp(d.data() + pos, "EXIF", 4) == 0) return d.subspan(pos + 8, length);
        pos += 8 + length + (length & 1);  // chunks are padded to an even length
    }
    return {};
}

std::vector<std::uint8_t> makeApp1(const PhotoExif& fields) {
    struct Entry {
        std::uint16_t tag, type;
        std::string text;  // ASCII: with its NUL; undefined: the bytes
    };
    std::vector<Entry> ifd0, exif;
    auto text = [](const std::string& s) { return s + '\0'; };
    const std::string make = printable(fields.make), model = printable(fields.model);
    const std::string dateTime = normalizeDate(fields.dateTime), dateTaken = normalizeDate(fields.dateTaken);
    if (!make.empty()) ifd0.push_back({kTagMake, kTypeAscii, text(make)});
    if (!model.empty()) ifd0.push_back({kTagModel, kTypeAscii, text(model)});
    if (!dateTime.empty()) ifd0.push_back({kTagDateTime, kTypeAscii, text(dateTime)});
    if (!dateTaken.empty()) {
        exif.push_back({kTagExifVersion, kTypeUndefined, "0230"});
        exif.push_back({kTagDateTimeOriginal, kTypeAscii, text(dateTaken)});
    }
    if (ifd0.empty() && exif.empty()) return {};

    // Little-endian TIFF: header, IFD0 (with the EXIF directory's pointer), the EXIF directory,
    // then the values that do not fit in an entry, each at an even offset.
    std::vector<std::uint8_t> t = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put16 = [&](std::size_t at, std::uint32_t v) {
        t[at] = std::uint8_t(v);
        t[at + 1] = std::uint8_t(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    const std::size_t n0 = ifd0.size() + (exif.empty() ? 0 : 1);
    const std::size_t ifd0At = 8;
    const std::size_t exifAt = ifd0At + 2 + n0 * 12 + 4;
    std::size_t dataAt = exifAt + (exif.empty() ? 0 : 2 + exif.size() * 12 + 4);
    t.resize(dataAt, 0);
    auto writeEntries = [&](std::size_t at, const std::vector<Entry>& list, bool withPointer) {
        put16(at, std::uint32_t(list.size() + (withPointer ? 1 : 0)));
        std::size_t e = at + 2;
        for (const Entry& entry : list) {
            put16(e, entry.tag);
            put16(e + 2, entry.type);
            put32(e + 4, std::uint32_t(entry.text.size()));
            if (entry.text.size() <= 4) {
                std::memcpy(t.data() + e + 8, entry.text.data(), entry.text.size());
            } else {
                put32(e + 8, std::uint32_t(dataAt));
                t.insert(t.end(), entry.text.begin(), entry.text.end());
                if (t.size() & 1) t.push_back(0);
                dataAt = t.size();
            }
            e += 12;
        }
        if (withPointer) {  // the tag numbers stay ascending: 0x8769 follows every IFD0 tag written
            put16(e, kTagExifIfd);
            put16(e + 2, kTypeLong);
            put32(e + 4, 1);
            put32(e + 8, std::uint32_t(exifAt));
            e += 12;
        }
        put32(e, 0);  // no next directory: no thumbnail
    };
    writeEntries(ifd0At, ifd0, !exif.empty());
    if (!exif.empty()) writeEntries(exifAt, exif, false);

    const std::size_t length = 2 + 6 + t.size();
    std::vector<std::uint8_t> app1 = {0xFF, 0xE1, std::uint8_t(length >> 8), std::uint8_t(length), 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), t.begin(), t.end());
    return app1;
}

bool insertApp1(std::vector<std::uint8_t>& jpeg, const std::vector<std::uint8_t>& app1) {
    if (app1.empty() || jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return false;
    std::size_t at = 2;
    if (jpeg.size() >= 11 && jpeg[2] == 0xFF && jpeg[3] == 0xE0 && std::memcmp(jpeg.data() + 6, "JFIF\0", 5) == 0) {
        const std::size_t length = (std::size_t(jpeg[4]) << 8) | jpeg[5];
        if (length >= 2 && length <= jpeg.size() - 4) at = 4 + length;
    }
    jpeg.insert(jpeg.begin() + std::ptrdiff_t(at), app1.begin(), app1.end());
    return true;
}

}  // namespace kalimo::exif
