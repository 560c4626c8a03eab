// kalimo-tool album info|extract|make: album files from the command line.
#include "ToolArgs.h"
#include "ToolCommand.h"

#include "formats/AlbumContainer.h"
#include "formats/AlbumExtractor.h"
#include "formats/AlbumWriter.h"

#include <cstdio>
#include <string>

namespace kalimo::tool {
namespace {

// Messages made for dialogs may hold line breaks; a script wants one line.
std::string oneLine(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            if (!out.empty() && out.back() != ' ') out += ' ';
            continue;
        }
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

constexpr const char* kUsage =
    "album info FILE  -- verify an album, template, network album or network template "
    "(told by extension) and list its items; exit 1 with the reason when it is damaged\n"
    "  kalimo-tool album extract FILE DIR  -- write ScreenSave.ini, Photo.ini (unscrambled), "
    "bg_N, anim_N, frame_N, photo_N.jpg and music.mp3/.wav into DIR\n"
    "  kalimo-tool album make --template T --photos DIR [--music F] [--captions F] --out FILE  "
    "-- make an album (.sc_) or network album (.nsc_, by FILE's extension) from a template and "
    "a photo folder with its Photo.ini";

std::optional<AlbumContainer> open(const std::string& file, std::string& error) {
    return AlbumContainer::load(file, containerTypeFor(file), &error);
}

int info(const std::vector<std::string>& args) {
    if (args.size() != 2) return usageError("album info takes one FILE", kUsage);
    std::string error;
    auto container = open(args[1], error);
    if (!container) {
        std::fprintf(stderr, "kalimo-tool: %s: %s\n", args[1].c_str(), error.c_str());
        return 1;
    }
    std::fputs(describeContainer(*container).c_str(), stdout);
    return 0;
}

int extract(const std::vector<std::string>& args) {
    if (args.size() != 3) return usageError("album extract takes FILE and DIR", kUsage);
    std::string error;
    auto container = open(args[1], error);
    if (!container) {
        std::fprintf(stderr, "kalimo-tool: %s: %s\n", args[1].c_str(), error.c_str());
        return 1;
    }
    const ExtractResult result = extractContainer(*container, args[2]);
    for (const auto& name : result.written) std::printf("%s\n", name.c_str());
    if (!result.ok) {
        std::fprintf(stderr, "kalimo-tool: %s\n", result.error.c_str());
        return 1;
    }
    return 0;
}

int make(const std::vector<std::string>& args) {
    ToolArgs a(args, kUsage, {{}, {"--template", "--photos", "--music", "--captions", "--out"}});
    a.wordCount(1, 1);
    AlbumMakeRequest request;
    request.templateFile = a.text("--template").value_or("");
    request.photoDir = a.text("--photos").value_or("");
    request.musicFile = a.text("--music").value_or("");
    request.captionFile = a.text("--captions").value_or("");
    request.outputFile = a.text("--out").value_or("");
    if (request.templateFile.empty() || request.photoDir.empty() || request.outputFile.empty())
        a.reject("album make needs --template, --photos and --out");
    if (!a) return a.fail();
    const bool network = containerTypeFor(request.outputFile) == ContainerType::NetworkAlbum;
    const AlbumMakeResult result = network ? makeNetworkAlbum(request) : makeAlbum(request);
    if (!result.ok()) {
        std::string line = oneLine(result.message);
        if (!result.detail.empty()) line += " (" + result.detail + ")";
        std::fprintf(stderr, "kalimo-tool: %s\n", line.c_str());
        return 1;
    }
    std::printf("%s\n%s: %zu photos, %zu entries\n", oneLine(result.message).c_str(),
                request.outputFile.string().c_str(), result.photoCount, result.entryCount);
    return 0;
}

int albumCommand(const std::vector<std::string>& args) {
    const std::string sub = args.empty() ? "" : args[0];
    if (sub == "info") return info(args);
    if (sub == "extract") return extract(args);
    if (sub == "make") return make(args);
    return usageError(sub.empty() ? "album: a subcommand is missing" : "album: unknown subcommand '" + sub + "'",
                      kUsage);
}

}  // namespace

KALIMO_TOOL_COMMAND("album", kUsage, albumCommand);

}  // namespace kalimo::tool
