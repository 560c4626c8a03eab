#pragma once
// Frame jumps written into a Flash movie: for a player that cannot be told to go to a frame, the
// movie itself is given the jumps as frame actions (go to a frame and play), placed in the frame
// where each jump is due. Plain ("FWS") and zlib ("CWS") movies of ActionScript 1 and 2 can be
// rewritten; LZMA ("ZWS") movies, ActionScript 3 movies and damaged files cannot.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kalimo {

struct SwfFrameJump {
    int atFrame = 1;    // 1-based frame whose actions jump
    int toFrame = 1;    // 1-based frame jumped to; the movie plays on from there
    bool once = false;  // only the first time the frame is reached (a movie that loops by itself)
    bool operator==(const SwfFrameJump&) const = default;
};

struct SwfRewrite {
    std::vector<std::uint8_t> movie;  // empty when the movie could not be rewritten
    int frameCount = 0;               // from the header
    std::string error;
};

// Frames counted by the movie's ShowFrame tags; each jump's frame must exist.
SwfRewrite addSwfFrameJumps(std::span<const std::uint8_t> movie, const std::vector<SwfFrameJump>& jumps);

// Reads `source` and writes it to `target` with the jumps `plan` gives for its frame count (from
// the header). False (and `error`) when the movie cannot be rewritten or the plan has no jump: the
// original then plays as it is.
bool writeSwfWithFrameJumps(const std::filesystem::path& source, const std::filesystem::path& target,
                            const std::function<std::vector<SwfFrameJump>(int frameCount)>& plan,
                            std::string* error = nullptr);

}  // namespace kalimo
