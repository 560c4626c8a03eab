#include "formats/ValueParsers.h"

#include "core/CommandLine.h"
#include "core/IniDocument.h"

#include <algorithm>

namespace kalimo {
namespace {

// Walks the elements separated by ',' or '.' (blanks and tabs inside an element are dropped) and
// hands element skip, skip+1, … to sink(position, value) until `count` were handed over. An empty
// element reads as 0, or ends the walk when stopAtEmpty is set. Returns the number handed over.
template <typename Sink>
int scanNumbers(std::string_view text, int skip, int count, bool stopAtEmpty, Sink sink) {
    int seen = 0, taken = 0;
    std::string element;
    std::size_t i = 0;
    while (taken < count && i < text.size()) {
        element.clear();
        while (i < text.size() && text[i] != ',' && text[i] != '.') {
            if (text[i] != ' ' && text[i] != '\t') element += text[i];
            ++i;
        }
        if (i < text.size()) ++i;  // the separator
        if (element.empty() && stopAtEmpty) break;
        if (seen++ < skip) continue;
        sink(taken++, element.empty() ? 0 : leadingInt(element));
    }
    return taken;
}

std::int16_t low16(long long v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }

}  // namespace

int parseByteList(std::string_view text, std::span<std::uint8_t> out) {
    std::fill(out.begin(), out.end(), std::uint8_t(0));
    return scanNumbers(text, 0, int(out.size()), true, [&](int k, int v) {
        out[std::size_t(k)] = static_cast<std::uint8_t>(v & 0xFF);
    });
}

std::uint8_t leadingNonZero(std::span<const std::uint8_t> list) {
    std::size_t n = 0;
    while (n < list.size() && list[n] != 0) ++n;
    return static_cast<std::uint8_t>(std::min<std::size_t>(n, 255));
}

Quad parseQuad(std::string_view text, int index, bool addOffset, int offsetX, int offsetY) {
    Quad q{};
    if (index < 0 || index > (1 << 24)) return q;
    scanNumbers(text, index * 4, 4, false, [&](int k, int v) { q[std::size_t(k)] = low16(v); });
    if (addOffset && !text.empty()) {
        q[0] = low16(q[0] + offsetX);
        q[1] = low16(q[1] + offsetY);
    }
    return q;
}

Quint parseQuint(std::string_view text, int index) {
    Quint q{};
    if (index < 0 || index > (1 << 24)) return q;
    scanNumbers(text, index * 5, 5, false, [&](int k, int v) { q[std::size_t(k)] = low16(v); });
    return q;
}

Rect16 toRect(const Quad& q) { return Rect16{q[0], q[1], q[2], q[3]}; }

PathPoints parsePath(std::string_view text, bool addOffset, int offsetX, int offsetY) {
    int numbers[kPathPoints * 4] = {};
    scanNumbers(text, 0, kPathPoints * 4, false, [&](int k, int v) { numbers[k] = v; });
    bool shift = addOffset && !text.empty();
    PathPoints path{};
    for (int k = 0; k < kPathPoints; ++k) {
        const int* n = numbers + 4 * k;
        path[std::size_t(k)] = PathPoint{low16(low16(n[0]) + (shift ? offsetX : 0)),
                                         low16(low16(n[1]) + (shift ? offsetY : 0)), low16(n[2]),
                                         low16(n[3])};
    }
    return path;
}

AlphaPath parseAlphaPath(std::string_view text) {
    int numbers[kPathPoints * 5] = {};
    scanNumbers(text, 0, kPathPoints * 5, false, [&](int k, int v) { numbers[k] = v; });
    AlphaPath path{};
    for (int k = 0; k < kPathPoints; ++k) {
        const int* n = numbers + 5 * k;
        path[std::size_t(k)] = AlphaStep{low16(n[0]), low16(n[1]), low16(n[2]), low16(n[3]), low16(n[4])};
    }
    return path;
}

std::string commaField(std::string_view text, int n, std::string_view decodeSet) {
    return commandField(text, n, decodeSet);
}

}  // namespace kalimo
