// kalimo-tool album info|extract|make: album files from the command line.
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

std::optional<AlbumContainer> open(const std::string& file, std::string& error) {
    return AlbumContainer::load(file, containerTypeFor(file), &error);
}

int info(const std::vector<std::string>& args) {
    if (args.size() != 2) return fail("usage: kalimo-tool album info FILE");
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
    if (args.size() != 3) return fail("usage: kalimo-tool album extract FILE DIR");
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
    AlbumMakeRequest request;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (i + 1 >= args.size()) return fail("option " + option + " needs a value");
        const std::string& value = args[++i];
        if (option == "--template") request.templateFile = value;
        else if (option == "--photos") request.photoDir = value;
        else if (option == "--music") request.musicFile = value;
        else if (option == "--captions") request.captionFile = value;
        else if (option == "--out") request.outputFile = value;
        else return fail("unknown option " + option);
    }
    if (request.templateFile.empty() || request.photoDir.empty() || request.outputFile.empty())
        return fail("usage: kalimo-tool album make --template T --photos DIR [--music F] [--captions F] --out FILE");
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
    return fail("usage: kalimo-tool album info FILE | extract FILE DIR | make --template T --photos DIR "
                "[--music F] [--captions F] --out FILE");
}

}  // namespace

KALIMO_TOOL_COMMAND("album",
                    "album info FILE  -- verify an album, template, network album or network template "
                    "(told by extension) and list its items; exit 1 with the reason when it is damaged\n"
                    "  kalimo-tool album extract FILE DIR  -- write ScreenSave.ini, Photo.ini (unscrambled), "
                    "bg_N, anim_N, frame_N, photo_N.jpg and music.mp3/.wav into DIR\n"
                    "  kalimo-tool album make --template T --photos DIR [--music F] [--captions F] --out FILE  "
                    "-- make an album (.sc_) or network album (.nsc_, by FILE's extension) from a template and "
                    "a photo folder with its Photo.ini",
                    albumCommand);

}  // namespace kalimo::tool
