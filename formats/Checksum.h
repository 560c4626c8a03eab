#pragma once
// The CRC-16 that guards album files (and the clip store), and the byte scrambling of the two
// text items of an album. Every writer and reader shares the constants below; changing one makes
// every existing file unreadable.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kalimo {

// Kinds of check value; only the low byte of a kind counts.
inline constexpr int kCheckHeader = 1;          // header bytes 0-993
inline constexpr int kCheckTemplateDir = 2;     // template directory block
inline constexpr int kCheckAlbumDir = 3;        // album directory block
inline constexpr int kCheckNetworkDir = 4;      // network album directory; also the clip store

// Starting value of the CRC per kind: kinds 1-4, then every other kind.
inline constexpr std::uint16_t kCheckStartHeader = 0x4B1D;
inline constexpr std::uint16_t kCheckStartTemplateDir = 0x7C3A;
inline constexpr std::uint16_t kCheckStartAlbumDir = 0x1F58;
inline constexpr std::uint16_t kCheckStartNetworkDir = 0x6E2D;
inline constexpr std::uint16_t kCheckStartOther = 0x3A95;

// Text items are stored with every byte raised by an addend (mod 256).
inline constexpr std::uint8_t kSceneScriptAddend = 0x37;  // item kind 123, "ScreenSave.ini"
inline constexpr std::uint8_t kCropTableAddend = 0x4B;    // item kind 138, "Photo.ini"

// Builds the 256-entry table of the reflected polynomial 0xA001. computeCheck builds it on first
// use as well; start-up calls this so that no thread pays for it later.
void initCheckTable();

// CRC-16 (reflected 0xA001, no final XOR) of `length` bytes, started from the value of `kind`.
std::uint16_t computeCheck(int kind, const std::uint8_t* data, std::size_t length);
inline std::uint16_t computeCheck(int kind, std::span<const std::uint8_t> bytes) {
    return computeCheck(kind, bytes.data(), bytes.size());
}

std::uint16_t checkStartValue(int kind);

// Adds (scramble) or subtracts (unscramble) the addend from every byte.
std::vector<std::uint8_t> scrambleBytes(std::span<const std::uint8_t> plain, std::uint8_t addend);
std::vector<std::uint8_t> unscrambleBytes(std::span<const std::uint8_t> stored, std::uint8_t addend);

}  // namespace kalimo
