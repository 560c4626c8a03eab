#include "formats/SwfFrameJumps.h"

#include "core/FileIO.h"
#include "platform/SwfHeader.h"

#include <zlib.h>

#include <algorithm>
#include <map>

namespace kalimo {

namespace {

constexpr std::size_t kFixedPart = 8;  // signature, version, length
// Larger movies are played as they are: the whole movie is held in memory twice while rewriting.
constexpr std::uint64_t kMaxMovieBytes = 256u << 20;

constexpr int kTagEnd = 0;
constexpr int kTagShowFrame = 1;
constexpr int kTagDoAction = 12;
constexpr int kTagFileAttributes = 69;

std::uint32_t readLe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}


SwfRewrite failure(std::string message, int frameCount = 0) {
    SwfRewrite r;
    r.error = std::move(message);
    r.frameCount = frameCount;
    return r;
}

// Inflates a zlib stream into exactly `size` bytes; false when it ends sooner or is damaged.
bool inflateExactly(std::span<const std::uint8_t> input, std::size_t size, std::vector<std::uint8_t>& out) {
    out.assign(size, 0);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    std::size_t inUsed = 0, outUsed = 0;
    int rc = Z_OK;
    while (outUsed < size && rc == Z_OK) {
        // zlib counts in 32 bits: feed it in slices.
        const std::size_t inSlice = std::min<std::size_t>(input.size() - inUsed, 1u << 30);
        const std::size_t outSlice = std::min<std::size_t>(size - outUsed, 1u << 30);
        zs.next_in = const_cast<Bytef*>(input.data() + inUsed);
        zs.avail_in = static_cast<uInt>(inSlice);
        zs.next_out = out.data() + outUsed;
        zs.avail_out = static_cast<uInt>(outSlice);
        rc = inflate(&zs, Z_NO_FLUSH);
        inUsed += inSlice - zs.avail_in;
        outUsed += outSlice - zs.avail_out;
        if (rc == Z_BUF_ERROR && inUsed < input.size() && zs.avail_out > 0) rc = Z_OK;
    }
    inflateEnd(&zs);
    return outUsed == size;
}

bool deflateAll(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& out) {
    uLongf size = compressBound(static_cast<uLong>(input.size()));
    out.resize(size);
    if (compress2(out.data(), &size, input.data(), static_cast<uLong>(input.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    out.resize(size);
    return true;
}

// DoAction body: go to `jump.toFrame` and play. A jump taken once marks itself in a variable of the
// main timeline, which stays set when the movie loops back to its start.
std::vector<std::uint8_t> jumpActions(const SwfFrameJump& jump, int version) {
    const int target = jump.toFrame - 1;  // the actions count frames from 0
    std::vector<std::uint8_t> go{0x81, 0x02, 0x00, std::uint8_t(target), std::uint8_t(target >> 8), 0x06};  // GotoFrame, Play
    std::vector<std::uint8_t> out;
    // Variables and conditions came with version 4; an older movie jumps every time.
    if (jump.once && version >= 4) {
        const std::string name = "kalimo_jumped_" + std::to_string(jump.atFrame);
        auto push = [&](std::string_view text) {
            out.push_back(0x96);  // Push one string
            appendLe16(out, std::uint32_t(text.size() + 2));
            out.push_back(0x00);
            out.insert(out.end(), text.begin(), text.end());
            out.push_back(0x00);
        };
        push(name);
        out.push_back(0x1C);  // GetVariable
        std::vector<std::uint8_t> taken;
        std::swap(out, taken);
        push(name);
        push("1");
        out.push_back(0x1D);  // SetVariable
        out.insert(out.end(), go.begin(), go.end());
        std::vector<std::uint8_t> body = std::move(out);
        out = std::move(taken);
        out.push_back(0x9D);  // If: set already -> over the jump to the end
        appendLe16(out, 2);
        appendLe16(out, std::uint32_t(body.size()));
        out.insert(out.end(), body.begin(), body.end());
    } else {
        out = go;
    }
    out.push_back(0x00);  // end of actions
    return out;
}


}  // namespace

SwfRewrite addSwfFrameJumps(std::span<const std::uint8_t> movie, const std::vector<SwfFrameJump>& jumps) {
    if (movie.size() < kFixedPart) return failure("too short for a Flash movie");
    const char sig = static_cast<char>(movie[0]);
    if (movie[1] != 'W' || movie[2] != 'S' || (sig != 'F' && sig != 'C' && sig != 'Z'))
        return failure("not a Flash movie");
    if (sig == 'Z') return failure("LZMA-compressed Flash movies (ZWS) cannot be rewritten");
    const int version = movie[3];
    const std::uint32_t length = readLe32(movie.data() + 4);
    if (length < kFixedPart) return failure("Flash movie length is smaller than its header");
    if (length > kMaxMovieBytes) return failure("Flash movie too large to rewrite");

    // The body: everything after the fixed part, uncompressed.
    const std::size_t bodySize = length - kFixedPart;
    std::vector<std::uint8_t> inflated;
    std::span<const std::uint8_t> body;
    if (sig == 'C') {
        if (!inflateExactly(movie.subspan(kFixedPart), bodySize, inflated))
            return failure("Flash movie is damaged (its compressed data ends early)");
        body = inflated;
    } else {
        if (movie.size() < length) return failure("Flash movie is cut short");
        body = movie.subspan(kFixedPart, bodySize);
    }

    // Stage rectangle (5 bits of size, four values), frame rate and frame count.
    if (body.empty()) return failure("Flash movie header is cut short");
    const std::size_t rectBits = 5 + 4 * std::size_t(body[0] >> 3);
    const std::size_t tagsAt = (rectBits + 7) / 8 + 4;
    if (body.size() < tagsAt) return failure("Flash movie header is cut short");
    const int frameCount = body[tagsAt - 2] | body[tagsAt - 1] << 8;

    std::map<int, std::vector<const SwfFrameJump*>> byFrame;
    for (const SwfFrameJump& jump : jumps) {
        if (jump.atFrame < 1 || jump.toFrame < 1 || jump.toFrame > 0x10000)
            return failure("frame jump out of range", frameCount);
        byFrame[jump.atFrame].push_back(&jump);
    }

    // Walk the top-level tags; each ShowFrame ends a frame. Only the lengths are trusted, and each
    // is checked against what is left.
    std::vector<std::uint8_t> out(body.begin(), body.begin() + std::ptrdiff_t(tagsAt));
    std::size_t at = tagsAt;
    int frame = 0;
    bool ended = false;
    while (at < body.size() && !ended) {
        if (body.size() - at < 2) return failure("Flash movie is damaged (a tag header is cut short)", frameCount);
        const std::uint32_t codeAndLength = body[at] | body[at + 1] << 8;
        const int code = int(codeAndLength >> 6);
        std::size_t headerSize = 2;
        std::uint64_t tagLength = codeAndLength & 0x3F;
        if (tagLength == 0x3F) {
            if (body.size() - at < 6) return failure("Flash movie is damaged (a tag header is cut short)", frameCount);
            tagLength = readLe32(body.data() + at + 2);
            headerSize = 6;
        }
        if (tagLength > body.size() - at - headerSize)
            return failure("Flash movie is damaged (a tag runs past its end)", frameCount);
        const std::size_t tagSize = headerSize + std::size_t(tagLength);
        if (code == kTagFileAttributes && tagLength >= 1 && (body[at + headerSize] & 0x08))
            return failure("ActionScript 3 movies cannot be given frame actions", frameCount);
        if (code == kTagShowFrame) {
            ++frame;
            if (auto it = byFrame.find(frame); it != byFrame.end())
                for (const SwfFrameJump* jump : it->second) appendTag(out, kTagDoAction, jumpActions(*jump, version));
        }
        ended = code == kTagEnd;
        out.insert(out.end(), body.begin() + std::ptrdiff_t(at), body.begin() + std::ptrdiff_t(at + tagSize));
        at += tagSize;
    }
    for (const auto& [atFrame, list] : byFrame)
        if (atFrame > frame)
            return failure("Flash movie has " + std::to_string(frame) + " frames, not " + std::to_string(atFrame),
                           frameCount);
    // Whatever follows the end tag stays as it was.
    out.insert(out.end(), body.begin() + std::ptrdiff_t(at), body.end());

    const std::uint64_t newLength = kFixedPart + std::uint64_t(out.size());
    if (newLength > 0xFFFFFFFFu) return failure("Flash movie too large to rewrite", frameCount);
    SwfRewrite result;
    result.frameCount = frameCount;
    result.movie = {std::uint8_t(sig), 'W', 'S', std::uint8_t(version)};
    appendLe16(result.movie, std::uint32_t(newLength));
    appendLe16(result.movie, std::uint32_t(newLength >> 16));
    if (sig == 'C') {
        std::vector<std::uint8_t> packed;
        if (!deflateAll(out, packed)) return failure("cannot compress the rewritten movie", frameCount);
        result.movie.insert(result.movie.end(), packed.begin(), packed.end());
    } else {
        result.movie.insert(result.movie.end(), out.begin(), out.end());
    }
    return result;
}

bool writeSwfWithFrameJumps(const std::filesystem::path& source, const std::filesystem::path& target,
                            const std::function<std::vector<SwfFrameJump>(int frameCount)>& plan,
                            std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    FileReadStatus status;
    auto bytes = readWholeFile(source, kMaxMovieBytes, &status);
    if (!bytes) return fail(cannotRead(source, status));
    const SwfHeaderResult header = readSwfHeader(*bytes);
    if (!header.header) return fail(header.error);
    const std::vector<SwfFrameJump> jumps = plan(header.header->frameCount);
    if (jumps.empty()) return fail("the movie has no frame to jump to");
    SwfRewrite rewritten = addSwfFrameJumps(*bytes, jumps);
    if (rewritten.movie.empty()) return fail(rewritten.error);
    std::string why;
    if (!writeFileAtomic(target, rewritten.movie, &why)) return fail("cannot write " + target.string() + ": " + why);
    return true;
}

}  // namespace kalimo
