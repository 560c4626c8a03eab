// Frame jumps written into damaged or hostile Flash movies: a rewritten movie must read back with
// its header intact, and rewriting it again must work the same way.
#include "formats/SwfFrameJumps.h"
#include "platform/SwfHeader.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    const std::vector<kalimo::SwfFrameJump> jumps{{1, 20, true}, {2, 12, false}};
    const kalimo::SwfRewrite first = kalimo::addSwfFrameJumps(bytes, jumps);
    if (first.movie.empty()) return 0;
    const auto header = kalimo::readSwfHeader(first.movie);
    if (!header.header || header.header->frameCount != first.frameCount) __builtin_trap();
    if (first.movie[0] == 'F' && header.header->fileLength != first.movie.size()) __builtin_trap();
    const kalimo::SwfRewrite second = kalimo::addSwfFrameJumps(first.movie, jumps);
    if (second.movie.empty()) __builtin_trap();
    return 0;
}
