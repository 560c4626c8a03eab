#include "saver/ClipStore.h"

#include "core/FileIO.h"
#include "core/Startup.h"
#include "core/TextCodec.h"
#include "formats/Checksum.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

namespace kalimo {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kOrderAt = 271;
constexpr std::size_t kDurationAt = 272;
constexpr std::size_t kOffsetAt = 443;
constexpr std::size_t kLinkAt = 483;
constexpr std::size_t kCountAt = 3672;
constexpr std::size_t kLengthAt = 3674;
constexpr std::size_t kRepeatAt = 3937;
constexpr std::size_t kCheckAt = 4054;

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (asciiLower(text[i]) != asciiLower(prefix[i])) return false;
    return true;
}

std::int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool ClipStore::parse(std::span<const std::uint8_t> bytes, ClipStore& store, std::string& error) {
    store = ClipStore{};
    if (bytes.size() < kClipStoreHeaderSize) {
        error = "clip store is shorter than its header";
        return false;
    }
    if (le16(bytes, kCheckAt) != computeCheck(kCheckNetworkDir, bytes.data(), kCheckAt)) {
        error = "clip store check value does not match";
        return false;
    }
    const unsigned count = le16(bytes, kCountAt);
    if (count < 1 || count > kClipStoreMaxClips) {
        error = "clip store holds " + std::to_string(count) + " clips (1 to 10 expected)";
        return false;
    }
    const std::uint8_t order = bytes[kOrderAt];
    if (order > 1) {
        error = "clip store order byte is " + std::to_string(order);
        return false;
    }
    store.order = static_cast<ClipOrder>(order);
    store.repeat = bytes[kRepeatAt] != 0;

    for (unsigned i = 0; i < count; ++i) {
        ClipEntry clip;
        clip.durationMs = static_cast<std::int32_t>(le32(bytes, kDurationAt + 4 * i));
        const auto offset = static_cast<std::int32_t>(le32(bytes, kOffsetAt + 4 * i));
        const auto length = static_cast<std::int32_t>(le32(bytes, kLengthAt + 4 * i));
        // Clip bytes lie after the header, inside the file, and apart from each other.
        if (offset < static_cast<std::int64_t>(kClipStoreHeaderSize) || length <= 0 ||
            std::int64_t(offset) + length > static_cast<std::int64_t>(bytes.size())) {
            error = "clip " + std::to_string(i + 1) + " lies outside the clip store";
            return false;
        }
        clip.offset = static_cast<std::uint32_t>(offset);
        clip.length = static_cast<std::uint32_t>(length);

        std::string link;
        for (std::size_t k = 0; k < kClipLinkBytes; ++k) {
            const char c = static_cast<char>(std::uint8_t(bytes[kLinkAt + kClipLinkBytes * i + k] - kClipLinkAddend));
            if (c == '\0') break;
            link.push_back(c);
        }
        clip.link = gbToUtf8(link);
        store.clips.push_back(std::move(clip));
    }
    for (std::size_t a = 0; a < store.clips.size(); ++a)
        for (std::size_t b = a + 1; b < store.clips.size(); ++b) {
            const auto& x = store.clips[a];
            const auto& y = store.clips[b];
            if (std::uint64_t(x.offset) < std::uint64_t(y.offset) + y.length &&
                std::uint64_t(y.offset) < std::uint64_t(x.offset) + x.length) {
                error = "clips " + std::to_string(a + 1) + " and " + std::to_string(b + 1) + " overlap";
                store.clips.clear();
                return false;
            }
        }
    return true;
}

