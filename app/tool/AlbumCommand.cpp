// kalimo-tool album info|extract|make: album files from the command line.
#include "ToolArgs.h"
#include "PhotoOrderOption.h"
#include "ToolCommand.h"

#include "formats/AlbumContainer.h"
#include "formats/AlbumExtractor.h"
#include "formats/AlbumWriter.h"
#include "ToolApplication.h"
#include "core/Clock.h"
#include "platform/ExecutablePath.h"
#include "platform/SystemProcess.h"
#include "player/PictureLoading.h"
#include "tools/AlbumMaker.h"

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
    "  kalimo-tool album make --template T --photos DIR [--music F] [--captions F] [--order name|date] --out FILE  "
    "-- make an album (.sc_) or network album (.nsc_, by FILE's extension) from a template and "
    "a photo folder with its Photo.ini\n"
    "  kalimo-tool album make --template T --photos DIR [--music F] [--captions F] [--order name|date] --name NAME "
    "[--network] "
    "[--overwrite] [--check-music]  -- make it as the album maker does, into Data/屏保相册/NAME.sc_ (or "
    "NP/NAME.nsc_); an existing album is kept unless --overwrite; --check-music has the song tried first\n"
    "  kalimo-tool album propose-name TEMPLATE  -- the album name the album maker proposes for TEMPLATE";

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
    // A valid directory is not yet a showable album: every picture it lists is decoded, as the
    // show will decode it.
    const auto qt = makeQtApplication(QtKind::Gui);
    int pictures = 0;
    for (ItemKind kind : {ItemKind::Background, ItemKind::Animation, ItemKind::Frame, ItemKind::Photo,
                          ItemKind::NetworkPhoto}) {
        for (std::size_t k = 0; k < container->count(kind); ++k) {
            const ContainerEntry* entry = container->findNth(kind, k);
            if (!entry) continue;
            if (auto problem = pictureItemProblem(container->itemBytes(*entry))) {
                std::fprintf(stderr, "kalimo-tool: %s: cannot decode %s %zu: %s\n", args[1].c_str(),
                             itemKindName(std::uint8_t(kind)), k + 1, problem->c_str());
                return 1;
            }
            ++pictures;
        }
    }
    std::printf("%d pictures decoded\n", pictures);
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

// The dialog's steps: name checks, the overwrite question (answered by --overwrite), the song check.
int makeNamed(ToolArgs& a, const std::string& name) {
    AlbumMakerInput input;
    input.templateFile = a.text("--template").value_or("");
    input.photoDir = a.text("--photos").value_or("");
    input.musicFile = a.text("--music").value_or("");
    input.captionFile = a.text("--captions").value_or("");
    input.name = name;
    input.order = photoOrderOption(a);
    if (a.has("--network") && input.order) a.reject("--order is for albums, not network albums");
    if (a.has("--out")) a.reject("--out and --name exclude each other");
    if (a.has("--network") && a.has("--check-music")) a.reject("--check-music is for albums, not network albums");
    if (!a) return a.fail();
    AppContext& ctx = prepareProgramContext();
    const bool overwrite = a.has("--overwrite");
    bool refused = false;
    auto ask = [&](const std::string& question) {
        refused = !overwrite;
        if (refused) std::fprintf(stderr, "kalimo-tool: %s (use --overwrite)\n", question.c_str());
        return overwrite;
    };
    AlbumMakerOutcome out;
    if (a.has("--network")) {
        out = makeNetworkAlbumSteps(input, ctx.programDir, ask);
    } else {
        // The check role lives in the program beside this tool.
        platform::SystemProcess process(platform::executablePath().parent_path() / "kalimo");
        AlbumSongCheck check(ctx.programDir, process, steadyClock());
        const bool checkSong = a.has("--check-music") && !input.musicFile.empty();
        if (checkSong) check.start(input.musicFile);
        out = makeAlbumSteps(input, ctx.albumDir, checkSong ? &check : nullptr, ask);
    }
    if (out.cancelled) return 1;
    if (!out.ok) {
        std::string line = oneLine(out.message);
        if (!out.make.detail.empty()) line += " (" + out.make.detail + ")";
        std::fprintf(stderr, "kalimo-tool: %s\n", line.c_str());
        return 1;
    }
    std::printf("%s\n%s: %zu photos, %zu entries\n", oneLine(out.message).c_str(), out.albumFile.string().c_str(),
                out.make.photoCount, out.make.entryCount);
    return refused ? 1 : 0;
}

int make(const std::vector<std::string>& args) {
    ToolArgs a(args, kUsage,
               {{"--network", "--overwrite", "--check-music"},
                {"--template", "--photos", "--music", "--captions", "--out", "--name", "--order"}});
    a.wordCount(1, 1);
    if (auto name = a.text("--name")) return makeNamed(a, *name);
    if (a.has("--network") || a.has("--overwrite") || a.has("--check-music")) a.reject("these options go with --name");
    AlbumMakeRequest request;
    request.templateFile = a.text("--template").value_or("");
    request.photoDir = a.text("--photos").value_or("");
    request.musicFile = a.text("--music").value_or("");
    request.captionFile = a.text("--captions").value_or("");
    request.outputFile = a.text("--out").value_or("");
    if (request.templateFile.empty() || request.photoDir.empty() || request.outputFile.empty())
        a.reject("album make needs --template, --photos and --out");
    const std::optional<PhotoOrder> order = photoOrderOption(a);
    const bool network = containerTypeFor(request.outputFile) == ContainerType::NetworkAlbum;
    if (network && order) a.reject("--order is for albums, not network albums");
    if (!a) return a.fail();
    if (order) {
        const RebuildResult ordered = orderPhotoTable(request.photoDir, *order);
        if (!ordered.ok) return fail(ordered.error);
    }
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
    if (sub == "propose-name") {
        if (args.size() != 2) return usageError("album propose-name takes one TEMPLATE", kUsage);
        std::printf("%s\n", proposeAlbumName(prepareProgramContext().albumDir, args[1]).c_str());
        return 0;
    }
    return usageError(sub.empty() ? "album: a subcommand is missing" : "album: unknown subcommand '" + sub + "'",
                      kUsage);
}

}  // namespace

KALIMO_TOOL_COMMAND("album", kUsage, albumCommand);

}  // namespace kalimo::tool
