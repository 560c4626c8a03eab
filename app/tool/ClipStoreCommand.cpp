// kalimo-tool clipstore: builds and inspects clip stores ("btfc.xl"), for fixtures and trials.
#include "ToolArgs.h"
#include "ToolCommand.h"
#include "ToolStatus.h"

#include "core/FileIO.h"
#include "saver/ClipStore.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

namespace kalimo::tool {
namespace {

constexpr const char* kUsage =
    "clipstore pack OUT [--random] [--once] CLIP.swf:MS[:LINK]...  -- build a clip store "
    "(\"btfc.xl\") of 1-10 clips shown MS milliseconds each; --random: random order without "
    "repeat, --once: each clip at most once per run | clipstore info FILE  -- list its clips";

// CLIP.swf:MS:LINK — the link may itself hold colons, so only the first two separate fields.
bool parseClipArg(const std::string& arg, ClipSource& clip, std::string& error) {
    const auto first = arg.find(':');
    const auto second = first == std::string::npos ? std::string::npos : arg.find(':', first + 1);
    const std::string path = arg.substr(0, first);
    const std::string ms = first == std::string::npos ? "" : arg.substr(first + 1, second - first - 1);
    clip.link = second == std::string::npos ? "" : arg.substr(second + 1);
    auto [end, ec] = std::from_chars(ms.data(), ms.data() + ms.size(), clip.durationMs);
    if (ms.empty() || ec != std::errc() || end != ms.data() + ms.size()) {
        error = "expected CLIP.swf:MS[:LINK], got " + arg;
        return false;
    }
    auto bytes = readWholeFile(path, kClipStoreMaxBytes);
    if (!bytes) {
        error = "cannot read " + path;
        return false;
    }
    clip.bytes = std::move(*bytes);
    return true;
}

int pack(const std::vector<std::string>& args) {
    ToolArgs a(args, kUsage, {{"--random", "--once"}, {}});
    a.wordCount(2, SIZE_MAX);
    if (!a) return a.fail();
    const ClipOrder order = a.has("--random") ? ClipOrder::Random : ClipOrder::InTurn;
    const bool repeat = !a.has("--once");
    const std::string out = a.word(1);
    std::vector<ClipSource> clips;
    std::string error;
    for (std::size_t i = 2; i < a.words().size(); ++i) {
        ClipSource clip;
        if (!parseClipArg(a.word(i), clip, error)) return wrongUse(error);
        clips.push_back(std::move(clip));
    }
    std::vector<std::uint8_t> bytes;
    if (!buildClipStore(clips, order, repeat, bytes, error)) return fail(error);
    if (!writeFileAtomic(out, bytes)) return fail("cannot write " + out);
    std::printf("%s: %zu clips, %s, %s\n", out.c_str(), clips.size(),
                order == ClipOrder::Random ? "random" : "in turn", repeat ? "may repeat" : "once per run");
    return 0;
}

int info(const std::string& file) {
    auto bytes = readWholeFile(file, kClipStoreMaxBytes);
    if (!bytes) return fail("cannot read " + file);
    ClipStore store;
    std::string error;
    if (!ClipStore::parse(*bytes, store, error)) {
        std::fprintf(stderr, "kalimo-tool: %s: %s\n", file.c_str(), error.c_str());
        return 1;
    }
    std::printf("order %s, %s\n", store.order == ClipOrder::Random ? "random" : "in turn",
                store.repeat ? "may repeat" : "once per run");
    for (std::size_t i = 0; i < store.clips.size(); ++i) {
        const auto& c = store.clips[i];
        std::printf("%zu: %d ms, %u bytes at %u, link \"%s\"\n", i + 1, c.durationMs, c.length, c.offset, c.link.c_str());
    }
    return 0;
}

int clipStoreCommand(const std::vector<std::string>& args) {
    if (args.size() >= 3 && args[0] == "pack") return pack(args);
    if (args.size() == 2 && args[0] == "info") return info(args[1]);
    return usageError("clipstore: pack OUT CLIP... or info FILE expected", kUsage);
}

}  // namespace

KALIMO_TOOL_COMMAND("clipstore", kUsage, clipStoreCommand);

}  // namespace kalimo::tool