ClipChoice chooseClip(const ClipChoiceInput& input, ClipHistory& history) {
    ClipChoice choice;
    deleteClipFiles(input.programDir);

    const fs::path storeFile = input.programDir / kClipStoreFileName;
    std::error_code ec;
    if (!fs::exists(storeFile, ec)) return choice;  // NoStore

    choice.state = ClipState::Unusable;
    auto bytes = readWholeFile(storeFile, kClipStoreMaxBytes);
    if (!bytes) return choice;
    ClipStore store;
    std::string error;
    if (!ClipStore::parse(*bytes, store, error)) return choice;

    const int n = static_cast<int>(store.clips.size());
    auto allShown = [&] {
        return std::all_of(history.shown.begin(), history.shown.begin() + n, [](bool s) { return s; });
    };
    if (!store.repeat && allShown()) return choice;

    if (store.order == ClipOrder::InTurn) {
        history.index = (history.index >= n || history.index < 0) ? 1 : history.index + 1;
    } else {
        static std::mt19937 fallback(std::random_device{}());
        auto draw = [&]() -> std::uint32_t { return input.random ? input.random() : fallback(); };
        if (allShown()) history.shown.fill(false);
        int pick = 0;
        do {
            pick = static_cast<int>(draw() % static_cast<std::uint32_t>(n));
        } while (history.shown[pick]);
        history.index = pick + 1;
    }

    const ClipEntry& clip = store.clips[history.index - 1];
    history.shown[history.index - 1] = true;

    const std::int64_t now = input.nowMs ? input.nowMs() : steadyMs();
    char name[48];
    std::snprintf(name, sizeof name, "%s%lld.swf", kClipFilePrefix, static_cast<long long>(now % 2147483648LL));
    const fs::path clipPath = input.programDir / name;
    removeQuietly(clipPath);
    if (!writeFileAtomic(clipPath, bytes->data() + clip.offset, clip.length)) return choice;

    choice.state = ClipState::Ready;
    choice.durationMs = clip.durationMs;
    choice.link = clip.link;
    choice.clipPath = clipPath;
    return choice;
}

bool isOpenableClipLink(std::string_view link) {
    std::size_t rest = 0;
    if (startsWithNoCase(link, "http://"))
        rest = 7;
    else if (startsWithNoCase(link, "https://"))
        rest = 8;
    else
        return false;
    if (link.size() == rest || link[rest] == '/') return false;  // no host
    // Blanks and control characters have no place in an address and could smuggle arguments.
    return std::none_of(link.begin(), link.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

bool buildClipStore(const std::vector<ClipSource>& clips, ClipOrder order, bool repeat,
                    std::vector<std::uint8_t>& out, std::string& error) {
    if (clips.empty() || clips.size() > kClipStoreMaxClips) {
        error = "a clip store holds 1 to 10 clips";
        return false;
    }
    out.assign(kClipStoreHeaderSize, 0);
    out[kOrderAt] = static_cast<std::uint8_t>(order);
    out[kRepeatAt] = repeat ? 1 : 0;
    put16(out, kCountAt, static_cast<std::uint16_t>(clips.size()));
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const std::string link = utf8ToGb(clips[i].link);
        if (link.size() >= kClipLinkBytes) {
            error = "link of clip " + std::to_string(i + 1) + " is longer than 299 bytes";
            return false;
        }
        if (clips[i].bytes.empty()) {
            error = "clip " + std::to_string(i + 1) + " is empty";
            return false;
        }
        if (out.size() + clips[i].bytes.size() > 0x7FFFFFFF) {
            error = "clips are too large for one store";
            return false;
        }
        put32(out, kDurationAt + 4 * i, static_cast<std::uint32_t>(clips[i].durationMs));
        put32(out, kOffsetAt + 4 * i, static_cast<std::uint32_t>(out.size()));
        put32(out, kLengthAt + 4 * i, static_cast<std::uint32_t>(clips[i].bytes.size()));
        for (std::size_t k = 0; k < kClipLinkBytes; ++k) {
            const std::uint8_t plain = k < link.size() ? static_cast<std::uint8_t>(link[k]) : 0;
            out[kLinkAt + kClipLinkBytes * i + k] = static_cast<std::uint8_t>(plain + kClipLinkAddend);
        }
        out.insert(out.end(), clips[i].bytes.begin(), clips[i].bytes.end());
    }
    put16(out, kCheckAt, computeCheck(kCheckNetworkDir, out.data(), kCheckAt));
    return true;
}

}  // namespace kalimo
