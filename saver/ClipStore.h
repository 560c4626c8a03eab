#pragma once
// The clip store "btfc.xl": up to ten short Flash clips, each with a display time and a link, one
// of which is shown while an album loads or before a Flash screensaver. This program only reads the
// store; the writer exists for tests and for kalimo-tool.
//
// Layout (little-endian, offsets from the start of the file):
//   271 u8 order (0 in turn, 1 random without repeat)   272+4i i32 display time of clip i (ms)
//   443+4i i32 offset of clip i                         483+300i link text of clip i (scrambled)
//   3672 u16 clip count (1..10)                         3674+4i i32 length of clip i
//   3937 u8 repeat (0: each clip at most once per run)  4054 u16 check (kind 4) over bytes 0..4053
// Everything else up to byte 4055 is reserved; the clip bytes follow the header.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalimo {

inline constexpr char kClipStoreFileName[] = "btfc.xl";
inline constexpr char kClipFilePrefix[] = "biTmp__";

inline constexpr std::size_t kClipStoreHeaderSize = 4056;
inline constexpr int kClipStoreMaxClips = 10;
inline constexpr std::size_t kClipLinkBytes = 300;
// Added (mod 256) to every stored byte of a link text. Any value works as long as every writer
// and reader agrees; this one moves the ASCII of an address out of the printable range.
inline constexpr std::uint8_t kClipLinkAddend = 0x29;
// A store larger than this is not read: ten short clips never come near it.
inline constexpr std::uintmax_t kClipStoreMaxBytes = std::uintmax_t(256) << 20;

enum class ClipOrder : std::uint8_t { InTurn = 0, Random = 1 };

struct ClipEntry {
    std::int32_t durationMs = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    std::string link;  // UTF-8
};

struct ClipStore {
    ClipOrder order = ClipOrder::InTurn;
    bool repeat = true;  // false: each clip at most once per program run
    std::vector<ClipEntry> clips;

    // Parses and verifies a whole store. On failure returns false with a reason in `error`.
    static bool parse(std::span<const std::uint8_t> bytes, ClipStore& store, std::string& error);
};

// --- Choosing the clip of a show -------------------------------------------------------------

// Kept for the life of the process: the clip chosen last (1-based, 0 before the first) and which
// clips were shown since the program started (only the first ten are used).
struct ClipHistory {
    int index = 0;
    std::array<bool, 20> shown{};
};

enum class ClipState : std::uint8_t {
    NoStore = 0,  // "btfc.xl" does not exist
    Ready = 1,    // a clip was written and is ready
    Unusable = 2, // the store gave no usable clip
};

struct ClipChoice {
    ClipState state = ClipState::NoStore;
    std::int32_t durationMs = 0;
    std::string link;                 // UTF-8, empty when there is none
    std::filesystem::path clipPath;   // the temporary clip file, empty unless Ready
};

struct ClipChoiceInput {
    std::filesystem::path programDir;
    // Uniform random numbers for the random order; a fixed generator when empty.
    std::function<std::uint32_t()> random;
    // Millisecond clock used to name the temporary file; steady clock when empty.
    std::function<std::int64_t()> nowMs;
};

// Deletes the earlier temporary clips, reads "btfc.xl" of the program directory, picks the next
// clip and writes it as "biTmp__<ms>.swf" there.
ClipChoice chooseClip(const ClipChoiceInput& input, ClipHistory& history);

// A clip's link comes from a file: only plain http and https addresses are handed to the shell.
bool isOpenableClipLink(std::string_view link);

// --- Writing (tests and tools) ----------------------------------------------------------------

struct ClipSource {
    std::vector<std::uint8_t> bytes;
    std::int32_t durationMs = 0;
    std::string link;  // UTF-8; at most 299 bytes once converted
};

// Builds a store; false with `error` when there are not 1..10 clips or a link is too long.
bool buildClipStore(const std::vector<ClipSource>& clips, ClipOrder order, bool repeat,
                    std::vector<std::uint8_t>& out, std::string& error);

}  // namespace kalimo
