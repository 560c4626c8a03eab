// Clip stores and Flash movie headers from damaged or hostile files.
#include "formats/Checksum.h"
#include "saver/ClipStore.h"
#include "platform/SwfHeader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    kalimo::ClipStore store;
    std::string error;
    kalimo::ClipStore::parse(bytes, store, error);
    kalimo::readSwfHeader(bytes);

    // Most random inputs fail the check; also try each with a correct one so the fields behind it
    // get exercised.
    if (size >= kalimo::kClipStoreHeaderSize) {
        std::vector<std::uint8_t> sealed(data, data + size);
        const std::uint16_t check = kalimo::computeCheck(kalimo::kCheckNetworkDir, sealed.data(), 4054);
        sealed[4054] = static_cast<std::uint8_t>(check);
        sealed[4055] = static_cast<std::uint8_t>(check >> 8);
        if (kalimo::ClipStore::parse(sealed, store, error)) {
            for (const auto& clip : store.clips) {
                if (std::uint64_t(clip.offset) + clip.length > sealed.size()) __builtin_trap();
                kalimo::readSwfHeader(std::span<const std::uint8_t>(sealed).subspan(clip.offset, clip.length));
            }
        }
    }
    return 0;
}
