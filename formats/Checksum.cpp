#include "formats/Checksum.h"

#include <array>

namespace kalimo {
namespace {

using Table = std::array<std::uint16_t, 256>;

Table buildTable() {
    Table table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t value = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? static_cast<std::uint16_t>((value >> 1) ^ 0xA001) : static_cast<std::uint16_t>(value >> 1);
        table[i] = value;
    }
    return table;
}

const Table& checkTable() {
    static const Table table = buildTable();  // thread-safe one-time initialisation
    return table;
}

}  // namespace

void initCheckTable() { (void)checkTable(); }

std::uint16_t checkStartValue(int kind) {
    switch (kind & 0xFF) {
        case kCheckHeader: return kCheckStartHeader;
        case kCheckTemplateDir: return kCheckStartTemplateDir;
        case kCheckAlbumDir: return kCheckStartAlbumDir;
        case kCheckNetworkDir: return kCheckStartNetworkDir;
        default: return kCheckStartOther;
    }
}

std::uint16_t computeCheck(int kind, const std::uint8_t* data, std::size_t length) {
    const Table& table = checkTable();
    std::uint16_t value = checkStartValue(kind);
    for (std::size_t i = 0; i < length; ++i)
        value = static_cast<std::uint16_t>(table[(value ^ data[i]) & 0xFF] ^ (value >> 8));
    return value;
}

std::vector<std::uint8_t> scrambleBytes(std::span<const std::uint8_t> plain, std::uint8_t addend) {
    std::vector<std::uint8_t> out(plain.begin(), plain.end());
    for (auto& b : out) b = static_cast<std::uint8_t>(b + addend);
    return out;
}

std::vector<std::uint8_t> unscrambleBytes(std::span<const std::uint8_t> stored, std::uint8_t addend) {
    std::vector<std::uint8_t> out(stored.begin(), stored.end());
    for (auto& b : out) b = static_cast<std::uint8_t>(b - addend);
    return out;
}

}  // namespace kalimo
